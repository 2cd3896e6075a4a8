// The settle: one mover from where it stood at the last pass to where it stands now, step by
// step against every target its rules name, and the settles against one target alone.
#include "engine/collision/collision.h"

#include "engine/collision/collision_space.h"
#include "engine/engine_state.h"
#include "engine/flags.h"
#include "engine/mesh/mesh.h"
#include "engine/scene/entity.h"
#include "platform/error.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

using namespace collision_space;

namespace {

// Puts ent back where its move started and says so on the warning channel, once for each
// entity name and reason (an entity refused every frame is named once); the debug log gets
// the figures of every refusal.
void RefuseMove(TEntity& ent, const std::string& why, const std::string& figures = "") {
    const std::string who = ent.name.empty() ? "an unnamed entity" : "entity '" + ent.name + "'";
    Warning("Collision move of " + who + " refused: " + why + "; it stays where the move started");
    std::ostringstream detail;
    detail << "collision move of " << who << " refused" << figures << "; it stays at " << ent.old_x
           << ", " << ent.old_y << ", " << ent.old_z;
    DebugLog(detail.str());
    ent.PositionEntity(ent.old_x, ent.old_y, ent.old_z, 1);
}

// The stand-off for a step from pos by vel in an ellipsoid space whose divisors are at least
// ent's smallest radius over smallest, or false (after refusing the move: the source back at its
// start) when float arithmetic cannot carry the move out.
bool AcceptMove(TEntity& ent, const TVector& pos, const TVector& vel, float& stand_off) {
    if (!Finite(pos) || !Finite(vel)) {
        RefuseMove(ent, "its position or motion is not finite in the collision space");
        return false;
    }
    // The magnitude of every coordinate the slide computes with, in ellipsoid units: the
    // sweep's ends and length, and the world positions the result is carried back to.
    const TVector r = SourceRadii(ent);
    const float smallest = std::min({r.x, r.y, r.z});
    const float world = std::max(MaxAbs(OldPosition(ent)), MaxAbs(GlobalPosition(ent)));
    const float magnitude =
        std::max({MaxAbs(pos), MaxAbs(pos.Add(vel)), MaxAbs(vel), world / smallest});
    stand_off = TCollision::StandOff(magnitude);
    if (!(stand_off <= TCollision::kMaxStandOff)) {
        std::ostringstream figures;
        figures << " (coordinates up to " << magnitude << " radii)";
        RefuseMove(ent,
                   "its coordinates are too many radii from the origin or its move too long: "
                   "float resolution there is too coarse to keep its ellipsoid off a triangle "
                   "(use a larger radius, shorter moves or a scene nearer the origin)",
                   figures.str());
        return false;
    }
    return true;
}

} // namespace

void SettleScratchFree::operator()(TSettleScratch* scratch) const {
    delete scratch;
}

