// The collision pass: every moving entity of a rule's source type settled in list order, its
// targets found through the broad phase.
#include "engine/collision/collision.h"

#include "engine/collision/collision_broad.h"
#include "engine/collision/collision_space.h"
#include "engine/engine_state.h"
#include "engine/flags.h"
#include "engine/scene/entity.h"

#include <algorithm>
#include <vector>

using namespace collision_space;

namespace {

// What one pass holds while it settles its movers: the entity list's snapshot, the broad
// phase over it, the source type of every rule, and the buffer the grid's candidates go to.
struct PassState {
    const std::vector<EntityPtr>& entities;
    CollisionBroadPhase& broad;
    std::vector<int> source_types;
    std::vector<int>& found;
    // Each mesh target's world move since the last pass, by list index (zero for the rest),
    // taken before any settle of the pass keeps its new start; set when any is not zero.
    std::vector<TVector> moved_by;
    bool targets_moved = false;
};

// Notes the move since the last pass of every mesh target of the rules.
void NoteMovedTargets(PassState& pass, const std::vector<CollisionRef>& rules) {
    pass.moved_by.assign(pass.entities.size(), TVector{});
    for (const CollisionRef& rule : rules) {
        if (!rule || (rule->method != WORLDMESHCOLLISION && rule->method != LOCALMESHCOLLISION))
            continue;
        for (const int j : pass.broad.OfType(rule->des_type)) {
            const TEntity& e = *pass.entities[std::size_t(j)];
            if (!Moved(e)) continue;
            pass.moved_by[std::size_t(j)] = GlobalPosition(e).Subtract(OldPosition(e));
            pass.targets_moved = true;
        }
    }
}

// Entity j, later in the list than the mover i, settles in its own turn of this pass: until
// then it stands where its move starts.
bool SettlesLater(const PassState& pass, int i, int j) {
    if (j <= i || !pass.broad.TakesPart(j)) return false;
    const TEntity& e = *pass.entities[std::size_t(j)];
    return std::find(pass.source_types.begin(), pass.source_types.end(), e.collision_type) !=
               pass.source_types.end() &&
           Moved(e);
}

// The targets of one step of mover i's settle: the targets of every rule of its own in rule
// order, each rule's in list order; from the grid, those that can reach the step's box.
void GatherPassTargets(PassState& pass, int i, const std::vector<const TCollision*>& own,
                       const AABB& reach, std::vector<TSettleTarget>& out) {
    for (const TCollision* rule : own) {
        switch (rule->method) {
        case SPHERECOLLISION:
            pass.broad.Candidates(i, reach, rule->des_type, pass.found);
            for (const int j : pass.found) {
                out.push_back({&pass.entities[std::size_t(j)], j, rule->method, rule->response,
                               SettlesLater(pass, i, j), TVector{}, nullptr});
            }
            break;
        case WORLDMESHCOLLISION:
        case LOCALMESHCOLLISION:
            // Mesh targets from the grid too (those whose sphere touches the step's box).
            pass.broad.MeshCandidates(i, reach, rule->des_type, pass.found);
            for (const int j : pass.found) {
                out.push_back({&pass.entities[std::size_t(j)], j, rule->method, rule->response,
                               false, pass.moved_by[std::size_t(j)], &pass.broad.MeshSphere(j)});
            }
            break;
        default:
            break;
        }
    }
}

// An entity's impacts of the last pass forgotten.
void ForgetImpacts(TEntity& e) {
    e.no_collisions = 0;
    e.collision.clear();
}

} // namespace

int TCollision::UpdateCollisions() {
    if (!TEntity::entity_list) return 0;
    // Snapshots: nothing in the pass adds or removes entities or rules, and the loops must not
    // depend on the list links staying put while entities are repositioned.
    const std::vector<CollisionRef> rules = list ? list->ToVector() : std::vector<CollisionRef>{};
    if (rules.empty()) {
        // Nothing moves: the pass only forgets the last collisions and keeps the positions.
        TEntity::entity_list->ForEachWhileUnchanged([&](const EntityPtr& ent) {
            if (!ent) return;
            ForgetImpacts(*ent);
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
    PassState pass{entities, *held_broad, {}, engineState.world.held.collision_targets, {}, false};
    pass.broad.Begin(entities, rules);
    for (const CollisionRef& rule : rules) {
        if (rule) pass.source_types.push_back(rule->src_type);
    }
    NoteMovedTargets(pass, rules);
    std::vector<const TCollision*> own;
    for (std::size_t n = 0; n < entities.size(); ++n) {
        const EntityPtr& ent = entities[n];
        if (!ent) continue;
        const int i = int(n);
        ForgetImpacts(*ent);
        // A mover that stood still is settled too when a mesh target moved: it may have been
        // moved into.
        if (pass.broad.TakesPart(i) && (pass.targets_moved || Moved(*ent))) {
            own.clear();
            for (const CollisionRef& rule : rules) {
                if (rule && rule->src_type == ent->collision_type) own.push_back(rule.get());
            }
            if (!own.empty()) {
                Settle(
                    ent,
                    [&](const AABB& reach, std::vector<TSettleTarget>& out) {
                        GatherPassTargets(pass, i, own, reach, out);
                    },
                    pass.targets_moved);
                pass.broad.Refresh(i);
            }
        }
        KeepSweepStart(*ent);
        pass.broad.KeptStart(i);
    }
    return 0;
}
