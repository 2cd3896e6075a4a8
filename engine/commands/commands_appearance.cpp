/*
 * Forwards each appearance command to the entity method of the same name. Most commands reach any
 * live entity through Receiver. EntityTexture and PaintEntity instead take the pointer from Live
 * and dynamic_cast it to TMesh, so an entity whose object is not a TMesh is left unchanged. Values
 * such as colour channels go through unaltered; scaling and checks belong to the entity's methods.
 */
#include "engine/commands/commands_appearance.h"
#include "engine/commands/handle_boundary.h"

#include "engine/mesh/mesh.h"

void EntityColor(const EntityRef& entity, float red, float green, float blue) {
    if (auto* live = Receiver(entity)) live->EntityColor(red, green, blue);
}

void EntityAlpha(const EntityRef& entity, float alpha) {
    if (auto* live = Receiver(entity)) live->EntityAlpha(alpha);
}

void EntityShininess(const EntityRef& entity, float shininess) {
    if (auto* live = Receiver(entity)) live->EntityShininess(shininess);
}

void EntityTexture(const EntityRef& entity, const TextureRef& texture, int frame, int index) {
    // A dynamic_cast of a null pointer yields null, so a null pointer from Live skips the call
    // just as a non-mesh does.
    if (auto* mesh = dynamic_cast<TMesh*>(Live(entity).get()))
        mesh->EntityTexture(texture, frame, index);
}

void EntityBlend(const EntityRef& entity, int blend) {
    if (auto* live = Receiver(entity)) live->EntityBlend(blend);
}

void EntityFX(const EntityRef& entity, int fx) {
    if (auto* live = Receiver(entity)) live->EntityFX(fx);
}

void EntityAutoFade(const EntityRef& entity, float near_distance, float far_distance) {
    if (auto* live = Receiver(entity)) live->EntityAutoFade(near_distance, far_distance);
}

void PaintEntity(const EntityRef& entity, const BrushRef& brush) {
    // This is the same mesh-only test as in EntityTexture; the brush handle is passed on as it
    // came.
    if (auto* mesh = dynamic_cast<TMesh*>(Live(entity).get())) mesh->PaintEntity(brush);
}

void EntityOrder(const EntityRef& entity, int order) {
    if (auto* live = Receiver(entity)) live->EntityOrder(order);
}

// The radius goes through unchanged, including 0, which the header gives its own meaning.
void MeshCullRadius(const EntityRef& entity, float radius) {
    if (auto* live = Receiver(entity)) live->MeshCullRadius(radius);
}
