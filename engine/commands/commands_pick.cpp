/*
 * Exposes picking as free functions over TPick and TOctree, which hold the single engine-wide pick
 * result. CameraPick, EntityPick and LinePick fill that result, and the Picked readers return it.
 * Read them after the pick they describe and before the next pick replaces them. Only the camera
 * and the entity given to EntityPickMode go through Receiver; other handles are passed via Live.
 */
#include "engine/commands/commands_pick.h"
#include "engine/collision/octree.h"
#include "engine/collision/pick.h"
#include "engine/commands/handle_boundary.h"
#include "engine/mesh/mesh.h"
#include "engine/scene/camera.h"
#include "engine/scene/entity.h"

void EntityPickMode(const EntityRef& entity, int mode, int obscurer) {
    // This calls the overload that takes the live entity by reference; the handle version adds
    // only the null test.
    if (auto* live = Receiver(entity)) EntityPickMode(*live, mode, obscurer);
}

EntityRef CameraPick(const CameraRef& camera, float x, float y) {
    auto* live = Receiver(camera);
    return live ? live->CameraPick(x, y) : nullptr;
}

EntityRef EntityPick(const EntityRef& entity, float range) {
    return TPick::EntityPick(Live(entity), range);
}

EntityRef LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
    return TPick::LinePick(x, y, z, dx, dy, dz, radius);
}

int EntityVisible(const EntityRef& src_entity, const EntityRef& dest_entity) {
    return TPick::EntityVisible(Live(src_entity), Live(dest_entity));
}

float PickedX() {
    return TPick::PickedX();
}
float PickedY() {
    return TPick::PickedY();
}
float PickedZ() {
    return TPick::PickedZ();
}
float PickedNX() {
    return TPick::PickedNX();
}
float PickedNY() {
    return TPick::PickedNY();
}
float PickedNZ() {
    return TPick::PickedNZ();
}
float PickedTime() {
    return TPick::PickedTime();
}
EntityRef PickedEntity() {
    return TPick::PickedEntity();
}
SurfaceRef PickedSurface() {
    return TPick::PickedSurface();
}
int PickedTriangle() {
    return TPick::PickedTriangle();
}

void CreateOctree(const MeshRef& mesh, int max_polys, int max_levels) {
    TOctree::CreateOctree(Live(mesh), max_polys, max_levels);
}
