/*
 * Turns the collision commands into calls on the collision module. Each entity command resolves
 * its handle with Receiver. Only when that yields an entity does it call the overload of the same
 * name on it, or the entity's own member; otherwise it returns 0, 0.0 or an empty handle and
 * changes nothing. The radius and box setters test their floats with AllFinite before resolving
 * the handle. The two rule commands take no handle and go straight to AddCollisionRule and
 * ClearCollisionRules.
 */
#include "engine/commands/commands_collision.h"
#include "engine/collision/collision_rules.h"
#include "engine/collision/entity_collision.h"
#include "engine/commands/handle_boundary.h"
#include "engine/math/finite.h"
#include "engine/scene/entity.h"

void Collisions(int src_type, int dest_type, int method, int response) {
    AddCollisionRule(src_type, dest_type, method, response);
}

void ClearCollisions() {
    ClearCollisionRules();
}

void EntityType(const EntityRef& entity, int type, int recursive) {
    // The call passes *live, so it binds to the overload taking the entity rather than to this
    // handle overload; without the dereference it would call itself.
    if (auto* live = Receiver(entity)) EntityType(*live, type, recursive);
}

int GetEntityType(const EntityRef& entity) {
    auto* live = Receiver(entity);
    return live ? live->GetEntityType() : 0;
}

void EntityRadius(const EntityRef& entity, float radius_x, float radius_y, float radius_z) {
    // One NaN or infinite radius rejects all three, so the ellipsoid is never left with some radii
    // new and some old.
    if (!AllFinite(radius_x, radius_y, radius_z)) return;
    if (auto* live = Receiver(entity)) EntityRadius(*live, radius_x, radius_y, radius_z);
}

void EntityBox(const EntityRef& entity, float x, float y, float z, float w, float h, float d) {
    if (!AllFinite(x, y, z, w, h, d)) return;
    if (auto* live = Receiver(entity)) EntityBox(*live, x, y, z, w, h, d);
}

void ResetEntity(const EntityRef& entity) {
    if (auto* live = Receiver(entity)) ResetEntity(*live);
}

EntityRef EntityCollided(const EntityRef& entity, int type) {
    auto* live = Receiver(entity);
    // A null or dead handle answers an EntityRef built from nullptr.
    return live ? EntityCollided(*live, type) : nullptr;
}

int CountCollisions(const EntityRef& entity) {
    auto* live = Receiver(entity);
    return live ? live->CountCollisions() : 0;
}

// index reaches the per-entity overload unchecked, so that overload decides what an out-of-range
// index gives.
float CollisionX(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? CollisionX(*live, index) : 0.0f;
}

float CollisionY(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? CollisionY(*live, index) : 0.0f;
}

float CollisionZ(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? CollisionZ(*live, index) : 0.0f;
}

float CollisionNX(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? CollisionNX(*live, index) : 0.0f;
}

float CollisionNY(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? CollisionNY(*live, index) : 0.0f;
}

float CollisionNZ(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? CollisionNZ(*live, index) : 0.0f;
}

float CollisionTime(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? CollisionTime(*live, index) : 0.0f;
}

EntityRef CollisionEntity(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? CollisionEntity(*live, index) : nullptr;
}

SurfaceRef CollisionSurface(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? CollisionSurface(*live, index) : nullptr;
}

int CollisionTriangle(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? CollisionTriangle(*live, index) : 0;
}

int MeshesIntersect(const MeshRef& /*mesh*/, const MeshRef& /*mesh2*/) {
    return 0;
}