namespace {

// The world box that holds every point the unit sphere at pos moving by vel (ellipsoid space
// along world axes, divided by radii) can touch, stand-off included, widened a little for
// rounding.
AABB StepReach(const TVector& pos, const TVector& vel, const TVector& radii, float stand_off) {
    const TVector a = MultiplyAxes(pos, radii);
    const TVector b = MultiplyAxes(pos.Add(vel), radii);
    const float grow = 1.0f + 2.0f * stand_off;
    AABB box = PaddedBox(a, b, radii.Multiply(grow));
    for (int k = 0; k < 3; ++k) {
        const float slack =
            8.0f * FLT_EPSILON * std::max(std::fabs(box.min[k]), std::fabs(box.max[k]));
        box.min[k] -= slack;
        box.max[k] += slack;
        if (!std::isfinite(box.min[k]) || !std::isfinite(box.max[k])) {
            // A step float cannot place reaches nothing: a box that holds no point.
            const float nan = std::numeric_limits<float>::quiet_NaN();
            return AABB{{nan, nan, nan}, {nan, nan, nan}};
        }
    }
    return box;
}

// A point and a direction of the settle's space (world axes divided by the source's radii)
// carried into the packet's ellipsoid space and back. Methods 1 and 2 use that space itself.
TVector ToPacketPoint(const TCollisionPacket& packet, const TVector& p, const TVector& radii) {
    if (packet.method != LOCALMESHCOLLISION) return p;
    const TVector w = MultiplyAxes(p, radii);
    return DivideAxes(TEntity::TransformPoint(w, nullptr, packet.target), packet.radii);
}

TVector ToPacketVector(const TCollisionPacket& packet, const TVector& v, const TVector& radii) {
    if (packet.method != LOCALMESHCOLLISION) return v;
    const TVector w = MultiplyAxes(v, radii);
    return DivideAxes(TEntity::TransformVector(w, nullptr, packet.target), packet.radii);
}

TVector FromPacketPoint(const TCollisionPacket& packet, const TVector& p, const TVector& radii) {
    if (packet.method != LOCALMESHCOLLISION) return p;
    const TVector w = MultiplyAxes(p, packet.radii);
    return DivideAxes(TEntity::TransformPoint(w, packet.target, nullptr), radii);
}

TVector FromPacketVector(const TCollisionPacket& packet, const TVector& v, const TVector& radii) {
    if (packet.method != LOCALMESHCOLLISION) return v;
    const TVector w = MultiplyAxes(v, packet.radii);
    return DivideAxes(TEntity::TransformVector(w, packet.target, nullptr), radii);
}

// The settle's state for the target named t, made (its packet set up for the source ent with
// radii, the settle's stand-off) the first time the settle names it.
TSettleState& StateFor(TSettleScratch& scratch, const TSettleTarget& t, const EntityPtr& ent,
                       const TVector& radii, float stand_off) {
    for (std::size_t k = 0; k < scratch.used; ++k) {
        if (scratch.states[k].key == t.key) return scratch.states[k];
    }
    if (scratch.used == scratch.states.size()) scratch.states.emplace_back();
    TSettleState& st = scratch.states[scratch.used++];
    st.key = t.key;
    st.response = t.response;
    st.tested_step = -1;
    st.recorded = false;
    st.usable = false;
    TCollisionPacket& p = st.packet;
    std::vector<int> keep;
    keep.swap(p.candidates);
    p = TCollisionPacket{};
    p.candidates.swap(keep);
    p.method = t.method;
    p.source = ent;
    p.target = *t.entity;
    p.stand_off = stand_off;
    const TEntity& e2 = **t.entity;
    switch (t.method) {
    case SPHERECOLLISION: {
        const TVector target_radii = TCollision::TargetRadii(e2);
        if (!Finite(target_radii)) return st;
        p.radii = radii;
        p.target_centre = DivideAxes(t.at_start ? OldPosition(e2) : GlobalPosition(e2), radii);
        p.target_radii = DivideAxes(radii.Add(target_radii), radii);
        st.usable = Finite(p.target_centre) && Finite(p.target_radii);
        break;
    }
    case WORLDMESHCOLLISION:
        if (!dynamic_cast<const TMesh*>(&e2)) return st;
        p.radii = radii;
        p.mirrored = e2.mat.Determinant3() < 0.0;
        st.usable = true;
        break;
    case LOCALMESHCOLLISION: {
        if (!dynamic_cast<const TMesh*>(&e2)) return st;
        const TVector scale = e2.GlobalScale();
        if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) return st;
        TVector r = DivideAxes(radii, scale);
        r = TVector{std::fabs(r.x), std::fabs(r.y), std::fabs(r.z)};
        if (!UsableRadii(r)) return st;
        p.radii = r;
        st.usable = true;
        break;
    }
    default:
        break;
    }
    return st;
}

// True when the target named t can lie within reach: an ellipsoid's centre within reach padded
// by its radii, a mesh's world sphere touching reach (any other target of a mesh method never).
bool InReach(const TSettleTarget& t, const AABB& reach) {
    TEntity& e2 = **t.entity;
    if (t.method == SPHERECOLLISION) {
        return TCollision::EllipsoidInReach(
            reach, t.at_start ? OldPosition(e2) : GlobalPosition(e2), TCollision::TargetRadii(e2));
    }
    if (t.method != WORLDMESHCOLLISION && t.method != LOCALMESHCOLLISION) return false;
    if (t.sphere) return AABB::SphereAABBIntersection(*t.sphere, reach) != 0;
    auto* mesh = dynamic_cast<TMesh*>(&e2);
    return mesh && AABB::SphereAABBIntersection(mesh->HitSphere(), reach) != 0;
}

