// 3D particles: glowing flares in the scene, thrown off with a small random velocity, rising
// and falling under a gravity of their own, fading out over 100 frames and then freeing
// themselves.
//
// A list-kept element type (the conventions are in tpieza.h); all three functions are
// type-level, and the one that frees every particle at once is `destruye`.
#pragma once

#include "engine/handles.h"
#include "platform/collections.h"
#include "platform/pixmap.h"

#include <memory>
#include <vector>

class tparticula;
using tparticulaRef = std::shared_ptr<tparticula>;

class tparticula {
  public:
    float x = 0.0f; // world position
    float y = 0.0f;
    float z = 0.0f;
    float vx = 0.0f; // velocity, units per frame
    float vy = 0.0f;
    float vz = 0.0f;
    float gravedad = 0.0f; // taken off vy every frame
    float alfa = 0.0f;     // alpha of the sprite, 1 at birth
    SpriteRef sprite;      // the flare, camera-facing, without a parent

    // Alpha lost per update: a particle is drawn in 100 updates and freed in the 101st.
    static constexpr float kDesvanece = 0.01f;

    // Every live particle in creation order. Start-up replaces it with a new empty list.
    static std::shared_ptr<TList<tparticulaRef>> lista_particulas;

    // How a particle's sprite is cut: the whole quad, or the outline of the flare's glow
    // (ContornoVisible), which leaves out the quad's transparent corners. The trimmed sprite draws
    // the same glow over about a fifth fewer pixels; its own triangles interpolate the texture
    // coordinates with other roundings, so a few pixels come out a level or two apart.
    enum class Forma { Cuadrado, Recortada };

    // A new particle at (x, y, z), appended to lista_particulas: a flare sprite of
    // "media/flare.png" with texture flags 11 (one texture shared by all particles), full-bright
    // and additive, at a random scale, cut to `forma`. Random draws, in this order:
    // vx = Rnd(-0.125, 0.125), vy = Rnd(0.05, 0.25), vz = Rnd(-0.125, 0.125),
    // gravedad = Rnd(0.001, 0.01), then the scale Rnd(0.5, 1.75). The sprite stays at the world
    // origin until the next actualiza. A flare texture that cannot be loaded ends the program
    // with an error naming the file. Returns 0.
    static int crea(float x, float y, float z, Forma forma);
    // Every particle in list order: moves by its velocity, then gravity slows vy; alfa drops by
    // kDesvanece. While alfa is not below 0 the sprite takes it and the new position; once
    // below, the sprite is freed and the particle leaves the list. Returns 0.
    static int actualiza();
    // Frees every particle's sprite in list order, then empties the list. Returns 0.
    static int destruye();
};

// A point of a sprite's outline, in the quad's units (the quad spans -1..1 in x and y, y up).
struct PuntoContorno {
    double x, y;
};

// How far from the image's centre, in the sprite quad's units, a texture sample can pick up any
// alpha of the image: the farthest texel with alpha, reached across by one texel (bilinear
// filtering blends in each neighbour up to a texel away), each axis in its own units. 0 for an
// image with no alpha anywhere; sqrt(2), the quad's corner, at most. The smaller mipmap levels
// spread the alpha a little farther, as averages that round to nothing.
double RadioVisible(const TPixmap& imagen);

// The quad -1..1 cut by `lados` (3 or more) lines tangent to the circle of `radio` about its
// centre, one every 360 / lados degrees starting with the line x = radio: a convex outline,
// its corners running clockwise (seen from the front, y up). The quad's four corners when the
// circle reaches them (radio of sqrt(2) or more, or lados under 3).
std::vector<PuntoContorno> ContornoVisible(double radio, int lados);

// Replaces the sprite's quad by the convex outline `contorno` (as ContornoVisible makes it):
// texture coordinates as the quad's own at the same points, cut into horizontal bands between
// the heights of its corners, two triangles a band (one where it narrows to a point). A
// software rasteriser shades whole blocks of pixels, and a block on an edge between two
// triangles is shaded for both: a sprite facing the camera keeps the bands' edges level on
// screen, along a single row of blocks, where a fan's slanting edges cross many more. A null
// sprite or an outline of fewer than three corners at two heights or more changes nothing.
void RecortaSprite(const SpriteRef& sprite, const std::vector<PuntoContorno>& contorno);
