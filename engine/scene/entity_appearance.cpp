// TEntity's appearance and render settings: the entity brush, fading, drawing order, the cull
// radius and the bounding sphere.
#include "engine/scene/camera.h"
#include "engine/scene/entity.h"

#include <algorithm>
#include <cmath>

// A value that is not a finite number changes nothing, and leaves a shared brush shared.
int TEntity::EntityColor(float red, float green, float blue) {
    if (!TBrush::Finite(red, green, blue)) return 0;
    if (TBrush* b = brush.Own()) b->BrushColor(red, green, blue);
    return 0;
}

int TEntity::EntityAlpha(float alpha) {
    if (!TBrush::Finite(alpha)) return 0;
    if (TBrush* b = brush.Own()) b->BrushAlpha(alpha);
    return 0;
}

int TEntity::EntityShininess(float shine) {
    if (!TBrush::Finite(shine)) return 0;
    if (TBrush* b = brush.Own()) b->BrushShininess(shine);
    return 0;
}

int TEntity::EntityTexture(const TextureRef& texture, int frame, int index) {
    // Programs pass on whatever LoadTexture gave them, so a texture that failed to load leaves
    // the brush as it was, as does a layer outside the brush (the brush stays shared then).
    if (!brush || !texture || index < 0 || index >= TBrush::kMaxLayers) return 0;
    brush.Own()->BrushTexture(texture, frame, index);
    return 0;
}

int TEntity::EntityBlend(int blend) {
    if (TBrush* b = brush.Own()) b->blend = blend;
    return 0;
}

int TEntity::EntityFX(int fx) {
    if (TBrush* b = brush.Own()) b->fx = fx;
    return 0;
}

int TEntity::EntityAutoFade(float near_distance, float far_distance) {
    auto_fade = 1;
    fade_near = near_distance;
    fade_far = far_distance;
    return 0;
}

int TEntity::PaintEntity(const BrushRef& source) {
    if (!brush || !source) return 0;
    brush.Own()->PaintFrom(*source);
    return 0;
}

BrushRef TBrush::GetEntityBrush(const EntityPtr& entity) {
    if (!entity || !entity->brush) return nullptr;
    return entity->brush.Read()->Copy();
}

int TEntity::EntityOrder(int new_order) {
    order = new_order;
    if (dynamic_cast<TCamera*>(this) && TCamera::cam_list) {
        // Only a camera still in the list goes back in: a freed camera must stay out of it.
        if (EntityPtr me = self(); me && TCamera::cam_list->Remove(me)) {
            EntityListAdd(TCamera::cam_list);
        }
    }
    return 0;
}

int TEntity::MeshCullRadius(float radius) {
    cull_radius = -radius;
    return 0;
}

TSphere TEntity::BoundingSphere() const {
    TSphere sphere;
    sphere.centre.x = EntityX(1);
    sphere.centre.y = EntityY(1);
    sphere.centre.z = EntityZ(1);
    sphere.radius = std::fabs(cull_radius);
    return sphere;
}

TSphere TEntity::CullSphere() const {
    return BoundingSphere();
}
