#include "demo/tparticula.h"

#include "demo/media.h"
#include "engine/commands.h"
#include "engine/sprite.h"
#include "platform/random.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

std::shared_ptr<TList<tparticulaRef>> tparticula::lista_particulas = CreateList<tparticulaRef>();

namespace {
constexpr const char* kFlare = "media/flare.png";
constexpr int kFlareFlags = COLORTEXTURE | ALPHATEXTURE | MIPMAPPEDTEXTURE;
// Sides of the trimmed flare's outline: eight take the corners off; more sides take little more
// area and add band edges.
constexpr int kLadosContorno = 8;

// The outline of the flare's glow, worked out from its image once (the image does not change
// while the show runs); the whole quad when the image cannot be read.
const std::vector<PuntoContorno>& ContornoFlare() {
    static const std::vector<PuntoContorno> contorno = [] {
        const PixmapRef imagen = LoadPixmap(kFlare);
        return ContornoVisible(imagen ? RadioVisible(*imagen) : std::numbers::sqrt2,
                               kLadosContorno);
    }();
    return contorno;
}

// The part of `poligono` on the side of the line a x + b y = c where a x + b y <= c, corners in
// the same order.
std::vector<PuntoContorno> CortaPorRecta(const std::vector<PuntoContorno>& poligono, double a,
                                         double b, double c) {
    std::vector<PuntoContorno> dentro;
    for (std::size_t i = 0; i < poligono.size(); ++i) {
        const PuntoContorno& p = poligono[i];
        const PuntoContorno& q = poligono[(i + 1) % poligono.size()];
        const double dp = a * p.x + b * p.y - c;
        const double dq = a * q.x + b * q.y - c;
        if (dp <= 0) dentro.push_back(p);
        if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) {
            const double t = dp / (dp - dq);
            dentro.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
        }
    }
    return dentro;
}

} // namespace

double RadioVisible(const TPixmap& imagen) {
    if (imagen.width <= 0 || imagen.height <= 0) return 0.0;
    // One texel in the quad's units along each axis.
    const double tx = 2.0 / imagen.width, ty = 2.0 / imagen.height;
    double radio = 0.0;
    for (int y = 0; y < imagen.height; ++y)
        for (int x = 0; x < imagen.width; ++x) {
            if ((imagen.ReadPixel(x, y) >> 24) == 0) continue;
            const double cx = (x + 0.5) * tx - 1.0, cy = (y + 0.5) * ty - 1.0;
            radio = std::max(radio, std::hypot(std::abs(cx) + tx, std::abs(cy) + ty));
        }
    return std::min(radio, std::numbers::sqrt2);
}

std::vector<PuntoContorno> ContornoVisible(double radio, int lados) {
    // Clockwise seen from the front, as the sprite's own quad runs.
    std::vector<PuntoContorno> contorno = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    if (lados < 3 || radio >= std::numbers::sqrt2) return contorno;
    for (int i = 0; i < lados; ++i) {
        const double angulo = 2.0 * std::numbers::pi * i / lados;
        contorno = CortaPorRecta(contorno, std::cos(angulo), std::sin(angulo), radio);
    }
    return contorno;
}

