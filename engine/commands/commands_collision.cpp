#include "engine/commands/commands_collision.h"
#include "engine/commands/handle_boundary.h"
#include "engine/global.h"
#include "engine/math/finite.h"
#include "engine/scene/entity.h"

void Collisions(int src_type, int dest_type, int method, int response) {
    TGlobal::Collisions(src_type, dest_type, method, response);
}

void ClearCollisions() {
    TGlobal::ClearCollisions();
}

void EntityType(const EntityRef& entity, int type, int recursive) {
    if (auto* live = Receiver(entity)) live->EntityType(type, recursive);
}

int GetEntityType(const EntityRef& entity) {
    auto* live = Receiver(entity);
    return live ? live->GetEntityType() : 0;
}

void EntityRadius(const EntityRef& entity, float radius_x, float radius_y, float radius_z) {
    if (!AllFinite(radius_x, radius_y, radius_z)) return;
    if (auto* live = Receiver(entity)) live->EntityRadius(radius_x, radius_y, radius_z);
}

void EntityBox(const EntityRef& entity, float x, float y, float z, float w, float h, float d) {
    if (!AllFinite(x, y, z, w, h, d)) return;
    if (auto* live = Receiver(entity)) live->EntityBox(x, y, z, w, h, d);
}

void ResetEntity(const EntityRef& entity) {
    if (auto* live = Receiver(entity)) live->ResetEntity();
}

EntityRef EntityCollided(const EntityRef& entity, int type) {
    auto* live = Receiver(entity);
    return live ? live->EntityCollided(type) : nullptr;
}

int CountCollisions(const EntityRef& entity) {
    auto* live = Receiver(entity);
    return live ? live->CountCollisions() : 0;
}

float CollisionX(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? live->CollisionX(index) : 0.0f;
}

float CollisionY(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? live->CollisionY(index) : 0.0f;
}

float CollisionZ(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? live->CollisionZ(index) : 0.0f;
}

float CollisionNX(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? live->CollisionNX(index) : 0.0f;
}

float CollisionNY(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? live->CollisionNY(index) : 0.0f;
}

float CollisionNZ(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? live->CollisionNZ(index) : 0.0f;
}

float CollisionTime(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? live->CollisionTime(index) : 0.0f;
}

EntityRef CollisionEntity(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? live->CollisionEntity(index) : nullptr;
}

SurfaceRef CollisionSurface(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? live->CollisionSurface(index) : nullptr;
}

int CollisionTriangle(const EntityRef& entity, int index) {
    auto* live = Receiver(entity);
    return live ? live->CollisionTriangle(index) : 0;
}

int MeshesIntersect(const AnyMeshRef& /*mesh*/, const AnyMeshRef& /*mesh2*/) {
    return 0;
}
