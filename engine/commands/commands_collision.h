// Collision commands: the collision rules, the collision settings of entities and the results
// of the last collision pass (run by UpdateWorld).
//
// Impact indices count from 1; an index outside 1 to CountCollisions gives 0, 0.0 or null. A
// null entity makes a command a no-op returning 0, 0.0 or null. Positions, radii and sizes are
// world units. Only the entity of the rule's source type moves, and impacts are recorded on it
// only.
//
// Mesh collisions (methods 2 and 4) are one-sided, as polygon picks are: the ellipsoid is
// stopped only by a triangle it meets from its front, the side from which the triangle's
// corners, in the order given to AddTriangle, run clockwise (the outside of the primitives). It
// passes through a plane from behind and out of a cube it is inside, whatever EntityFX draws.
// FlipMesh turns every front to the other side; a wall that must stop movers from both sides
// needs its triangles twice, the second set with its corners in the reverse order.
#pragma once

#include "engine/flags.h"
#include "engine/handles.h"

// ---- Rules ----

// Entities of collision type src_type collide with those of dest_type by method (1 ellipsoid
// against the target's ellipsoid: its radii times its global scale, along the world axes; 2
// ellipsoid against the target's triangles in world axes, 4 in the target's own axes; any other
// value tests nothing). The source sweeps its ellipsoid from where it stood at the last pass
// (an entity's first pass, new or copied, starts where it stands and sweeps nothing: for a
// spawn moved before its first pass and for a teleport, see ResetEntity) and meets
// what it meets with the rule's response: STOPRESPONSE (1) stops just short of the contact and
// ends the move there, SLOPESTOPRESPONSE (3) slides but drops the downward part of the motion
// at a face that looks up (a mover pushed down by gravity does not slide down a slope it stands
// on), any other value (SLIDERESPONSE, 2) slides the rest of the motion along what it met.
// A pass settles each mover once, against everything at the same time: each step of the slide
// tests every target of every rule whose source type is the mover's (every mesh's triangles,
// with or without an octree, and every ellipsoid), each where it stands at that moment; the
// earliest contact is taken with its rule's response, and the next step goes on from where
// that left the mover, up to 11 steps. Of contacts equally early the first in rule order, then
// entity list order, wins. So the order of rules and of entities never lets a later push undo
// an earlier one: a mover that starts a pass outside every target never ends it inside one
// (a floor and a ramp made as two entities stop it as one mesh would). Each target met gives
// one impact, the first time the mover meets it in the pass, in the order met; an entity named
// by two rules is met once, by the first. A slide never takes the mover farther than its move
// asked, and in a crease of two faces it runs along the line they share. A mover's own
// descendants are never its targets. A mesh target that moved since the last pass (a lift, a
// door) and moved into a mover pushes it out first, along the faces it overlaps by the least
// that clears them, whatever the mover's own move (a mover that did not move is pushed too, and
// the push is an impact): a rider on a rising lift stays on top, carried by the program or not.
// A target turned rather than moved does not push. Each move is swept whole, however long it is: a
// step of 10,000 units in one update still stops at a wall 2 units thick. Counted in radii of the
// source's smallest radius, the move and the positions at its ends may reach about 500,000 (250,000
// units for a radius of 0.5); the gap kept to what the ellipsoid stops at is 0.005 radii up to
// about 10,000 and grows in proportion beyond. A move the pass cannot carry out (longer or farther
// out than that, or to a position that is not a number) is refused: the entity goes back where the
// move started, and a warning on the error stream names it and the reason, once (Warning,
// platform/error.h).
void Collisions(int src_type, int dest_type, int method, int response);
// Removes every rule.
void ClearCollisions();

// ---- Settings ----

// Collision type (0, the start value, takes no part); recursive 1 gives the same type to all
// descendants.
void EntityType(const EntityRef& entity, int type, int recursive);
// The entity's collision type; 0 for none.
int GetEntityType(const EntityRef& entity);
// Radii of the collision ellipsoid along the world axes (0 at start); radius_y and radius_z
// given as 0 take radius_x. Sphere picks use radius_x. With a zero radius an entity takes no
// part in collisions as a rule's source; as a method 1 target it is a point on that axis. A
// radius that is not a finite number (NaN, infinite) leaves the radii as they were.
void EntityRadius(const EntityRef& entity, float radius_x, float radius_y, float radius_z);
// The pick box (pick mode 3): corner (x, y, z) from the entity's world position, width w,
// height h, depth d, along the world axes. A negative size measures from the corner the other
// way: w = -2 from x = 1 is the same box as w = 2 from x = -1. An argument that is not a finite
// number (NaN, infinite) leaves the box as it was. No collision method reads it.
void EntityBox(const EntityRef& entity, float x, float y, float z, float w, float h, float d);
// Forgets the last pass's impacts and takes the current world position as the start of the
// next move. A teleport needs it: place the entity, then ResetEntity, or the next pass sweeps it
// from where it was to where it is put. A spawn needs it too when it moves before the next
// pass: a new entity or a copy sweeps nothing in its first pass (that pass takes where it
// stands then as its start), so a shot made at the muzzle and moved in the same frame would
// pass a wall in front of it; make it, ResetEntity, then move it.
void ResetEntity(const EntityRef& entity);

// ---- Results ----

// The entity of collision type type that this one hit in the last pass, or that hit it; null
// when none.
EntityRef EntityCollided(const EntityRef& entity, int type);
// The number of impacts the entity recorded in the last pass (as a rule's source).
int CountCollisions(const EntityRef& entity);
// World x of impact index: the contact point on a triangle, or for method 1 the point between
// the two centres where the ellipsoids met.
float CollisionX(const EntityRef& entity, int index);
// World y of impact index (see CollisionX).
float CollisionY(const EntityRef& entity, int index);
// World z of impact index (see CollisionX).
float CollisionZ(const EntityRef& entity, int index);
// x of the unit normal of impact index: the face normal of the triangle hit, or for method 1 the
// normal of the ellipsoid of summed radii around the other entity where this one's centre met
// it (for spheres, the direction from the other entity's centre to this one's).
float CollisionNX(const EntityRef& entity, int index);
// y of the unit normal of impact index (see CollisionNX).
float CollisionNY(const EntityRef& entity, int index);
// z of the unit normal of impact index (see CollisionNX).
float CollisionNZ(const EntityRef& entity, int index);
// 0.0 for mesh impacts; the fraction of the move (0..1) at which method 1 ellipsoids met.
float CollisionTime(const EntityRef& entity, int index);
// The entity hit by impact index (held weakly: null once nothing else holds it).
EntityRef CollisionEntity(const EntityRef& entity, int index);
// The surface holding the triangle of impact index; null for method 1 impacts.
SurfaceRef CollisionSurface(const EntityRef& entity, int index);
// The index (from 0) within its surface of the triangle of impact index; 0 for method 1
// impacts.
int CollisionTriangle(const EntityRef& entity, int index);

// ---- Commands that accept their arguments and do nothing (each returns 0) ----

// Accepts its arguments and does nothing; returns 0.
int MeshesIntersect(const MeshRef& mesh, const MeshRef& mesh2);
