// An exact reckoning of what a swept sphere meets, in double precision, for the collision tests
// to hold the engine's results against: the point of a triangle nearest a point, the first
// contact of a moving unit sphere with a triangle (its face, its edges, its corners), and how
// far a point lies inside or outside a closed convex solid. It shares no code with the engine:
// everything is worked out here from the definitions, two-sided (a solid's faces are met from
// outside, where the orientation of a triangle does not matter).
//
// An ellipsoid with radii r becomes the unit sphere in the space where every coordinate is
// divided by r (Squash): triangles stay triangles there, convex solids stay convex.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace oracle {

struct Vec {
    double x = 0, y = 0, z = 0;
};

inline Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec operator*(Vec a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline double Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec a) {
    return std::sqrt(Dot(a, a));
}
// Per-axis quotient: a point of the world in the space where radii r make the unit sphere.
inline Vec Squash(Vec a, Vec r) {
    return {a.x / r.x, a.y / r.y, a.z / r.z};
}
inline Vec Stretch(Vec a, Vec r) {
    return {a.x * r.x, a.y * r.y, a.z * r.z};
}

using Triangle = std::array<Vec, 3>;

// The point of segment a..b nearest p.
inline Vec NearestOnSegment(Vec p, Vec a, Vec b) {
    const Vec e = b - a;
    const double ee = Dot(e, e);
    if (!(ee > 0)) return a;
    const double s = std::clamp(Dot(p - a, e) / ee, 0.0, 1.0);
    return a + e * s;
}

// True when q, a point of the triangle's plane, lies inside the triangle or on its border:
// on the inner side of each edge, the sides told by the triangle's own normal.
inline bool InTriangle(Vec q, const Triangle& t) {
    const Vec n = Cross(t[1] - t[0], t[2] - t[0]);
    for (int k = 0; k < 3; ++k) {
        const Vec a = t[std::size_t(k)], b = t[std::size_t((k + 1) % 3)];
        if (Dot(Cross(b - a, q - a), n) < 0) return false;
    }
    return true;
}

// The point of the triangle (its face and border) nearest p. A triangle without area is the
// segments between its corners.
inline Vec NearestOnTriangle(Vec p, const Triangle& t) {
    const Vec n = Cross(t[1] - t[0], t[2] - t[0]);
    const double nn = Dot(n, n);
    if (nn > 0) {
        const Vec q = p - n * (Dot(p - t[0], n) / nn);
        if (InTriangle(q, t)) return q;
    }
    Vec best = t[0];
    double dist = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k) {
        const Vec q = NearestOnSegment(p, t[std::size_t(k)], t[std::size_t((k + 1) % 3)]);
        const double d = Length(p - q);
        if (d < dist) {
            dist = d;
            best = q;
        }
    }
    return best;
}

inline double DistanceToTriangle(Vec p, const Triangle& t) {
    return Length(p - NearestOnTriangle(p, t));
}

// The first contact of the unit sphere centred at p, moving by v (time 0 to 1), with a
// triangle: the time and the point of the triangle touched.
struct Contact {
    double t = 0;
    Vec point;
};

namespace detail {

// The smallest root in [0, 1] of a t^2 + b t + c = 0 with c > 0 (the sphere starts apart), in
// the form that keeps its digits; none when the sphere never comes that close.
inline std::optional<double> FirstRoot(double a, double b, double c) {
    if (!(a > 0) || !(b < 0)) return std::nullopt;
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return std::nullopt;
    const double t = 2 * c / (-b + std::sqrt(disc));
    if (t >= 0 && t <= 1) return t;
    return std::nullopt;
}

inline void Keep(std::optional<Contact>& best, double t, Vec point) {
    if (!best || t < best->t) best = Contact{t, point};
}

} // namespace detail

