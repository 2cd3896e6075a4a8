// Reading a surface's triangles straight from its arrays, for the loops of picks, collisions
// and the octree build that visit every triangle of a mesh.
#pragma once

#include "engine/math/geometry.h"
#include "engine/math/vector.h"
#include "engine/mesh/surface.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class TriangleReader {
  public:
    // The triangles of s with positions from coords, laid out as s's `vert_coords` (its own, or
    // the posed ones it is drawn with).
    TriangleReader(const TSurface& s, const std::vector<float>& coords)
        : tris_(s.tris.data()), coords_(coords.data()),
          // Triangles beyond the index array read vertex 0 three times: they have no area, so
          // nothing can meet them and they are left out.
          count_(std::max(0, std::min(s.no_tris, int(s.tris.size() / 3)))),
          // A corner outside the vertices or the array reads (0, 0, 0).
          usable_(std::min<std::size_t>(std::size_t(std::max(s.no_verts, 0)), coords.size() / 3)) {}

    int Count() const { return count_; }

    // The corners of triangle tri (0 <= tri < Count()) in the order given, command coordinates
    // (z as the commands give it), as TMesh::TriangleCorners reads them.
    void Corners(int tri, TVector (&c)[3]) const {
        const std::uint16_t* t = tris_ + std::size_t(tri) * 3;
        for (int k = 0; k < 3; ++k) {
            // Stored corner 2, corner 1, corner 0.
            const std::size_t v = t[2 - k];
            if (v < usable_) {
                const float* p = coords_ + v * 3;
                c[k] = TVector{p[0], p[1], -p[2]};
            } else {
                c[k] = TVector{0.0f, 0.0f, 0.0f};
            }
        }
    }

  private:
    const std::uint16_t* tris_;
    const float* coords_;
    int count_;
    std::size_t usable_;
};

// False when the triangle a, b, c lies wholly beyond box on some axis: nothing within the box
// (a pick segment, a collision pass's sweep) can meet it. NaN corners are never rejected.
inline bool MayMeetBox(const AABB& box, const TVector& a, const TVector& b, const TVector& c) {
    return !((a.x > box.max[0] && b.x > box.max[0] && c.x > box.max[0]) ||
             (a.x < box.min[0] && b.x < box.min[0] && c.x < box.min[0]) ||
             (a.y > box.max[1] && b.y > box.max[1] && c.y > box.max[1]) ||
             (a.y < box.min[1] && b.y < box.min[1] && c.y < box.min[1]) ||
             (a.z > box.max[2] && b.z > box.max[2] && c.z > box.max[2]) ||
             (a.z < box.min[2] && b.z < box.min[2] && c.z < box.min[2]));
}
