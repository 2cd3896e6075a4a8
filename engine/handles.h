// The handles through which programs hold the engine's objects, and the engine's object types,
// declared only. Every engine object is reference-counted: a handle that holds nothing is the
// null object, and every command given a null handle is a safe no-op that returns 0 or null.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <memory>

class TEntity;
class TPivot;
class TCamera;
class TLight;
class TMesh;
class TSprite;
class TBone;
class TSurface;
class TBrush;
class TTexture;
class TTextureFilter;
class TAnimationKeys;
struct PreparedTexture;
class TPixmap; // the platform's image in memory (platform/pixmap.h)

// Any entity. Each kind of entity has its handle class, and the classes stand in the kinds'
// own hierarchy: every handle is an EntityRef, a SpriteRef is a MeshRef. A handle holds a shared
// reference to the engine's object and nothing a program can reach into; it converts to the
// handles of its bases by itself (a MeshRef passes wherever an EntityRef is taken, and in lists,
// containers and braced lists of EntityRef), never to another kind: a program narrows an
// EntityRef with AsMesh, AsCamera, ... (commands_entity.h), which answer null for another kind.
// Handles of any kinds compare (==, <=>: the same object or not, in a fixed order), hash, and
// test as booleans (true while they hold an object; a freed entity's handle stays true, and
// every command treats it as null). Copies share the object.
class EntityRef {
  public:
    EntityRef() noexcept = default;       // no entity
    EntityRef(std::nullptr_t) noexcept {} // no entity
    // The engine makes handles of its objects; a program gets them from the commands.
    EntityRef(const std::shared_ptr<TEntity>& entity) noexcept : object_(entity) {}
    EntityRef(const std::shared_ptr<TPivot>& pivot) noexcept;   // a pivot as an entity
    EntityRef(const std::shared_ptr<TCamera>& camera) noexcept; // a camera as an entity
    EntityRef(const std::shared_ptr<TLight>& light) noexcept;   // a light as an entity
    EntityRef(const std::shared_ptr<TMesh>& mesh) noexcept;     // a mesh as an entity
    EntityRef(const std::shared_ptr<TSprite>& sprite) noexcept; // a sprite as an entity
    EntityRef(const std::shared_ptr<TBone>& bone) noexcept;     // a bone as an entity

    // True while the handle holds an object (a freed entity's too).
    explicit operator bool() const noexcept { return object_ != nullptr; }
    // The same object or not, whatever the handles' kinds.
    friend bool operator==(const EntityRef& a, const EntityRef& b) noexcept {
        return a.object_ == b.object_;
    }
    // A fixed order of the objects, for ordered containers.
    friend std::strong_ordering operator<=>(const EntityRef& a, const EntityRef& b) noexcept {
        return std::compare_three_way{}(a.object_.get(), b.object_.get());
    }

  private:
    std::shared_ptr<TEntity> object_; // the object, of whatever kind
    friend struct HandleAccess;       // the engine's way in (engine/handle_access.h)
    friend struct std::hash<EntityRef>;
};

// An empty entity that only places its children.
class PivotRef : public EntityRef {
  public:
    PivotRef() noexcept = default;                           // no pivot
    PivotRef(std::nullptr_t) noexcept {}                     // no pivot
    PivotRef(const std::shared_ptr<TPivot>& pivot) noexcept; // the engine's pivot
    PivotRef(const EntityRef&) = delete; // another kind is no pivot: narrow with AsPivot
};
// A camera: renders the world into its viewport.
class CameraRef : public EntityRef {
  public:
    CameraRef() noexcept = default;                             // no camera
    CameraRef(std::nullptr_t) noexcept {}                       // no camera
    CameraRef(const std::shared_ptr<TCamera>& camera) noexcept; // the engine's camera
    CameraRef(const EntityRef&) = delete; // another kind is no camera: narrow with AsCamera
};
// A light: directional, point or spot.
class LightRef : public EntityRef {
  public:
    LightRef() noexcept = default;                           // no light
    LightRef(std::nullptr_t) noexcept {}                     // no light
    LightRef(const std::shared_ptr<TLight>& light) noexcept; // the engine's light
    LightRef(const EntityRef&) = delete; // another kind is no light: narrow with AsLight
};
// A mesh: surfaces of triangles drawn with its brush.
class MeshRef : public EntityRef {
  public:
    MeshRef() noexcept = default;                             // no mesh
    MeshRef(std::nullptr_t) noexcept {}                       // no mesh
    MeshRef(const std::shared_ptr<TMesh>& mesh) noexcept;     // the engine's mesh
    MeshRef(const std::shared_ptr<TSprite>& sprite) noexcept; // the engine's sprite, a mesh
    MeshRef(const EntityRef&) = delete; // another kind is no mesh: narrow with AsMesh
};
// A sprite: a textured quad that turns to the camera. A sprite is a mesh.
class SpriteRef : public MeshRef {
  public:
    SpriteRef() noexcept = default;                             // no sprite
    SpriteRef(std::nullptr_t) noexcept {}                       // no sprite
    SpriteRef(const std::shared_ptr<TSprite>& sprite) noexcept; // the engine's sprite
    SpriteRef(const EntityRef&) = delete; // another kind is no sprite: narrow with AsSprite
};
// A bone of an animated model: moves the vertices weighted to it.
class BoneRef : public EntityRef {
  public:
    BoneRef() noexcept = default;                         // no bone
    BoneRef(std::nullptr_t) noexcept {}                   // no bone
    BoneRef(const std::shared_ptr<TBone>& bone) noexcept; // the engine's bone
    BoneRef(const EntityRef&) = delete; // another kind is no bone: narrow with AsBone
};

// The names the commands took entities and meshes by in the last release: the same types.
using AnyEntityRef = EntityRef;
using AnyMeshRef = MeshRef;

/// @cond
// Hashes of the entity handles, so that they key unordered containers: equal handles (the same
// object, of any kinds) hash alike.
template <> struct std::hash<EntityRef> {
    std::size_t operator()(const EntityRef& entity) const noexcept {
        return std::hash<const void*>()(entity.object_.get());
    }
};
template <> struct std::hash<PivotRef> : std::hash<EntityRef> {};
template <> struct std::hash<CameraRef> : std::hash<EntityRef> {};
template <> struct std::hash<LightRef> : std::hash<EntityRef> {};
template <> struct std::hash<MeshRef> : std::hash<EntityRef> {};
template <> struct std::hash<SpriteRef> : std::hash<EntityRef> {};
template <> struct std::hash<BoneRef> : std::hash<EntityRef> {};
/// @endcond

// A surface of a mesh: vertices and triangles drawn with one brush.
using SurfaceRef = std::shared_ptr<TSurface>;
// A brush: colour, alpha, shininess, blend, effects and up to eight texture layers.
using BrushRef = std::shared_ptr<TBrush>;
// A texture: an image (or cube map) in GL, with its flags and placement.
using TextureRef = std::shared_ptr<TTexture>;
// A texture filter: flags added to every texture whose file name holds its text.
using TextureFilterRef = std::shared_ptr<TTextureFilter>;
// An image in memory, read-only: what a texture was made from (TexturePixmap).
using ConstPixmapRef = std::shared_ptr<const TPixmap>;
// A texture file decoded ahead of its load, on any thread (PrepareTexture).
using PreparedTextureRef = std::shared_ptr<const PreparedTexture>;
// Animation keys: positions, rotations and scales by frame. Shared by a bone and its copies, so
// read-only through the handle.
using AnimationKeysRef = std::shared_ptr<const TAnimationKeys>;
