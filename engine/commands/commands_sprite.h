// Sprite commands: camera-facing textured quads (a kind of mesh). A null sprite makes a command
// a no-op.
//
// The sprite's own rotation, scale and handle (RotateSprite, ScaleSprite, HandleSprite) take
// effect at the next render; view mode 2 draws with the entity's matrix and ignores all three.
// A value of theirs that is not a finite number (NaN, infinite) leaves the setting as it was.
//
// What shapes a sprite: in every view mode it stands at its global position (parents move it).
// In modes 1, 3 and 4 it is turned by the camera alone and sized by ScaleSprite alone: it ignores
// its entity's rotation and scale and its parents' rotation and scale, so it stays the same
// camera-facing square under any parent. Mode 2 takes the entity's global matrix, parents
// included, whole.
// In modes 1, 3 and 4 the quad is 2 x ScaleSprite world units across; ScaleEntity on the sprite
// or its parents still scales the positions below them, not the quad.
//
// Picking (EntityPickMode 2) meets the quad as it is drawn: a CameraPick tests it turned toward
// that camera as the camera faces now; LinePick, EntityPick and EntityVisible test it turned
// toward a camera standing at the line's start and looking along the line (so a line aimed at
// the sprite meets the face it would see from there). Mode 2 is picked with its entity matrix,
// one-sided like any mesh.
#pragma once

#include "engine/flags.h"
#include "engine/handles.h"

#include <string>

// A new sprite under parent (null: at the top level): a 2x2 quad facing the camera,
// full-bright, untextured.
SpriteRef CreateSprite(const EntityRef& parent);
// A new sprite textured with the image file loaded with texture flags; without flag 2 (alpha)
// it is drawn additively. A sprite is made (untextured) also when the file cannot be loaded.
SpriteRef LoadSprite(const std::string& file, int flags, const EntityRef& parent);
// Rotation in degrees about the viewing axis.
void RotateSprite(const SpriteRef& sprite, float angle);
// Width and height factors of the quad (1, 1 at start: 2 world units each way in view modes
// 1, 3 and 4, 2 of the entity's units in mode 2). A negative factor mirrors the picture (the
// mirrored quad is drawn and picked as the plain one is); 0 draws nothing.
void ScaleSprite(const SpriteRef& sprite, float x_scale, float y_scale);
// The point of the quad (in quad units, -1..1 spans it; 0, 0 at start, the centre) that sits
// at the sprite's position.
void HandleSprite(const SpriteRef& sprite, float handle_x, float handle_y);
// 1 faces the camera (its pitch and yaw; the start value), 2 keeps its own orientation, 3
// follows the camera's pitch, yaw and roll, 4 its yaw and roll; other values take the angles of
// the sprite drawn before in the same pass.
void SpriteViewMode(const SpriteRef& sprite, int mode);
