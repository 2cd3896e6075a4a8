// The collision pass's view of the entity list: which entities take part, the entities of each
// collision type in list order, a uniform grid over the ellipsoid targets (method 1) that
// names, for a source, the targets whose box test could pass, and the mesh targets (methods 2
// and 4) of each type with their world spheres.
//
// A mesh target's world sphere (TMesh::HitSphere) is taken once when the pass begins and again
// whenever it or an ancestor moves in the pass, and kept with the box around it in a compact
// table per type: a step's reach is tested against those boxes, not against the meshes.
//
// The grid only ever leaves out a target that SphereToEllipsoid's box test would reject. Per
// axis a target's sweep interval is [min(old, now) - r, max(old, now) + r] with r its radius
// times its global scale, and a source's the same with its own radius; when the two do not
// overlap on some axis, the target's centre cannot lie in the box of the source's sweep relative
// to it padded by the summed radii. Each interval is widened by a few units of float resolution
// at its coordinates, more than the rounding of the box test can add. Entities whose interval
// is not finite or spans too many cells are kept in a list every query returns; a source whose
// own interval is like that walks every target of the type.
//
// The grid follows the pass: an entity's interval changes when a slide moves it (its children
// move with it) and when its turn ends (its old position becomes its current one); the pass
// calls Refresh then, so a query always reflects where everything stands.
#pragma once

#include "engine/collision/collision.h"
#include "engine/math/vector.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class CollisionBroadPhase {
  public:
    // Starts a pass. entities: the pass's snapshot of the entity list (null entries allowed);
    // rules: the pass's rules. Every entity's old position must be known. The storage of the
    // last pass is reused, so a pass allocates only when it needs more than that one did.
    void Begin(const std::vector<EntityPtr>& entities, const std::vector<CollisionRef>& rules);

    // Entity i has a collision type and is not hidden: it takes part as source and target.
    bool TakesPart(int i) const { return slots_[std::size_t(i)].type != 0; }
    // The entities of collision type `type` that take part, in list order.
    const std::vector<int>& OfType(int type) const;
    // Entity i's ellipsoid as a method 1 target: |radius x global scale| per axis, and whether
    // it is finite (a target with any other radii is never met).
    const TVector& TargetRadii(int i) const { return slots_[std::size_t(i)].target_radii; }
    bool EllipsoidTarget(int i) const { return slots_[std::size_t(i)].ellipsoid; }

    // The method 1 targets of collision type `type` after list index `after` that source (with
    // radii source_radii) may meet where it and they stand now, in list order, into out. Every
    // target whose box test can pass is among them.
    void Candidates(int source, const TVector& source_radii, int type, int after,
                    std::vector<int>& out);
    // The same for a step of a settle: the method 1 targets of collision type `type` other
    // than source that may lie within reach (a world box), their centres within reach padded
    // by their radii, in list order, into out.
    void Candidates(int source, const AABB& reach, int type, std::vector<int>& out);
    // The mesh targets of collision type `type` other than source whose world sphere may
    // touch reach (a world box), in list order, into out. Every one whose sphere touches it is
    // among them.
    void MeshCandidates(int source, const AABB& reach, int type, std::vector<int>& out) const;
    // Mesh target i's world sphere as the pass keeps it (see above).
    const TSphere& MeshSphere(int i) const { return slots_[std::size_t(i)].sphere; }
    // Entity i (and with it its descendants) moved: brings its place in the grid and its
    // mesh table up to date.
    void Refresh(int i);
    // Entity i's sweep start was kept (it did not move): brings its sweep interval up to date.
    void KeptStart(int i);

  private:
    enum class Where : std::uint8_t { None, Grid, Always };
    struct Slot {
        TEntity* e = nullptr;
        int type = 0; // 0: takes no part
        bool ellipsoid = false;
        bool in_grid = false; // a method 1 target of a type some sphere rule names
        bool mesh = false;    // a mesh of a type some mesh rule names
        int mesh_at = 0;      // its place in its type's mesh table
        TSphere sphere;       // a mesh's world sphere
        TVector target_radii;
        Where where = Where::None;
        int cell_lo[3] = {0, 0, 0}, cell_hi[3] = {0, 0, 0}; // the cells it is filed under
        double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};        // its sweep interval now
    };
    struct Node {
        int slot;
        int next;
    };
    // A mesh target and the box around its world sphere, widened by a few units of float
    // resolution (more than the rounding of the sphere test adds).
    struct MeshBox {
        int slot;
        float lo[3], hi[3];
    };

    // The cells interval [lo, hi] covers; false when it is not finite or too far out.
    bool CellRange(const double lo[3], const double hi[3], int clo[3], int chi[3]) const;
    // Files slot i where its interval now lies (or leaves it where it is when that still
    // covers the interval).
    void File(int i);
    void Unfile(int i);
    int* Head(std::uint64_t key, bool add);
    void Grow();
    void RefreshOne(int i, bool moved);
    // Slot i's mesh sphere and its box (its entry in the mesh table) taken afresh.
    void KeepMeshSphere(int i, MeshBox& box);
    // The targets whose interval meets [lo, hi] (see Candidates).
    void CandidatesIn(int source, const double lo[3], const double hi[3], int type, int after,
                      std::vector<int>& out);

    std::vector<Slot> slots_;
    std::unordered_map<int, std::vector<int>> of_type_;
    std::unordered_map<int, std::vector<MeshBox>> meshes_of_type_;
    std::vector<int> always_;
    // Cell (x, y, z) holds the points whose (coordinate - origin) / cell + 0.5 rounds down to
    // it (computed with per_cell_ = 1 / cell_; any mapping that never decreases will do).
    double cell_ = 1.0;
    double per_cell_ = 1.0;
    double origin_[3] = {0.0, 0.0, 0.0};
    std::vector<double> scratch_;
    // Open addressing: cell keys and the head of each cell's list of nodes.
    std::vector<std::uint64_t> keys_;
    std::vector<int> heads_;
    std::size_t used_ = 0;
    std::vector<Node> nodes_;
    int free_node_ = -1;
    // Entity to slot, made the first time a moving entity has children.
    std::unordered_map<const TEntity*, int> slot_of_;
};
