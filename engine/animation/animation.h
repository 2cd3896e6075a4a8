// TAnimation: posing and skinning of animated meshes.
//
// An animated mesh (anim = 1, made by the model loader) carries a list of bones
// (engine/animation/bone.h), each after its parent bone, and one animated surface per surface
// (TMesh::anim_surf_list, same order) holding the posed vertex positions. Posing a mesh at a frame
// computes, for every bone, a position, a scale and a rotation from its key tracks, builds the
// bone's matrix and hands the bone to skinning, which writes the animated surfaces. Drawing uses
// the animated surfaces once the mesh has been posed (anim_render = 1).
//
// Keys
// - A pose of a range (a sequence) reads the keys of the range and of the whole animation
//   (sequence 0): a frame poses the same whatever sequence reaches it.
// - Between two keys of a kind a value is blended: linearly for positions and scales,
//   spherically for rotations. Before the first key read the first key's value holds, after
//   the last key its value; without a key of a kind the rest value holds (a rest scale
//   component of 0 counts as 1).
// - A negative step (speed x the world's factor) plays a sequence backwards: each mode runs as
//   forwards, mirrored within the range; Animate with a negative speed starts from the last frame.
//
// Coordinates
// - Poses, keys, the bones' `skin_mat` and inverse bind matrices are in command coordinates (z
//   into the screen) and relative to the animated mesh. A bone's `skin_mat` is the chain above
//   it times its own T x R x S: nothing for a bone under the mesh (or under nothing), the parent
//   bone's `skin_mat` for a bone under a bone, and for a bone under any other node that node's
//   placement relative to the mesh. The rest (bind) matrix uses the same chain, so a bone in its
//   bind pose leaves its vertices where they are.
// - Each pose also places the bone as the scene graph places any entity: its local transform
//   (px, py, pz, rx, ry, rz, sx, sy, sz) becomes the pose relative to its parent in the engine's
//   form (z and pitch negated), and `mat` its parent's `mat` times that, so EntityX(bone, 1),
//   TFormPoint and the entities made under a bone read and draw where the skin is drawn. The
//   non-bone entities under a bone are placed again with it; when the mesh or anything above it
//   moves, the transform rebuild carries the bones along from their local transform.
// - A bone's matrices are written whole by every pose, so a bone that has never been posed is
//   correct after the first pose.

// Skinning
// - A loaded mesh has a skin map (TMesh::skin_map): bones name vertices by their number in the
//   file's vertex list, and the map gives every surface place of that vertex; each place gets
//   the posed position. The loader makes each vertex's weights sum to one (UpdateWeights).
// - A mesh built by hand has no map: every surface holds all vertices in one shared numbering,
//   and with several surfaces a vertex is moved in the first surface whose vmin..vmax range
//   holds its id (the last surface when none does). Its weights are used as they are.
// - Each pose creates a touched table (one entry per vertex that bones can name): the first
//   weighted contribution a vertex receives in a pose replaces its animated position, later
//   ones add to it.
// - Animated surfaces hold only vertex positions; skinning writes `vert_coords` directly (z
//   stored negated). Entries whose id lies outside the surfaces' arrays or the touched table are
//   skipped, as are entries of weight 0.
//
// Frames outside the key tracks, sequences outside the entity's list and non-finite times are
// handled safely: no key is read outside its array, and a time that is not a number poses the
// sequence's first frame.
#pragma once

#include "engine/handle_access.h"
#include "engine/math/matrix.h"

#include <vector>

class TAnimation {
  public:
    TAnimation() = delete;

    // One flag per vertex that bones can name (SkinVertexCount): 1 once the vertex has received
    // a contribution in the current pose.
    using Touched = std::vector<int>;

