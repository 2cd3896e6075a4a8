// The collision settings and results of entities.
#include "engine/collision/entity_collision.h"

#include "engine/collision/collision.h"
#include "engine/collision/collision_space.h"
#include "engine/scene/entity.h"

#include <cmath>

using namespace collision_space;

namespace {

// Impact number index (from 1), or null outside 1..no_collisions.
const TCollisionImpact* ImpactAt(const TEntity& e, int index) {
    // Index counts from 1, so index 1 reads element 0; it must lie within both no_collisions and
    // the stored list, or the result is null.
    if (index < 1 || index > e.no_collisions) return nullptr;
    if (static_cast<std::size_t>(index) > e.collision.size()) return nullptr;
    return e.collision[static_cast<std::size_t>(index) - 1].get();
}

} // namespace

int ResetEntity(TEntity& e) {
    // The impacts are dropped, and the next sweep starts from the current global position rather
    // than from the previous sweep start.
    e.no_collisions = 0;
    e.collision.clear();
    KeepSweepStart(e);
    return 0;
}

int EntityRadius(TEntity& e, float x, float y, float z) {
    e.radius_x = x;
    // A zero y or z copies x, so EntityRadius(e, 2, 0, 0) gives radii 2, 2, 2. Signs are stored as
    // given; SourceRadii takes their absolute values.
    e.radius_y = y == 0.0f ? x : y;
    e.radius_z = z == 0.0f ? x : z;
    return 0;
}

namespace {

// A box side from corner c with size s, kept as its lower corner and a size that is not
// negative: c..c+s with s < 0 is the side c+s..c.
void BoxSide(float c, float s, float& corner, float& size) {
    // With c = 5 and s = -3, the side is kept as corner 2 with size 3.
    corner = s < 0.0f ? c + s : c;
    size = std::fabs(s);
}

} // namespace

int EntityBox(TEntity& e, float x, float y, float z, float w, float h, float d) {
    // A NaN leaves no box to speak of: the one set before stays.
    for (const float v : {x, y, z, w, h, d}) {
        // Every argument is checked before any side is written, so a NaN never leaves the box half
        // updated.
        if (std::isnan(v)) return 0;
    }
    BoxSide(x, w, e.box_x, e.box_w);
    BoxSide(y, h, e.box_y, e.box_h);
    BoxSide(z, d, e.box_z, e.box_d);
    return 0;
}

int EntityType(TEntity& e, int type, int recursive) {
    e.collision_type = type;
    // Only exactly 1 recurses; any other value sets the type on e alone.
    if (recursive == 1) {
        for (const EntityPtr& child : e.child_list) {
            if (child) EntityType(*child, type, 1);
        }
    }
    return 0;
}

EntityPtr EntityCollided(const TEntity& e, int type) {
    // The first pass checks e's own impacts in index order and returns the first matching hit.
    for (int i = 1; i <= e.CountCollisions(); ++i) {
        EntityPtr hit = CollisionEntity(e, i);
        if (hit && hit->collision_type == type) return hit;
    }
    // The second pass looks for another entity of that type that recorded e among its impacts,
    // matched by address.
    if (!TEntity::entity_list) return nullptr;
    for (const EntityPtr& other : *TEntity::entity_list) {
        if (!other || other->collision_type != type) continue;
        for (int i = 1; i <= other->CountCollisions(); ++i) {
            if (CollisionEntity(*other, i).get() == &e) return other;
        }
    }
    return nullptr;
}

float CollisionX(const TEntity& e, int index) {
    const TCollisionImpact* c = ImpactAt(e, index);
    return c ? c->x : 0.0f;
}

float CollisionY(const TEntity& e, int index) {
    const TCollisionImpact* c = ImpactAt(e, index);
    return c ? c->y : 0.0f;
}

float CollisionZ(const TEntity& e, int index) {
    const TCollisionImpact* c = ImpactAt(e, index);
    return c ? c->z : 0.0f;
}

float CollisionNX(const TEntity& e, int index) {
    const TCollisionImpact* c = ImpactAt(e, index);
    return c ? c->nx : 0.0f;
}

float CollisionNY(const TEntity& e, int index) {
    const TCollisionImpact* c = ImpactAt(e, index);
    return c ? c->ny : 0.0f;
}

float CollisionNZ(const TEntity& e, int index) {
    const TCollisionImpact* c = ImpactAt(e, index);
    return c ? c->nz : 0.0f;
}

float CollisionTime(const TEntity& e, int index) {
    const TCollisionImpact* c = ImpactAt(e, index);
    return c ? c->time : 0.0f;
}

EntityPtr CollisionEntity(const TEntity& e, int index) {
    const TCollisionImpact* c = ImpactAt(e, index);
    // The impact holds the entity weakly, so the lock returns null once that entity is gone.
    return c ? c->ent.lock() : nullptr;
}

SurfaceRef CollisionSurface(const TEntity& e, int index) {
    const TCollisionImpact* c = ImpactAt(e, index);
    return c ? c->surf : nullptr;
}

int CollisionTriangle(const TEntity& e, int index) {
    const TCollisionImpact* c = ImpactAt(e, index);
    return c ? c->tri : 0;
}