// What one settle carries from step to step: its mover and radii, the stand-off (settled, and
// a move float cannot carry refused, once a target is in reach) and the scratch it keeps its
// targets' states in.
struct SettleRun {
    const EntityPtr& ent;
    TVector radii;
    TSettleScratch& scratch;
    float stand_off = TCollision::veryCloseDistance;
    bool accepted = false;
    // World length of the asked move not yet travelled.
    float left = 0.0f;
    // The normal (settle space) of the plane the last step slid along, when it slid.
    TVector slid_along;
    bool slid = false;
};

// The settle's scratch, kept from settle to settle for its storage; its states start afresh.
TSettleScratch& FreshScratch() {
    auto& held_scratch = engineState.world.held.collision_settle;
    if (!held_scratch) held_scratch.reset(new TSettleScratch);
    held_scratch->used = 0;
    return *held_scratch;
}

// True when e is one of ent's descendants (ent moves them along: they are never its targets).
bool DescendantOf(const TEntity& e, const TEntity& ent) {
    if (ent.child_list.IsEmpty()) return false;
    for (EntityPtr up = e.parent.lock(); up; up = up->parent.lock()) {
        if (up.get() == &ent) return true;
    }
    return false;
}

// True when the named t is no target of the settle's mover: no entity, the mover itself or one
// of its descendants.
bool NotATarget(const TSettleTarget& t, const TEntity& ent) {
    return !t.entity || !*t.entity || t.entity->get() == &ent || DescendantOf(**t.entity, ent);
}

enum class StepProbe { kClear, kMet, kRefused };

// Every target named for the step (the unit sphere at pos moving by vel, settle space) that can
// lie in reach, probed once: kMet with best the index of the state of the earliest contact, as
// the fraction of the step's motion (the first named of equally early ones); kRefused when the
// move was refused (the mover is then back at its start).
StepProbe ProbeTargets(SettleRun& run, int step, const AABB& reach, const TVector& pos,
                       const TVector& vel, std::size_t& best) {
    TSettleScratch& scratch = run.scratch;
    // (An index: making a state may move the others.)
    bool met = false;
    float best_fraction = 0.0f;
    for (const TSettleTarget& t : scratch.named) {
        if (NotATarget(t, *run.ent)) continue;
        if (!InReach(t, reach)) continue;
        if (!run.accepted) {
            if (!AcceptMove(*run.ent, pos, vel, run.stand_off)) return StepProbe::kRefused;
            run.accepted = true;
        }
        TSettleState& st = StateFor(scratch, t, run.ent, run.radii, run.stand_off);
        if (!st.usable || st.tested_step == step) continue;
        st.tested_step = step;
        TCollisionPacket& p = st.packet;
        const TVector at = ToPacketPoint(p, pos, run.radii);
        const TVector by = ToPacketVector(p, vel, run.radii);
        if (p.method == LOCALMESHCOLLISION) {
            // The target's own space has coordinates of its own: the stand-off must hold
            // there too.
            float own = run.stand_off;
            if (!AcceptMove(*run.ent, at, by, own)) return StepProbe::kRefused;
            p.stand_off = std::max(run.stand_off, own);
        }
        if (!TCollision::ProbeStep(p, at, by)) continue;
        const float speed = by.Length();
        const float fraction = speed > 0.0f ? p.nearest_distance / speed : 0.0f;
        if (!met || fraction < best_fraction) {
            best = std::size_t(&st - scratch.states.data());
            met = true;
            best_fraction = fraction;
        }
    }
    return met ? StepProbe::kMet : StepProbe::kClear;
}

// A slide that meets a second plane right after the first and would run back into the first
// (a crease) runs along the line the two planes share instead: vel (settle space) keeps only
// its part along that line. Two planes that face the same way leave it as it is.
void AlongCrease(const TVector& first, const TVector& second, TVector& vel) {
    if (!(vel.Dot(first) < 0.0f)) return;
    TVector line = first.Cross(second);
    const float length = line.Length();
    if (!(length > 1e-3f)) return;
    line = line.Divide(length);
    vel = line.Multiply(vel.Dot(line));
}

