// The conversions of the engine's objects to the handles, made here where every entity kind is
// complete.
#include "engine/handles.h"

#include "engine/animation/bone.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/sprite.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/pivot.h"

// Each constructor stores the pointer in object_ upcast to the entity base, and each derived
// handle passes its pointer on to its base's constructor, so every handle kind holds its object in
// the one field EntityRef defines and shares it with the engine.
EntityRef::EntityRef(const PivotPtr& pivot) noexcept : object_(pivot) {}
EntityRef::EntityRef(const CameraPtr& camera) noexcept : object_(camera) {}
EntityRef::EntityRef(const LightPtr& light) noexcept : object_(light) {}
EntityRef::EntityRef(const MeshPtr& mesh) noexcept : object_(mesh) {}
EntityRef::EntityRef(const SpritePtr& sprite) noexcept : object_(sprite) {}
EntityRef::EntityRef(const BonePtr& bone) noexcept : object_(bone) {}

PivotRef::PivotRef(const PivotPtr& pivot) noexcept : EntityRef(pivot) {}
CameraRef::CameraRef(const CameraPtr& camera) noexcept : EntityRef(camera) {}
LightRef::LightRef(const LightPtr& light) noexcept : EntityRef(light) {}
MeshRef::MeshRef(const MeshPtr& mesh) noexcept : EntityRef(mesh) {}
// A MeshRef can hold a sprite, and SpriteRef's constructor goes through this one, so a sprite
// handle converts to a mesh handle.
MeshRef::MeshRef(const SpritePtr& sprite) noexcept : EntityRef(sprite) {}
SpriteRef::SpriteRef(const SpritePtr& sprite) noexcept : MeshRef(sprite) {}
BoneRef::BoneRef(const BonePtr& bone) noexcept : EntityRef(bone) {}
