// Convex solids for the collision tests: shapes given by corners and faces, built as meshes
// through the public commands (their faces met from outside), with their world triangles for the
// exact reckoning of collision_oracle.h.
#pragma once

#include "engine/commands/commands.h"

#include "collision_oracle.h"

#include <cmath>
#include <vector>

namespace solids {

using oracle::Vec;

// A convex solid in its own space: corners and faces (each a convex polygon of corner indices,
// any winding).
struct Shape {
    std::vector<Vec> corners;
    std::vector<std::vector<int>> faces;
};

// The box from lo to hi.
inline Shape Box(Vec lo, Vec hi) {
    Shape s;
    for (int i = 0; i < 8; ++i)
        s.corners.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    s.faces = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    return s;
}

// The prism whose section, a convex polygon in x, y (its corners in order round it), runs
// along z from z0 to z1.
inline Shape Extrude(const std::vector<Vec>& section, double z0, double z1) {
    Shape s;
    const int n = int(section.size());
    for (const double z : {z0, z1})
        for (const Vec& p : section) s.corners.push_back({p.x, p.y, z});
    std::vector<int> near, far;
    for (int i = 0; i < n; ++i) {
        near.push_back(i);
        far.push_back(n + i);
        s.faces.push_back({i, (i + 1) % n, n + (i + 1) % n, n + i});
    }
    s.faces.push_back(near);
    s.faces.push_back(far);
    return s;
}

inline Shape Prism(Vec a, Vec b, Vec c, double z0, double z1) {
    return Extrude({a, b, c}, z0, z1);
}

inline Vec Centroid(const Shape& s) {
    Vec c;
    for (const Vec& p : s.corners) c = c + p;
    return c * (1.0 / double(s.corners.size()));
}

// The shape's triangles (fans of its faces), each wound so that its corners run clockwise
// seen from outside in the commands' left-handed axes: (b - a) x (c - a) points away from
// the centroid.
inline std::vector<oracle::Triangle> Triangles(const Shape& s) {
    const Vec centre = Centroid(s);
    std::vector<oracle::Triangle> out;
    for (const std::vector<int>& f : s.faces) {
        for (std::size_t k = 1; k + 1 < f.size(); ++k) {
            oracle::Triangle t{s.corners[std::size_t(f[0])], s.corners[std::size_t(f[k])],
                               s.corners[std::size_t(f[k + 1])]};
            if (oracle::Dot(oracle::Cross(t[1] - t[0], t[2] - t[0]), t[0] - centre) < 0)
                std::swap(t[1], t[2]);
            out.push_back(t);
        }
    }
    return out;
}

// A mesh of the shape's triangles (in its own space) under parent, of collision type type.
inline MeshRef Build(const Shape& s, int type, const EntityRef& parent = nullptr) {
    MeshRef m = CreateMesh(parent);
    const SurfaceRef surf = CreateSurface(m, nullptr);
    for (const oracle::Triangle& t : Triangles(s)) {
        int v[3];
        for (int k = 0; k < 3; ++k) {
            const Vec& p = t[std::size_t(k)];
            v[k] = AddVertex(surf, float(p.x), float(p.y), float(p.z), 0, 0, 0);
        }
        AddTriangle(surf, v[0], v[1], v[2]);
    }
    EntityType(m, type, 0);
    return m;
}

// The solid's triangles as a shape of their own (its faces the triangles, its centroid
// within the solid), to build in world coordinates.
inline Shape FromTriangles(const oracle::Solid& solid) {
    Shape s;
    for (const oracle::Triangle& t : solid.tris) {
        const int at = int(s.corners.size());
        s.corners.insert(s.corners.end(), t.begin(), t.end());
        s.faces.push_back({at, at + 1, at + 2});
    }
    return s;
}

// The solid as the mesh places it in the world (its corners carried by TFormPoint).
inline oracle::Solid InWorld(const Shape& s, const EntityRef& mesh) {
    oracle::Solid out;
    for (oracle::Triangle t : Triangles(s)) {
        for (Vec& p : t) {
            TFormPoint(float(p.x), float(p.y), float(p.z), mesh, nullptr);
            p = {TFormedX(), TFormedY(), TFormedZ()};
        }
        out.tris.push_back(t);
    }
    return out;
}

} // namespace solids
