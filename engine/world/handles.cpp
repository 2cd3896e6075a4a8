// The conversions of AnyEntityRef and AnyMeshRef, made here where every entity kind is complete.
#include "engine/handles.h"

#include "engine/animation/bone.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/sprite.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/pivot.h"

// Each kind's handle goes straight to the EntityRef base, so pivots, cameras, lights, meshes,
// sprites and bones all convert to one entity reference type.
AnyEntityRef::AnyEntityRef(const PivotRef& pivot) : EntityRef(pivot) {}
AnyEntityRef::AnyEntityRef(const CameraRef& camera) : EntityRef(camera) {}
AnyEntityRef::AnyEntityRef(const LightRef& light) : EntityRef(light) {}
AnyEntityRef::AnyEntityRef(const MeshRef& mesh) : EntityRef(mesh) {}
AnyEntityRef::AnyEntityRef(const SpriteRef& sprite) : EntityRef(sprite) {}
AnyEntityRef::AnyEntityRef(const BoneRef& bone) : EntityRef(bone) {}

// A sprite handle is accepted where a mesh reference is expected, passed to the MeshRef base.
AnyMeshRef::AnyMeshRef(const SpriteRef& sprite) : MeshRef(sprite) {}
