// TEntity: the scene-graph node and base class of every object with a place in the 3D scene
// (pivots, cameras, lights, meshes, sprites, bones).
//
// Ownership and handles
// - Entities are made only by their kind's creator (TPivot::CreatePivot, ...) and always held by
//   std::shared_ptr (EntityPtr and the kind handles of engine/handles.h). An entity stays alive
//   through TEntity::entity_list from its creation until FreeEntity.
// - `child_list` owns the children; `parent` is a non-owning back reference (std::weak_ptr) that
//   FreeEntity, AddParent and EntityParent keep consistent with the parent's child list: an
//   entity is in its parent's `child_list` exactly when its `parent` is that entity.
// - A null handle given to an operation that takes an entity is a safe no-op returning 0/null.
// - A freed entity (`freed`) is inert for good: the commands resolve every entity they are
//   given through Live (engine/commands/handle_boundary.h), so one freed acts as a null handle,
//   and it takes no parent and no children again (AddParent, EntityParent), so it never
//   re-enters the scene.
//
// The entity list
// - `TEntity::entity_list` is a type-level std::shared_ptr<TList<EntityPtr>>. It holds a new
//   empty list from static initialisation on, so entities can be made before (or without) the
//   engine's module initialiser; that initialiser creates the list only when it is null. A test
//   may replace it with a fresh list (`TEntity::entity_list = CreateList<EntityPtr>()`) to start
//   from an empty scene. If it is ever null, creators still work and the entity is in no list.
// - The list is ordered by `order`, largest first (EntityListAdd).
//
// Coordinates
// - Commands take and return left-handed values (z into the screen). The entity stores z and
//   pitch negated (`pz` = -z, `rx` = -pitch) so that `mat` goes to OpenGL unchanged; every query
//   negates back, and only GetMatElement returns the stored (z-negated) matrix values.
// - `mat` is the global matrix: parent's `mat` x T(px, py, pz) x Ry(ry) x Rx(rx) x Rz(rz) x
//   S(sx, sy, sz). Every transform setter rebuilds it and then the matrices of all descendants at
//   once, bones included: a bone's local transform is the last pose of its mesh (each pose
//   writes it and places the bone and the entities under it, engine/animation/animation.h).
//   The setters that change only the position (PositionEntity, MoveEntity, TranslateEntity)
//   store only the translation columns, of the entity and its descendants: the values a
//   rebuild would store, bit for bit.
//
// The global flag
// - Setters convert world values only when global is exactly 1 and the entity has a parent.
// - Getters (positions, angles and scales) return world values for any non-zero global.
#pragma once

#include "engine/flags.h"
#include "engine/handle_access.h"
#include "engine/math/geometry.h"
#include "engine/math/matrix.h"
#include "engine/texture/brush.h"
#include "platform/collections.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class TCollisionImpact;

// A list of frame numbers that always holds at least one entry (an entity's sequence table,
// `anim_seqs_first` and `anim_seqs_last`): entry 0 lives in the object itself, and only a table
// that grows past it (ExtractAnimSeq) allocates. Reads and writes like a std::vector<int>.
class TFrameTable {
  public:
    TFrameTable() = default;
    TFrameTable(const TFrameTable& o) { *this = o; }
    TFrameTable& operator=(const TFrameTable& o) {
        first_ = o.first_;
        rest_ =
            o.rest_ && !o.rest_->empty() ? std::make_unique<std::vector<int>>(*o.rest_) : nullptr;
        return *this;
    }

    std::size_t size() const { return 1 + (rest_ ? rest_->size() : 0); }
    int& operator[](std::size_t i) { return i == 0 ? first_ : (*rest_)[i - 1]; }
    int operator[](std::size_t i) const { return i == 0 ? first_ : (*rest_)[i - 1]; }
    // Grows or shrinks to n entries (at least one), new ones taking value.
    void resize(std::size_t n, int value = 0) {
        if (n <= 1) {
            rest_.reset();
            return;
        }
        if (!rest_) rest_ = std::make_unique<std::vector<int>>();
        rest_->resize(n - 1, value);
    }
    std::vector<int> ToVector() const {
        std::vector<int> v{first_};
        if (rest_) v.insert(v.end(), rest_->begin(), rest_->end());
        return v;
    }

