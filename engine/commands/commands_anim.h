// Keyframe animation commands and the world step: each forwards to the entity operation (or
// the engine-wide function) of the same name, the entity first. A null entity makes a command
// a no-op returning 0.
//
// Times and lengths are in frames of the model file's key tracks. Only animated meshes (loaded
// with LoadAnimMesh, and their copies) are posed; other entities keep the settings and never
// move. A sequence number
// that the entity does not have (outside 0 to its last ExtractAnimSeq) makes a command a no-op
// returning 0. Sequence 0 is the whole animation; a frame reached through any sequence is posed
// as the whole animation poses it (keys outside the sequence's frames count as they do there).
//
// Bones (found with FindChild or GetChild under the model) are entities like any other: each
// pose sets a bone's local position, rotation and scale relative to its parent (what EntityX,
// EntityPitch and the others read with global 0) and its place in the world (with
// global 1, and for TFormPoint and friends), in the same coordinates as every entity. An entity
// made as a child of a bone (a sword in a hand, a camera on a head) follows the bone as the
// animation poses it and as the model is moved, turned or scaled. Moving a bone by hand moves
// it and its children until the model's next pose.
#pragma once

#include "engine/handles.h"

#include <string>

// The world step: the collision pass, then every running animation posed and advanced by its
// speed x anim_speed frames (1 plays at the speeds given to Animate). The pass sweeps each
// mover from where the last pass left it to where it stands now: a teleport needs ResetEntity
// after the entity is placed, and a new entity sweeps nothing in its first pass, so a spawn
// that moves before it needs ResetEntity where it is made (see Collisions).
void UpdateWorld(float anim_speed);
// Starts sequence seq in mode (0 pose once, 1 loop, 2 ping-pong, 3 one-shot) at speed frames
// per update, blending in from the last pose over trans updates (0 or 1: no blend); the next
// UpdateWorld poses it. A negative speed plays the sequence backwards: loop and one-shot start
// from its last frame (one-shot stops on the first), ping-pong starts backwards from the last
// frame; a transition then blends toward the last frame.
void Animate(const EntityRef& entity, int mode, float speed, int seq, int trans);
// Poses the entity at once at time frames into sequence seq (wrapped into the sequence when
// outside it) and stops its animation.
void SetAnimTime(const EntityRef& entity, float time, int seq);
// The number of the current sequence (0 until Animate or SetAnimTime chooses another).
int AnimSeq(const EntityRef& entity);
// Last minus first frame of the current sequence.
int AnimLength(const EntityRef& entity);
// Frames since the first frame of the current sequence, while it runs in a mode above 0 or
// after SetAnimTime; 0 during a transition and once stopped.
float AnimTime(const EntityRef& entity);
// 1 while a transition runs or the mode is above 0 (a finished one-shot reads 0), else 0.
int Animating(const EntityRef& entity);
// Adds a sequence of the frames from first_frame to last_frame, counted from the first frame of
// sequence seq (absolute frames for seq 0); returns the new sequence's number.
int ExtractAnimSeq(const EntityRef& entity, int first_frame, int last_frame, int seq);

// ---- Commands that accept their arguments and do nothing (each returns 0) ----

// Accepts its arguments and does nothing (no file is read); returns 0.
int LoadAnimSeq(const EntityRef& entity, const std::string& file);
// Accepts its argument and does nothing; returns 0.
int SetAnimKey(const EntityRef& entity);
// Accepts its argument and does nothing; returns 0.
int AddAnimSeq(const EntityRef& entity);
