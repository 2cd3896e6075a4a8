// TBone and TAnimationKeys: the joints of an animated mesh and their key tracks.
//
// A bone is an entity of the scene graph (parent, children, name, matrix) that is never drawn.
// Each pose of its mesh writes two things: the bone's local transform and global matrix, like
// any entity's (relative to its parent, z and pitch stored negated, `mat` in the world), so that
// the entity queries, TFormPoint and the entities made under the bone follow the animation; and
// `skin_mat`, the bone's matrix relative to the animated mesh in command coordinates, by which
// skinning moves the mesh's vertices with the inverse bind matrix and the vertex weights.
// Bones are made by the model loader, which puts each one in entity_list, in its parent's child
// list and in its mesh's `bones` list; copies come from CopyEntity.
#pragma once

#include "engine/handle_access.h"
#include "engine/math/matrix.h"
#include "engine/scene/entity.h"

#include <cstddef>
#include <memory>
#include <vector>

// One key of a track: its frame and its value, x, y, z for a position or a scale, w, x, y, z for
// a rotation quaternion.
struct TAnimKey {
    int frame = 0;
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The key tracks of one bone, stored as the file holds them: per kind, the keys sorted by frame
// with at most one key per frame. Memory follows the number of keys, not the frame count, and a
// frame's keys are found by binary search.
class TAnimationKeys {
  public:
    using Track = std::vector<TAnimKey>;

    // The frame count of the animation the keys belong to (keys may lie past it).
    int frames = 0;
    // Positions and scales (x, y, z), rotations (w, x, y, z); command coordinates.
    Track position, scale, rotation;

    // Sets the key of track at frame: an existing key at that frame takes the new value.
    // Appending in frame order costs O(1); an earlier frame is inserted in place.
    static void SetKey(Track& track, int frame, float a, float b, float c, float d = 0.0f);
    // Adds a key at the end of track without looking at the order; SortKeys must follow before
    // the track is used. For readers that take keys in whatever order a file gives them.
    static void AppendKey(Track& track, int frame, float a, float b, float c, float d = 0.0f) {
        track.push_back(TAnimKey{frame, {a, b, c, d}});
    }
    // Sorts each track by frame; of several keys of one frame the last appended stays.
    void SortKeys();
    // Highest frame holding a key of any kind; -1 without keys.
    int LastKeyFrame() const;

