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

// The engine's way into a handle: the object it holds, as the engine holds it. Programs have no
// way in; the command layer passes what a handle holds to the classes' operations through this.
struct HandleAccess {
    static const EntityPtr& Object(const EntityRef& handle) noexcept { return handle.object_; }
};

// The class of each handle kind.
template <class Ref> struct HandleKind;
template <> struct HandleKind<EntityRef> { using type = TEntity; };
template <> struct HandleKind<PivotRef> { using type = TPivot; };
template <> struct HandleKind<CameraRef> { using type = TCamera; };
template <> struct HandleKind<LightRef> { using type = TLight; };
template <> struct HandleKind<MeshRef> { using type = TMesh; };
template <> struct HandleKind<SpriteRef> { using type = TSprite; };
template <> struct HandleKind<BoneRef> { using type = TBone; };
template <class Ref> using HandleKindOf = typename HandleKind<Ref>::type;

// The object a handle holds, as a shared pointer of the handle's kind, freed or not (null for
// null). Where its class is complete (the kind's header is included).
template <class Ref> std::shared_ptr<HandleKindOf<Ref>> ObjectOf(const Ref& handle) noexcept {
    return std::static_pointer_cast<HandleKindOf<Ref>>(HandleAccess::Object(handle));
}
