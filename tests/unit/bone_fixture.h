// A bone placed the way the model loader places one: named, under parent, in entity_list, with
// an empty key track.
#pragma once

#include "engine/animation/bone.h"
#include "engine/scene/entity.h"

#include <memory>
#include <string>

inline BonePtr placedBone(const EntityPtr& parent, const std::string& name) {
    BonePtr b = TBone::New();
    b->class_name = "Bone";
    b->name = name;
    b->AddParent(parent);
    b->EntityListAdd(TEntity::entity_list);
    b->keys = std::make_shared<TAnimationKeys>();
    return b;
}
