// The ellipsoid collide-and-slide: a unit sphere (the source's ellipsoid scaled per axis) swept
// against the target's triangles or its ellipsoid, stopping just short of the nearest contact
// and sliding the rest of its motion along the plane it touches, for at most kMaxSlideDepth + 1
// passes.
#include "engine/collision/collision.h"

#include "engine/collision/octree.h"
#include "engine/collision/triangle_blocks.h"
#include "engine/collision/triangle_reader.h"
#include "engine/engine_state.h"
#include "engine/flags.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/scene/entity.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>

int& TCollision::slide_depth = engineState.world.counters.slide_depth;

namespace {

// A point or direction of ellipsoid space in double, for the triangle sweep.
struct Vec3d {
    double x = 0.0, y = 0.0, z = 0.0;

    Vec3d() = default;
    Vec3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    explicit Vec3d(const TVector& v) : x(v.x), y(v.y), z(v.z) {}
    Vec3d operator+(const Vec3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Vec3d operator-(const Vec3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    Vec3d operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(const Vec3d& v) const { return x * v.x + y * v.y + z * v.z; }
    Vec3d Cross(const Vec3d& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    double Length() const { return std::sqrt(Dot(*this)); }
    TVector ToFloat() const {
        return TVector{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }
};

// True when q, a point of the plane of the triangle (0, ab, ac) whose normal is n (any
// length, the side ab x ac points to), lies inside it or on its border.
bool InTriangle(const Vec3d& q, const Vec3d& ab, const Vec3d& ac, const Vec3d& n) {
    return ab.Cross(q).Dot(n) >= 0.0 && (ac - ab).Cross(q - ab).Dot(n) >= 0.0 &&
           q.Cross(ac).Dot(n) >= 0.0;
}

// A unit sphere whose centre stands at w from a point (or, given the parts square to a line,
// from that line) and moves by v: true when it comes within one of it earlier than t (a
// fraction of the move), which becomes that fraction. One already within one is met at once
// when it moves nearer (and at_once allows), never when it moves away. Solved about the moment
// of closest approach, so that the terms stay of the size of the sphere however far the point
// and however long the move.
bool MeetUnitDistance(const Vec3d& w, const Vec3d& v, bool at_once, double& t) {
    const double wv = w.Dot(v);
    // Moving away or square to it: never nearer.
    if (!(wv < 0.0)) return false;
    const double ww = w.Dot(w);
    if (ww <= 1.0) {
        if (!at_once || !(t > 0.0)) return false;
        t = 0.0;
        return true;
    }
    const double vv = v.Dot(v);
    const double closest = -wv / vv;
    const Vec3d miss = w + v * closest;
    const double mm = miss.Dot(miss);
    if (mm > 1.0) return false;
    const double s = closest - std::sqrt((1.0 - mm) / vv);
    if (!(s >= 0.0 && s < t)) return false;
    t = s;
    return true;
}

// Carries a triangle corner from the target's own space into the packet's ellipsoid space:
// method 2 through world space (the target's global matrix, as TFormPoint carries it), any other
// method as it stands; then divided by the packet's radii.
class EllipsoidMap {
  public:
    explicit EllipsoidMap(const TCollisionPacket& packet)
        : world_(packet.method == WORLDMESHCOLLISION), radii_(packet.radii) {
        if (world_) mat_ = packet.target->mat;
    }
    TVector operator()(const TVector& v) const {
        TVector p = v;
        if (world_) {
            float x = 0.0f, y = 0.0f, z = 0.0f;
            mat_.ApplyToPoint(v.x, v.y, -v.z, x, y, z);
            p = TVector{x, y, -z};
        }
        return TVector{p.x / radii_.x, p.y / radii_.y, p.z / radii_.z};
    }

  private:
    bool world_;
    TVector radii_;
    TMatrix mat_;
};

// One triangle (corners in the target's own space, within the pass's reach) against the move;
// a nearer contact takes surf and tri, and order, the triangle's place in mesh order. One
// met exactly as near as the nearest so far takes its place when it comes earlier in mesh
// order, so whatever order the triangles are tested in, the first of equally near ones wins.
// A mirroring target carried into world space (method 2) turns its triangles' winding round,
// so their corners are taken in reverse order: the outer side stays the side met.
void CheckCorners(TCollisionPacket& packet, const EllipsoidMap& map, const TVector (&c)[3],
                  const SurfaceRef& surf, int tri, int order) {
    const TVector q[3] = {map(c[0]), map(c[1]), map(c[2])};
    const bool reverse = packet.method == WORLDMESHCOLLISION && packet.mirrored;
    const bool earlier = packet.found != 0 && order < packet.nearest_order;
    if (TCollision::CheckTriangleTies(packet, q[0], reverse ? q[2] : q[1], reverse ? q[1] : q[2],
                                      earlier) == 1) {
        packet.surf = surf;
        packet.tri = tri;
        packet.nearest_order = order;
    }
}

// Every triangle of every surface of the target mesh, as drawn (posed when it is), that may
// meet the pass's box (ForTrianglesNear; the octree's storage, unused by a plain mesh, holds
// the vertices' places).
void CheckMeshTriangles(TCollisionPacket& packet) {
    const auto* mesh = dynamic_cast<const TMesh*>(packet.target.get());
    if (!mesh) return;
    const EllipsoidMap map(packet);
    ForMeshTrianglesNear(*mesh, packet.box, packet.candidates,
                         [&](const SurfaceRef& surf, int t, const TVector(&c)[3], int order) {
                             CheckCorners(packet, map, c, surf, t, order);
                         });
}

// Triangles tris of the octree's table (its copy of the triangles as the tree was built, in
// mesh order).
void CheckTreeTriangles(TCollisionPacket& packet, const TOctree& tree, std::span<const int> tris) {
    const EllipsoidMap map(packet);
    for (int i : tris) {
        const OctreeTriangles::Triangle& t = tree.TriangleAt(i);
        const TVector c[3] = {t.corners[0], t.corners[1], t.corners[2]};
        if (MayMeetBox(packet.box, c[0], c[1], c[2]))
            CheckCorners(packet, map, c, tree.SurfaceOf(t), t.tri, i);
    }
}

// Per-axis product and quotient.
TVector MultiplyAxes(const TVector& a, const TVector& b) {
    return TVector{a.x * b.x, a.y * b.y, a.z * b.z};
}

TVector DivideAxes(const TVector& a, const TVector& b) {
    return TVector{a.x / b.x, a.y / b.y, a.z / b.z};
}

// The impact of a method 1 contact: where the two ellipsoids touched when they met, the normal
// of the summed ellipsoid there, both in world space, and the fraction of the move it took.
void RecordEllipsoidImpact(const TCollisionPacket& packet) {
    const float speed = packet.velocity.Length();
    const float t = speed > 0.0f ? std::clamp(packet.nearest_distance / speed, 0.0f, 1.0f) : 0.0f;
    const TVector& r = packet.radii;
    const TVector& k = packet.target_radii;
    // The source's centre where it met the summed ellipsoid, from the target's centre (world
    // units); the target's centre itself at that moment of the move.
    const TVector met =
        packet.base_point.Add(packet.normalized_velocity.Multiply(packet.nearest_distance));
    const TVector apart = MultiplyAxes(met.Subtract(packet.target_centre), r);
    const TVector centre =
        MultiplyAxes(packet.target_centre, r).Subtract(packet.target_motion.Multiply(1.0f - t));
    // The surfaces touch where the target's share of the summed radius ends, per axis.
    const TVector share{(k.x - 1.0f) / k.x, (k.y - 1.0f) / k.y, (k.z - 1.0f) / k.z};
    const TVector point = centre.Add(MultiplyAxes(apart, share));
    TVector n = DivideAxes(packet.contact_normal, r);
    n.Normalize();
    TCollision::AddImpact(*packet.source, point, n, t, packet.target, nullptr, 0);
}

// The box, in the target's own space, that holds every point the unit sphere can touch in this
// pass: its sweep from base_point by velocity, widened by its radius and the stand-off (and a
// little for rounding), carried out of ellipsoid space.
AABB PassBox(const TCollisionPacket& packet) {
    const TVector& a = packet.base_point;
    const TVector b = a.Add(packet.velocity);
    const float lo[3] = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    const float hi[3] = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    const float r[3] = {packet.radii.x, packet.radii.y, packet.radii.z};
    AABB box;
    for (int k = 0; k < 3; ++k) {
        const float pad = 1.0f + 2.0f * packet.stand_off +
                          8.0f * FLT_EPSILON * std::max(std::fabs(lo[k]), std::fabs(hi[k]));
        box.min[k] = (lo[k] - pad) * r[k];
        box.max[k] = (hi[k] + pad) * r[k];
    }
    if (packet.method == 2) {
        // Ellipsoid space runs along world axes: carry the box's corners into the target's
        // space and take the box around them.
        const AABB world = box;
        for (int k = 0; k < 3; ++k) {
            box.min[k] = std::numeric_limits<float>::infinity();
            box.max[k] = -std::numeric_limits<float>::infinity();
        }
        for (int corner = 0; corner < 8; ++corner) {
            const float x = (corner & 4) ? world.max[0] : world.min[0];
            const float y = (corner & 2) ? world.max[1] : world.min[1];
            const float z = (corner & 1) ? world.max[2] : world.min[2];
            const TVector carried =
                TEntity::TransformPoint(TVector{x, y, z}, nullptr, packet.target);
            const float t[3] = {carried.x, carried.y, carried.z};
            for (int k = 0; k < 3; ++k) {
                // The transform's own rounding: widen by the same few units of resolution.
                const float slack = 8.0f * FLT_EPSILON * std::fabs(t[k]);
                box.min[k] = std::min(box.min[k], t[k] - slack);
                box.max[k] = std::max(box.max[k], t[k] + slack);
            }
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(box.min[k]) || !std::isfinite(box.max[k])) {
            box.min[k] = -std::numeric_limits<float>::infinity();
            box.max[k] = std::numeric_limits<float>::infinity();
        }
    }
    return box;
}

// World down (0, -1, 0) as a unit direction in the packet's ellipsoid space: along its y axis
// for methods 1 and 2 (world axes), carried into the target's axes and divided by the radii for
// method 4.
TVector DownIn(const TCollisionPacket& packet) {
    if (packet.method != LOCALMESHCOLLISION || !packet.target) return TVector{0.0f, -1.0f, 0.0f};
    TVector d = DivideAxes(
        TEntity::TransformVector(TVector{0.0f, -1.0f, 0.0f}, nullptr, packet.target), packet.radii);
    d.Normalize();
    return d;
}

} // namespace

// The contact point back in world space, the hit triangle's face normal in world space, the
// target, surface and triangle (method 1: see RecordEllipsoidImpact).
int TCollision::RecordImpact(const TCollisionPacket& packet) {
    if (!packet.source) return 0;
    if (packet.method == SPHERECOLLISION) {
        RecordEllipsoidImpact(packet);
        return 0;
    }
    const TVector& r = packet.radii;
    const TVector& ip = packet.intersection_point;
    TVector p{ip.x * r.x, ip.y * r.y, ip.z * r.z};
    if (packet.method != WORLDMESHCOLLISION) {
        p = TEntity::TransformPoint(p, packet.target, nullptr);
    }
    TVector n;
    const TSurface* surf = packet.surf.get();
    const auto* mesh = dynamic_cast<const TMesh*>(packet.target.get());
    if (mesh && surf && packet.tri >= 0 && packet.tri < surf->CountTriangles()) {
        const TVector face = mesh->DrawnTriangleNormal(*surf, packet.tri);
        n = TEntity::TransformNormal(face, packet.target, nullptr);
        n.Normalize();
    }
    AddImpact(*packet.source, p, n, 0.0f, packet.target, packet.surf, packet.tri);
    return 0;
}

TVector TCollision::SlideSphere(const TVector& pos, const TVector& vel, TCollisionPacket& packet,
                                int first) {
    if (first == 1) slide_depth = 0;
    TVector p = pos;
    TVector v = vel;
    for (;;) {
        if (slide_depth > kMaxSlideDepth) return p;
        if (!ProbeStep(packet, p, v)) return p.Add(v);
        ++packet.contacts;
        if (packet.contacts == 1) RecordImpact(packet);
        if (!Respond(packet, SLIDERESPONSE, p, v)) return p;
        ++slide_depth;
    }
}

bool TCollision::ProbeStep(TCollisionPacket& packet, const TVector& pos, const TVector& vel) {
    packet.velocity = vel;
    packet.normalized_velocity = vel;
    packet.normalized_velocity.Normalize();
    packet.base_point = pos;
    packet.found = 0;
    if (packet.method == SPHERECOLLISION) {
        EllipsoidCheckCollision(packet);
    } else {
        packet.box = PassBox(packet);
        MeshCheckCollision(packet);
    }
    return packet.found != 0;
}

bool TCollision::Respond(TCollisionPacket& packet, int response, TVector& pos, TVector& vel) {
    const float stand_off = packet.stand_off;
    const TVector destination = pos.Add(vel);

    if (packet.nearest_distance == 0.0f) {
        // Starting in contact with what the motion runs into: this step does not move. A stop
        // ends the move here; otherwise the next step drops the motion into the contact and
        // pushes the centre back out to the stand-off, along n: from a triangle's contact point
        // to the centre (the triangle's normal when the centre lies on it), or the target
        // ellipsoid's normal; gap is how far the centre stands in front of the contact along
        // n. What was met faces away from that motion, so the next step meets only what lies
        // along the way out.
        if (response == STOPRESPONSE) return false;
        TVector n;
        float gap = 0.0f;
        if (packet.method == SPHERECOLLISION) {
            n = packet.contact_normal;
            gap = pos.Subtract(packet.intersection_point).Dot(n);
        } else {
            n = pos.Subtract(packet.intersection_point);
            gap = n.Length();
            n = gap > 0.0f ? n.Divide(gap) : packet.contact_normal;
        }
        const float into = std::min(vel.Dot(n), 0.0f);
        const float push = std::max(1.0f + stand_off - gap, stand_off);
        vel = vel.Subtract(n.Multiply(into)).Add(n.Multiply(push));
        return true;
    }

    // The centre at the contact, and the normal of the sliding plane through the contact.
    TVector v = vel;
    v.SetLength(packet.nearest_distance);
    TVector new_base = packet.base_point.Add(v);
    TVector n = new_base.Subtract(packet.intersection_point);
    n.Normalize();

    // Back off along the motion until the centre stands the stand-off away from the contact
    // along n. A motion that grazes the contact (v . n near 0) would ask for a step back far
    // beyond where this step started; the step back is held to the distance travelled.
    v.SetLength(stand_off);
    const float k = v.Dot(n);
    const float f = k == 0.0f ? 0.0f : stand_off / k;
    TVector w = v.Multiply(f);
    const float limit = std::max(packet.nearest_distance, stand_off);
    if (!(w.Length() <= limit)) w.SetLength(limit);
    new_base = new_base.Add(w);
    packet.intersection_point = packet.intersection_point.Add(w);
    pos = new_base;
    if (response == STOPRESPONSE) return false;

    // What remains of the motion; at a face that looks up, a stop on slopes drops its downward
    // part (world down, carried into the packet's space).
    TVector target = destination;
    if (response == SLOPESTOPRESPONSE) {
        const TVector down = DownIn(packet);
        if (n.Dot(down) < 0.0f) {
            const float along = target.Subtract(new_base).Dot(down);
            if (along > 0.0f) target = target.Subtract(down.Multiply(along));
        }
    }

    // Slide: what remains of the motion, projected onto the plane through the contact.
    const TPlane plane = TPlane::CreatePlane(packet.intersection_point, n);
    const auto dist = static_cast<float>(plane.signedDistanceTo(target));
    const TVector new_destination = target.Subtract(n.Multiply(dist));
    const TVector new_velocity = new_destination.Subtract(packet.intersection_point);
    if (!(new_velocity.Length() > stand_off)) return false;
    vel = new_velocity;
    return true;
}

int TCollision::EllipsoidCheckCollision(TCollisionPacket& packet) {
    const TVector& k = packet.target_radii;
    if (!(k.x > 0.0f && k.y > 0.0f && k.z > 0.0f)) return 0;
    const TVector& base = packet.base_point;
    const TVector& vel = packet.velocity;
    // In the space where the summed ellipsoid is the unit sphere: the centre u moving by w.
    const TVector rel = base.Subtract(packet.target_centre);
    const TVector u = DivideAxes(rel, k);
    const TVector w = DivideAxes(vel, k);
    const float c = u.SquaredLength() - 1.0f;
    if (!std::isfinite(c)) return 0;

    if (c <= 0.0f) {
        // Starting on or inside: met at once when moving into it, that is toward the target's
        // centre; from the centre itself every motion leads out. The centre is pushed out
        // through the surface point on the ray from the target's centre through it, to the
        // tangent plane there.
        const float scale = u.Length();
        if (!(scale > 0.0f)) return 0;
        const TVector surface = rel.Divide(scale);
        TVector n = DivideAxes(DivideAxes(surface, k), k);
        n.Normalize();
        if (!(vel.Dot(n) < 0.0f)) return 0;
        // How far the centre lies behind that tangent plane.
        const float depth = surface.Subtract(rel).Dot(n);
        packet.nearest_distance = 0.0f;
        packet.contact_normal = n;
        packet.intersection_point = base.Subtract(n.Multiply(1.0f - depth));
        packet.found = 1;
        return 0;
    }

    // |u + w t| = 1 on the way in: a t^2 + b t + c = 0 with b < 0, the smaller root, written
    // in the form that keeps its precision.
    const float a = w.SquaredLength();
    const float b = 2.0f * u.Dot(w);
    if (!(a > 0.0f) || !(b < 0.0f)) return 0;
    const float disc = b * b - 4.0f * a * c;
    if (!(disc >= 0.0f)) return 0;
    const float t = 2.0f * c / (-b + std::sqrt(disc));
    if (!(t >= 0.0f && t <= 1.0f)) return 0;
    const TVector met = base.Add(vel.Multiply(t));
    TVector n = DivideAxes(DivideAxes(met.Subtract(packet.target_centre), k), k);
    n.Normalize();
    if (!(n.SquaredLength() > 0.0f)) return 0;
    packet.nearest_distance = t * vel.Length();
    packet.contact_normal = n;
    packet.intersection_point = met.Subtract(n);
    packet.found = 1;
    return 0;
}

int TCollision::MeshCheckCollision(TCollisionPacket& packet) {
    auto* mesh = dynamic_cast<TMesh*>(packet.target.get());
    if (!mesh) return 0;
    // The octree holds the rest pose: a mesh drawn posed is met on its posed triangles.
    if (mesh->octree && !mesh->DrawsPosed()) {
        // The triangles of the leaves the pass can reach, each once; of equally near contacts
        // the first in mesh order wins, as on the plain mesh (a sphere starting in touch with
        // two triangles, say).
        TOctree::no_polys_active = 0;
        mesh->octree->GatherTriangles(packet.box, packet.candidates);
        PolysCheckCollision(packet, *mesh->octree, packet.candidates);
    } else if (packet.method == WORLDMESHCOLLISION) {
        MeshCheckCollision2(packet);
    } else {
        MeshCheckCollision4(packet);
    }
    return 0;
}

int TCollision::MeshCheckCollision2(TCollisionPacket& packet) {
    CheckMeshTriangles(packet);
    return 0;
}

int TCollision::MeshCheckCollision4(TCollisionPacket& packet) {
    CheckMeshTriangles(packet);
    return 0;
}

int TCollision::PolysCheckCollision(TCollisionPacket& packet, const TOctree& tree,
                                    std::span<const int> tris) {
    CheckTreeTriangles(packet, tree, tris);
    return 0;
}

int TCollision::CheckTriangle(TCollisionPacket& packet, const TVector& p1, const TVector& p2,
                              const TVector& p3) {
    return CheckTriangleTies(packet, p1, p2, p3, false);
}

int TCollision::CheckTriangleTies(TCollisionPacket& packet, const TVector& p1, const TVector& p2,
                                  const TVector& p3, bool take_ties) {
    // Worked in double, and relative to the triangle's first corner: the differences of float
    // coordinates are then exact, and neither a far corner of a huge triangle nor the length
    // of a long edge takes the digits that the sphere's own distances need.
    const Vec3d a(p1);
    const Vec3d base = Vec3d(packet.base_point) - a;
    const Vec3d vel(packet.velocity);
    const Vec3d ab = Vec3d(p2) - a;
    const Vec3d ac = Vec3d(p3) - a;
    Vec3d normal = ab.Cross(ac);
    const double area = normal.Length();
    // A degenerate triangle has no plane to meet.
    if (!(area > 0.0) || !std::isfinite(area)) return 0;
    normal = normal * (1.0 / area);
    const double d = base.Dot(normal);
    // The centre behind the plane: the triangle is seen from behind.
    if (!(d >= 0.0)) return 0;
    const double nv = normal.Dot(vel);
    // Leaving the plane or running along it a radius or more away: it never comes nearer.
    if (nv >= 0.0 && d >= 1.0) return 0;
    // Moving in: nothing is met before the centre comes within one of the plane.
    if (nv < 0.0 && d > 1.0 && d - 1.0 > -nv) return 0;

    double t = 1.0;
    bool hit = false;
    Vec3d contact;
    if (nv < 0.0) {
        // The face: the centre reaches the plane moved out by one (or starts within it, when
        // the contact is the point of the face nearest the centre), inside the triangle.
        const double t0 = d > 1.0 ? (d - 1.0) / -nv : 0.0;
        const Vec3d q = base + vel * t0 - normal * (d > 1.0 ? 1.0 : d);
        if (InTriangle(q, ab, ac, normal)) {
            hit = true;
            t = t0;
            contact = q;
        }
    } else if (InTriangle(base - normal * d, ab, ac, normal)) {
        // Leaving the plane (or running along it) from within a radius of it: over the face,
        // the sphere only draws away from the triangle. Beside it (a sharp edge it passes),
        // its edges and corners are still to meet, though not one it already overlaps: that
        // may be an edge within a flat wall the sphere is drawing out of.
        return 0;
    }
    const bool at_once = nv < 0.0;
    if (!hit) {
        const Vec3d corners[3] = {Vec3d(), ab, ac};
        for (const Vec3d& corner : corners) {
            // From the corner to the centre.
            if (MeetUnitDistance(base - corner, vel, at_once, t)) {
                hit = true;
                contact = corner;
            }
        }
        for (int k = 0; k < 3; ++k) {
            const Vec3d& from = corners[k];
            const Vec3d e = corners[(k + 1) % 3] - from;
            const double ee = e.Dot(e);
            if (!(ee > 0.0)) continue;
            // The parts of the centre's offset and of the motion square to the edge: the
            // offset from the line's point nearest the centre, small however long the edge.
            const Vec3d w = base - from;
            const double we = w.Dot(e) / ee;
            const double ve = vel.Dot(e) / ee;
            double s = t;
            if (!MeetUnitDistance(w - e * we, vel - e * ve, at_once, s)) continue;
            // Where along the edge the centre is square to it then (0 to 1: on the edge).
            const double f = we + ve * s;
            if (f >= 0.0 && f <= 1.0) {
                t = s;
                hit = true;
                contact = e * f + from;
            }
        }
    }
    if (!hit) return 0;

    const auto distance = static_cast<float>(t * vel.Length());
    if (packet.found == 0 || distance < packet.nearest_distance ||
        (take_ties && distance == packet.nearest_distance)) {
        packet.nearest_distance = distance;
        packet.intersection_point = (contact + a).ToFloat();
        packet.contact_normal = normal.ToFloat();
        packet.found = 1;
        return 1;
    }
    return 0;
}

int TCollision::CheckPointInTriangle(const TVector& point, const TVector& a, const TVector& b,
                                     const TVector& c) {
    const Vec3d o(a);
    const Vec3d ab = Vec3d(b) - o;
    const Vec3d ac = Vec3d(c) - o;
    const Vec3d n = ab.Cross(ac);
    return n.Dot(n) > 0.0 && InTriangle(Vec3d(point) - o, ab, ac, n) ? 1 : 0;
}

int TCollision::Barycentric(const TVector& a, const TVector& b, const TVector& c, const TVector& p,
                            float& u, float& v, float& w) {
    const TVector ab = b.Subtract(a);
    const TVector ac = c.Subtract(a);
    const TVector ap = p.Subtract(a);
    const float d00 = ab.Dot(ab);
    const float d01 = ab.Dot(ac);
    const float d11 = ac.Dot(ac);
    const float d20 = ap.Dot(ab);
    const float d21 = ap.Dot(ac);
    const float denom = d00 * d11 - d01 * d01;
    v = denom != 0.0f ? (d11 * d20 - d01 * d21) / denom : 0.0f;
    w = denom != 0.0f ? (d00 * d21 - d01 * d20) / denom : 0.0f;
    if (denom == 0.0f || !std::isfinite(v) || !std::isfinite(w)) {
        // No area: no point lies inside.
        u = 1.0f;
        v = -1.0f;
        w = -1.0f;
        return 0;
    }
    u = 1.0f - v - w;
    return 0;
}

int TCollision::getLowestRoot(float a, float b, float c, float maxR, float& root) {
    if (a == 0.0f) return 0;
    const float det = b * b - 4.0f * a * c;
    if (!(det >= 0.0f)) return 0;
    const float s = std::sqrt(det);
    float r1 = (-b - s) / (2.0f * a);
    float r2 = (-b + s) / (2.0f * a);
    if (r1 > r2) std::swap(r1, r2);
    if (r1 > 0.0f && r1 < maxR) {
        root = r1;
        return 1;
    }
    if (r2 > 0.0f && r2 < maxR) {
        root = r2;
        return 1;
    }
    return 0;
}
