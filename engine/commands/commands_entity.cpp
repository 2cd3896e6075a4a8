/*
 * Turns the entity commands into calls on the scene objects. The entity a command acts on is
 * resolved with Receiver, and a null result makes the command return 0, 0.0, an empty string or an
 * empty handle without acting. Other entity arguments, such as parents and targets, go through
 * Live and are handed on even when null. Transform setters screen their floats with AllFinite
 * before anything else. The As* functions narrow a handle by the entity's kind bits, and the three
 * TForm commands leave their result in engineState for TFormedX/Y/Z to read until the next one.
 */
#include "engine/commands/commands_entity.h"
#include "engine/commands/handle_boundary.h"
#include "engine/math/finite.h"

#include "engine/animation/bone.h"
#include "engine/engine_state.h"
#include "engine/math/vector.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/sprite.h"
#include "engine/scene/camera.h"
#include "engine/scene/entity.h"
#include "engine/scene/light.h"
#include "engine/scene/pivot.h"

PivotRef CreatePivot(const EntityRef& parent) {
    // Live is used rather than Receiver because a null parent is a valid argument here and still
    // creates the pivot.
    return TPivot::CreatePivot(Live(parent));
}

EntityRef CopyEntity(const EntityRef& entity, const EntityRef& parent) {
    auto* live = Receiver(entity);
    return live ? live->CopyEntity(Live(parent)) : nullptr;
}

void FreeEntity(const EntityRef& entity) {
    if (auto* live = Receiver(entity)) live->FreeEntity();
}

void EntityParent(const EntityRef& entity, const EntityRef& parent, int global) {
    // The parent goes through Live so that a null one is passed on as a request for the top level
    // rather than stopping the command.
    if (auto* live = Receiver(entity)) live->EntityParent(Live(parent), global);
}

EntityRef GetParent(const EntityRef& entity) {
    auto* live = Receiver(entity);
    return live ? live->GetParent() : nullptr;
}

int CountChildren(const EntityRef& entity) {
    auto* live = Receiver(entity);
    return live ? live->CountChildren() : 0;
}

EntityRef GetChild(const EntityRef& entity, int child_no) {
    auto* live = Receiver(entity);
    // child_no is not range-checked here; the member decides what an out-of-range number gives.
    return live ? live->GetChild(child_no) : nullptr;
}

EntityRef FindChild(const EntityRef& entity, const std::string& name) {
    auto* live = Receiver(entity);
    return live ? live->FindChild(name) : nullptr;
}

void NameEntity(const EntityRef& entity, const std::string& name) {
    if (auto* live = Receiver(entity)) live->NameEntity(name);
}

std::string EntityName(const EntityRef& entity) {
    auto* live = Receiver(entity);
    return live ? live->EntityName() : std::string();
}

std::string EntityClass(const EntityRef& entity) {
    auto* live = Receiver(entity);
    return live ? live->EntityClass() : std::string();
}

void ShowEntity(const EntityRef& entity) {
    if (auto* live = Receiver(entity)) live->ShowEntity();
}

void HideEntity(const EntityRef& entity) {
    if (auto* live = Receiver(entity)) live->HideEntity();
}

int EntityHidden(const EntityRef& entity) {
    auto* live = Receiver(entity);
    return live ? live->EntityHidden() : 0;
}

namespace {

// The live entity as a handle of kind Ref when it is of a kind Ref holds, else null.
template <class Ref> Ref Narrow(const EntityRef& entity) {
    const EntityPtr& live = Live(entity);
    // kind holds bits and HandleKind<Ref>::kinds is a mask, so a Ref whose mask covers several
    // kinds accepts each of them; for example, if MeshRef's mask holds the sprite bit, AsMesh of a
    // sprite succeeds.
    if (!live || (live->kind & HandleKind<Ref>::kinds) == 0) return nullptr;
    // static_pointer_cast checks nothing at run time; the kind test above is what keeps it from
    // producing a pointer of the wrong type.
    return Ref(std::static_pointer_cast<HandleKindOf<Ref>>(live));
}

} // namespace

PivotRef AsPivot(const EntityRef& entity) {
    return Narrow<PivotRef>(entity);
}

CameraRef AsCamera(const EntityRef& entity) {
    return Narrow<CameraRef>(entity);
}

LightRef AsLight(const EntityRef& entity) {
    return Narrow<LightRef>(entity);
}

MeshRef AsMesh(const EntityRef& entity) {
    return Narrow<MeshRef>(entity);
}

SpriteRef AsSprite(const EntityRef& entity) {
    return Narrow<SpriteRef>(entity);
}

BoneRef AsBone(const EntityRef& entity) {
    return Narrow<BoneRef>(entity);
}

void PositionEntity(const EntityRef& entity, float x, float y, float z, int global) {
    // The check comes before the handle is resolved, so one non-finite coordinate drops the whole
    // call and never applies part of it.
    if (!AllFinite(x, y, z)) return;
    if (auto* live = Receiver(entity)) live->PositionEntity(x, y, z, global);
}

void MoveEntity(const EntityRef& entity, float x, float y, float z) {
    if (!AllFinite(x, y, z)) return;
    if (auto* live = Receiver(entity)) live->MoveEntity(x, y, z);
}

void TranslateEntity(const EntityRef& entity, float x, float y, float z, int global) {
    if (!AllFinite(x, y, z)) return;
    if (auto* live = Receiver(entity)) live->TranslateEntity(x, y, z, global);
}