    // A deep copy: `frames` and its own copy of each track.
    std::shared_ptr<TAnimationKeys> Copy() const;
};

// An array shared by copies until one of them changes it (a bone's vertex influences): copying
// shares the elements, the const operations read them, and every non-const operation gives the
// holder elements of its own first. Reads and writes like a std::vector.
template <class T> class TSharedArray {
  public:
    TSharedArray() = default;
    TSharedArray& operator=(std::vector<T> v) {
        items_ = std::make_shared<std::vector<T>>(std::move(v));
        return *this;
    }

    std::size_t size() const { return items_ ? items_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T* data() const { return items_ ? items_->data() : nullptr; }
    const T& operator[](std::size_t i) const { return (*items_)[i]; }
    const T& back() const { return items_->back(); }
    const std::vector<T>& Items() const {
        static const std::vector<T> none;
        return items_ ? *items_ : none;
    }
    auto begin() const { return Items().begin(); }
    auto end() const { return Items().end(); }

    // The holder's own elements, copied first while they are shared.
    std::vector<T>& Own() {
        if (!items_)
            items_ = std::make_shared<std::vector<T>>();
        else if (items_.use_count() > 1)
            items_ = std::make_shared<std::vector<T>>(*items_);
        return *items_;
    }
    T& operator[](std::size_t i) { return Own()[i]; }
    T& back() { return Own().back(); }
    void push_back(const T& v) { Own().push_back(v); }
    auto begin() { return Own().begin(); }
    auto end() { return Own().end(); }

    friend bool operator==(const TSharedArray& a, const TSharedArray& b) {
        return a.Items() == b.Items();
    }
    friend bool operator==(const TSharedArray& a, const std::vector<T>& b) {
        return a.Items() == b;
    }

  private:
    std::shared_ptr<std::vector<T>> items_; // null while empty
};

// A bone's own fields, in three groups, each of which a bone's copy takes whole.

// Rest (bind) pose relative to the parent: position (`rest_pz` holds the negated z, like `pz`),
// scale (a component left at 0 counts as 1: a bone built without a scale is unscaled), angles
// (kept and copied; posing does not use them), rotation quaternion in command coordinates as
// read from the file.
struct TBoneRest {
    float rest_px = 0.0f, rest_py = 0.0f, rest_pz = 0.0f;
    float rest_sx = 0.0f, rest_sy = 0.0f, rest_sz = 0.0f;
    float rest_rx = 0.0f, rest_ry = 0.0f, rest_rz = 0.0f;
    float rest_qw = 0.0f, rest_qx = 0.0f, rest_qy = 0.0f, rest_qz = 0.0f;
};

// What skinning takes from the bone: its vertex influences, key track and bind matrices.
struct TBoneSkin {
    // Vertex influences: the first `no_verts` entries of `verts_id` (the mesh's shared vertex
    // numbering) and of `verts_w` (their weights). Copies of the bone share them until one
    // changes them.
    int no_verts = 0;
    TSharedArray<int> verts_id;
    TSharedArray<float> verts_w;
    // The key track; null until the loader makes one. Copies of the bone share it until one of
    // them changes it through OwnKeys.
    AnimationKeysRef keys;
    // Inverse of the bone's bind-pose `skin_mat`; all elements 0 until the loader sets it.
    TMatrix inv_mat;
    // The bone's matrix of the last pose relative to the animated mesh, in command coordinates:
    // the parent bone's `skin_mat` (or the placement of the node above it relative to the mesh)
    // x T x R x S of the pose. Skinning reads it; `mat` is the bone's global matrix as for any
    // entity. All elements 0 until the loader sets it.
    TMatrix skin_mat;
};

// The last computed pose.
struct TBonePose {
    // Position, scale and rotation of the last computed pose, command coordinates.
    float pose_x = 0.0f, pose_y = 0.0f, pose_z = 0.0f;
    float pose_sx = 1.0f, pose_sy = 1.0f, pose_sz = 1.0f;
    float pose_qw = 0.0f, pose_qx = 0.0f, pose_qy = 0.0f, pose_qz = 0.0f;

    // The local matrix of the last pose (engine coordinates: `mat` is the parent's `mat` times
    // it) and the local transform it stands for. While the local transform is still that one, a
    // rebuild takes this matrix rather than building one from the angles again: quicker, and
    // exactly the pose.
    TMatrix pose_local;
    bool has_pose_local = false;

  protected:
    // The local transform pose_local stands for: px, py, pz, rx, ry, rz, sx, sy, sz.
    float pose_local_of_[9] = {};
};

class TBone : public TEntity, public TBoneRest, public TBoneSkin, public TBonePose {
  public:
    // A new bone with the defaults above, in no list and without a class name (the loader sets
    // "Bone"). It must be placed (AddParent, EntityListAdd) by its maker.
    static BonePtr New();

    // A copy of the bone and its descendants under parent, in this order: the children are
    // copied under the new bone; the new bone gets its parent and its place in entity_list;
    // the local transform, name, class name and order are copied (the copy is shown); the rest
    // pose, vertex influences (shared until either bone changes them), key track (shared with
    // this bone until either changes it through OwnKeys; null when this bone has none), pose,
    // `skin_mat` and inverse bind matrix are copied; then the copy's global matrix and its
    // descendants' are built from parent's (the copy stands relative to parent where this bone
    // stands relative to its own). Brush, fade, collision, pick and animation settings take their
    // defaults.
    EntityPtr CopyEntity(const EntityPtr& parent) override;
    // Bones are not drawn.
    int Update() override { return 0; }
    // Unlinks the bone like any entity: out of entity_list and its parent's child list, its
    // descendants freed; the bone and its bone descendants also leave the `bones` list of
    // every mesh above it, so the animation no longer poses them. Returns 0.
    int FreeEntity() override;
    bool IsBone() const override { return true; }
    // As for any entity, but while the local transform is the one the last pose wrote, its
    // local matrix is `pose_local`.
    int UpdateMat(int load_identity) override;
    // Takes local (engine coordinates) as the local matrix of the present local transform.
    void HoldPoseLocal(const TMatrix& local);

    // The bone's key track for changing: an empty one is made when the bone has none, and a
    // track shared with copies is copied first, so that the change is this bone's alone.
    TAnimationKeys& OwnKeys();

  protected:
    TBone() : TEntity(kBoneKind) {}

  private:
    bool PoseLocalHolds() const;
};
