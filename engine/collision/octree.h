// TOctree: an optional spatial index over the triangles of one mesh.
//
// CreateOctree copies the mesh's triangles into one table (their corners, surface and index, in
// mesh order: surface by surface, triangle by triangle) and builds a tree of axis-aligned boxes
// over the exact bounds of its triangles. A node that holds at least max_polys triangles is
// split at its centre into eight children (an axis along which it is thin is not cut:
// kThinAxis); each child lists the triangles that reach into its octant (a
// triangle crossing a split plane is listed on both sides, whole, never cut). Every other node is
// a leaf and keeps its list: indices into the table, ascending, stored together with every other
// leaf's in one array. Polygon picks (engine/collision/pick.h) and sphere-to-mesh collisions then
// test only the triangles of the leaves whose boxes the pick segment or the swept sphere meets, and
// report a hit triangle's surface and index.
//
// The build runs level by level, so what a build may spend (nodes, list entries) goes to the
// largest nodes first and no leaf is left far larger than its neighbours; its time and memory
// grow with the triangles.
//
// The tree is a snapshot: later edits of the mesh do not reach it until CreateOctree runs again.
// The mesh holds the root (TMesh::octree, shared with copies of the mesh); each node holds its
// children and the shared triangle table. Everything is in the mesh's own coordinates, z as the
// commands give it.
//
// Child i of a split node covers the octant 4 x (above on x) + 2 x (above on y) + (above on z).
#pragma once

#include "engine/collision/polygon.h"
#include "engine/handle_access.h"
#include "engine/math/geometry.h"
#include "engine/math/vector.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class TOctree;
using OctreeRef = std::shared_ptr<TOctree>;
struct OctreeBlock;

// The triangles an octree was built from, shared by all its nodes.
struct OctreeTriangles {
    struct Triangle {
        // Corners in the order given when the triangle was added.
        std::array<TVector, 3> corners;
        // Index into `surfaces`, and the triangle's index within that surface.
        int surface = 0;
        int tri = 0;
    };
    // The mesh's surfaces when the tree was built, in mesh order.
    std::vector<SurfaceRef> surfaces;
    // Every triangle of those surfaces, in mesh order.
    std::vector<Triangle> triangles;
    // The leaves' lists, one after another; a leaf names its stretch (TOctree::Triangles).
    std::vector<int> leaf_entries;
    // Scratch of GatherTriangles: per triangle the number of the last walk that took it.
    mutable std::vector<std::uint32_t> marks;
    mutable std::uint32_t walks = 0;
};

class TOctree {
  public:
    // Bounds of a build without a level limit (max_levels 0). Small max_polys would otherwise
    // subdivide without end: around a point that max_polys or more triangles share (a fan, a
    // pole, a cone tip), along edges that enough triangles share, and everywhere for max_polys
    // 1. Such a build splits no more than kMaxLevels generations below the root (the deepest
    // nodes span 2^-16 of the mesh's extent) and makes no more nodes than its allowance: the
    // larger of kMaxNodes and kNodesPerTriangle per triangle of the mesh (within
    // kMaxExplicitNodes), nor more list entries than kEntriesPerTriangle per triangle (at least
    // kMinEntries). Once either is spent, the nodes still to be split become leaves, the largest
    // split first.
    static constexpr int kMaxLevels = 16;
    static constexpr int kMaxNodes = 1 << 17;
    static constexpr int kNodesPerTriangle = 2;
    static constexpr int kEntriesPerTriangle = 16;
    static constexpr int kMinEntries = 1 << 22;
    // What a build with an explicit max_levels may make: kMaxExplicitNodes nodes (about 210 MB)
    // and kMaxExplicitEntries list entries (256 MB). Such a build is honoured exactly or not at
    // all: one that would need more is refused before it takes the memory, with a warning that
    // says so, and the mesh keeps the octree it had.
    static constexpr int kMaxExplicitNodes = 1 << 21;
    static constexpr long long kMaxExplicitEntries = 1LL << 26;
    // A split cuts its node's box at the midpoint of every axis but a thin one: an axis along
    // which the box is less than kThinAxis of its largest extent is not cut (its split plane is
    // the box's upper face; the four children above it are empty, those below span it whole).
    static constexpr float kThinAxis = 0.5f;

    // Where a split cuts the node's box (its centre; on a thin axis, its upper face) and the
    // box's full extents. The box itself is `bounds`.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float w = 0.0f, h = 0.0f, d = 0.0f;
    // The box itself. A child's box runs exactly from its parent's bound to its parent's split
    // plane, so neighbouring boxes share their faces with no gap rounding could open.
    AABB bounds;
    // The eight children of a split node (`child[i]`, or a loop over `child`); all null for a
    // leaf. A handle to a child keeps its block of eight, and the tree's triangles, alive.
    class Children {
      public:
        OctreeRef operator[](std::size_t i) const;
        class iterator {
          public:
            OctreeRef operator*() const { return (*owner)[i]; }
            iterator& operator++() {
                ++i;
                return *this;
            }
            bool operator!=(const iterator& other) const { return i != other.i; }
            const Children* owner;
            std::size_t i;
        };
        iterator begin() const { return {this, 0}; }
        iterator end() const { return {this, 8}; }
        explicit operator bool() const { return block != nullptr; }

