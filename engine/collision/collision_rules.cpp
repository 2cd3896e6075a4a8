// The collision rules.
#include "engine/collision/collision_rules.h"

#include "engine/collision/collision.h"
#include "engine/engine_state.h"

// A reference to the rule list kept in engineState.world.lists, so rules added or cleared here
// live in the engine state.
std::shared_ptr<TList<CollisionRef>>& TCollision::list = engineState.world.lists.collision_list;

int AddCollisionRule(int src_type, int dest_type, int method, int response) {
    // The list is made the first time a rule is added.
    if (!TCollision::list) TCollision::list = CreateList<CollisionRef>();
    auto rule = std::make_shared<TCollision>();
    rule->src_type = src_type;
    rule->des_type = dest_type;
    rule->method = method;
    rule->response = response;
    // Appended last: each pass gathers a mover's targets in this rule order.
    TCollision::list->AddLast(rule);
    return 0;
}

int ClearCollisionRules() {
    ClearList(TCollision::list);
    return 0;
}
