/*
 * Reads the ".lap" line drawings and turns their points into pen dots for the phase steps.
 * AbreDibujo checks a drawing against its kDibujos entry and gives the reader an in-memory copy,
 * or an empty stream when the check fails. LeePuntoDibujo is the one record reader every step goes
 * through. The steps share the stream globals and counters of globals.h: lee_dibujo_scroll and
 * cambia_saludo close and reopen `dibujo` themselves, while paso_estelas and lee_saludo only read
 * whatever is open.
 */
#include "demo/dibujo.h"

#include "demo/globals.h"
#include "demo/media.h"
#include "demo/tpluma.h"
#include "platform/error.h"
#include "platform/random.h"
#include "platform/stream.h"

#include <cstdint>
#include <utility>
#include <vector>

PuntoDibujo LeePuntoDibujo(const StreamRef& archivo, int bytes) {
    // A 16-byte record leads with a pair of ints that is not drawn; both are read so the stream
    // stays on record boundaries.
    if (bytes == kBytesTrazo) {
        ReadInt(archivo); // where the pen came from: not drawn
        ReadInt(archivo);
    }
    PuntoDibujo p;
    p.x = ReadInt(archivo);
    p.y = ReadInt(archivo);
    return p;
}

StreamRef AbreDibujo(const std::string& archivo) {
    const StreamRef file = MustOpenFile(archivo);
    const DibujoDelShow* d = BuscaDibujo(archivo);
    std::string why = d ? "" : "is not one of the show's drawings";
    StreamRef copy;
    if (d) {
        // A file longer than its drawing is refused on its size alone, before it is read.
        const std::int64_t size = StreamSize(file);
        // Example: verde.lap may hold 16 x 236 = 3776 bytes, so a 3777-byte file is judged on the
        // open file without being copied.
        if (size > std::int64_t(d->bytes) * d->registros) {
            why = ProblemaDibujo(file, *d);
        } else {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
            // Trimming to the bytes actually read makes a short read count as missing records, not
            // as trailing zero points.
            bytes.resize(ReadBytes(file, bytes.data(), bytes.size()));
            copy = OpenMemoryStream(std::move(bytes));
            why = ProblemaDibujo(copy, *d);
            // The check has read through the copy, so it is rewound before the reader gets it.
            SeekStream(copy, 0);
        }
    }
    CloseFile(file);
    if (why.empty()) return copy;
    Warning("Line drawing changed since start-up, left out: " + archivo + " " + why);
    return OpenMemoryStream({});
}

std::string ProblemaPuntoDibujo(const PuntoDibujo& p) {
    if (p.x >= 0 && p.x < kAnchoDibujo && p.y >= 0 && p.y < kAltoDibujo) return "";
    return "point (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") off the " +
           std::to_string(kAnchoDibujo) + " x " + std::to_string(kAltoDibujo) + " screen";
}

namespace {

// Reads one trail point from `pen` and stamps it, with the glow on it.
void PuntoEstela(const StreamRef& pen) {
    if (Eof(pen)) return;
    const PuntoDibujo p = LeePuntoDibujo(pen, kBytesPunto);
    const auto& c = kColoresEstela[std::size_t(Rand(0, 6))];
    tlapiz::crea(p.x, p.y, lapiz, c[0], c[1], c[2]);
    tlapiz::pintaflare(flare, p.x, p.y);
}

} // namespace

int lee_dibujo_scroll() {
    if (scrollpausa > 0) {
        --scrollpausa;
        return 0;
    }
    if (scrolldibujo == 5) tlapiz::borratodo(tlapiz::kSalto);
    if (!Eof(dibujo)) {
        const PuntoDibujo p = LeePuntoDibujo(dibujo, kBytesTrazo);
        tlapiz::crea(p.x, p.y, lapiz, scrollr, scrollg, scrollb);
        return 0;
    }
    CloseFile(dibujo);
    ++scrolldibujo;
    // Drawing n+1 is kDibujosScroll[n]: when the first file ends, scrolldibujo becomes 2 and index
    // 1, naranja.lap, is opened.
    if (scrolldibujo >= 2 && scrolldibujo <= 4) {
        const DibujoScroll& d = kDibujosScroll[std::size_t(scrolldibujo - 1)];
        dibujo = AbreDibujo(d.archivo);
        scrollr = d.r;
        scrollg = d.g;
        scrollb = d.b;
        scrollpausa = kPausaDibujo;
    } else if (scrolldibujo == 5) {
        scrollpausa = kPausaFinal;
    }
    return 0;
}

int paso_estelas() {
    PuntoEstela(dibujo);
    PuntoEstela(dibujo2);
    // Starting from 10, the wipe falls on the eleventh frame, the one that finds the counter
    // already at 0.
    if (estelaborrado > 0) {
        --estelaborrado;
    } else {
        estelaborrado = kBorradoEstela;
        tlapiz::borratodo(tlapiz::kSalto);
    }
    tlapiz::actualiza(ALPHABLEND, 1.0f);
    return 0;
}

std::string ArchivoSaludo(int n) {
    return "media/saludo" + std::to_string(n) + ".lap";
}

int cambia_saludo() {
    CloseFile(dibujo);
    dibujo = AbreDibujo(ArchivoSaludo(saludosnumero));
    // Once at 16 the number stays there, so every later greeting beat reopens saludo16.lap.
    if (saludosnumero < kUltimoSaludo) ++saludosnumero;
    tlapiz::borratodo(tlapiz::kEstallido);
    return 0;
}

int lee_saludo() {
    // The whole greeting is stamped in one frame; later frames find the stream at its end and only
    // draw the dots.
    while (!Eof(dibujo)) {
        const PuntoDibujo p = LeePuntoDibujo(dibujo, kBytesPunto);
        tlapiz::crea(p.x, p.y, flare, 255, 255, 255);
    }
    tlapiz::actualiza(LIGHTBLEND, 1.0f);
    return 0;
}
