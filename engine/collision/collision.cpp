// The collision rules, the pass with its broad phase and per-move set-up, the sphere tests and
// the collision settings and results of entities. The collide-and-slide itself is in
// collision_slide.cpp.
#include "engine/collision/collision.h"

#include "engine/collision/collision_broad.h"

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

std::shared_ptr<TList<CollisionRef>>& TCollision::list = engineState.world.lists.collision_list;

namespace {

TVector GlobalPosition(const TEntity& e) {
    return TVector{e.EntityX(1), e.EntityY(1), e.EntityZ(1)};
}

TVector OldPosition(const TEntity& e) {
    return TVector{e.old_x, e.old_y, e.old_z};
}

// The entity's global position becomes the start of its next sweep.
void KeepSweepStart(TEntity& e) {
    e.old_x = e.EntityX(1);
    e.old_y = e.EntityY(1);
    e.old_z = e.EntityZ(1);
    e.old_known = true;
}

bool Finite(const TVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A usable ellipsoid: every half-axis positive and finite.
bool UsableRadii(const TVector& r) {
    return Finite(r) && r.x > 0.0f && r.y > 0.0f && r.z > 0.0f;
}

TVector SourceRadii(const TEntity& e) {
    return TVector{std::fabs(e.radius_x), std::fabs(e.radius_y), std::fabs(e.radius_z)};
}

// Per-axis quotient a / b.
TVector DivideAxes(const TVector& a, const TVector& b) {
    return TVector{a.x / b.x, a.y / b.y, a.z / b.z};
}

TVector MultiplyAxes(const TVector& a, const TVector& b) {
    return TVector{a.x * b.x, a.y * b.y, a.z * b.z};
}

// True when e's global position differs from where the last pass left it.
bool Moved(const TEntity& e) {
    return e.EntityX(1) != e.old_x || e.EntityY(1) != e.old_y || e.EntityZ(1) != e.old_z;
}

TVector TFormed() {
    return TVector{TEntity::TFormedX(), TEntity::TFormedY(), TEntity::TFormedZ()};
}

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

// The box around the points a and b, widened by pad on each axis.
AABB PaddedBox(const TVector& a, const TVector& b, const TVector& pad) {
    AABB box;
    const float lo[3] = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    const float hi[3] = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    const float p[3] = {pad.x, pad.y, pad.z};
    for (int i = 0; i < 3; ++i) {
        box.min[i] = lo[i] - p[i];
        box.max[i] = hi[i] + p[i];
    }
    return box;
}

// The source's old and current positions carried into the target's space.
void SweepInTarget(const TCollisionPacket& packet, TVector& start, TVector& end) {
    const TVector old = OldPosition(*packet.source);
    const TVector now = GlobalPosition(*packet.source);
    TEntity::TFormPoint(old.x, old.y, old.z, nullptr, packet.target);
    start = TFormed();
    TEntity::TFormPoint(now.x, now.y, now.z, nullptr, packet.target);
    end = TFormed();
}

float MaxAbs(const TVector& v) {
    return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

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

// ---- World-level rule commands ----

int TGlobal::Collisions(int src_type, int dest_type, int method, int response) {
    if (!TCollision::list) TCollision::list = CreateList<CollisionRef>();
    auto rule = std::make_shared<TCollision>();
    rule->src_type = src_type;
    rule->des_type = dest_type;
    rule->method = method;
    rule->response = response;
    TCollision::list->AddLast(rule);
    return 0;
}

int TGlobal::ClearCollisions() {
    ClearList(TCollision::list);
    return 0;
}

// ---- The pass ----

int TCollision::UpdateCollisions() {
    if (!TEntity::entity_list) return 0;
    // Snapshots: nothing in the pass adds or removes entities or rules, and the loops must not
    // depend on the list links staying put while entities are repositioned.
    const std::vector<CollisionRef> rules = list ? list->ToVector() : std::vector<CollisionRef>{};
    if (rules.empty()) {
        // Nothing moves: the pass only forgets the last collisions and keeps the positions.
        TEntity::entity_list->ForEachWhileUnchanged([&](const EntityPtr& ent) {
            if (!ent) return;
            ent->no_collisions = 0;
            ent->collision.clear();
            KeepSweepStart(*ent);
        });
        return 0;
    }
    const std::vector<EntityPtr> entities = TEntity::entity_list->ToVector();
    // An entity no pass has seen yet (new, or a copy) starts where it stands, as a source and
    // as a moving target alike: it was placed there, it did not travel there.
    for (const EntityPtr& ent : entities) {
        if (ent && !ent->old_known) KeepSweepStart(*ent);
    }

    // Kept from pass to pass for its storage only; each pass starts it afresh.
    auto& held_broad = engineState.world.held.collision_broad;
    if (!held_broad) held_broad.reset(new CollisionBroadPhase);
    CollisionBroadPhase& broad = *held_broad;
    std::vector<int>& found = engineState.world.held.collision_targets;
    broad.Begin(entities, rules);
    std::vector<const TCollision*> own;
    std::vector<int> source_types;
    for (const CollisionRef& rule : rules) {
        if (rule) source_types.push_back(rule->src_type);
    }
    // Entity j, later in the list than the mover i, settles in its own turn of this pass: until
    // then it stands where its move starts.
    const auto settles_later = [&](int i, int j) {
        if (j <= i || !broad.TakesPart(j)) return false;
        const TEntity& e = *entities[std::size_t(j)];
        return std::find(source_types.begin(), source_types.end(), e.collision_type) !=
                   source_types.end() &&
               Moved(e);
    };
    for (std::size_t n = 0; n < entities.size(); ++n) {
        const EntityPtr& ent = entities[n];
        if (!ent) continue;
        const int i = int(n);
        ent->no_collisions = 0;
        ent->collision.clear();
        if (broad.TakesPart(i) && Moved(*ent)) {
            own.clear();
            for (const CollisionRef& rule : rules) {
                if (rule && rule->src_type == ent->collision_type) own.push_back(rule.get());
            }
            // Each step: the targets of every rule in rule order, each rule's in list order;
            // ellipsoid targets from the grid (those whose sweep reaches the step's box).
            const auto gather = [&](const AABB& reach, std::vector<TSettleTarget>& out) {
                for (const TCollision* rule : own) {
                    switch (rule->method) {
                    case SPHERECOLLISION:
                        broad.Candidates(i, reach, rule->des_type, found);
                        for (const int j : found) {
                            out.push_back({&entities[std::size_t(j)], j, rule->method,
                                           rule->response, settles_later(i, j)});
                        }
                        break;
                    case WORLDMESHCOLLISION:
                    case LOCALMESHCOLLISION:
                        for (const int j : broad.OfType(rule->des_type)) {
                            if (j == i) continue;
                            out.push_back({&entities[std::size_t(j)], j, rule->method,
                                           rule->response});
                        }
                        break;
                    default:
                        break;
                    }
                }
            };
            if (!own.empty()) {
                Settle(ent, gather);
                broad.Refresh(i);
            }
        }
        KeepSweepStart(*ent);
        broad.Refresh(i);
    }
    return 0;
}

int TCollision::SettleMover(const EntityPtr& ent, const std::vector<CollisionRef>& rules,
                            const std::vector<EntityPtr>& entities) {
    if (!ent || ent->collision_type == 0 || ent->EntityHidden() != 0) return 0;
    if (std::none_of(rules.begin(), rules.end(), [&](const CollisionRef& rule) {
            return rule && rule->src_type == ent->collision_type;
        })) {
        return 0;
    }
    const std::size_t at = std::size_t(std::find(entities.begin(), entities.end(), ent) -
                                       entities.begin());
    // An entity after ent in the list that will settle in its own turn stands where its move
    // starts until then.
    const auto settles_later = [&](std::size_t j) {
        const TEntity& e = *entities[j];
        if (j <= at || e.collision_type == 0 || e.EntityHidden() != 0 || !Moved(e)) return false;
        return std::any_of(rules.begin(), rules.end(), [&](const CollisionRef& rule) {
            return rule && rule->src_type == e.collision_type;
        });
    };
    const auto gather = [&](const AABB&, std::vector<TSettleTarget>& out) {
        for (const CollisionRef& rule : rules) {
            if (!rule || rule->src_type != ent->collision_type) continue;
            for (std::size_t j = 0; j < entities.size(); ++j) {
                const EntityPtr& e2 = entities[j];
                if (!e2 || e2 == ent || e2->collision_type == 0) continue;
                if (e2->collision_type != rule->des_type || e2->EntityHidden() != 0) continue;
                out.push_back({&e2, int(j), rule->method, rule->response, settles_later(j)});
            }
        }
    };
    return Settle(ent, gather);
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
    TEntity::TFormPoint(w.x, w.y, w.z, nullptr, packet.target);
    return DivideAxes(TFormed(), packet.radii);
}

TVector ToPacketVector(const TCollisionPacket& packet, const TVector& v, const TVector& radii) {
    if (packet.method != LOCALMESHCOLLISION) return v;
    const TVector w = MultiplyAxes(v, radii);
    TEntity::TFormVector(w.x, w.y, w.z, nullptr, packet.target);
    return DivideAxes(TFormed(), packet.radii);
}

TVector FromPacketPoint(const TCollisionPacket& packet, const TVector& p, const TVector& radii) {
    if (packet.method != LOCALMESHCOLLISION) return p;
    const TVector w = MultiplyAxes(p, packet.radii);
    TEntity::TFormPoint(w.x, w.y, w.z, packet.target, nullptr);
    return DivideAxes(TFormed(), radii);
}

TVector FromPacketVector(const TCollisionPacket& packet, const TVector& v, const TVector& radii) {
    if (packet.method != LOCALMESHCOLLISION) return v;
    const TVector w = MultiplyAxes(v, packet.radii);
    TEntity::TFormVector(w.x, w.y, w.z, packet.target, nullptr);
    return DivideAxes(TFormed(), radii);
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
        p.target_centre =
            DivideAxes(t.at_start ? OldPosition(e2) : GlobalPosition(e2), radii);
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
        return TCollision::EllipsoidInReach(reach, t.at_start ? OldPosition(e2) : GlobalPosition(e2),
                                            TCollision::TargetRadii(e2));
    }
    if (t.method != WORLDMESHCOLLISION && t.method != LOCALMESHCOLLISION) return false;
    auto* mesh = dynamic_cast<TMesh*>(&e2);
    return mesh && AABB::SphereAABBIntersection(mesh->HitSphere(), reach) != 0;
}

} // namespace

int TCollision::Settle(const EntityPtr& ent, const SettleGather& gather) {
    if (!ent || !Moved(*ent)) return 0;
    const TVector radii = SourceRadii(*ent);
    if (!UsableRadii(radii)) return 0;
    const TVector old = OldPosition(*ent);
    TVector pos = DivideAxes(old, radii);
    TVector vel = DivideAxes(GlobalPosition(*ent).Subtract(old), radii);
    // The stand-off is settled, and a move float cannot carry refused, once a target is in
    // reach.
    float stand_off = veryCloseDistance;
    bool accepted = false;

    auto& held_scratch = engineState.world.held.collision_settle;
    if (!held_scratch) held_scratch.reset(new TSettleScratch);
    TSettleScratch& scratch = *held_scratch;
    scratch.used = 0;
    int contacts = 0;
    slide_depth = 0;
    for (int step = 0;; ++step) {
        if (slide_depth > kMaxSlideDepth) break;
        const AABB reach = StepReach(pos, vel, radii, stand_off);
        scratch.named.clear();
        gather(reach, scratch.named);
        // The earliest contact of the step, as the fraction of the step's motion; the first
        // named of equally early ones.
        // (An index: making a state may move the others.)
        std::size_t best = 0;
        bool met = false;
        float best_fraction = 0.0f;
        for (const TSettleTarget& t : scratch.named) {
            if (!t.entity || !*t.entity || t.entity->get() == ent.get()) continue;
            if (!InReach(t, reach)) continue;
            if (!accepted) {
                if (!AcceptMove(*ent, pos, vel, stand_off)) return 0;
                accepted = true;
            }
            TSettleState& st = StateFor(scratch, t, ent, radii, stand_off);
            if (!st.usable || st.tested_step == step) continue;
            st.tested_step = step;
            TCollisionPacket& p = st.packet;
            const TVector at = ToPacketPoint(p, pos, radii);
            const TVector by = ToPacketVector(p, vel, radii);
            if (p.method == LOCALMESHCOLLISION) {
                // The target's own space has coordinates of its own: the stand-off must hold
                // there too.
                float own = stand_off;
                if (!AcceptMove(*ent, at, by, own)) return 0;
                p.stand_off = std::max(stand_off, own);
            }
            if (!ProbeStep(p, at, by)) continue;
            const float speed = by.Length();
            const float fraction = speed > 0.0f ? p.nearest_distance / speed : 0.0f;
            if (!met || fraction < best_fraction) {
                best = std::size_t(&st - scratch.states.data());
                met = true;
                best_fraction = fraction;
            }
        }
        if (!met) {
            pos = pos.Add(vel);
            break;
        }
        ++contacts;
        TSettleState& won = scratch.states[best];
        TCollisionPacket& p = won.packet;
        ++p.contacts;
        if (!won.recorded) {
            won.recorded = true;
            RecordImpact(p);
        }
        TVector at = p.base_point;
        TVector by = p.velocity;
        const bool more = Respond(p, won.response, at, by);
        pos = FromPacketPoint(p, at, radii);
        vel = FromPacketVector(p, by, radii);
        if (!more || !Finite(pos) || !Finite(vel)) break;
        ++slide_depth;
    }
    // The scratch keeps its storage, not the entities and surfaces met.
    for (std::size_t k = 0; k < scratch.used; ++k) {
        TCollisionPacket& p = scratch.states[k].packet;
        p.source.reset();
        p.target.reset();
        p.surf.reset();
    }
    scratch.named.clear();
    // A move that met nothing keeps the entity exactly where it was put; carrying it through
    // ellipsoid space and back would only add rounding.
    if (contacts == 0) return 0;
    const TVector p = MultiplyAxes(pos, radii);
    if (!Finite(p)) return 0;
    ent->PositionEntity(p.x, p.y, p.z, 1);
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

namespace {

// Settles ent against e2 alone by method, sliding.
int SettleAgainstOne(const EntityPtr& ent, const EntityPtr& e2, int method) {
    if (!ent || !e2) return 0;
    const auto gather = [&](const AABB&, std::vector<TSettleTarget>& out) {
        out.push_back({&e2, 0, method, SLIDERESPONSE});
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

// ---- Collision settings and results of entities ----

namespace {

// Impact number index (from 1), or null outside 1..no_collisions.
const TCollisionImpact* ImpactAt(const TEntity& e, int index) {
    if (index < 1 || index > e.no_collisions) return nullptr;
    if (static_cast<std::size_t>(index) > e.collision.size()) return nullptr;
    return e.collision[static_cast<std::size_t>(index) - 1].get();
}

} // namespace

int TEntity::ResetEntity() {
    no_collisions = 0;
    collision.clear();
    KeepSweepStart(*this);
    return 0;
}

int TEntity::EntityRadius(float x, float y, float z) {
    radius_x = x;
    radius_y = y == 0.0f ? x : y;
    radius_z = z == 0.0f ? x : z;
    return 0;
}

namespace {

// A box side from corner c with size s, kept as its lower corner and a size that is not
// negative: c..c+s with s < 0 is the side c+s..c.
void BoxSide(float c, float s, float& corner, float& size) {
    corner = s < 0.0f ? c + s : c;
    size = std::fabs(s);
}

} // namespace

int TEntity::EntityBox(float x, float y, float z, float w, float h, float d) {
    // A NaN leaves no box to speak of: the one set before stays.
    for (const float v : {x, y, z, w, h, d}) {
        if (std::isnan(v)) return 0;
    }
    BoxSide(x, w, box_x, box_w);
    BoxSide(y, h, box_y, box_h);
    BoxSide(z, d, box_z, box_d);
    return 0;
}

int TEntity::EntityType(int type, int recursive) {
    collision_type = type;
    if (recursive == 1) {
        for (const EntityPtr& child : child_list) {
            if (child) child->EntityType(type, 1);
        }
    }
    return 0;
}

EntityPtr TEntity::EntityCollided(int type) const {
    for (int i = 1; i <= CountCollisions(); ++i) {
        EntityPtr hit = CollisionEntity(i);
        if (hit && hit->collision_type == type) return hit;
    }
    if (!entity_list) return nullptr;
    for (const EntityPtr& e : *entity_list) {
        if (!e || e->collision_type != type) continue;
        for (int i = 1; i <= e->CountCollisions(); ++i) {
            if (e->CollisionEntity(i).get() == this) return e;
        }
    }
    return nullptr;
}

float TEntity::CollisionX(int index) const {
    const TCollisionImpact* c = ImpactAt(*this, index);
    return c ? c->x : 0.0f;
}

float TEntity::CollisionY(int index) const {
    const TCollisionImpact* c = ImpactAt(*this, index);
    return c ? c->y : 0.0f;
}

float TEntity::CollisionZ(int index) const {
    const TCollisionImpact* c = ImpactAt(*this, index);
    return c ? c->z : 0.0f;
}

float TEntity::CollisionNX(int index) const {
    const TCollisionImpact* c = ImpactAt(*this, index);
    return c ? c->nx : 0.0f;
}

float TEntity::CollisionNY(int index) const {
    const TCollisionImpact* c = ImpactAt(*this, index);
    return c ? c->ny : 0.0f;
}

float TEntity::CollisionNZ(int index) const {
    const TCollisionImpact* c = ImpactAt(*this, index);
    return c ? c->nz : 0.0f;
}

float TEntity::CollisionTime(int index) const {
    const TCollisionImpact* c = ImpactAt(*this, index);
    return c ? c->time : 0.0f;
}

EntityPtr TEntity::CollisionEntity(int index) const {
    const TCollisionImpact* c = ImpactAt(*this, index);
    return c ? c->ent.lock() : nullptr;
}

SurfaceRef TEntity::CollisionSurface(int index) const {
    const TCollisionImpact* c = ImpactAt(*this, index);
    return c ? c->surf : nullptr;
}

int TEntity::CollisionTriangle(int index) const {
    const TCollisionImpact* c = ImpactAt(*this, index);
    return c ? c->tri : 0;
}
