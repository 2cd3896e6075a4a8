// The engine's own view of its objects: shared pointers to the classes, as the engine's code
// holds and passes them. Programs hold the same objects through the handles of
// engine/handles.h, which the command layer converts from and to these.
#pragma once

#include "engine/handles.h"

#include <memory>

using EntityPtr = std::shared_ptr<TEntity>;
using PivotPtr = std::shared_ptr<TPivot>;
using CameraPtr = std::shared_ptr<TCamera>;
using LightPtr = std::shared_ptr<TLight>;
using MeshPtr = std::shared_ptr<TMesh>;
using SpritePtr = std::shared_ptr<TSprite>;
using BonePtr = std::shared_ptr<TBone>;