// The slide left after a step that moved from before to pos (settle space) held to the world
// length of the asked move still left, and along a crease when it meets one.
void HoldSlide(SettleRun& run, const TVector& before, const TVector& pos, const TVector& normal,
               TVector& vel) {
    if (run.slid) AlongCrease(run.slid_along, normal, vel);
    run.slid_along = normal;
    run.slid = true;
    run.left = std::max(run.left - MultiplyAxes(pos.Subtract(before), run.radii).Length(), 0.0f);
    const float asked = MultiplyAxes(vel, run.radii).Length();
    if (asked > run.left) vel = run.left > 0.0f ? vel.Multiply(run.left / asked) : TVector{};
}

// The response of the target that won the step, its impact recorded the first time: pos and
// vel (settle space) become where it leaves the centre and the motion left. False when the
// settle ends there.
bool RespondToContact(SettleRun& run, TSettleState& won, TVector& pos, TVector& vel) {
    TCollisionPacket& p = won.packet;
    ++p.contacts;
    if (!won.recorded) {
        won.recorded = true;
        TCollision::RecordImpact(p);
    }
    TVector at = p.base_point;
    TVector by = p.velocity;
    // A step that starts in contact only pushes out: no slide of the asked move to hold.
    const bool slides = p.nearest_distance > 0.0f;
    const bool more = TCollision::Respond(p, won.response, at, by);
    const TVector before = pos;
    pos = FromPacketPoint(p, at, run.radii);
    vel = FromPacketVector(p, by, run.radii);
    if (!more || !Finite(pos) || !Finite(vel)) return false;
    if (!slides) {
        run.slid = false;
        return true;
    }
    // The sliding plane's normal: from the contact to the centre, in settle space.
    TVector normal = FromPacketVector(p, at.Subtract(p.intersection_point), run.radii);
    const float length = normal.Length();
    if (!(length > 0.0f)) return true;
    HoldSlide(run, before, pos, normal.Divide(length), vel);
    return true;
}

// The mover (the unit sphere at pos, settle space) pushed out of every mesh target named with a
// move that has moved into it: the target's move swept backwards from where the mover stood
// against the target before it moved, the mover is carried out along the normal of what that
// sweep meets until it stands the stand-off in front of it. Each push counts in contacts.
// False when the move was refused (the mover is then back at its start).
bool PushOutOfMovedTargets(SettleRun& run, const TCollision::SettleGather& gather, TVector& pos,
                           const TVector& vel, int& contacts) {
    TSettleScratch& scratch = run.scratch;
    const AABB reach = StepReach(pos, TVector{}, run.radii, run.stand_off);
    scratch.named.clear();
    gather(reach, scratch.named);
    for (const TSettleTarget& t : scratch.named) {
        if (t.method != WORLDMESHCOLLISION && t.method != LOCALMESHCOLLISION) continue;
        if (t.moved_by.x == 0.0f && t.moved_by.y == 0.0f && t.moved_by.z == 0.0f) continue;
        if (NotATarget(t, *run.ent) || !InReach(t, reach)) continue;
        if (!run.accepted) {
            if (!AcceptMove(*run.ent, pos, vel, run.stand_off)) return false;
            run.accepted = true;
        }
        TSettleState& st = StateFor(scratch, t, run.ent, run.radii, run.stand_off);
        if (!st.usable) continue;
        TCollisionPacket& p = st.packet;
        const TVector before = pos.Add(DivideAxes(t.moved_by, run.radii));
        const TVector from = ToPacketPoint(p, before, run.radii);
        const TVector at = ToPacketPoint(p, pos, run.radii);
        if (!Finite(from) || !Finite(at)) continue;
        if (!TCollision::ProbeStep(p, from, at.Subtract(from))) continue;
        // Where the sweep met the target, and the normal there: from the contact point to the
        // centre (a face's normal, or out of an edge or corner).
        TVector met = p.velocity;
        met.SetLength(p.nearest_distance);
        met = p.base_point.Add(met);
        TVector n = met.Subtract(p.intersection_point);
        const float length = n.Length();
        if (!(length > 0.0f)) continue;
        n = n.Divide(length);
        const float gap = at.Subtract(p.intersection_point).Dot(n);
        const float push = 1.0f + p.stand_off - gap;
        if (!(push > 0.0f)) continue;
        const TVector out = FromPacketPoint(p, at.Add(n.Multiply(push)), run.radii);
        if (!Finite(out)) continue;
        pos = out;
        ++contacts;
        ++p.contacts;
        if (!st.recorded) {
            st.recorded = true;
            TCollision::RecordImpact(p);
        }
    }
    return true;
}