      private:
        friend class TOctree;
        friend class OctreeBuild;
        std::shared_ptr<OctreeBlock> block;
    };
    Children child;

    // Statistics the engine writes and never reads.
    // Triangle count of the mesh most recently given an octree.
    static int& no_polys_mesh;
    // Sum over every octree built since start of the lengths of the leaves' lists.
    static int& no_polys_octree;
    // Set to 0 by the collision pass before each octree walk; each leaf reached adds its length.
    static int& no_polys_active;

    // Builds a new octree for mesh and makes it the mesh's `octree` (replacing any old one).
    // Negative limits count as 0; both 0 is a fatal error ("Octree cannot be created - max_polys
    // or max_levels must be greater than 0"). max_polys 0 splits regardless of the triangles.
    // max_levels 0 means no limit, within kMaxLevels and the build's allowance. An explicit
    // max_levels is honoured as asked when the tree fits kMaxExplicitNodes and
    // kMaxExplicitEntries; otherwise nothing is built, the mesh keeps its previous octree and a
    // warning says so. Either way a node whose box is too small to be cut on any axis (float
    // resolution) stays a leaf. A null mesh is a no-op. Returns 0.
    static int CreateOctree(const MeshPtr& mesh, int max_polys, int max_levels);

    // 1 when the list names at least max_polys distinct triangle indices (always for 0), else 0.
    // Distinctness is by index alone, whatever the surface; the build splits a node by the same
    // rule over the triangles it lists.
    int TestTris(const PolygonList& list, int max_polys) const;
    // The number of distinct triangle indices in the list, counting no further than limit.
    int CountTris(const PolygonList& list, int limit) const;

    // The leaf's triangles: indices into the table (TriangleAt), ascending; empty for a split
    // node and for a leaf that received nothing.
    std::span<const int> Triangles() const;
    // Triangle i of the table this node belongs to.
    const OctreeTriangles::Triangle& TriangleAt(int i) const {
        return table->triangles[std::size_t(i)];
    }
    // The surface of a triangle of the table.
    const SurfaceRef& SurfaceOf(const OctreeTriangles::Triangle& t) const {
        return table->surfaces[std::size_t(t.surface)];
    }

    // The polygon pick of a mesh (a, b in the mesh's space; callers pass box_t = 1.0): leaves
    // whose boxes (see WalkBox) the segment enters no later than box_t and best_t are handed to
    // TPick::PickTriangles with best_t, nearer boxes first; a leaf that gives a hit lowers box_t
    // to the new best_t. A box entered after the best hit so far cannot hold a nearer one.
    // Returns 0.
    int OctPick(const TVector& a, const TVector& b, const MeshPtr& mesh, float& best_t,
                float& box_t) const;
    // The collision walk: every leaf whose box (see WalkBox) overlaps or touches box adds the
    // length of its list to no_polys_active and is handed to check. Children in index order.
    // Returns 0.
    int OctCollision(const AABB& box, const std::function<void(const TOctree&)>& check) const;
    // The triangles of every leaf whose box meets box, each once, in out (emptied first), in the
    // order the walk meets them (leaves in child order, each leaf's list ascending); adds the
    // leaves' list lengths to no_polys_active.
    void GatherTriangles(const AABB& box, std::vector<int>& out) const;
    // Colours the three corners of each triangle of this node red (255, 0, 0, alpha 1.0) for
    // inspection. Returns 0.
    int HighlightTris() const;

    // The node's box as min and max corners.
    AABB Box() const { return bounds; }
    // The box the walks test: the node's box widened by the distance within which a triangle is
    // still listed in it (the split tolerance) and a few units of float resolution, so no leaf
    // holding a triangle near the query is missed.
    const AABB& WalkBox() const { return walk; }
    bool IsLeaf() const { return !child; }
    // A split node's eight children themselves (none for a leaf).
    std::span<const TOctree> Nodes() const;

  private:
    friend class OctreeBuild;
    AABB walk;
    // The leaf's stretch of table->leaf_entries.
    int first = 0;
    int count = 0;
    // The tree's triangles, kept alive by the block that holds this node.
    const OctreeTriangles* table = nullptr;

    void SetBox(const AABB& box);
    // x, y, z from the box: where a split cuts it (see kThinAxis).
    void SetCentre();
    // True when some axis of the box has room for a plane strictly between its bounds.
    bool CanSplit() const;
    // box widened as WalkBox is.
    static AABB Widened(const AABB& box);
    template <class Visit> void ForEachLeaf(const AABB& box, Visit& visit) const;
};

// Nodes are made eight at a time (the root alone in a block of its own); a block keeps the
// tree's triangles alive for as long as any of its nodes is held.
struct OctreeBlock {
    std::shared_ptr<const OctreeTriangles> table;
    std::array<TOctree, 8> nodes;
};

inline OctreeRef TOctree::Children::operator[](std::size_t i) const {
    if (!block || i >= 8) return nullptr;
    return OctreeRef(block, &block->nodes[i]);
}

inline std::span<const TOctree> TOctree::Nodes() const {
    if (!child.block) return {};
    return {child.block->nodes.data(), child.block->nodes.size()};
}
