// The bounds of a plain mesh's triangles in blocks, so that a collide-and-slide step and a pick
// pass over the parts of a surface out of their reach without reading their triangles.
//
// A surface's blocks are worked out from its own positions on first use and kept until its
// geometry changes: its revision stamp (which every write of its positions or triangles renews,
// see engine/mesh/surface.h), its counts or its arrays' places. A mesh drawn posed is met on
// its posed positions, which change with every pose: those are never kept.
#pragma once

#include "engine/collision/triangle_reader.h"
#include "engine/handle_access.h"
#include "engine/math/geometry.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TSurface;

// One surface's blocks: triangles kBlock * i .. kBlock * (i + 1) - 1 lie within boxes[i] (the
// corners TriangleReader reads, command coordinates).
struct TriangleBlocks {
    static constexpr int kBlock = 32;
    std::vector<AABB> boxes;

    // What the blocks were worked out from.
    std::weak_ptr<TSurface> surface;
    std::uint64_t revision = 0;
    int no_verts = 0, no_tris = 0;
    const float* coords = nullptr;
    std::size_t coords_size = 0;
    const std::uint16_t* tris = nullptr;
    std::size_t tris_size = 0;
};

// Every surface's blocks, by surface.
class TriangleBlocksCache {
  public:
    // The blocks of surf's own positions, worked out again when they changed.
    static const TriangleBlocks& Of(const SurfaceRef& surf);

  private:
    std::unordered_map<const TSurface*, TriangleBlocks> blocks_;
    // The size at which the next sweep of freed surfaces' entries is due.
    std::size_t sweep_at_ = 64;
};

// Whether box a and box b overlap or touch.
inline bool BoxesMeet(const AABB& a, const AABB& b) {
    return !(a.max[0] < b.min[0] || b.max[0] < a.min[0] || a.max[1] < b.min[1] ||
             b.max[1] < a.min[1] || a.max[2] < b.min[2] || b.max[2] < a.min[2]);
}

// Calls visit(t, corners) for each triangle t of surf, read by reader from coords (surf's own
// positions, or posed ones), that may meet box (MayMeetBox), in order. Over surf's own
// positions whole blocks out of the box's reach are passed over; over posed ones each vertex is
// placed against the box once (sides holds the places).
template <class Visit>
void ForTrianglesNear(const SurfaceRef& surf, const TriangleReader& reader,
                      const std::vector<float>& coords, const AABB& box, std::vector<int>& sides,
                      Visit visit) {
    TVector c[3];
    if (&coords != &surf->vert_coords) {
        reader.SidesBeyond(box, sides);
        for (int t = 0; t < reader.Count(); ++t) {
            if (!reader.MayMeet(t, sides)) continue;
            reader.Corners(t, c);
            visit(t, c);
        }
        return;
    }
    const TriangleBlocks& blocks = TriangleBlocksCache::Of(surf);
    for (std::size_t i = 0; i < blocks.boxes.size(); ++i) {
        if (!BoxesMeet(blocks.boxes[i], box)) continue;
        const int first = int(i) * TriangleBlocks::kBlock;
        const int last = std::min(first + TriangleBlocks::kBlock, reader.Count());
        for (int t = first; t < last; ++t) {
            reader.Corners(t, c);
            if (MayMeetBox(box, c[0], c[1], c[2])) visit(t, c);
        }
    }
}

// ForTrianglesNear over every surface of mesh, as drawn (posed when it is): visit(surf, t,
// corners, order) with order the triangle's place in mesh order.
template <class Visit>
void ForMeshTrianglesNear(const TMesh& mesh, const AABB& box, std::vector<int>& sides,
                          Visit visit) {
    int order = 0;
    for (int s = 1; s <= mesh.CountSurfaces(); ++s) {
        const SurfaceRef surf = mesh.GetSurface(s);
        if (!surf) continue;
        const std::vector<float>& coords = mesh.DrawnCoords(*surf);
        const TriangleReader reader(*surf, coords);
        ForTrianglesNear(surf, reader, coords, box, sides,
                         [&](int t, const TVector(&c)[3]) { visit(surf, t, c, order + t); });
        order += reader.Count();
    }
}