void RecortaSprite(const SpriteRef& sprite, const std::vector<PuntoContorno>& contorno) {
    const SurfaceRef superficie = GetSurface(sprite, 1);
    if (!superficie || contorno.size() < 3) return;
    // Heights closer than this are one: the cuts that made the outline leave its mirrored
    // corners a rounding apart.
    constexpr double kMismaAltura = 1e-9;
    // The outline's heights, top first: each pair of neighbours bounds a band.
    std::vector<double> alturas;
    for (const PuntoContorno& p : contorno) alturas.push_back(p.y);
    std::sort(alturas.begin(), alturas.end(), std::greater<>());
    alturas.erase(std::unique(alturas.begin(), alturas.end(),
                              [](double a, double b) { return a - b < kMismaAltura; }),
                  alturas.end());
    if (alturas.size() < 2) return;
    // Where the outline crosses height y: its leftmost and rightmost x.
    const auto ancho = [&](double y) {
        double izq = 1e9, der = -1e9;
        for (std::size_t i = 0; i < contorno.size(); ++i) {
            const PuntoContorno& p = contorno[i];
            const PuntoContorno& q = contorno[(i + 1) % contorno.size()];
            const double bajo = std::min(p.y, q.y), alto = std::max(p.y, q.y);
            if (y < bajo - kMismaAltura || y > alto + kMismaAltura) continue;
            const double t =
                alto - bajo < kMismaAltura ? 0.0 : std::clamp((y - p.y) / (q.y - p.y), 0.0, 1.0);
            const double x = p.x + t * (q.x - p.x);
            const double x2 = alto - bajo < kMismaAltura ? q.x : x;
            izq = std::min({izq, x, x2});
            der = std::max({der, x, x2});
        }
        return std::pair{izq, der};
    };
    ClearSurface(superficie, 1, 1);
    // The quad's texture coordinates: u from 0 at x = -1 to 1 at x = 1, v from 0 at the top.
    const auto vertice = [&](double x, double y) {
        return AddVertex(superficie, float(x), float(y), 0.0f, float((x + 1.0) / 2.0),
                         float((1.0 - y) / 2.0), 0.0f);
    };
    // One band of two triangles between neighbouring heights, clockwise; a band that narrows
    // to a point takes one.
    for (std::size_t i = 0; i + 1 < alturas.size(); ++i) {
        const double ya = alturas[i], yb = alturas[i + 1];
        const auto [ia, da] = ancho(ya);
        const auto [ib, db] = ancho(yb);
        const int a0 = vertice(ia, ya), b0 = vertice(db, yb), b1 = vertice(ib, yb);
        if (da > ia) AddTriangle(superficie, a0, vertice(da, ya), b0);
        if (db > ib) AddTriangle(superficie, a0, b0, b1);
    }
}

int tparticula::crea(float x, float y, float z, Forma forma) {
    auto p = std::make_shared<tparticula>();
    // Checked first, so a missing flare ends the program; the engine then hands the sprite the
    // texture it has just loaded, once for every particle.
    MustLoadTexture(kFlare, kFlareFlags);
    p->sprite = LoadSprite(kFlare, kFlareFlags, nullptr);
    if (forma == Forma::Recortada) RecortaSprite(p->sprite, ContornoFlare());
    p->x = x;
    p->y = y;
    p->z = z;
    p->vx = Rnd(-0.125f, 0.125f);
    p->vy = Rnd(0.05f, 0.25f);
    p->vz = Rnd(-0.125f, 0.125f);
    p->gravedad = Rnd(0.001f, 0.01f);
    p->alfa = 1.0f;
    const float s = Rnd(0.5f, 1.75f);
    ScaleSprite(p->sprite, s, s);
    EntityFX(p->sprite, FULLBRIGHTFX);
    EntityBlend(p->sprite, ADDBRUSHBLEND);
    ListAddLast(lista_particulas, p);
    return 0;
}

int tparticula::actualiza() {
    if (!lista_particulas) return 0;
    for (auto it = lista_particulas->begin(); it != lista_particulas->end(); ++it) {
        const tparticulaRef p = *it;
        if (!p) continue;
        // The position moves with this frame's vy, before gravity.
        p->x += p->vx;
        p->y += p->vy;
        p->z += p->vz;
        p->vy -= p->gravedad;
        p->alfa -= kDesvanece;
        if (p->alfa >= 0.0f) {
            EntityAlpha(p->sprite, p->alfa);
            PositionEntity(p->sprite, p->x, p->y, p->z, 0);
        } else {
            FreeEntity(p->sprite);
            it.link()->Remove();
        }
    }
    return 0;
}

int tparticula::destruye() {
    if (!lista_particulas) return 0;
    for (const tparticulaRef& p : *lista_particulas) {
        if (p) FreeEntity(p->sprite);
    }
    ClearList(lista_particulas);
    return 0;
}
