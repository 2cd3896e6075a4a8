// The engine's own view of its objects: shared pointers to the classes, as the engine's code
// holds and passes them. Programs hold the same objects through the handles of
// engine/handles.h, which the command layer converts from and to these.
#pragma once

#include "engine/handles.h"

#include <cstdint>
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

// The kind of an entity, as the object carries it (TEntity::kind, set by its class's
// constructor): one bit a kind, so that a handle names the kinds it may hold as a set.
enum EntityKind : std::uint8_t {
    kPivotKind = 1,
    kCameraKind = 2,
    kLightKind = 4,
    kMeshKind = 8,
    kSpriteKind = 16,
    kBoneKind = 32,
};
// Every kind: what a plain EntityRef may hold.
inline constexpr std::uint8_t kAnyEntityKind = 0xff;

// The class of each handle kind, and the kinds of object it may hold (a sprite is a mesh).
template <class Class, std::uint8_t Kinds> struct HandleKindIs {
    using type = Class;
    static constexpr std::uint8_t kinds = Kinds;
};
template <class Ref> struct HandleKind;
template <> struct HandleKind<EntityRef> : HandleKindIs<TEntity, kAnyEntityKind> {};
template <> struct HandleKind<PivotRef> : HandleKindIs<TPivot, kPivotKind> {};
template <> struct HandleKind<CameraRef> : HandleKindIs<TCamera, kCameraKind> {};
template <> struct HandleKind<LightRef> : HandleKindIs<TLight, kLightKind> {};
template <> struct HandleKind<MeshRef> : HandleKindIs<TMesh, kMeshKind | kSpriteKind> {};
template <> struct HandleKind<SpriteRef> : HandleKindIs<TSprite, kSpriteKind> {};
template <> struct HandleKind<BoneRef> : HandleKindIs<TBone, kBoneKind> {};
template <class Ref> using HandleKindOf = typename HandleKind<Ref>::type;

// The object a handle holds, as a shared pointer of the handle's kind, freed or not (null for
// null, and for an object of a kind the handle does not stand for). Where its class is complete
// (the kind's header is included).
template <class Ref> std::shared_ptr<HandleKindOf<Ref>> ObjectOf(const Ref& handle) noexcept {
    const auto& object = HandleAccess::Object(handle);
    if constexpr (HandleKind<Ref>::kinds != kAnyEntityKind) {
        if (object && (object->kind & HandleKind<Ref>::kinds) == 0) return nullptr;
    }
    return std::static_pointer_cast<HandleKindOf<Ref>>(object);
}