    friend bool operator==(const TFrameTable& a, const std::vector<int>& b) {
        return a.ToVector() == b;
    }
    friend bool operator==(const TFrameTable& a, const TFrameTable& b) {
        return a.ToVector() == b.ToVector();
    }

  private:
    int first_ = 0;
    std::unique_ptr<std::vector<int>> rest_;
};

// The per-instance fields that copies take by value, in groups: a kind's CopyEntity assigns
// each group its copies take whole (`static_cast<TEntityPlacement&>(*copy) = *this`), so a field
// added to a group travels with every such copy. TEntity keeps in itself what no copy takes by
// value: the links of the graph and the lists, the matrix placing builds, the brush (copied its
// own way) and the state of the entity's own life (hidden, freed, impacts, render keys).

// The local transform, the names and the drawing order: every kind's copy takes them.
struct TEntityPlacement {
    // Local position in the parent's space; `pz` holds the negated command z.
    float px = 0.0f, py = 0.0f, pz = 0.0f;
    // Local scale.
    float sx = 1.0f, sy = 1.0f, sz = 1.0f;
    // Local rotation in degrees: `rx` holds the negated command pitch, `ry` the yaw, `rz` the roll.
    float rx = 0.0f, ry = 0.0f, rz = 0.0f;
    // Rotation quaternion as read from a model file; carried over by CopyEntity.
    float qw = 0.0f, qx = 0.0f, qy = 0.0f, qz = 0.0f;
    std::string name;
    // Kind name set by the creator: "Pivot", "Camera", "Light", "Mesh", "Sprite", "Bone".
    std::string class_name;
    // Drawing order; sorts the entity list at insertion and the render list.
    int order = 0;
};

// The culling radius: every kind's copy takes it but a bone's.
struct TEntityPickSettings {
    // Culling and bounding radius; negative when fixed by MeshCullRadius.
    float cull_radius = 0.0f;
};

// Collision and pick shapes and settings: every kind's copy takes them, so a copy collides and
// is picked as its source does.
struct TEntityCollisionSettings {
    // Collision ellipsoid radii.
    float radius_x = 0.0f, radius_y = 0.0f, radius_z = 0.0f;
    // Collision and pick box.
    float box_x = 0.0f, box_y = 0.0f, box_z = 0.0f, box_w = 0.0f, box_h = 0.0f, box_d = 0.0f;
    // A pick mode (engine/flags.h: NOPICK, SPHEREPICK, POLYGONPICK, BOXPICK); obscurer flag set
    // with it.
    int pick_mode = NOPICK;
    int obscurer = 0;
    // Collision type, 0 = none.
    int collision_type = 0;
};

// Distance fading: the mesh kinds' copies take it.
struct TEntityMeshSettings {
    int auto_fade = 0;
    float fade_near = 0.0f, fade_far = 0.0f;
};

// Bone animation state (see engine/animation/animation.h): a mesh's copy takes it (a sprite's does
// not).
struct TEntityAnimation {
    // 1 = an animated mesh (set by the model loader); nothing animates an entity with 0.
    int anim = 0;
    // 1 once a pose has been computed: drawing then takes the animated surfaces' positions.
    int anim_render = 0;
    // 0 pose once, 1 loop, 2 ping-pong, 3 one-shot, -1 set by SetAnimTime.
    int anim_mode = 0;
    // Current time in frames (absolute frame number); during a transition the blend factor.
    float anim_time = 0.0f;
    // Frames per update at an UpdateWorld argument of 1.
    float anim_speed = 0.0f;
    int anim_seq = 0;
    // Remaining transition updates.
    int anim_trans = 0;
    // Ping-pong direction: 1 forward, -1 backward.
    int anim_dir = 1;
    // First and last frame of each sequence (both ends included); `no_seqs` + 1 entries each.
    // Sequence 0 is the whole animation, 1 .. no_seqs were added by ExtractAnimSeq.
    TFrameTable anim_seqs_first;
    TFrameTable anim_seqs_last;
    int no_seqs = 0;
    // 1 = UpdateWorld poses and advances this entity.
    int anim_update = 0;
};

