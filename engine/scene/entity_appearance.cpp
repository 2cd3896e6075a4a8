// TEntity's appearance and render settings: the entity brush, fading, drawing order, the cull
// radius and the bounding sphere.
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/scene/camera.h"
#include "engine/scene/entity.h"

#include <algorithm>
#include <cmath>

int TEntity::EntityColor(float red, float green, float blue) {
    if (TBrush* b = brush.Own()) b->BrushColor(red, green, blue);
    return 0;
}

int TEntity::EntityAlpha(float alpha) {
    if (TBrush* b = brush.Own()) b->alpha = alpha;
    return 0;
}

int TEntity::EntityShininess(float shine) {
    if (TBrush* b = brush.Own()) b->shine = shine;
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
    if (const auto* mesh = dynamic_cast<const TMesh*>(this)) {
        for (const SurfaceRef& s : *mesh->surf_list) {
            if (s && s->brush) s->brush->blend = blend;
        }
    }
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
    if (const TMesh* mesh = AsMesh()) {
        return mesh->WorldSphere(mesh->min_x + (mesh->max_x - mesh->min_x) / 2.0f,
                                 mesh->min_y + (mesh->max_y - mesh->min_y) / 2.0f,
                                 mesh->min_z + (mesh->max_z - mesh->min_z) / 2.0f,
                                 std::fabs(cull_radius));
    }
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

TSphere TMesh::WorldSphere(float x, float y, float z, float radius) const {
    // The point through the global matrix, as TFormPoint computes it, without a handle or a copy
    // of the matrix: this runs for every mesh every frame.
    TSphere sphere;
    float cz = 0.0f;
    mat.ApplyToPoint(x, y, -z, sphere.centre.x, sphere.centre.y, cz);
    sphere.centre.z = -cz;
    // Scaled by the largest magnitude of the global scales: a mirrored axis (negative scale)
    // stretches the mesh as much as a positive one.
    const TVector s = GlobalScale();
    sphere.radius = radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    return sphere;
}
