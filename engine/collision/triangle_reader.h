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

    // Per vertex, the sides of box (command coordinates) it lies beyond: bit 2k below the box on
    // axis k, bit 2k + 1 above it; NaN lies beyond none. One more entry, last, for the corner
    // that reads (0, 0, 0). Each vertex is read once, however many triangles share it.
    void SidesBeyond(const AABB& box, std::vector<int>& sides) const {
        sides.resize(usable_ + 1);
        // Stored z is the commands' z negated: beyond the box's low z is above -min, and so on.
        const float lo[3] = {box.min[0], box.min[1], -box.max[2]};
        const float hi[3] = {box.max[0], box.max[1], -box.min[2]};
        const auto beyond = [&](const float* p) {
            return int(p[0] < lo[0]) | int(p[0] > hi[0]) << 1 | int(p[1] < lo[1]) << 2 |
                   int(p[1] > hi[1]) << 3 | int(p[2] > hi[2]) << 4 | int(p[2] < lo[2]) << 5;
        };
        for (std::size_t v = 0; v < usable_; ++v) sides[v] = beyond(coords_ + v * 3);
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        sides[usable_] = beyond(origin);
    }

    // MayMeetBox for triangle tri, from the sides SidesBeyond gave for that box: false when its
    // three corners lie beyond one side.
    bool MayMeet(int tri, const std::vector<int>& sides) const {
        const std::uint16_t* t = tris_ + std::size_t(tri) * 3;
        const auto at = [&](std::size_t v) { return sides[std::min(v, usable_)]; };
        return (at(t[0]) & at(t[1]) & at(t[2])) == 0;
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
