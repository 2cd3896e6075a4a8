/*
 * Builds a row of flat textured quads, one mesh per texture, placed side by side and hidden until
 * activa shows them. crea loads every brush into the shared textura array, then builds, scales,
 * positions and paints one quad for each brush. destruye frees the meshes.
 */
#include "demo/tscroll.h"

#include "demo/media.h"
#include "engine/commands/commands_appearance.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_mesh.h"

#include <string>

// Shared by all scrolls; each crea loads every entry again, taking entry i from the file
// archivo(i).
std::array<BrushRef, tscroll::kQuads> tscroll::textura{};

namespace {

// One corner of the quad: its position in -1..1 and its texture coordinate, with v 0 at the top
// edge (y 1).
struct QuadVertex {
    float x, y, u, v;
};
// Vertices 0-2 make the first triangle, 3-5 the second.
constexpr QuadVertex kQuad[6] = {
    {-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {-1, -1, 0, 1}, {1, 1, 1, 0}, {1, -1, 1, 1},
};

} // namespace

// Indices are counted from 0, so the surface must start empty. Each triangle's three vertices are
// added before AddTriangle names them as first..first+2 (0,1,2 and then 3,4,5); the corners shared
// by both triangles are added twice.
void AddQuad(const SurfaceRef& surface) {
    for (int t = 0; t < 2; ++t) {
        const int first = t * 3;
        for (int k = first; k < first + 3; ++k) {
            AddVertex(surface, kQuad[k].x, kQuad[k].y, 0, 0, 0, 0);
        }
        AddTriangle(surface, first, first + 1, first + 2);
        for (int k = first; k < first + 3; ++k) {
            // Texture coordinates can only be set once the vertices exist, and they use the same
            // indices.
            VertexTexCoords(surface, k, kQuad[k].u, kQuad[k].v, 0, 0);
        }
    }
}

std::string tscroll::archivo(int i) {
    // For example, i 2 gives media/scroll2.png.
    return "media/scroll" + std::to_string(i) + ".png";
}

tscrollRef tscroll::crea(float x, float y, float z,
                         const std::array<PreparedTextureRef, kQuads>& texturas) {
    auto s = std::make_shared<tscroll>();
    s->x = x;
    s->y = y;
    s->z = z;
    for (int i = 0; i < kQuads; ++i) {
        textura[std::size_t(i)] =
            MustLoadPreparedBrush(texturas[std::size_t(i)], archivo(i), kTextureFlags);
    }
    for (std::size_t i = 0; i < kQuads; ++i) {
        s->mallas[i] = CreateMesh(nullptr);
        s->superficies[i] = CreateSurface(s->mallas[i], nullptr);
        AddQuad(s->superficies[i]);
        // Scaling the -1..1 quad by 20 makes it 40 units across.
        ScaleEntity(s->mallas[i], 20, 20, 20, 0);
        // Quad i sits kQuadSize to the right of quad i-1. The offset is summed in double before it
        // is narrowed to float.
        PositionEntity(s->mallas[i], float(double(x) + double(i) * kQuadSize), y, z, 0);
        PaintMesh(s->mallas[i], textura[i]);
        // Alpha blending with full-bright drawing shows the texture's transparency without scene
        // lighting.
        EntityBlend(s->mallas[i], ALPHABRUSHBLEND);
        EntityFX(s->mallas[i], FULLBRIGHTFX);
        HideEntity(s->mallas[i]);
    }
    return s;
}

int tscroll::activa() {
    for (const MeshRef& m : mallas) ShowEntity(m);
    return 0;
}

int tscroll::destruye() {
    // Only the meshes are freed; the brushes in textura stay loaded for the next crea.
    for (const MeshRef& m : mallas) FreeEntity(m);
    return 0;
}
