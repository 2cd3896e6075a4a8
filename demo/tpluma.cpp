/*
 * Keeps a shared list of small colored image particles that are stamped in place and flicker, and
 * can be thrown off to fall and fade. crea appends a stamped particle. actualiza runs once per
 * frame: it draws each particle by its state and removes those that have faded out. borratodo
 * moves every stamped particle into a given state, and destruyetodo empties the list.
 */
#include "demo/tpluma.h"

#include "demo/float_math.h"
#include "platform/mathfn.h"
#include "platform/random.h"

std::shared_ptr<TList<tlapizRef>> tlapiz::lista_lapiz = CreateList<tlapizRef>();

int tlapiz::crea(int x, int y, const ImageRef& imagen, int r, int g, int b) {
    auto d = std::make_shared<tlapiz>();
    d->imagen = imagen;
    d->x = x;
    d->y = y;
    d->estado = kEstampado;
    // Only the low byte is kept: 300 becomes 44 and -1 becomes 255.
    d->r = std::uint8_t(r & 0xff);
    d->g = std::uint8_t(g & 0xff);
    d->b = std::uint8_t(b & 0xff);
    ListAddLast(lista_lapiz, d);
    return 0;
}

int tlapiz::actualiza(int blend, float factor) {
    if (!lista_lapiz) return 0;
    for (auto it = lista_lapiz->begin(); it != lista_lapiz->end(); ++it) {
        tlapiz* d = it->get();
        if (!d) continue;
        switch (d->estado) {
        case kEstampado:
            // A stamped particle stays where it is but gets a new alpha and size on every call, so
            // it flickers.
            d->alfa = Rnd(0.75f, 1.0f);
            d->escala = Rnd(0.12f, 0.6f);
            d->pinta(blend, factor);
            break;
        // kSalto and kEstallido last a single call: they set a launch velocity, switch to kVuelo
        // and draw once. kSalto's negative y velocity is turned around by the 0.2 added each call
        // in flight.
        case kSalto:
            d->vely = Rnd(-3.0f, -2.0f);
            d->velx = Rnd(-1.0f, 1.0f);
            d->estado = kVuelo;
            d->pinta(blend, factor);
            break;
        case kEstallido:
            d->vely = Rnd(-6.0f, 6.0f);
            d->velx = Rnd(-6.0f, 6.0f);
            d->estado = kVuelo;
            d->pinta(blend, factor);
            break;
        case kVuelo:
            // Alpha drops by 0.005 per call, so a particle launched at alpha 1 flies for about 200
            // calls before it is removed.
            d->alfa = SubF(d->alfa, 0.005f);
            d->vely = AddF(d->vely, 0.2f);
            d->y = TruncToIntClamped(double(d->y) + double(d->vely));
            d->x = TruncToIntClamped(double(d->x) + double(d->velx));
            d->escala = Rnd(0.12f, 0.6f);
            if (d->alfa >= 0.0f) {
                d->pinta(blend, factor);
            } else {
                // The enumeration has its own hold on the link and steps past it.
                lista_lapiz->RemoveLink(it.link());
            }
            break;
        default:
            break;
        }
    }
    return 0;
}

int tlapiz::borratodo(int modo) {
    if (!lista_lapiz) return 0;
    for (const tlapizRef& d : *lista_lapiz) {
        // Only stamped particles change state; the low byte of modo becomes the new state, for
        // example kSalto or kEstallido.
        if (d && d->estado == kEstampado) d->estado = std::uint8_t(modo & 0xff);
    }
    return 0;
}

int tlapiz::destruyetodo() {
    if (!lista_lapiz) return 0;
    // Each link is removed as the walk passes it, which leaves the list empty.
    for (auto it = lista_lapiz->begin(); it != lista_lapiz->end(); ++it)
        lista_lapiz->RemoveLink(it.link());
    return 0;
}

int tlapiz::pinta(int blend, float factor) {
    SetColor(r, g, b);
    SetBlend(blend);
    SetRotation(0);
    SetAlpha(alfa);
    // The drawn size is the particle's scale times the caller's factor; for example, 0.5 and 2
    // give 1.
    const float s = MulF(escala, factor);
    SetScale(s, s);
    // A new offset of up to 3 in each direction on every draw makes the particle jitter around its
    // position.
    const float dy = Rnd(-3.0f, 3.0f);
    const float dx = Rnd(-3.0f, 3.0f);
    DrawImage(imagen, AddF(float(x), dx), AddF(float(y), dy), 0);
    return 0;
}

int tlapiz::pintaflare(const ImageRef& imagen, int x, int y) {
    // Draws at full size and opacity in white, resetting any state pinta may have left.
    SetBlend(LIGHTBLEND);
    SetScale(1, 1);
    SetRotation(0);
    SetAlpha(1);
    SetColor(255, 255, 255);
    DrawImage(imagen, float(x), float(y), 0);
    return 0;
}
