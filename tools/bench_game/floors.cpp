/*
 * Collision queries for the game benchmark, all on a triangle mesh or on spheres and done in
 * double precision through D3. SlideFloor moves a sphere of radius 1 by collide-and-slide: each
 * step sweeps it against the nearby triangles, stops just short of the earliest contact and slides
 * the remaining move along the touched surface. An optional grid of 2 by 2 unit columns over x and
 * z narrows which triangles are swept. RayFloor finds the nearest front-facing triangle along a
 * segment. SpherePass moves spheres of radius 1 one after another so that none runs into another.
 */
#include "tools/bench_game/floors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace benchfloor {
namespace {

struct D3 {
    double x = 0, y = 0, z = 0;
};
D3 d3(const Vec3& v) {
    return {v.x, v.y, v.z};
}
D3 operator+(D3 a, D3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
D3 operator-(D3 a, D3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 operator*(D3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double dot(D3 a, D3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 cross(D3 a, D3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(D3 a) {
    return std::sqrt(dot(a, a));
}
// A zero vector comes back unchanged instead of being divided by zero.
D3 unit(D3 a) {
    const double l = length(a);
    return l > 0 ? a * (1.0 / l) : a;
}

// The lowest root of a t^2 + b t + c in [0, most), if any.
bool lowestRoot(double a, double b, double c, double most, double& root) {
    const double determinant = b * b - 4 * a * c;
    // a == 0 (no movement) gives no root. Roots must be strictly positive and below most; e.g.
    // a=1, b=-4, c=3 has roots 1 and 3, and with most 2 it yields 1.
    if (determinant < 0 || a == 0) return false;
    const double s = std::sqrt(determinant);
    double r1 = (-b - s) / (2 * a), r2 = (-b + s) / (2 * a);
    if (r1 > r2) std::swap(r1, r2);
    if (r1 > 0 && r1 < most) {
        root = r1;
        return true;
    }
    if (r2 > 0 && r2 < most) {
        root = r2;
        return true;
    }
    return false;
}

// The gap kept between a sphere and what it touched, so that the next sweep does not start already
// in contact.
constexpr double kVeryClose = 0.005;

} // namespace

// ---- Collide-and-slide ----

struct SlideFloor::Data {
    // low and high are float bounds per axis, used by Move's overlap filter and to file the
    // triangle into grid columns.
    struct Triangle {
        D3 a, b, c, normal;
        double d; // the plane: dot(normal, p) + d
        float low[3], high[3];
    };
    std::vector<Triangle> triangles;
    bool grid = false;
    // Lowest x and z of the mesh: the corner where column 0 and row 0 start.
    double x0 = 0, z0 = 0;
    int columns = 0, rows = 0;
    // One list of triangle indexes per column, row-major, columns first within a row.
    std::vector<std::vector<std::uint32_t>> cells;
    // stamps[i] equals stamp when triangle i is already in this query's candidates, so a triangle
    // spanning several columns is listed once.
    std::vector<std::uint32_t> stamps;
    std::uint32_t stamp = 0;
    std::vector<std::uint32_t> candidates;

    // The sweep of the sphere at base by vel against triangle t: the earliest time and contact
    // point, kept when earlier than `nearest`.
    static void sweep(const Triangle& t, D3 base, D3 vel, double& nearest, D3& contact,
                      bool& found) {
        // The sphere has radius 1: it touches the plane while the centre's signed distance lies
        // between -1 and 1.
        const double normalDotVel = dot(t.normal, vel);
        if (normalDotVel >= 0) return; // met from behind, or moving along it
        const double distance = dot(t.normal, base) + t.d;
        // Times when that distance reaches -1 and +1; e.g. distance 3 and normalDotVel -2 give 2
        // and 1, which swap to t0=1, t1=2, so contact begins at the very end of the move.
        double t0 = (-1 - distance) / normalDotVel, t1 = (1 - distance) / normalDotVel;
        if (t0 > t1) std::swap(t0, t1);
        // The band is entered after the move ends or left before it begins.
        if (t0 > 1 || t1 < 0) return;
        t0 = std::clamp(t0, 0.0, 1.0);
        // Inside the triangle, where the sphere first touches its plane.
        const D3 onPlane = base - t.normal + vel * t0;
        const D3 e0 = t.b - t.a, e1 = t.c - t.b, e2 = t.a - t.c;
        // Inside when, for every edge, the cross product of edge and point points along the
        // normal.
        if (dot(cross(e0, onPlane - t.a), t.normal) >= 0 &&
            dot(cross(e1, onPlane - t.b), t.normal) >= 0 &&
            dot(cross(e2, onPlane - t.c), t.normal) >= 0) {
            if (t0 < nearest) {
                nearest = t0;
                contact = onPlane;
                found = true;
            }
            return;
        }
        // Else a corner or an edge.
        double most = nearest < 1 ? nearest : 1;
        const double velSq = dot(vel, vel);
        for (const D3& p : {t.a, t.b, t.c}) {
            double root = 0;
            // Vertex test: the time the moving centre comes within 1 of the corner, from |base +
            // vel t - p|^2 = 1.
            if (lowestRoot(velSq, 2 * dot(vel, base - p), dot(p - base, p - base) - 1, most,
                           root)) {
                most = root;
                nearest = root;
                contact = p;
                found = true;
            }
        }
        const D3 ends[3][2] = {{t.a, t.b}, {t.b, t.c}, {t.c, t.a}};
        for (const auto& end : ends) {
            const D3 edge = end[1] - end[0], toVertex = end[0] - base;
            const double edgeSq = dot(edge, edge), edgeDotVel = dot(edge, vel),
                         edgeDotTo = dot(edge, toVertex);
            double root = 0;
            // Edge test: the time the sphere meets the edge's infinite line; f then says where
            // along the edge that happens.
            if (!lowestRoot(edgeSq * -velSq + edgeDotVel * edgeDotVel,
                            edgeSq * 2 * dot(vel, toVertex) - 2 * edgeDotVel * edgeDotTo,
                            edgeSq * (1 - dot(toVertex, toVertex)) + edgeDotTo * edgeDotTo, most,
                            root))
                continue;
            const double f = (edgeDotVel * root - edgeDotTo) / edgeSq;
            // Only a touch between the two ends, 0 to 1 along the edge, counts.
            if (f >= 0 && f <= 1) {
                most = root;
                nearest = root;
                contact = end[0] + edge * f;
                found = true;
            }
        }
    }

    // The triangles whose columns the box lo..hi (x and z) touches, each once.
    void gather(double lx, double lz, double hx, double hz) {
        candidates.clear();
        // With no grid the list stays empty and Move sweeps every triangle instead.
        if (!grid) return;
        // After 2^32 queries the counter wraps to 0; all marks are cleared so old ones never
        // match.
        if (++stamp == 0) {
            std::fill(stamps.begin(), stamps.end(), 0u);
            stamp = 1;
        }
        // Columns are 2 units wide, clamped to the grid; e.g. x0 -10 and lx -3.5 give column
        // floor(6.5/2) = 3.
        const int c0 = std::max(0, int(std::floor((lx - x0) / 2))),
                  c1 = std::min(columns - 1, int(std::floor((hx - x0) / 2)));
        const int r0 = std::max(0, int(std::floor((lz - z0) / 2))),
                  r1 = std::min(rows - 1, int(std::floor((hz - z0) / 2)));
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                for (std::uint32_t i : cells[std::size_t(r * columns + c)])
                    if (stamps[i] != stamp) {
                        stamps[i] = stamp;
                        candidates.push_back(i);
                    }
    }
};

SlideFloor::SlideFloor(const benchgame::TriangleMesh& mesh, bool grid) : data_(new Data) {
    Data& d = *data_;
    d.grid = grid;
    // Index 1 tracks z, not y: the grid spans only x and z.
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    mesh.ForEachTriangle([&](const Vec3& a, const Vec3& b, const Vec3& c) {
        Data::Triangle t;
        t.a = d3(a);
        t.b = d3(b);
        t.c = d3(c);
        // The normal faces the side from which a, b, c turn counter-clockwise about it; sweep
        // ignores triangles met from the other side.
        t.normal = unit(cross(t.b - t.a, t.c - t.a));
        t.d = -dot(t.normal, t.a);
        t.low[0] = std::min({a.x, b.x, c.x});
        t.low[1] = std::min({a.y, b.y, c.y});
        t.low[2] = std::min({a.z, b.z, c.z});
        t.high[0] = std::max({a.x, b.x, c.x});
        t.high[1] = std::max({a.y, b.y, c.y});
        t.high[2] = std::max({a.z, b.z, c.z});
        lo[0] = std::min(lo[0], t.low[0]);
        lo[1] = std::min(lo[1], t.low[2]);
        hi[0] = std::max(hi[0], t.high[0]);
        hi[1] = std::max(hi[1], t.high[2]);
        d.triangles.push_back(t);
    });
    if (!grid || d.triangles.empty()) return;
    d.x0 = lo[0];
    d.z0 = lo[1];
    // Span over 2, rounded up, plus one so the far edge falls inside; e.g. a span of 7 gives 5
    // columns covering 10 units.
    d.columns = std::max(1, int(std::ceil((hi[0] - lo[0]) / 2)) + 1);
    d.rows = std::max(1, int(std::ceil((hi[1] - lo[1]) / 2)) + 1);
    d.cells.resize(std::size_t(d.columns) * std::size_t(d.rows));
    d.stamps.assign(d.triangles.size(), 0u);
    for (std::uint32_t i = 0; i < d.triangles.size(); ++i) {
        const Data::Triangle& t = d.triangles[i];
        // Every coordinate is at least the origin, so truncation here picks the same column as
        // floor.
        const int c0 = int((t.low[0] - d.x0) / 2), c1 = int((t.high[0] - d.x0) / 2);
        const int r0 = int((t.low[2] - d.z0) / 2), r1 = int((t.high[2] - d.z0) / 2);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) d.cells[std::size_t(r * d.columns + c)].push_back(i);
    }
}

SlideFloor::~SlideFloor() {
    delete data_;
}

// Up to five slides, each ending just short of the earliest contact and turning what is left of
// the move along the touched surface.
Vec3 SlideFloor::Move(const Vec3& from, const Vec3& move) {
    Data& d = *data_;
    D3 base = d3(from), vel = d3(move);
    // Every slide stays within the move's length of where it starts.
    const double reach = length(vel) + 1.0 + kVeryClose;
    d.gather(base.x - reach, base.z - reach, base.x + reach, base.z + reach);
    // Also limits y, so candidates from columns are filtered by height as well.
    const float lo[3] = {float(base.x - reach), float(base.y - reach), float(base.z - reach)};
    const float hi[3] = {float(base.x + reach), float(base.y + reach), float(base.z + reach)};
    const auto overlaps = [&](const Data::Triangle& t) {
        return t.low[0] <= hi[0] && t.high[0] >= lo[0] && t.low[1] <= hi[1] && t.high[1] >= lo[1] &&
               t.low[2] <= hi[2] && t.high[2] >= lo[2];
    };
    // Stops once the remaining move is under 1e-6; after five slides whatever move remains is
    // dropped.
    for (int depth = 0; depth < 5 && length(vel) > 1e-6; ++depth) {
        // Starts above 1 so that any contact time within the move replaces it.
        double nearest = 2;
        D3 contact;
        bool found = false;
        if (d.grid) {
            for (std::uint32_t i : d.candidates)
                if (overlaps(d.triangles[i]))
                    Data::sweep(d.triangles[i], base, vel, nearest, contact, found);
        } else {
            for (const Data::Triangle& t : d.triangles)
                if (overlaps(t)) Data::sweep(t, base, vel, nearest, contact, found);
        }
        if (!found) {
            base = base + vel;
            break;
        }
        const D3 destination = base + vel;
        const double distance = nearest * length(vel);
        D3 newBase = base;
        // Closer than the gap, the sphere stays put this step and only its direction changes.
        if (distance >= kVeryClose) {
            const D3 towards = unit(vel) * (distance - kVeryClose);
            newBase = base + towards;
            // The contact moves back along with the sphere, so the sliding plane goes through the
            // shifted point.
            contact = contact - unit(towards) * kVeryClose;
        }
        const D3 normal = unit(newBase - contact);
        // The destination projected onto the plane through the contact, perpendicular to the
        // contact-to-centre direction.
        const D3 newDestination = destination - normal * dot(destination - contact, normal);
        // The new move runs from the contact point to that projected destination.
        vel = newDestination - contact;
        base = newBase;
    }
    return {float(base.x), float(base.y), float(base.z)};
}

// ---- Picks ----

RayFloor::RayFloor(const benchgame::TriangleMesh& mesh) {
    // Nine floats per triangle: a, b, c in turn.
    mesh.ForEachTriangle([&](const Vec3& a, const Vec3& b, const Vec3& c) {
        corners_.insert(corners_.end(), {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z});
    });
}

// line is the whole segment, so hits count only for t in 0..1; e.g. from y=10 with line (0,-20,0)
// onto a floor at y=0, t is 0.5 and hit is at y=0.
bool RayFloor::Pick(const Vec3& from, const Vec3& line, Vec3& hit) const {
    // Moeller-Trumbore, front faces only (corners clockwise from the front: det > 0).
    float best = 2.0f;
    const float ox = from.x, oy = from.y, oz = from.z, dx = line.x, dy = line.y, dz = line.z;
    for (std::size_t i = 0; i + 8 < corners_.size(); i += 9) {
        const float* p = &corners_[i];
        const float e1x = p[3] - p[0], e1y = p[4] - p[1], e1z = p[5] - p[2];
        const float e2x = p[6] - p[0], e2y = p[7] - p[1], e2z = p[8] - p[2];
        const float px = dy * e2z - dz * e2y, py = dz * e2x - dx * e2z, pz = dx * e2y - dy * e2x;
        const float det = e1x * px + e1y * py + e1z * pz;
        // Non-positive det is a back face or a segment parallel to the triangle, and both are
        // skipped.
        if (det <= 1e-12f) continue;
        const float inv = 1.0f / det;
        const float tx = ox - p[0], ty = oy - p[1], tz = oz - p[2];
        const float u = (tx * px + ty * py + tz * pz) * inv;
        if (u < 0 || u > 1) continue;
        const float qx = ty * e1z - tz * e1y, qy = tz * e1x - tx * e1z, qz = tx * e1y - ty * e1x;
        const float v = (dx * qx + dy * qy + dz * qz) * inv;
        if (v < 0 || u + v > 1) continue;
        const float t = (e2x * qx + e2y * qy + e2z * qz) * inv;
        if (t >= 0 && t <= 1 && t < best) best = t;
    }
    // best was never lowered from 2, so nothing was hit.
    if (best > 1) return false;
    hit = {ox + dx * best, oy + dy * best, oz + dz * best};
    return true;
}

// ---- Spheres among spheres ----

void SpherePass(std::vector<Vec3>& centres, const std::vector<Vec3>& moves, float side) {
    // Cells 4 units across: a mover's reach (its move, the two radii and what the others moved
    // since they were filed) stays within its own cell and the next.
    const double cell = 4.0, origin = -side / 2.0 - 2.0;
    // Cells per axis; e.g. side 20 gives ceil(24/4) = 6 cells spanning -12 to 12.
    const int n = std::max(1, int(std::ceil((side + 4.0) / cell)));
    std::vector<std::vector<std::uint32_t>> cells(std::size_t(n) * std::size_t(n) * std::size_t(n));
    // Positions outside the grid fall into the edge cells instead of out of range.
    const auto index = [&](double v) { return std::clamp(int((v - origin) / cell), 0, n - 1); };
    // Cells are filed once from the starting positions and are not refiled as spheres move.
    for (std::uint32_t i = 0; i < centres.size(); ++i)
        cells[(std::size_t(index(centres[i].z)) * std::size_t(n) +
               std::size_t(index(centres[i].y))) *
                  std::size_t(n) +
              std::size_t(index(centres[i].x))]
            .push_back(i);
    // Spheres move in index order, and each later one sweeps against the positions earlier ones
    // already reached.
    for (std::size_t i = 0; i < centres.size(); ++i) {
        D3 base = d3(centres[i]), vel = d3(moves[i]);
        // Move length, two radii and 1 more.
        const double reach = length(vel) + 2.0 + 1.0;
        const int x0 = index(base.x - reach), x1 = index(base.x + reach);
        const int y0 = index(base.y - reach), y1 = index(base.y + reach);
        const int z0 = index(base.z - reach), z1 = index(base.z + reach);
        for (int depth = 0; depth < 5 && length(vel) > 1e-6; ++depth) {
            double nearest = 2;
            D3 other;
            for (int z = z0; z <= z1; ++z)
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                        for (std::uint32_t j :
                             cells[(std::size_t(z) * std::size_t(n) + std::size_t(y)) *
                                       std::size_t(n) +
                                   std::size_t(x)]) {
                            if (j == i) continue;
                            const D3 q = d3(centres[j]), away = base - q;
                            // Distance squared minus 2^2: spheres of radius 1 touch when centres
                            // are 2 apart. Spheres already overlapping (c < 0) are skipped rather
                            // than blocking.
                            const double c = dot(away, away) - 4.0;
                            double root = 0;
                            if (c >= 0 && lowestRoot(dot(vel, vel), 2 * dot(vel, away), c,
                                                     nearest < 1 ? nearest : 1, root)) {
                                nearest = root;
                                other = q;
                            }
                        }
            // nearest still 2 means no sphere was met, so the whole remaining move is taken.
            if (nearest > 1) {
                base = base + vel;
                break;
            }
            const D3 destination = base + vel;
            const double distance = nearest * length(vel);
            if (distance >= kVeryClose) base = base + unit(vel) * (distance - kVeryClose);
            const D3 normal = unit(base - other);
            // The point two radii from the other centre along the normal, where this centre would
            // rest on contact.
            const D3 contact = other + normal * 2.0;
            // The destination projected onto the plane through that point, minus the current
            // position, is the next move.
            vel = destination - normal * dot(destination - contact, normal) - base;
        }
        // Written back at once, so spheres after this one see the new position.
        centres[i] = {float(base.x), float(base.y), float(base.z)};
    }
}

} // namespace benchfloor