    // Poses the mesh at frame (clamped to first .. last) of the range first .. last: per bone,
    // position, scale and rotation from the keys around the frame (the keys of the range and
    // of the whole animation, sequence 0, so a range poses a frame as the whole animation does),
    // stored in the pose fields, the bone's matrices and local transform, then VertexDeform. Sets
    // anim_render. Does nothing for an entity that is not a mesh or whose anim is 0. Returns 0.
    static int AnimateMesh(const EntityPtr& entity, float frame, int first, int last);
    // Poses the mesh blended by factor t from its last AnimateMesh pose toward the pose of the
    // frame the range starts from (first, or last for an entity playing backwards: a negative
    // speed in modes 1 to 3), as AnimateMesh would pose it (a kind without keys takes its rest
    // value unblended). The pose fields are left alone. Same conditions as AnimateMesh. Returns 0.
    static int AnimateMesh2(const EntityPtr& entity, float t, int first, int last);

    // The number of vertices bones can name: the skin map's count for a loaded mesh, else the
    // vertex count of the first surface.
    static int SkinVertexCount(const TMesh& mesh);
    // The chain above a bone's `skin_mat`, relative to mesh (see Coordinates above); identity
    // for a bone under mesh or under nothing.
    static TMatrix BoneParentMatrix(const TMesh* mesh, const TBone& bone);
    // Places the bone in its rest pose as a pose would (`skin_mat`, local transform, `mat`, the
    // non-bone entities under it), without touching the pose fields or the skin. The loader's
    // bind matrix is the `skin_mat` this gives.
    static void PoseAtRest(const TMesh* mesh, TBone& bone);

    // ---- Skinning (skinning.cpp) ----

    // Adds the bone's weighted contribution (skin_mat x inv_mat applied to the bind position, times
    // the weight) to the animated positions of its vertices. Returns 0.
    static int VertexDeform(const MeshPtr& mesh, const BonePtr& bone, Touched& touched);
    // Sets the animated positions of the bone's vertices to skin_mat x inv_mat applied to their
    // bind positions, ignoring the weights and the touched table. The surfaces are found as
    // VertexDeform finds them. Returns 0.
    static int VertexDeform1(const MeshPtr& mesh, const BonePtr& bone, Touched& touched);
    // Keeps at most four influences per vertex (of SkinVertexCount) (a fifth replaces the smallest
    // held one when it is larger) and, when a vertex's weights do not sum to within 0.99 .. 1.01,
    // scales them to sum 1. The kept weights are written back into the bones' `verts_w` entries;
    // the entries of dropped influences (and of weights at or below 0) become 0. Returns 0.
    static int UpdateWeights(const MeshPtr& mesh);
};

// ---- Keyframe animation of an entity, and the world step ----
// A sequence number outside 0 .. no_seqs makes each of the entity's operations a no-op returning
// 0.

// Adds a sequence of frames first_frame .. last_frame counted from the first frame of sequence
// seq (absolute frames for seq 0); its frames pose as in the whole animation. Returns the new
// sequence's number.
int ExtractEntityAnimSeq(TEntity& entity, int first_frame, int last_frame, int seq);
// Starts sequence seq in mode (0 pose once, 1 loop, 2 ping-pong, 3 one-shot) at speed frames per
// update, blending in from the last pose over trans updates (trans 0 or 1: no blend). A negative
// speed plays the sequence backwards from its last frame (modes 1 to 3). Nothing is posed until
// the next StepWorld. Returns 0.
int AnimateEntity(TEntity& entity, int mode, float speed, int seq, int trans);
// Poses the entity at once at time frames into sequence seq (wrapped into the sequence when
// outside it) and stops its animation (mode -1). Returns 0.
int SetEntityAnimTime(TEntity& entity, float time, int seq);
// Last minus first frame of the current sequence.
int EntityAnimLength(const TEntity& entity);
// The current time relative to the sequence's first frame while running in a mode above 0 or
// after SetEntityAnimTime; 0 during a transition and when stopped.
float EntityAnimTime(const TEntity& entity);
// 1 while a transition runs or the mode is above 0, else 0.
int EntityAnimating(const TEntity& entity);
// True when seq names a sequence of the entity.
bool EntityHasAnimSeq(const TEntity& entity, int seq);

// The world step (what the UpdateWorld command does): the collision pass, then every entity whose
// animation runs (anim and anim_update set) is posed at its current time and advanced by its
// mode and anim_speed x anim_speed_factor, in entity-list order. Returns 0.
int StepWorld(float anim_speed_factor);
