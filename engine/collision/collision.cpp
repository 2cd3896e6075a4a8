// The collision pass's shared pieces: impacts, swept boxes, the stand-off, method 1's target
// ellipsoid and the sphere tests. The rules are in collision_rules.cpp, the pass in
// collision_pass.cpp, the settle in collision_settle.cpp, the collide-and-slide in
// collision_slide.cpp and the entities' settings and results in entity_collision.cpp.
#include "engine/collision/collision.h"

#include "engine/collision/collision_space.h"
#include "engine/collision/pick.h"
#include "engine/engine_state.h"
#include "engine/flags.h"
#include "engine/global.h"
#include "engine/mesh/mesh.h"
#include "engine/scene/entity.h"
#include "platform/error.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

using namespace collision_space;

namespace {

// The box that holds every point: for a target whose space has no inverse (a zero scale),
// where no swept box can be carried.
AABB EverythingBox() {
    const float inf = std::numeric_limits<float>::infinity();
    return AABB{{-inf, -inf, -inf}, {inf, inf, inf}};
}

// |radius / scale|; unbounded for a zero or non-finite quotient (the box then holds everything).
float PadOver(float radius, float scale) {
    const float inf = std::numeric_limits<float>::infinity();
    if (scale == 0.0f) return inf;
    const float q = std::fabs(radius / scale);
    return std::isfinite(q) ? q : inf;
}

// The source's old and current positions carried into the target's space.
void SweepInTarget(const TCollisionPacket& packet, TVector& start, TVector& end) {
    const TVector old = OldPosition(*packet.source);
    const TVector now = GlobalPosition(*packet.source);
    start = TEntity::TransformPoint(old, nullptr, packet.target);
    end = TEntity::TransformPoint(now, nullptr, packet.target);
}

} // namespace

int TCollision::AddImpact(TEntity& source, const TVector& point, const TVector& normal, float time,
                          const EntityPtr& hit, const SurfaceRef& surf, int tri) {
    auto impact = std::make_shared<TCollisionImpact>();
    impact->x = point.x;
    impact->y = point.y;
    impact->z = point.z;
    impact->nx = normal.x;
    impact->ny = normal.y;
    impact->nz = normal.z;
    impact->time = time;
    impact->ent = hit;
    impact->surf = surf;
    impact->tri = tri;
    source.collision.push_back(impact);
    source.no_collisions = static_cast<int>(source.collision.size());
    return 0;
}

int TCollision::QuickCheck(const EntityPtr& ent, const EntityPtr& e2) {
    if (!ent || !e2) return 0;
    if (!Moved(*ent)) return 0;
    // A mesh's sphere is around what it draws, from its bounds brought up to date (so a mesh
    // edited, or never drawn, since they were last computed is not missed) or its pose.
    auto* mesh = dynamic_cast<TMesh*>(e2.get());
    const TSphere sphere = mesh ? mesh->HitSphere() : e2->BoundingSphere();
    return AABB::SphereAABBIntersection(sphere, GetBB(ent)) != 0 ? 1 : 0;
}

float TCollision::StandOff(float magnitude) {
    // Four units of float resolution (relative spacing FLT_EPSILON) at that magnitude: enough
    // for the rounding of the back-off, of the conversion back to world space and of the next
    // move's start.
    const float resolution = 4.0f * FLT_EPSILON * std::fabs(magnitude);
    return std::max(veryCloseDistance, resolution);
}

AABB TCollision::GetBB(const EntityPtr& ent) {
    if (!ent) return AABB{};
    return PaddedBox(OldPosition(*ent), GlobalPosition(*ent), SourceRadii(*ent));
}

