#include "engine/commands/commands_entity.h"

#include "engine/math/vector.h"
#include "engine/scene/entity.h"
#include "engine/scene/pivot.h"

PivotRef CreatePivot(const AnyEntityRef& parent) {
    return TPivot::CreatePivot(Live(parent));
}

EntityRef CopyEntity(const AnyEntityRef& entity, const AnyEntityRef& parent) {
    return Live(entity) ? entity->CopyEntity(Live(parent)) : nullptr;
}

void FreeEntity(const AnyEntityRef& entity) {
    if (Live(entity)) entity->FreeEntity();
}

void EntityParent(const AnyEntityRef& entity, const AnyEntityRef& parent, int global) {
    if (Live(entity)) entity->EntityParent(Live(parent), global);
}

EntityRef GetParent(const AnyEntityRef& entity) {
    return Live(entity) ? entity->GetParent() : nullptr;
}

int CountChildren(const AnyEntityRef& entity) {
    return Live(entity) ? entity->CountChildren() : 0;
}

EntityRef GetChild(const AnyEntityRef& entity, int child_no) {
    return Live(entity) ? entity->GetChild(child_no) : nullptr;
}

EntityRef FindChild(const AnyEntityRef& entity, const std::string& name) {
    return Live(entity) ? entity->FindChild(name) : nullptr;
}

void NameEntity(const AnyEntityRef& entity, const std::string& name) {
    if (Live(entity)) entity->NameEntity(name);
}

std::string EntityName(const AnyEntityRef& entity) {
    return Live(entity) ? entity->EntityName() : std::string();
}

std::string EntityClass(const AnyEntityRef& entity) {
    return Live(entity) ? entity->EntityClass() : std::string();
}

void ShowEntity(const AnyEntityRef& entity) {
    if (Live(entity)) entity->ShowEntity();
}

void HideEntity(const AnyEntityRef& entity) {
    if (Live(entity)) entity->HideEntity();
}

int EntityHidden(const AnyEntityRef& entity) {
    return Live(entity) ? entity->EntityHidden() : 0;
}

void PositionEntity(const AnyEntityRef& entity, float x, float y, float z, int global) {
    if (Live(entity)) entity->PositionEntity(x, y, z, global);
}

void MoveEntity(const AnyEntityRef& entity, float x, float y, float z) {
    if (Live(entity)) entity->MoveEntity(x, y, z);
}

void TranslateEntity(const AnyEntityRef& entity, float x, float y, float z, int global) {
    if (Live(entity)) entity->TranslateEntity(x, y, z, global);
}

void ScaleEntity(const AnyEntityRef& entity, float x, float y, float z, int global) {
    if (Live(entity)) entity->ScaleEntity(x, y, z, global);
}

void RotateEntity(const AnyEntityRef& entity, float pitch, float yaw, float roll, int global) {
    if (Live(entity)) entity->RotateEntity(pitch, yaw, roll, global);
}

void TurnEntity(const AnyEntityRef& entity, float pitch, float yaw, float roll, int global) {
    if (Live(entity)) entity->TurnEntity(pitch, yaw, roll, global);
}

void PointEntity(const AnyEntityRef& entity, const AnyEntityRef& target, float roll) {
    if (Live(entity)) entity->PointEntity(Live(target), roll);
}

float EntityX(const AnyEntityRef& entity, int global) {
    return Live(entity) ? entity->EntityX(global) : 0.0f;
}

float EntityY(const AnyEntityRef& entity, int global) {
    return Live(entity) ? entity->EntityY(global) : 0.0f;
}

float EntityZ(const AnyEntityRef& entity, int global) {
    return Live(entity) ? entity->EntityZ(global) : 0.0f;
}

float EntityPitch(const AnyEntityRef& entity, int global) {
    return Live(entity) ? entity->EntityPitch(global) : 0.0f;
}

float EntityYaw(const AnyEntityRef& entity, int global) {
    return Live(entity) ? entity->EntityYaw(global) : 0.0f;
}

float EntityRoll(const AnyEntityRef& entity, int global) {
    return Live(entity) ? entity->EntityRoll(global) : 0.0f;
}

float EntityScaleX(const AnyEntityRef& entity, int global) {
    return Live(entity) ? entity->EntityScaleX(global) : 0.0f;
}

float EntityScaleY(const AnyEntityRef& entity, int global) {
    return Live(entity) ? entity->EntityScaleY(global) : 0.0f;
}

float EntityScaleZ(const AnyEntityRef& entity, int global) {
    return Live(entity) ? entity->EntityScaleZ(global) : 0.0f;
}

float EntityDistance(const AnyEntityRef& entity, const AnyEntityRef& entity2) {
    return Live(entity) ? entity->EntityDistance(Live(entity2)) : 0.0f;
}

float DeltaYaw(const AnyEntityRef& entity, const AnyEntityRef& entity2) {
    return Live(entity) ? entity->DeltaYaw(Live(entity2)) : 0.0f;
}

float DeltaPitch(const AnyEntityRef& entity, const AnyEntityRef& entity2) {
    return Live(entity) ? entity->DeltaPitch(Live(entity2)) : 0.0f;
}

float GetMatElement(const AnyEntityRef& entity, int row, int col) {
    return Live(entity) ? entity->GetMatElement(row, col) : 0.0f;
}

void TFormPoint(float x, float y, float z, const AnyEntityRef& src_entity,
                const AnyEntityRef& dest_entity) {
    TEntity::TFormPoint(x, y, z, Live(src_entity), Live(dest_entity));
}

void TFormVector(float x, float y, float z, const AnyEntityRef& src_entity,
                 const AnyEntityRef& dest_entity) {
    TEntity::TFormVector(x, y, z, Live(src_entity), Live(dest_entity));
}

void TFormNormal(float x, float y, float z, const AnyEntityRef& src_entity,
                 const AnyEntityRef& dest_entity) {
    TEntity::TFormNormal(x, y, z, Live(src_entity), Live(dest_entity));
}

float TFormedX() {
    return TEntity::TFormedX();
}

float TFormedY() {
    return TEntity::TFormedY();
}

float TFormedZ() {
    return TEntity::TFormedZ();
}

float VectorYaw(float x, float y, float z) {
    return TVector::VectorYaw(x, y, z);
}

float VectorPitch(float x, float y, float z) {
    return TVector::VectorPitch(x, y, z);
}
