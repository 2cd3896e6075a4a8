// Pick and octree commands: making entities pickable, casting pick lines into the scene and
// reading the result of the last pick, and building a mesh's triangle octree.
//
// One result is kept for the whole engine: every pick replaces it, except
// EntityVisible, which puts the previous values back. A pick that hits nothing sets the picked
// entity to null and the time to 1.0 and leaves the other results as they were. A null receiver
// makes a command a no-op returning 0, 0.0 or null. Hidden entities, and those under a hidden
// parent, are not picked. Positions are world units.
//
// Polygon picks are one-sided: a triangle is hit only by a line that reaches it from its front,
// the side from which its corners, in the order given to AddTriangle, run clockwise (the side
// TriangleNX/NY/NZ point to; the outside of the primitives). A plane seen from behind, or a cube
// seen from inside, is not hit and the line goes on to what lies beyond; so is a mesh drawn
// from both sides (EntityFX 16) seen from its back. FlipMesh turns every triangle's front to
// the other side; a wall to be picked from both sides needs its triangles twice, the second
// set with its corners in the reverse order.
#pragma once

#include "engine/flags.h"
#include "engine/handles.h"

// ---- Picking ----

// How the entity can be picked: 0 not at all (the start value), 1 as a sphere (its radius_x),
// 2 by its polygons (meshes and sprites; each triangle from its front only), 3 as a box (its
// EntityBox); any other value not at all. obscurer is stored with it and read by no pick. By
// its polygons, a mesh is picked where it is drawn: an animated mesh once posed (SetAnimTime,
// or Animate and UpdateWorld) on its posed triangles, else on its own; and from outside, on its
// outer side, also under a mirroring (negative) scale of its own or its parents'.
void EntityPickMode(const EntityRef& entity, int mode, int obscurer);
// Picks along the camera's line of sight through the display pixel (x, y) counted from the top
// left, from its near to its far plane; the entity hit first or null (also for a camera never
// rendered). It aims from the camera as last rendered (its place, turn and projection at the
// last RenderWorld): after moving or turning the camera, RenderWorld before picking to aim from
// where it stands now, or the pick aims from where it was.
EntityRef CameraPick(const CameraRef& camera, float x, float y);
// Picks along the entity's own z axis from its position to distance range (in its own units:
// its scale stretches the line); the entity hit first or null.
EntityRef EntityPick(const EntityRef& entity, float range);
// Picks from (x, y, z) to (x + dx, y + dy, z + dz); radius is not used. The entity hit first
// or null.
EntityRef LinePick(float x, float y, float z, float dx, float dy, float dz, float radius);
// 1 when the line between the two entities' world positions hits no pickable entity, else 0
// (either entity, when pickable, counts too); the results of the previous pick stay as they
// were. 0 when either entity is null.
int EntityVisible(const EntityRef& src_entity, const EntityRef& dest_entity);

// World x of the last pick's hit point.
float PickedX();
// World y of the last pick's hit point.
float PickedY();
// World z of the last pick's hit point.
float PickedZ();
// x of the unit normal at the last pick's hit point (a triangle's face, a box's face, or
// outward from a sphere's centre), in world space: perpendicular to the surface as it stands
// in the world, also under non-uniform scales.
float PickedNX();
// y of the unit normal at the last pick's hit point (see PickedNX).
float PickedNY();
// z of the unit normal at the last pick's hit point (see PickedNX).
float PickedNZ();
// Where along the last pick's line the hit lies: 0.0 at the start to 1.0 at the end (1.0 after
// a miss).
float PickedTime();
// The entity the last pick hit; null after a miss and once nothing else holds that entity.
EntityRef PickedEntity();
// The surface of the triangle that the last polygon hit met (sphere and box hits leave it as
// it was).
SurfaceRef PickedSurface();
// The index (from 0) within its surface of the triangle that the last polygon hit met (sphere
// and box hits leave it as it was).
int PickedTriangle();

// ---- Octree ----

// Builds the mesh's triangle octree for picking and collisions: nodes holding max_polys or more
// distinct triangles split (0: always), at most max_levels generations deep; each leaf lists
// the triangles that reach into it. Both limits 0 is a fatal error. An explicit max_levels is
// honoured exactly when the tree fits 2,097,152 nodes (about 210 MB) and 67,108,864 listed
// triangles (256 MB); a request that needs more is refused before it takes the memory: nothing
// is built, the mesh keeps its previous octree and a warning says so. max_levels 0 (no limit)
// stops at 16 levels, 131,072 nodes or two per triangle, whichever is more, and 16 listed
// triangles per triangle: the largest nodes are split first, the rest becoming leaves. A node
// whose box float resolution can no longer cut stays a leaf either way. Later edits of the mesh
// do not reach the octree until it is built again. The octree holds the mesh's own (rest-pose)
// triangles: an animated mesh is picked and collided with through it only until it is first
// posed; once posed, picks and collisions test its posed triangles one by one, as drawn, and the
// octree is left unused.
void CreateOctree(const MeshRef& mesh, int max_polys, int max_levels);
