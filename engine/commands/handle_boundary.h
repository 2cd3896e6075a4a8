// The command layer's way from a program's handles to the engine's objects. Every command
// passes the entities it is given through Receiver (the object it acts on) or Live (an object
// it passes on); both answer null for a null handle, a freed entity, and an object of a kind
// the handle does not stand for, so that each of these gets what a null handle gets.
//
// A handle can come to hold another kind: assignment through a reference to a base handle
// (`EntityRef& out = mesh; out = camera;`) is the language's own and cannot be refused. The
// check reads the kind tag the object carries (TEntity::kind, set by its class's constructor):
// one byte beside the freed flag, no dynamic_cast.
#pragma once

#include "engine/handle_access.h"
#include "engine/scene/entity.h"

#include <concepts>
#include <memory>

// True when object is live and of a kind a handle of type Ref may hold. A plain EntityRef holds
// any kind, so no tag is read for it.
template <class Ref> bool LiveOfKind(const TEntity& object) {
    if constexpr (HandleKind<Ref>::kinds == kAnyEntityKind) {
        return !object.freed;
    } else {
        return !object.freed && (object.kind & HandleKind<Ref>::kinds) != 0;
    }
}

// The object a program's entity handle holds while it is live, as the engine holds it, or null.
inline const EntityPtr& Live(const EntityRef& handle) {
    static const EntityPtr none;
    const EntityPtr& object = HandleAccess::Object(handle);
    return object && LiveOfKind<EntityRef>(*object) ? object : none;
}
// The same as a shared pointer of the handle's kind: null also when the object is of another.
template <class Ref>
requires std::derived_from<Ref, EntityRef> std::shared_ptr<HandleKindOf<Ref>>
Live(const Ref& handle) {
    const EntityPtr& object = HandleAccess::Object(handle);
    if (!object || !LiveOfKind<Ref>(*object)) return nullptr;
    return std::static_pointer_cast<HandleKindOf<Ref>>(object);
}
// The object a command acts on, of the handle's kind: null for a null handle, a freed entity or
// another kind. No reference is taken: the caller's handle keeps the object.
template <class Ref>
requires std::derived_from<Ref, EntityRef> HandleKindOf<Ref>
*Receiver(const Ref& handle) {
    TEntity* object = HandleAccess::Object(handle).get();
    return object && LiveOfKind<Ref>(*object) ? static_cast<HandleKindOf<Ref>*>(object) : nullptr;
}
