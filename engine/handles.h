// Forward declarations of the engine's object types and the handle types through which
// programs and the engine itself hold them. Every engine object is reference-counted: a handle
// that holds nothing is the null object, and every operation given a null handle is a safe
// no-op that returns 0 or null.
#pragma once

#include <cstddef>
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

// Any entity: pivot, camera, light, mesh, sprite or bone; every other handle kind converts to it.
using EntityRef = std::shared_ptr<TEntity>;
// An entity as the commands take it: a handle of any entity kind (EntityRef, PivotRef, CameraRef,
// LightRef, MeshRef, SpriteRef, BoneRef) or nullptr, as an EntityRef to the same entity. The
// kinds are converted inside the engine, so a program passes any of them without the classes
// behind the handles. It also compares handles of different kinds:
// `PickedEntity() == AnyEntityRef(cube)`.
class AnyEntityRef : public EntityRef {
  public:
    AnyEntityRef() = default;
    AnyEntityRef(std::nullptr_t) {}                              // no entity
    AnyEntityRef(const EntityRef& entity) : EntityRef(entity) {} // an entity of any kind
    AnyEntityRef(const std::shared_ptr<TPivot>& pivot);          // a PivotRef's pivot
    AnyEntityRef(const std::shared_ptr<TCamera>& camera);        // a CameraRef's camera
    AnyEntityRef(const std::shared_ptr<TLight>& light);          // a LightRef's light
    AnyEntityRef(const std::shared_ptr<TMesh>& mesh);            // a MeshRef's mesh
    AnyEntityRef(const std::shared_ptr<TSprite>& sprite);        // a SpriteRef's sprite
    AnyEntityRef(const std::shared_ptr<TBone>& bone);            // a BoneRef's bone
};
// A mesh as the commands take it: a MeshRef or a SpriteRef (a sprite is a mesh) or nullptr, as a
// MeshRef to the same mesh; converted inside the engine as AnyEntityRef is.
class AnyMeshRef : public std::shared_ptr<TMesh> {
  public:
    AnyMeshRef() = default;
    AnyMeshRef(std::nullptr_t) {}                                                    // no mesh
    AnyMeshRef(const std::shared_ptr<TMesh>& mesh) : std::shared_ptr<TMesh>(mesh) {} // a MeshRef
    AnyMeshRef(const std::shared_ptr<TSprite>& sprite); // a SpriteRef's sprite
};
// An empty entity that only places its children.
using PivotRef = std::shared_ptr<TPivot>;
// A camera: renders the world into its viewport.
using CameraRef = std::shared_ptr<TCamera>;
// A light: directional, point or spot.
using LightRef = std::shared_ptr<TLight>;
// A mesh: surfaces of triangles drawn with its brush.
using MeshRef = std::shared_ptr<TMesh>;
// A sprite: a textured quad that turns to the camera.
using SpriteRef = std::shared_ptr<TSprite>;
// A bone of an animated model: moves the vertices weighted to it.
using BoneRef = std::shared_ptr<TBone>;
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
// read-only through the handle; a bone changes its own through TBone::OwnKeys.
using AnimationKeysRef = std::shared_ptr<const TAnimationKeys>;
