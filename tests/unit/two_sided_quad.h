// A quad of four corners added to a surface as two triangles each way round, so that a mover
// meets it from either side: the walls, floors and creases of the collision tests.
#pragma once

#include "engine/commands/commands_mesh.h"

namespace quadtest {

struct P {
    float x, y, z;
};

// A quad a, b, c, d met from both sides, on the surface s.
inline void Quad(const SurfaceRef& s, P a, P b, P c, P d) {
    const int i[4] = {AddVertex(s, a.x, a.y, a.z, 0, 0, 0), AddVertex(s, b.x, b.y, b.z, 0, 0, 0),
                      AddVertex(s, c.x, c.y, c.z, 0, 0, 0), AddVertex(s, d.x, d.y, d.z, 0, 0, 0)};
    AddTriangle(s, i[0], i[1], i[2]);
    AddTriangle(s, i[0], i[2], i[3]);
    AddTriangle(s, i[2], i[1], i[0]);
    AddTriangle(s, i[3], i[2], i[0]);
}

} // namespace quadtest