// The mover placed where the settle left its centre (pos, settle space), unless that is not finite.
void PlaceAt(TEntity& ent, const TVector& pos, const TVector& radii) {
    const TVector p = MultiplyAxes(pos, radii);
    if (Finite(p)) ent.PositionEntity(p.x, p.y, p.z, 1);
}

// The scratch keeps its storage, not the entities and surfaces met.
void ForgetMet(TSettleScratch& scratch) {
    for (std::size_t k = 0; k < scratch.used; ++k) {
        TCollisionPacket& p = scratch.states[k].packet;
        p.source.reset();
        p.target.reset();
        p.surf.reset();
    }
    scratch.named.clear();
}

} // namespace

int TCollision::Settle(const EntityPtr& ent, const SettleGather& gather, bool push_out) {
    if (!ent) return 0;
    const bool moved = Moved(*ent);
    if (!moved && !push_out) return 0;
    const TVector radii = SourceRadii(*ent);
    if (!UsableRadii(radii)) return 0;
    const TVector old = OldPosition(*ent);
    TVector pos = DivideAxes(old, radii);
    TVector vel = DivideAxes(GlobalPosition(*ent).Subtract(old), radii);
    SettleRun run{ent, radii, FreshScratch(), veryCloseDistance, false, 0.0f, TVector{}, false};
    run.left = MultiplyAxes(vel, radii).Length();
    int contacts = 0;
    if (push_out) {
        if (!PushOutOfMovedTargets(run, gather, pos, vel, contacts)) return 0;
        if (!moved) {
            ForgetMet(run.scratch);
            if (contacts > 0) PlaceAt(*ent, pos, radii);
            return 0;
        }
    }
    slide_depth = 0;
    for (int step = 0;; ++step) {
        if (slide_depth > kMaxSlideDepth) break;
        const AABB reach = StepReach(pos, vel, radii, run.stand_off);
        run.scratch.named.clear();
        gather(reach, run.scratch.named);
        std::size_t best = 0;
        const StepProbe probe = ProbeTargets(run, step, reach, pos, vel, best);
        if (probe == StepProbe::kRefused) return 0;
        if (probe == StepProbe::kClear) {
            pos = pos.Add(vel);
            break;
        }
        ++contacts;
        if (!RespondToContact(run, run.scratch.states[best], pos, vel)) break;
        ++slide_depth;
    }
    ForgetMet(run.scratch);
    // A move that met nothing keeps the entity exactly where it was put; carrying it through
    // ellipsoid space and back would only add rounding.
    if (contacts > 0) PlaceAt(*ent, pos, radii);
    return 0;
}

namespace {

// Settles ent against e2 alone by method, sliding.
int SettleAgainstOne(const EntityPtr& ent, const EntityPtr& e2, int method) {
    if (!ent || !e2) return 0;
    const auto gather = [&](const AABB&, std::vector<TSettleTarget>& out) {
        out.push_back({&e2, 0, method, SLIDERESPONSE, false, TVector{}, nullptr});
    };
    return TCollision::Settle(ent, gather);
}

} // namespace

int TCollision::SphereToMesh2(const EntityPtr& ent, const EntityPtr& e2) {
    if (!dynamic_cast<TMesh*>(e2.get())) return 0;
    return SettleAgainstOne(ent, e2, WORLDMESHCOLLISION);
}

int TCollision::SphereToMesh4(const EntityPtr& ent, const EntityPtr& e2) {
    if (!dynamic_cast<TMesh*>(e2.get())) return 0;
    return SettleAgainstOne(ent, e2, LOCALMESHCOLLISION);
}

int TCollision::SphereToEllipsoid(const EntityPtr& ent, const EntityPtr& e2) {
    return SettleAgainstOne(ent, e2, SPHERECOLLISION);
}