inline std::optional<Contact> SweepUnitSphere(Vec p, Vec v, const Triangle& tri) {
    const Vec start = NearestOnTriangle(p, tri);
    if (Length(p - start) <= 1) return Contact{0, start};
    std::optional<Contact> best;
    // The face: the centre reaches the plane moved out by one toward its side, inside the
    // triangle.
    Vec n = Cross(tri[1] - tri[0], tri[2] - tri[0]);
    const double len = Length(n);
    if (len > 0) {
        n = n * (1 / len);
        double s = Dot(p - tri[0], n);
        double nv = Dot(v, n);
        if (s < 0) {
            s = -s;
            nv = -nv;
            n = n * -1;
        }
        if (nv < 0 && s >= 1) {
            const double t = (s - 1) / -nv;
            const Vec q = p + v * t - n;
            if (t <= 1 && InTriangle(q, tri)) detail::Keep(best, t, q);
        }
    }
    for (int k = 0; k < 3; ++k) {
        const Vec a = tri[std::size_t(k)], b = tri[std::size_t((k + 1) % 3)];
        // The corner: |p + v t - a| = 1.
        const Vec w = p - a;
        if (auto t = detail::FirstRoot(Dot(v, v), 2 * Dot(v, w), Dot(w, w) - 1))
            detail::Keep(best, *t, a);
        // The edge's line: the parts of w and v square to it, |w' + v' t| = 1, then the point
        // met must lie between the corners.
        const Vec e = b - a;
        const double ee = Dot(e, e);
        if (!(ee > 0)) continue;
        const Vec wp = w - e * (Dot(w, e) / ee);
        const Vec vp = v - e * (Dot(v, e) / ee);
        if (auto t = detail::FirstRoot(Dot(vp, vp), 2 * Dot(vp, wp), Dot(wp, wp) - 1)) {
            const double s = Dot(p + v * *t - a, e) / ee;
            if (s >= 0 && s <= 1) detail::Keep(best, *t, a + e * s);
        }
    }
    return best;
}

// The same contact found another way, to check the one above: the distance from the moving
// centre to a convex set is a convex function of time, so its first crossing of 1 is found by
// narrowing on its falling side. Slower; for the oracle's own test.
inline std::optional<Contact> SweepByDistance(Vec p, Vec v, const Triangle& tri) {
    const auto f = [&](double t) { return DistanceToTriangle(p + v * t, tri); };
    if (f(0) <= 1) return Contact{0, NearestOnTriangle(p, tri)};
    double lo = 0, hi = 1;
    for (int i = 0; i < 200; ++i) { // the minimum, by thirds
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (f(m1) <= f(m2)) {
            hi = m2;
        } else {
            lo = m1;
        }
    }
    double right = (lo + hi) / 2;
    if (f(right) > 1) return std::nullopt;
    double left = 0;
    for (int i = 0; i < 200; ++i) {
        const double m = (left + right) / 2;
        (f(m) > 1 ? left : right) = m;
    }
    return Contact{right, NearestOnTriangle(p + v * right, tri)};
}

// The first contact with any of the triangles.
inline std::optional<Contact> SweepUnitSphere(Vec p, Vec v, const std::vector<Triangle>& tris) {
    std::optional<Contact> best;
    for (const Triangle& t : tris) {
        if (auto c = SweepUnitSphere(p, v, t)) detail::Keep(best, c->t, c->point);
    }
    return best;
}

// A closed convex solid given by its boundary triangles (any winding).
struct Solid {
    std::vector<Triangle> tris;
};

// Signed distance from p to the solid: positive outside (the distance to its boundary),
// negative inside (minus the distance to the nearest face's plane). Inside means behind every
// face's plane, each plane's outer side being the one away from the solid's centroid.
inline double SignedDistance(Vec p, const Solid& solid) {
    if (solid.tris.empty()) return std::numeric_limits<double>::infinity();
    Vec centroid;
    for (const Triangle& t : solid.tris) centroid = centroid + (t[0] + t[1] + t[2]) * (1.0 / 3);
    centroid = centroid * (1.0 / double(solid.tris.size()));
    double inside = -std::numeric_limits<double>::infinity();
    double outside = std::numeric_limits<double>::infinity();
    for (const Triangle& t : solid.tris) {
        Vec n = Cross(t[1] - t[0], t[2] - t[0]);
        const double len = Length(n);
        if (!(len > 0)) continue;
        n = n * (1 / len);
        if (Dot(centroid - t[0], n) > 0) n = n * -1;
        inside = std::max(inside, Dot(p - t[0], n));
        outside = std::min(outside, DistanceToTriangle(p, t));
    }
    return inside < 0 ? inside : outside;
}

// The solid and triangles in the space where radii r make the unit sphere.
inline Triangle Squash(const Triangle& t, Vec r) {
    return {Squash(t[0], r), Squash(t[1], r), Squash(t[2], r)};
}
inline Solid Squash(const Solid& s, Vec r) {
    Solid out;
    for (const Triangle& t : s.tris) out.tris.push_back(Squash(t, r));
    return out;
}

} // namespace oracle
