// The conversions of AnyEntityRef and AnyMeshRef, made here where every entity kind is complete.
#include "engine/handles.h"

#include "engine/bone.h"
#include "engine/camera.h"
#include "engine/light.h"
#include "engine/mesh.h"
#include "engine/pivot.h"
#include "engine/sprite.h"

AnyEntityRef::AnyEntityRef(const PivotRef& pivot) : EntityRef(pivot) {}
AnyEntityRef::AnyEntityRef(const CameraRef& camera) : EntityRef(camera) {}
AnyEntityRef::AnyEntityRef(const LightRef& light) : EntityRef(light) {}
AnyEntityRef::AnyEntityRef(const MeshRef& mesh) : EntityRef(mesh) {}
AnyEntityRef::AnyEntityRef(const SpriteRef& sprite) : EntityRef(sprite) {}
AnyEntityRef::AnyEntityRef(const BoneRef& bone) : EntityRef(bone) {}

AnyMeshRef::AnyMeshRef(const SpriteRef& sprite) : MeshRef(sprite) {}