class TEntity : public std::enable_shared_from_this<TEntity>,
                public TEntityPlacement,
                public TEntityPickSettings,
                public TEntityCollisionSettings,
                public TEntityMeshSettings,
                public TEntityAnimation {
  public:
    using EntityList = TList<EntityPtr>;
    using EntityListRef = std::shared_ptr<EntityList>;

    // ---- Data ----

    // Direct children in the order they were attached.
    EntityList child_list;
    // Parent entity; empty for a root entity.
    std::weak_ptr<TEntity> parent;
    // Global transform (see above); all sixteen elements 0 until the creator builds it.
    TMatrix mat;
    // 1 = hidden, 0 = shown; a copy is shown.
    int hide = 0;
    // Render-list sort key written by the render pipeline.
    float alpha_order = 0.0f;
    // Fade amount 0..1 written by the render pipeline.
    float fade_alpha = 0.0f;
    // Entity-wide material: the shared default brush until the entity first changes it, then a
    // brush of its own (copy-on-write, see TEntityBrush in engine/texture/brush.h). Null once the
    // entity has been freed. Engine code reads it through the const operations (brush.Read()).
    TEntityBrush brush;
    // True once FreeEntity has run; it never goes back.
    bool freed = false;
    // True while the turn and scale of `mat` (its first three columns) are what a rebuild from
    // the local values under the parent's matrix gives, so that a change of the local position
    // only needs the translation column (Retranslate). Set by the rebuilds from local values;
    // cleared where `mat` is written otherwise (a model's node matrix, a new parent's matrix).
    bool mat_from_locals = false;
    // The entity's kind, set by its class's constructor (0 for a class of none of the kinds):
    // what the command layer checks a handle's object against (engine/commands/handle_boundary.h).
    const EntityKind kind = EntityKind{};
    // Impacts recorded by the last collision pass (`collision` holds `no_collisions` entries).
    int no_collisions = 0;
    std::vector<std::shared_ptr<TCollisionImpact>> collision;
    // Global position at the last collision pass (or ResetEntity): where the next pass sweeps
    // from. Meaningful only once `old_known` is set.
    float old_x = 0.0f, old_y = 0.0f, old_z = 0.0f;
    // False until a collision pass or ResetEntity has stored `old_x/y/z`; an entity's first pass
    // (a new entity or a copy) starts where the entity stands. Not carried over by CopyEntity.
    bool old_known = false;
    // The entity's link in entity_list, through which FreeEntity removes it. Held weakly: the
    // list owns its links and each link holds its entity, so a strong reference here would
    // keep an entity alive through its own link after the list is gone.
    std::weak_ptr<TLink<EntityPtr>> entity_link;

    // ---- Type-level data ----

    // Every live entity, ordered by `order` at insertion (see the header comment).
    static EntityListRef& entity_list;
    TEntity(const TEntity&) = delete;
    TEntity& operator=(const TEntity&) = delete;
    virtual ~TEntity();

    // ---- Operations every kind supplies ----

    // A copy of the entity and its descendants under parent (null: at the top level).
    virtual EntityPtr CopyEntity(const EntityPtr& parent) = 0;
    // The kind's per-frame work, called by the render pipeline.
    virtual int Update() = 0;
    // True for bones (the animation poses them).
    virtual bool IsBone() const { return false; }
    // The entity as a mesh (a sprite is one), or null: what a dynamic_cast to TMesh gives, at
    // the cost of one virtual call for the render pass's walk over every entity.
    virtual TMesh* AsMesh() { return nullptr; }
    const TMesh* AsMesh() const { return const_cast<TEntity*>(this)->AsMesh(); }

    // ---- Scene graph ----

    // Marks the entity freed, removes it from entity_list and from its parent, drops its matrix
    // (all zero) and brush, then frees each child through the child's own FreeEntity, so the
    // subtree goes depth-first, each entity before its descendants. Returns 0.
    virtual int FreeEntity();
    // Inserts the entity into list at its place by `order` and, when list is entity_list,
    // keeps the link in `entity_link`. A null list is a no-op. Returns 0.
    int EntityListAdd(const EntityListRef& list);
    // Sets the parent; with a parent, copies its `mat` and appends the entity to the end of its
    // child list. Does not leave a former parent's list (callers do that first). A parent that
    // is the entity itself or one of its descendants is refused (nothing changes), a freed one
    // counts as none, and a freed entity takes no parent. Returns 0.
    int AddParent(const EntityPtr& parent);
    // Moves the entity under new_parent (null: to the top level). Global 1 keeps its world
    // position, rotation and scale; any other value makes the former world values the local
    // ones, so it moves with the new parent; to the top level it always keeps its world values.
    // The matrices of the entity and its descendants are current afterwards. A parent that
    // would make a cycle (the entity itself or one of its descendants) is refused; a freed
    // new_parent counts as none, and a freed entity does not move. Returns 0.
    virtual int EntityParent(const EntityPtr& new_parent, int global);
    virtual EntityPtr GetParent() const { return parent.lock(); }
    virtual int CountChildren() const { return child_list.Count(); }
    // The n-th child (from 1); null outside 1..CountChildren(). Not const: it moves the child
    // list's place of access by index, so children read in order cost a step each.
    virtual EntityPtr GetChild(int n);
    // First descendant named name (exact comparison), depth-first: a child, then its own
    // descendants, then the next sibling. The entity itself is not compared.
    virtual EntityPtr FindChild(const std::string& name) const;
    // count plus the number of all descendants of entity at every depth.
    static int CountAllChildren(const EntityPtr& entity, int count);
    // The descendant numbered n in depth-first pre-order (callers start count at 0), searching
    // below entity (null: this entity). Null when there is none.
    EntityPtr GetChildFromAll(int n, int& count, const EntityPtr& entity = nullptr);

    virtual int ShowEntity();
    virtual int HideEntity();
    // 1 when this entity or any ancestor is hidden, else 0.
    int EntityHidden() const;
    virtual int NameEntity(const std::string& new_name);
    virtual std::string EntityName() const { return name; }
    virtual std::string EntityClass() const { return class_name; }

    // ---- Transforms ----

    // load_identity 1: mat = T x Ry x Rx x Rz x S from the local values, in one step; any other
    // value: the same factors multiplied onto the current `mat` (callers copy the parent's
    // matrix in first). A kind may build its local matrix another way (a bone takes its last
    // pose's). Returns 0.
    virtual int UpdateMat(int load_identity);
    // Rebuilds the matrices below entity, each child from its parent's and its local transform.
    // Returns 0.
    static int UpdateChildren(const EntityPtr& entity);

    virtual int PositionEntity(float x, float y, float z, int global);
    // Moves along the entity's own rotated axes (its scale does not lengthen the move).
    virtual int MoveEntity(float x, float y, float z);
    // Moves along the parent's axes or, with global 1, along world axes in world units.
    virtual int TranslateEntity(float x, float y, float z, int global);
    virtual int ScaleEntity(float x, float y, float z, int global);
    // With global 1 under a parent, the entity ends with the given world orientation.
    virtual int RotateEntity(float pitch, float yaw, float roll, int global);
    // Adds to the local angles whatever global says.
    virtual int TurnEntity(float pitch, float yaw, float roll, int global);
    // Turns the entity to face target's world position, with the given roll.
    virtual int PointEntity(const EntityPtr& target, float roll);

    virtual float EntityX(int global) const;
    virtual float EntityY(int global) const;
    virtual float EntityZ(int global) const;
    virtual float EntityPitch(int global) const;
    virtual float EntityYaw(int global) const;
    virtual float EntityRoll(int global) const;
    // The world angles read back the world orientation (see EntityYaw in commands_entity.h).
    // Global 1 under a parent: the product of the local scales up to the root.
    virtual float EntityScaleX(int global) const;
    virtual float EntityScaleY(int global) const;
    virtual float EntityScaleZ(int global) const;
    // The three global scales (EntityScaleX/Y/Z(1)) in one walk up the parents.
    TVector GlobalScale() const;

    // A point, a direction or a unit normal carried from source's space into dest's space
    // (null: world space), in command coordinates. Into an entity scaled 0 on an axis a point
    // or direction is 0 on that axis. A normal goes through the inverse transpose of the points'
    // transform (source's matrix, then dest's inverse), so it stays perpendicular to the surface
    // under any scale, on its side also under a mirroring one, and comes out of length 1; one
    // with no direction left (zero, or flattened by a scale of 0 in its own direction, or not
    // finite) gives (0, 0, 0). What the TFormPoint, TFormVector and TFormNormal commands keep
    // for TFormedX/Y/Z; the engine's own code takes the value.
    static TVector TransformPoint(const TVector& p, const EntityPtr& source, const EntityPtr& dest);
    static TVector TransformVector(const TVector& v, const EntityPtr& source,
                                   const EntityPtr& dest);
    static TVector TransformNormal(const TVector& n, const EntityPtr& source,
                                   const EntityPtr& dest);
    // The world angles (pitch, yaw, roll in degrees, command conventions) that the turn of the
    // stored matrix m stands for: what EntityPitch/Yaw/Roll(1) read from `mat`.
    static void AnglesOf(const TMatrix& m, float& pitch, float& yaw, float& roll);

    // Distance between the world positions; 0 for a null other.
    virtual float EntityDistance(const EntityPtr& other) const;
    // Squared distance from the two matrices, and the same through EntityX/Y/Z(1).
    float EntityDistanceSquared(const EntityPtr& other) const;
    float EntityDistanceSquared(const TEntity& other) const;
    float EntityDistanceSquared0(const EntityPtr& other) const;
    // Absolute yaw and pitch that would face other (the values PointEntity sets).
    virtual float DeltaYaw(const EntityPtr& other) const;
    virtual float DeltaPitch(const EntityPtr& other) const;
    // grid[row][col] of `mat` as stored (z-negated); 0 for indices outside 0..3.
    virtual float GetMatElement(int row, int col) const;

    // ---- Appearance and render settings (entity_appearance.cpp) ----
    // These only store values; the renderer reads them when it draws. The brush setters do
    // nothing on a freed entity (no brush). Each returns 0.

    // 0-255 per channel, stored divided by 255, unclamped. Colour, alpha and shine given a value
    // that is not a finite number stay as they were.
    virtual int EntityColor(float red, float green, float blue);
    virtual int EntityAlpha(float alpha);
    virtual int EntityShininess(float shine);
    // Puts texture on layer index (0..7) of the entity brush, raises no_texs to index + 1 and
    // sets the brush's one frame number to frame clamped to the texture's frames. A null
    // texture or an index outside 0..7 changes nothing.
    virtual int EntityTexture(const TextureRef& texture, int frame, int index);
    // The entity brush's blend and, on a mesh, that of every surface brush (surfaces without a
    // brush stay without one).
    virtual int EntityBlend(int blend);
    // Replaces all effect bits.
    virtual int EntityFX(int fx);
    // Fading between near and far camera distance is switched on for good.
    virtual int EntityAutoFade(float near_distance, float far_distance);
    // Copies brush's settings and texture references, not its frame, into the entity's own
    // brush. A null brush changes nothing.
    virtual int PaintEntity(const BrushRef& brush);
    // Sets `order`. A camera still in the camera list takes its place there again by the new
    // order; no entity moves in entity_list.
    virtual int EntityOrder(int order);
    // Fixes the cull radius: stored negated, which keeps the bounds computation from
    // replacing it (0 stores -0, which does not count as fixed).
    virtual int MeshCullRadius(float radius);
    // The bounding sphere in world space: centre at the global position, or for a mesh at the
    // middle of its bounds (as they stand) carried to the world (TMesh overrides it); radius
    // |cull_radius|, for a mesh multiplied by the largest magnitude of its three global scales.
    virtual TSphere BoundingSphere() const;
    // Brings what BoundingSphere is worked out from up to date: a mesh's bounds (GetBounds);
    // nothing for the other kinds.
    virtual void RefreshBounds() {}
    // The sphere the camera's frustum test takes: around what a camera pass draws of the
    // entity. BoundingSphere here; meshes that draw posed vertices and sprites override it.
    virtual TSphere CullSphere() const;

    // ---- Picking (pick.cpp; see engine/collision/pick.h) ----

    // (The pick mode and its picks: collision/pick.h.)

    // ---- Collision results (the settings and the impacts' fields: collision/entity_collision.h)
    // ----

    virtual int CountCollisions() const { return no_collisions; }
    virtual int GetEntityType() const { return collision_type; }

    // ---- Keyframe animation ----
    // The sequence that runs; the operations are those of engine/animation/animation.h.
    virtual int AnimSeq() const { return anim_seq; }

  protected:
    // A new entity: every field at its default, the shared default brush, no parent, in no list;
    // of the given kind (or of none).
    TEntity();
    explicit TEntity(EntityKind of_kind);

    // A new entity of kind T (whose constructor may be protected), made in one allocation with
    // its reference counts.
    template <class T> static std::shared_ptr<T> Make() {
        struct Made final : T {};
        return std::make_shared<Made>();
    }

    // The handle of this entity (null if it is not held by a std::shared_ptr).
    EntityPtr self() { return weak_from_this().lock(); }

    // The creator's placement steps after `class_name`: AddParent(parent), EntityListAdd
    // (entity_list), then the matrix: parent's x local (UpdateMat(0)) or local alone.
    void PlaceNew(const EntityPtr& parent);

    // Pieces of a kind's CopyEntity, in the order it runs them:
    // 1. CopyChildrenFrom(src): each child of src copied under this new entity, in list order.
    void CopyChildrenFrom(const TEntity& src);
    // 2. PlaceCopy(src, parent): AddParent(parent), EntityListAdd(entity_list) (the copy's
    //    order is still 0 here), mat built from src's local values under parent, as a
    //    transform call would build it; for a bone, parent's mat (identity without one) x
    //    src's mat, which the animation replaces.
    void PlaceCopy(const TEntity& src, const EntityPtr& parent);
    // 3. CopyPlacementFields(src): TEntityPlacement, TEntityPickSettings and
    //    TEntityCollisionSettings; hide = 0.
    void CopyPlacementFields(const TEntity& src);
    // 4. FinishCopy(): rebuilds the copied descendants' matrices from this entity's, so the
    //    whole copy is current at once.
    void FinishCopy();

    // mat from the local values of locals (this entity's own, or a copy's source): the parent's
    // matrix x T x Ry x Rx x Rz x S, or those factors alone (TForm) at the top level.
    void MatFromLocals(const TEntity& locals);
    // The common end of every transform setter: the matrix, then the descendants'.
    void Rebuild();
    // The end of the setters that change only the local position: the translation column of
    // `mat` and of the descendants' matrices, the same values Rebuild stores. Rebuild where
    // `mat_from_locals` does not hold and for bones (whose matrix may be their pose's).
    void Retranslate();
    // True when candidate is this entity or one of its descendants.
    bool IsSelfOrAncestorOf(const TEntity* candidate) const;
};