AABB TCollision::GetBB2(const TCollisionPacket& packet) {
    if (!packet.source || !packet.target) return AABB{};
    // The ellipsoid is axis-aligned in world space. Within the largest radius of the world
    // position lies everything it reaches; in the target's space that distance shrinks or
    // grows by at most the target's smallest global scale.
    const TVector r = SourceRadii(*packet.source);
    const float largest = std::max({r.x, r.y, r.z, 0.0f});
    const TVector s = packet.target->GlobalScale();
    const float smallest = std::min({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    if (!(smallest > 0.0f) || !std::isfinite(largest / smallest)) return EverythingBox();
    const float pad = largest / smallest;
    TVector start, end;
    SweepInTarget(packet, start, end);
    return PaddedBox(start, end, TVector{pad, pad, pad});
}

AABB TCollision::GetBB4(const TCollisionPacket& packet) {
    if (!packet.source || !packet.target) return AABB{};
    const TVector r = SourceRadii(*packet.source);
    const TVector s = packet.target->GlobalScale();
    if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) return EverythingBox();
    TVector start, end;
    SweepInTarget(packet, start, end);
    return PaddedBox(start, end, TVector{PadOver(r.x, s.x), PadOver(r.y, s.y), PadOver(r.z, s.z)});
}

TVector TCollision::TargetRadii(const TEntity& e) {
    // The target's ellipsoid in world units; a zero radius or scale leaves a point or a disc.
    const TVector reach = MultiplyAxes(SourceRadii(e), e.GlobalScale());
    return TVector{std::fabs(reach.x), std::fabs(reach.y), std::fabs(reach.z)};
}

bool TCollision::EllipsoidInReach(const AABB& reach, const TVector& centre,
                                  const TVector& target_radii) {
    const float c[3] = {centre.x, centre.y, centre.z};
    const float r[3] = {target_radii.x, target_radii.y, target_radii.z};
    for (int k = 0; k < 3; ++k) {
        if (!(c[k] >= reach.min[k] - r[k] && c[k] <= reach.max[k] + r[k])) return false;
    }
    return true;
}

bool TCollision::EllipsoidInReach(const TEntity& ent, const TVector& radii, const TEntity& e2,
                                  const TVector& target_radii) {
    return EllipsoidInReach(PaddedBox(OldPosition(ent), GlobalPosition(ent), radii),
                            GlobalPosition(e2), target_radii);
}

// ---- Spheres ----

int TCollision::SweptSpheres(const TVector& c0, const TVector& d0, float r0, const TVector& c1,
                             const TVector& d1, float r1, float& t) {
    const TVector s = c1.Subtract(c0);
    const TVector v = d1.Subtract(d0);
    const float r = r0 + r1;
    const float c = s.Dot(s) - r * r;
    if (c < 0.0f) {
        t = 0.0f;
        return 1;
    }
    const float a = v.Dot(v);
    const float b = v.Dot(s);
    // Not approaching (this covers a = 0 too).
    if (!(b < 0.0f)) return 0;
    const float d = b * b - a * c;
    if (d < 0.0f) return 0;
    const float root = (-b - std::sqrt(d)) / a;
    if (!(root >= 0.0f && root <= 1.0f)) return 0;
    t = root;
    return 1;
}

int TCollision::SphereToSphere(const EntityPtr& ent, const EntityPtr& e2, float t) {
    if (!ent || !e2) return 0;
    const TVector c0 = OldPosition(*ent);
    const TVector c1 = OldPosition(*e2);
    return SweptSpheres(c0, GlobalPosition(*ent).Subtract(c0), 1.0f, c1,
                        GlobalPosition(*e2).Subtract(c1), 1.0f, t);
}

int TCollision::SphereToSphere1(const EntityPtr& ent, const EntityPtr& e2, float t) {
    if (!ent || !e2) return 0;
    const TVector c0 = OldPosition(*ent);
    const TVector c1 = OldPosition(*e2);
    const TVector d0 = GlobalPosition(*ent).Subtract(c0);
    const TVector d1 = GlobalPosition(*e2).Subtract(c1);
    const TVector v = d0.Subtract(d1);
    // Without relative motion there is no segment to test: the spheres meet when they overlap
    // (as in SphereToSphere).
    if (v.SquaredLength() == 0.0f) return c1.Subtract(c0).SquaredLength() < 4.0f ? 1 : 0;
    // The segment test bounds its t (a fraction of the segment) to 0..1 already.
    TVector q;
    return TPick::IntersectSegmentSphere(c0, c0.Add(v), c1, 2.0f, t, q) != 0 ? 1 : 0;
}