void ScaleEntity(const EntityRef& entity, float x, float y, float z, int global) {
    if (!AllFinite(x, y, z)) return;
    if (auto* live = Receiver(entity)) live->ScaleEntity(x, y, z, global);
}

void RotateEntity(const EntityRef& entity, float pitch, float yaw, float roll, int global) {
    if (!AllFinite(pitch, yaw, roll)) return;
    if (auto* live = Receiver(entity)) live->RotateEntity(pitch, yaw, roll, global);
}

void TurnEntity(const EntityRef& entity, float pitch, float yaw, float roll, int global) {
    if (!AllFinite(pitch, yaw, roll)) return;
    if (auto* live = Receiver(entity)) live->TurnEntity(pitch, yaw, roll, global);
}

void PointEntity(const EntityRef& entity, const EntityRef& target, float roll) {
    // Only roll is checked here; the direction comes from the target's position, which the member
    // reads.
    if (!AllFinite(roll)) return;
    if (auto* live = Receiver(entity)) live->PointEntity(Live(target), roll);
}

float EntityX(const EntityRef& entity, int global) {
    auto* live = Receiver(entity);
    // A null or dead entity gives 0.0f, which cannot be told apart from a real coordinate of 0.
    return live ? live->EntityX(global) : 0.0f;
}

float EntityY(const EntityRef& entity, int global) {
    auto* live = Receiver(entity);
    return live ? live->EntityY(global) : 0.0f;
}

float EntityZ(const EntityRef& entity, int global) {
    auto* live = Receiver(entity);
    return live ? live->EntityZ(global) : 0.0f;
}

float EntityPitch(const EntityRef& entity, int global) {
    auto* live = Receiver(entity);
    return live ? live->EntityPitch(global) : 0.0f;
}

float EntityYaw(const EntityRef& entity, int global) {
    auto* live = Receiver(entity);
    return live ? live->EntityYaw(global) : 0.0f;
}

float EntityRoll(const EntityRef& entity, int global) {
    auto* live = Receiver(entity);
    return live ? live->EntityRoll(global) : 0.0f;
}

float EntityScaleX(const EntityRef& entity, int global) {
    auto* live = Receiver(entity);
    return live ? live->EntityScaleX(global) : 0.0f;
}

float EntityScaleY(const EntityRef& entity, int global) {
    auto* live = Receiver(entity);
    return live ? live->EntityScaleY(global) : 0.0f;
}

float EntityScaleZ(const EntityRef& entity, int global) {
    auto* live = Receiver(entity);
    return live ? live->EntityScaleZ(global) : 0.0f;
}

float EntityDistance(const EntityRef& entity, const EntityRef& entity2) {
    auto* live = Receiver(entity);
    // Only the first entity must be live; entity2 is passed through Live, and a null one is left
    // to the member to handle.
    return live ? live->EntityDistance(Live(entity2)) : 0.0f;
}

float DeltaYaw(const EntityRef& entity, const EntityRef& entity2) {
    auto* live = Receiver(entity);
    return live ? live->DeltaYaw(Live(entity2)) : 0.0f;
}

float DeltaPitch(const EntityRef& entity, const EntityRef& entity2) {
    auto* live = Receiver(entity);
    return live ? live->DeltaPitch(Live(entity2)) : 0.0f;
}

float GetMatElement(const EntityRef& entity, int row, int col) {
    auto* live = Receiver(entity);
    // row and col reach the member unchecked, so it handles any index outside 0..3.
    return live ? live->GetMatElement(row, col) : 0.0f;
}

namespace {

// The program's TFormedX/Y/Z: only the three commands below write them.
void keepTFormed(const TVector& v) {
    // The results are kept in engineState, so every caller shares them, and they stay until the
    // next TForm command overwrites them.
    EngineState::Results& results = engineState.world.results;
    results.tformed_x = v.x;
    results.tformed_y = v.y;
    results.tformed_z = v.z;
}

} // namespace

void TFormPoint(float x, float y, float z, const EntityRef& src_entity,
                const EntityRef& dest_entity) {
    // Both spaces go through Live; a null one is handed on as a null pointer, which the transform
    // takes as world space.
    keepTFormed(TEntity::TransformPoint(TVector{x, y, z}, Live(src_entity), Live(dest_entity)));
}

void TFormVector(float x, float y, float z, const EntityRef& src_entity,
                 const EntityRef& dest_entity) {
    keepTFormed(TEntity::TransformVector(TVector{x, y, z}, Live(src_entity), Live(dest_entity)));
}

void TFormNormal(float x, float y, float z, const EntityRef& src_entity,
                 const EntityRef& dest_entity) {
    keepTFormed(TEntity::TransformNormal(TVector{x, y, z}, Live(src_entity), Live(dest_entity)));
}

float TFormedX() {
    // Returns what keepTFormed last stored; nothing is computed here.
    return engineState.world.results.tformed_x;
}

float TFormedY() {
    return engineState.world.results.tformed_y;
}

float TFormedZ() {
    return engineState.world.results.tformed_z;
}

float VectorYaw(float x, float y, float z) {
    // TVector turns the direction into an angle in degrees; nothing is normalised here.
    return TVector::VectorYaw(x, y, z);
}

float VectorPitch(float x, float y, float z) {
    return TVector::VectorPitch(x, y, z);
}
