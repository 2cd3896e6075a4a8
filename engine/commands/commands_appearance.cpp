#include "engine/commands/commands_appearance.h"

#include "engine/mesh/mesh.h"

void EntityColor(const AnyEntityRef& entity, float red, float green, float blue) {
    if (Live(entity)) entity->EntityColor(red, green, blue);
}

void EntityAlpha(const AnyEntityRef& entity, float alpha) {
    if (Live(entity)) entity->EntityAlpha(alpha);
}

void EntityShininess(const AnyEntityRef& entity, float shininess) {
    if (Live(entity)) entity->EntityShininess(shininess);
}

void EntityTexture(const AnyEntityRef& entity, const TextureRef& texture, int frame, int index) {
    if (auto* mesh = dynamic_cast<TMesh*>(Live(entity).get()))
        mesh->EntityTexture(texture, frame, index);
}

void EntityBlend(const AnyEntityRef& entity, int blend) {
    if (Live(entity)) entity->EntityBlend(blend);
}

void EntityFX(const AnyEntityRef& entity, int fx) {
    if (Live(entity)) entity->EntityFX(fx);
}

void EntityAutoFade(const AnyEntityRef& entity, float near_distance, float far_distance) {
    if (Live(entity)) entity->EntityAutoFade(near_distance, far_distance);
}

void PaintEntity(const AnyEntityRef& entity, const BrushRef& brush) {
    if (auto* mesh = dynamic_cast<TMesh*>(Live(entity).get())) mesh->PaintEntity(brush);
}

void EntityOrder(const AnyEntityRef& entity, int order) {
    if (Live(entity)) entity->EntityOrder(order);
}

void MeshCullRadius(const AnyEntityRef& entity, float radius) {
    if (Live(entity)) entity->MeshCullRadius(radius);
}
