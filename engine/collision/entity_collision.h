// The collision settings and results of an entity, as free functions over it.
// Impact indices count from 1; an index outside 1..CountCollisions() reads 0, 0.0 or null.
#pragma once

#include "engine/handle_access.h"

class TEntity;

// Forgets the impacts and takes the current global position as the start of the next
// move. Returns 0.
int ResetEntity(TEntity& e);
// Ellipsoid radii; radius_y or radius_z given as 0 takes radius_x. Returns 0.
int EntityRadius(TEntity& e, float rx, float ry, float rz);
// Stores the pick box: corner (x, y, z) and sizes, a negative size taken as the same box
// measured the other way (x..x+w with w < 0 is x+w..x), so the fields always hold the lower
// corner and sizes of 0 or more. A NaN argument leaves the box as it was. Returns 0.
int EntityBox(TEntity& e, float x, float y, float z, float w, float h, float d);
// Sets the collision type; recursive exactly 1 gives it to every descendant. Returns 0.
int EntityType(TEntity& e, int type, int recursive);
// The entity of collision type type that e hit in the last pass, else one of that type that
// hit e; null when none.
EntityPtr EntityCollided(const TEntity& e, int type);
float CollisionX(const TEntity& e, int index);
float CollisionY(const TEntity& e, int index);
float CollisionZ(const TEntity& e, int index);
float CollisionNX(const TEntity& e, int index);
float CollisionNY(const TEntity& e, int index);
float CollisionNZ(const TEntity& e, int index);
float CollisionTime(const TEntity& e, int index);
EntityPtr CollisionEntity(const TEntity& e, int index);
SurfaceRef CollisionSurface(const TEntity& e, int index);
int CollisionTriangle(const TEntity& e, int index);
