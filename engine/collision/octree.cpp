#include "engine/collision/octree.h"

#include "engine/collision/pick.h"
#include "engine/collision/triangle_reader.h"
#include "engine/engine_state.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "platform/error.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <numeric>
#include <string>
#include <unordered_set>
#include <utility>

int& TOctree::no_polys_mesh = engineState.world.counters.no_polys_mesh;
int& TOctree::no_polys_octree = engineState.world.counters.no_polys_octree;
int& TOctree::no_polys_active = engineState.world.counters.no_polys_active;

namespace {

using I64 = long long;

// Whether a mask of three bits has two or more set.
constexpr bool kTwoOrMore[8] = {false, false, false, true, false, true, true, true};

// How far the walks' boxes reach beyond a node's box, besides float resolution.
constexpr float kWalkMargin = 1e-4f;

// The number of distinct `tri` values among the non-null pieces, counting no further than limit.
int distinctTris(const PolygonList& list, int limit) {
    std::unordered_set<int> seen;
    for (const PolygonRef& p : list) {
        if (int(seen.size()) >= limit) break;
        if (p) seen.insert(p->tri);
    }
    return int(seen.size());
}

// Nodes of a tree split everywhere down to max_levels generations below the root, or -1 when
// that is more than limit.
long long FullTreeNodes(int max_levels, long long limit) {
    long long total = 0;
    long long level = 1;
    for (int k = 0; k <= max_levels; ++k) {
        total += level;
        if (total > limit) return -1;
        level *= 8;
    }
    return total;
}

bool FiniteCorners(const OctreeTriangles::Triangle& t) {
    for (const TVector& c : t.corners) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return false;
    }
    return true;
}

// The first triangle of the table with finite corners that no leaf lists, or -1.
int UnlistedTriangle(const OctreeTriangles& table) {
    std::vector<char> listed(table.triangles.size(), 0);
    for (int i : table.leaf_entries) listed[std::size_t(i)] = 1;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (!listed[i] && FiniteCorners(table.triangles[i])) return int(i);
    }
    return -1;
}

// What no split can separate: the largest area and the longest segment that max_polys or more
// triangles of distinct indices all cover (for max_polys 1, any triangle; otherwise triangles
// with the same three corners, or the same two on a shared edge). Every node whose box meets
// such a point lists all those triangles (the child that holds the point on each split's side
// lists every triangle through it), so it asks to be split again.
struct Inseparable {
    double area = 0.0;
    double length = 0.0;
};

double Distance(const TVector& a, const TVector& b) {
    const double d[3] = {double(a.x) - double(b.x), double(a.y) - double(b.y),
                         double(a.z) - double(b.z)};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

double Area(const std::array<TVector, 3>& c) {
    const double u[3] = {double(c[1].x) - c[0].x, double(c[1].y) - c[0].y, double(c[1].z) - c[0].z};
    const double v[3] = {double(c[2].x) - c[0].x, double(c[2].y) - c[0].y, double(c[2].z) - c[0].z};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    return 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

// Groups of equal keys (each a few corners, in an order of their own) among the triangles; for
// each group of at least max_polys distinct triangle indices, measure(first member) is offered.
template <std::size_t N, class Key, class Measure>
void SharedGroups(const OctreeTriangles& table, int max_polys, Key key, Measure measure) {
    using Corners = std::array<TVector, N>;
    std::vector<std::pair<Corners, int>> keyed;
    for (std::size_t i = 0; i < table.triangles.size(); ++i) {
        if (!FiniteCorners(table.triangles[i])) continue;
        key(table.triangles[i], [&](const Corners& k) { keyed.push_back({k, int(i)}); });
    }
    auto less = [](const Corners& a, const Corners& b) {
        for (std::size_t j = 0; j < N; ++j) {
            const float p[3] = {a[j].x, a[j].y, a[j].z}, q[3] = {b[j].x, b[j].y, b[j].z};
            for (int k = 0; k < 3; ++k) {
                if (p[k] != q[k]) return p[k] < q[k];
            }
        }
        return false;
    };
    std::sort(keyed.begin(), keyed.end(),
              [&](const auto& a, const auto& b) { return less(a.first, b.first); });
    std::vector<int> tris;
    for (std::size_t i = 0; i < keyed.size();) {
        std::size_t j = i;
        tris.clear();
        while (j < keyed.size() && !less(keyed[i].first, keyed[j].first)) {
            tris.push_back(table.triangles[std::size_t(keyed[j].second)].tri);
            ++j;
        }
        std::sort(tris.begin(), tris.end());
        if (std::unique(tris.begin(), tris.end()) - tris.begin() >= max_polys)
            measure(keyed[i].first);
        i = j;
    }
}

// Corners in ascending order (x, then y, then z).
template <std::size_t N> std::array<TVector, N> Sorted(std::array<TVector, N> c) {
    std::sort(c.begin(), c.end(), [](const TVector& a, const TVector& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    });
    return c;
}

Inseparable FindInseparable(const OctreeTriangles& table, int max_polys, bool edges) {
    Inseparable found;
    if (max_polys <= 1) {
        for (const OctreeTriangles::Triangle& t : table.triangles) {
            if (!FiniteCorners(t)) continue;
            const auto& c = t.corners;
            found.area = std::max(found.area, Area(c));
            found.length = std::max(
                {found.length, Distance(c[0], c[1]), Distance(c[1], c[2]), Distance(c[2], c[0])});
        }
        return found;
    }
    SharedGroups<3>(
        table, max_polys,
        [](const OctreeTriangles::Triangle& t, auto add) { add(Sorted(t.corners)); },
        [&](const std::array<TVector, 3>& c) {
            found.area = std::max(found.area, Area(c));
            found.length = std::max(
                {found.length, Distance(c[0], c[1]), Distance(c[1], c[2]), Distance(c[2], c[0])});
        });
    if (edges) {
        SharedGroups<2>(
            table, max_polys,
            [](const OctreeTriangles::Triangle& t, auto add) {
                for (int j = 0; j < 3; ++j) {
                    const TVector& a = t.corners[std::size_t(j)];
                    const TVector& b = t.corners[std::size_t((j + 1) % 3)];
                    if (a.x != b.x || a.y != b.y || a.z != b.z) add(Sorted<2>({a, b}));
                }
            },
            [&](const std::array<TVector, 2>& e) {
                found.length = std::max(found.length, Distance(e[0], e[1]));
            });
    }
    return found;
}

// A lower bound on the nodes an explicit build of max_levels under root would make, from what
// no split can separate; limit + 1 once it passes limit. At split level j a node's largest
// extent is E / 2^(j - 1) (E the root's: a split always halves the largest, and an axis it
// leaves whole is less than half of it), its diagonal at most sqrt(3) times that, and the
// nodes whose boxes meet the inseparable
// region cover it: at least length / diagonal of them along a segment, and area / (pi
// diagonal^2 / 4) over an area (no plane meets a box in more). Only levels whose boxes float
// resolution still lets a split cut (with a margin for the rounding of the planes) count.
long long CertainNodes(const Inseparable& x, const AABB& root, int max_levels, long long limit) {
    double extent = 0.0, magnitude = 0.0;
    for (int k = 0; k < 3; ++k) {
        extent = std::max(extent, double(root.max[k]) - double(root.min[k]));
        magnitude =
            std::max({magnitude, std::fabs(double(root.min[k])), std::fabs(double(root.max[k]))});
    }
    const double diagonal = std::sqrt(3.0) * extent;
    if (!(diagonal > 0.0) || !std::isfinite(diagonal)) return 1;
    // Rounding of the measures themselves: claim a little less than they give.
    constexpr double kShort = 0.999;
    long long nodes = 1;
    double scale = 1.0; // 2^-(j - 1)
    for (int j = 1; j <= max_levels; ++j, scale *= 0.5) {
        // A box's bounds are split planes, each a midpoint rounded once: at level j they lie
        // within j / 2 float units of their exact places, and a box two units wide still has
        // a float strictly inside.
        const double unit = double(FLT_EPSILON) * magnitude + double(FLT_MIN);
        if (extent * scale < double(j + 3) * unit) break;
        const double d = diagonal * scale;
        const double cells = std::max(
            {1.0, kShort * x.length / d, kShort * x.area / (std::numbers::pi * d * d / 4.0)});
        nodes += 8 * (long long)(std::min(std::floor(cells), double(limit)));
        if (nodes > limit) return limit + 1;
    }
    return nodes;
}

void RefuseBuild(int max_polys, int max_levels, const std::string& what) {
    Warning("CreateOctree: max_polys " + std::to_string(max_polys) + " with max_levels " +
            std::to_string(max_levels) + " needs more than " + what +
            "; no octree built, the mesh keeps the one it had");
}

} // namespace

// One CreateOctree: the table, the level-by-level split and what it may spend.
class OctreeBuild {
  public:
    OctreeBuild(std::shared_ptr<OctreeTriangles> table, int max_polys, int max_levels)
        : table_(std::move(table)), max_polys_(max_polys), explicit_(max_levels > 0),
          max_levels_(max_levels > 0 ? max_levels : TOctree::kMaxLevels) {
        const long long n = I64(table_->triangles.size());
        if (explicit_) {
            node_allowance_ = TOctree::kMaxExplicitNodes;
            entry_allowance_ = TOctree::kMaxExplicitEntries;
        } else {
            node_allowance_ = std::clamp<long long>(n * TOctree::kNodesPerTriangle,
                                                    TOctree::kMaxNodes, TOctree::kMaxExplicitNodes);
            entry_allowance_ =
                std::max<long long>(n * TOctree::kEntriesPerTriangle, TOctree::kMinEntries);
        }
        Measure();
    }

    // Builds the subtree of root from every triangle. False when an explicit build would take
    // more than it may (nothing is kept then).
    bool Run(TOctree& root) {
        // The lists of the level being split lie one after another in `lists`, those of the
        // next level in `next_lists`; the two change places level by level.
        const std::size_t n = table_->triangles.size();
        // Both take room for the most a level of a default build can hold, once: a level
        // writes where the level before last did, so its pages are touched once per build, not
        // once per level. (Room not written to costs address space only.)
        const std::size_t room = n * std::size_t(TOctree::kEntriesPerTriangle) + 64;
        std::vector<int> lists, next_lists;
        lists.reserve(room);
        next_lists.reserve(room);
        lists.resize(n);
        std::iota(lists.begin(), lists.end(), 0);
        // The leaves' lists together hold each triangle about twice.
        table_->leaf_entries.reserve(n * 2);
        std::vector<Pending> level{{&root, 0, lists.size()}};
        long long nodes = 1;
        bool spent = false;
        for (int depth = 1; !level.empty(); ++depth) {
            auto list = [&lists](const Pending& p) {
                return std::span<const int>(lists.data() + p.first, p.count);
            };
            // Which nodes of this level ask to be split, largest first.
            std::vector<std::size_t> want;
            if (!spent && depth <= max_levels_) {
                for (std::size_t i = 0; i < level.size(); ++i) {
                    if (Wants(list(level[i])) && level[i].node->CanSplit()) want.push_back(i);
                }
            }
            if (nodes + 8 * I64(want.size()) > node_allowance_) {
                if (explicit_) return Refuse(std::to_string(node_allowance_) + " nodes");
                std::stable_sort(want.begin(), want.end(), [&](std::size_t p, std::size_t q) {
                    return level[p].count > level[q].count;
                });
                want.resize(std::size_t((node_allowance_ - nodes) / 8));
                spent = true;
            }
            std::vector<char> split(level.size(), 0);
            for (std::size_t i : want) split[i] = 1;

            // The entries this level keeps in leaves, then those of the next level, split by
            // split, largest first, while they fit.
            long long held = entries_;
            for (std::size_t i = 0; i < level.size(); ++i) {
                if (!split[i]) held += I64(level[i].count);
            }
            std::vector<Pending> next;
            next_lists.clear();
            for (std::size_t i : want) {
                Pending& p = level[i];
                const std::size_t start = next_lists.size();
                std::array<std::size_t, 8> counts{};
                Split(*p.node, list(p), next_lists, counts);
                const long long size = I64(next_lists.size() - start);
                if (held + size > entry_allowance_) {
                    if (explicit_)
                        return Refuse(std::to_string(entry_allowance_) + " list entries");
                    next_lists.resize(start);
                    split[i] = 0;
                    held += I64(p.count);
                    spent = true;
                    continue;
                }
                held += size;
                MakeChildren(*p.node);
                std::size_t first = start;
                for (std::size_t c = 0; c < 8; ++c) {
                    next.push_back({&p.node->child.block->nodes[c], first, counts[c]});
                    first += counts[c];
                }
                nodes += 8;
            }
            for (std::size_t i = 0; i < level.size(); ++i) {
                if (!split[i]) MakeLeaf(*level[i].node, list(level[i]));
            }
            level = std::move(next);
            lists.swap(next_lists);
        }
        return true;
    }

    long long Entries() const { return entries_; }
    // What an explicit build ran short of ("2097152 nodes", say), when Run refused it.
    const std::string& Refused() const { return refused_; }

  private:
    // A node of the level being built and its list (a stretch of that level's lists).
    struct Pending {
        TOctree* node;
        std::size_t first;
        std::size_t count;
    };

    std::shared_ptr<OctreeTriangles> table_;
    int max_polys_;
    bool explicit_;
    int max_levels_;
    long long node_allowance_ = 0;
    long long entry_allowance_ = 0;
    long long entries_ = 0;
    std::string refused_;
    // Which triangle indices the current count has seen (those marked with stamp_).
    std::vector<unsigned> seen_;
    unsigned stamp_ = 0;
    // Per triangle: its box.
    std::vector<AABB> boxes_;
    // Split's lists per octant.
    std::array<std::vector<int>, 8> buckets_;

    void Measure() {
        const std::size_t n = table_->triangles.size();
        boxes_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& c = table_->triangles[i].corners;
            AABB& b = boxes_[i];
            const float v[3][3] = {
                {c[0].x, c[0].y, c[0].z}, {c[1].x, c[1].y, c[1].z}, {c[2].x, c[2].y, c[2].z}};
            for (int k = 0; k < 3; ++k) {
                b.min[k] = std::min({v[0][k], v[1][k], v[2][k]});
                b.max[k] = std::max({v[0][k], v[1][k], v[2][k]});
            }
        }
    }

    // Whether the node's list names at least max_polys distinct triangle indices (by index
    // alone, whatever the surface, as TOctree::TestTris counts).
    bool Wants(std::span<const int> tris) {
        if (max_polys_ <= 0) return true;
        if (I64(tris.size()) < max_polys_) return false;
        if (table_->surfaces.size() <= 1) return true;
        ++stamp_;
        int distinct = 0;
        for (int i : tris) {
            const std::size_t tri = std::size_t(table_->triangles[std::size_t(i)].tri);
            if (tri >= seen_.size()) seen_.resize(tri + 1, 0);
            if (seen_[tri] == stamp_) continue;
            seen_[tri] = stamp_;
            if (++distinct >= max_polys_) return true;
        }
        return false;
    }

    bool Refuse(std::string what) {
        refused_ = std::move(what);
        return false;
    }

    // Whether triangle i touches box: the separating-axis test of a triangle against a box (the
    // box's axes, the triangle's plane and the nine crossings of their edges), worked in double
    // precision from the float corners, so that it holds down to boxes near float resolution;
    // a margin far above its rounding keeps every touching triangle in.
    bool Reaches(int i, const AABB& box) const {
        const AABB& b = boxes_[std::size_t(i)];
        // A corner within the box touches it: no rounding in that.
        for (const TVector& p : table_->triangles[std::size_t(i)].corners) {
            if (p.x >= box.min[0] && p.x <= box.max[0] && p.y >= box.min[1] && p.y <= box.max[1] &&
                p.z >= box.min[2] && p.z <= box.max[2])
                return true;
        }
        double c[3], e[3], v[3][3];
        double here = 0.0, reach = 0.0;
        for (int k = 0; k < 3; ++k) {
            here = std::max({here, std::fabs(double(box.min[k])), std::fabs(double(box.max[k]))});
            reach = std::max({reach, std::fabs(double(b.min[k])), std::fabs(double(b.max[k]))});
        }
        // Two float units of the box's coordinates, more than the rounding of its planes, and
        // far more than the rounding of this test in double over the triangle's reach: a
        // triangle that touches the box is never taken as apart.
        const double slack = 2.0 * double(FLT_EPSILON) * here + 1e-9 * reach + double(FLT_MIN);
        for (int k = 0; k < 3; ++k) {
            c[k] = (double(box.min[k]) + double(box.max[k])) * 0.5;
            e[k] = (double(box.max[k]) - double(box.min[k])) * 0.5 + slack;
            if (b.min[k] - c[k] > e[k] || b.max[k] - c[k] < -e[k]) return false;
        }
        const auto& t = table_->triangles[std::size_t(i)].corners;
        for (int j = 0; j < 3; ++j) {
            v[j][0] = double(t[std::size_t(j)].x) - c[0];
            v[j][1] = double(t[std::size_t(j)].y) - c[1];
            v[j][2] = double(t[std::size_t(j)].z) - c[2];
        }
        // Separated along axis a when the triangle's projections all lie beyond the box's.
        auto apart = [&](const double(&a)[3]) {
            const double r =
                e[0] * std::fabs(a[0]) + e[1] * std::fabs(a[1]) + e[2] * std::fabs(a[2]);
            double lo = 0.0, hi = 0.0;
            for (int j = 0; j < 3; ++j) {
                const double p = a[0] * v[j][0] + a[1] * v[j][1] + a[2] * v[j][2];
                lo = j == 0 ? p : std::min(lo, p);
                hi = j == 0 ? p : std::max(hi, p);
            }
            return lo > r || hi < -r;
        };
        double f[3][3];
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) f[j][k] = v[(j + 1) % 3][k] - v[j][k];
        }
        const double n[3] = {f[0][1] * f[1][2] - f[0][2] * f[1][1],
                             f[0][2] * f[1][0] - f[0][0] * f[1][2],
                             f[0][0] * f[1][1] - f[0][1] * f[1][0]};
        if (apart(n)) return false;
        for (int j = 0; j < 3; ++j) {
            const double ax[3] = {0.0, -f[j][2], f[j][1]};
            const double ay[3] = {f[j][2], 0.0, -f[j][0]};
            const double az[3] = {-f[j][1], f[j][0], 0.0};
            if (apart(ax) || apart(ay) || apart(az)) return false;
        }
        return true;
    }

    // The parent's list split among its eight octants, appended to out one octant after
    // another, each list ascending; their lengths in counts. One pass over the list: each
    // triangle goes to the octants on whose side of every split plane it reaches and whose
    // boxes it touches.
    void Split(const TOctree& parent, std::span<const int> tris, std::vector<int>& out,
               std::array<std::size_t, 8>& counts) {
        const float centre[3] = {parent.x, parent.y, parent.z};
        // An axis the node does not cut (its plane at the box's upper face): nothing goes above.
        bool cut[3];
        AABB boxes[8];
        for (int k = 0; k < 3; ++k) cut[k] = centre[k] < parent.bounds.max[k];
        for (int c = 0; c < 8; ++c) {
            for (int k = 0; k < 3; ++k) {
                const bool upper = (c & (4 >> k)) != 0;
                boxes[c].min[k] = upper ? centre[k] : parent.bounds.min[k];
                boxes[c].max[k] = upper ? parent.bounds.max[k] : centre[k];
            }
        }
        for (std::vector<int>& bucket : buckets_) bucket.clear();
        const float* lo_bound = parent.bounds.min;
        const float* hi_bound = parent.bounds.max;
        for (int i : tris) {
            const AABB& b = boxes_[std::size_t(i)];
            // Per axis (bit 4 >> k of each mask): the sides of the plane the triangle reaches,
            // below (down to it at least) and above (beyond it); what lies on the plane goes
            // below alone, as the lower box holds it.
            const unsigned below = (b.min[0] <= centre[0] ? 4u : 0u) |
                                   (b.min[1] <= centre[1] ? 2u : 0u) |
                                   (b.min[2] <= centre[2] ? 1u : 0u);
            const unsigned above = (cut[0] && b.max[0] > centre[0] ? 4u : 0u) |
                                   (cut[1] && b.max[1] > centre[1] ? 2u : 0u) |
                                   (cut[2] && b.max[2] > centre[2] ? 1u : 0u);
            if ((below & above) == 0) {
                // On one side of every plane: where it touches the parent's box lies in that
                // octant.
                buckets_[above].push_back(i);
                continue;
            }
            // Whether it lies within the lower or the upper box, per axis.
            unsigned within_low = 0, within_high = 0;
            for (int k = 0; k < 3; ++k) {
                const unsigned bit = 4u >> k;
                if (b.min[k] >= lo_bound[k] && b.max[k] <= centre[k]) within_low |= bit;
                if (b.min[k] >= centre[k] && b.max[k] <= hi_bound[k]) within_high |= bit;
            }
            // The octants reached: above on the axes it reaches only above, and either side
            // on those it reaches on both (every subset of them, largest first).
            const unsigned both = below & above;
            const unsigned forced = above & ~below;
            for (unsigned free = both;; free = (free - 1) & both) {
                const unsigned c = forced | free;
                // The triangle touches the parent's box and reaches into this octant's side of
                // every split plane. So when its box lies within this box on two axes, it
                // touches this box: along its way from where it meets the parent's box to
                // where it crosses the third axis's plane, it stays within this box on the
                // other two.
                const unsigned inside = (c & within_high) | (~c & 7u & within_low);
                if (kTwoOrMore[inside] || Reaches(i, boxes[c])) buckets_[c].push_back(i);
                if (free == 0) break;
            }
        }
        for (std::size_t c = 0; c < 8; ++c) {
            counts[c] = buckets_[c].size();
            out.insert(out.end(), buckets_[c].begin(), buckets_[c].end());
        }
    }

    void MakeChildren(TOctree& parent) {
        // The eight children in one block.
        auto block = std::make_shared<OctreeBlock>();
        block->table = table_;
        const float split_at[3] = {parent.x, parent.y, parent.z};
        for (int i = 0; i < 8; ++i) {
            TOctree& node = block->nodes[std::size_t(i)];
            AABB box;
            // The child's box: from the parent's bound to the parent's split plane, exactly.
            for (int k = 0; k < 3; ++k) {
                const bool above = (i & (4 >> k)) != 0;
                box.min[k] = above ? split_at[k] : parent.bounds.min[k];
                box.max[k] = above ? parent.bounds.max[k] : split_at[k];
            }
            node.SetBox(box);
            node.SetCentre();
            node.w = box.max[0] - box.min[0];
            node.h = box.max[1] - box.min[1];
            node.d = box.max[2] - box.min[2];
            node.table = table_.get();
        }
        parent.child.block = std::move(block);
    }

    void MakeLeaf(TOctree& node, std::span<const int> tris) {
        node.first = int(table_->leaf_entries.size());
        node.count = int(tris.size());
        table_->leaf_entries.insert(table_->leaf_entries.end(), tris.begin(), tris.end());
        entries_ += I64(tris.size());
    }
};

int TOctree::CreateOctree(const MeshPtr& mesh, int max_polys, int max_levels) {
    if (!mesh) return 0;
    max_polys = std::max(max_polys, 0);
    max_levels = std::max(max_levels, 0);
    if (max_polys == 0 && max_levels == 0) {
        RuntimeError("Octree cannot be created - max_polys or max_levels must be greater than 0");
    }
    if (max_levels > 0 && max_polys == 0 && FullTreeNodes(max_levels, kMaxExplicitNodes) < 0) {
        RefuseBuild(max_polys, max_levels, std::to_string(kMaxExplicitNodes) + " nodes");
        return 0;
    }

    // A build without a level limit is never refused: the old tree goes first, so the two are
    // not held at once (copies of the mesh that share it keep it).
    if (max_levels == 0) mesh->octree.reset();

    // The table: every triangle of every surface, in mesh order, as it stands now.
    auto table = std::make_shared<OctreeTriangles>();
    std::size_t n = 0;
    for (int s = 1; s <= mesh->CountSurfaces(); ++s) {
        if (SurfaceRef surf = mesh->GetSurface(s)) n += std::size_t(surf->CountTriangles());
    }
    table->triangles.reserve(n);
    for (int s = 1; s <= mesh->CountSurfaces(); ++s) {
        SurfaceRef surf = mesh->GetSurface(s);
        if (!surf) continue;
        const int index = int(table->surfaces.size());
        table->surfaces.push_back(surf);
        // Triangles beyond the index array (no area) are left out: nothing can meet them.
        const TriangleReader reader(*surf, surf->vert_coords);
        TVector c[3];
        for (int t = 0; t < reader.Count(); ++t) {
            reader.Corners(t, c);
            table->triangles.push_back({{c[0], c[1], c[2]}, index, t});
        }
    }

    auto root_block = std::make_shared<OctreeBlock>();
    root_block->table = table;
    const OctreeRef root(root_block, &root_block->nodes[0]);
    root->table = table.get();
    // The root box: the exact bounds of the triangles' corners (a triangle with a corner that
    // is not finite has no plane: nothing meets it, and it gives no bounds).
    AABB box;
    bool any = false;
    for (const OctreeTriangles::Triangle& t : table->triangles) {
        if (!FiniteCorners(t)) continue;
        for (const TVector& c : t.corners) {
            const float v[3] = {c.x, c.y, c.z};
            for (int k = 0; k < 3; ++k) {
                box.min[k] = any ? std::min(box.min[k], v[k]) : v[k];
                box.max[k] = any ? std::max(box.max[k], v[k]) : v[k];
            }
            any = true;
        }
    }
    if (!any) box = AABB{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    root->SetBox(box);
    root->SetCentre();
    root->w = box.max[0] - box.min[0];
    root->h = box.max[1] - box.min[1];
    root->d = box.max[2] - box.min[2];

    // A request whose inseparable triangles alone need more nodes than an explicit build may
    // make is refused now, before it takes the time and memory of finding that out. A shared
    // edge can only need that many at deep levels, where the search for shared edges is worth
    // its cost.
    if (max_levels > 0) {
        const Inseparable x = FindInseparable(*table, max_polys, max_levels >= 16);
        if (CertainNodes(x, box, max_levels, kMaxExplicitNodes) > kMaxExplicitNodes) {
            RefuseBuild(max_polys, max_levels, std::to_string(kMaxExplicitNodes) + " nodes");
            return 0;
        }
    }

    OctreeBuild build(table, max_polys, max_levels);
    if (!build.Run(*root)) {
        RefuseBuild(max_polys, max_levels, build.Refused());
        return 0;
    }
    // Every triangle that something could meet must be listed in some leaf, or the tree would
    // change what picks and collisions find; one that is not (a fault of the build) leaves the
    // mesh without this tree, to be met triangle by triangle.
    if (const int lost = UnlistedTriangle(*table); lost >= 0) {
        const OctreeTriangles::Triangle& t = table->triangles[std::size_t(lost)];
        Warning("CreateOctree: triangle " + std::to_string(t.tri) + " of surface " +
                std::to_string(t.surface + 1) + " lies in no leaf; no octree built");
        return 0;
    }
    if (table->leaf_entries.capacity() >
        table->leaf_entries.size() + table->leaf_entries.size() / 4)
        table->leaf_entries.shrink_to_fit();
    mesh->octree = root;
    no_polys_mesh = int(n);
    no_polys_octree += int(build.Entries());
    return 0;
}

int TOctree::TestTris(const PolygonList& list, int max_polys) const {
    if (max_polys <= 0) return 1;
    return distinctTris(list, max_polys) >= max_polys ? 1 : 0;
}

int TOctree::CountTris(const PolygonList& list, int limit) const {
    return distinctTris(list, std::max(limit, 0));
}

std::span<const int> TOctree::Triangles() const {
    if (!table || count == 0) return {};
    return {table->leaf_entries.data() + first, std::size_t(count)};
}

AABB TOctree::Widened(const AABB& box) {
    AABB wide = box;
    for (int k = 0; k < 3; ++k) {
        const float scale = std::max(std::fabs(box.min[k]), std::fabs(box.max[k]));
        const float margin = kWalkMargin + 8.0f * FLT_EPSILON * scale;
        wide.min[k] -= margin;
        wide.max[k] += margin;
    }
    return wide;
}

void TOctree::SetBox(const AABB& box) {
    bounds = box;
    walk = Widened(box);
}

void TOctree::SetCentre() {
    float* centre[3] = {&x, &y, &z};
    float largest = 0.0f;
    for (int k = 0; k < 3; ++k) largest = std::max(largest, bounds.max[k] - bounds.min[k]);
    for (int k = 0; k < 3; ++k) {
        // The midpoint, rounded once (the sum of two floats is exact in double); on a thin
        // axis the upper face, where no split cuts.
        const bool thin = bounds.max[k] - bounds.min[k] < largest * kThinAxis;
        *centre[k] =
            thin ? bounds.max[k] : float((double(bounds.min[k]) + double(bounds.max[k])) * 0.5);
    }
}

bool TOctree::CanSplit() const {
    const float centre[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) {
        if (bounds.min[k] < centre[k] && centre[k] < bounds.max[k]) return true;
    }
    return false;
}

template <class Visit> void TOctree::ForEachLeaf(const AABB& box, Visit& visit) const {
    // Boxes that touch (a shared face, edge or corner) count as meeting.
    for (int k = 0; k < 3; ++k) {
        if (box.min[k] > walk.max[k] || box.max[k] < walk.min[k]) return;
    }
    if (IsLeaf()) {
        no_polys_active += count;
        visit(*this);
        return;
    }
    for (const TOctree& c : Nodes()) c.ForEachLeaf(box, visit);
}

int TOctree::OctCollision(const AABB& box, const std::function<void(const TOctree&)>& check) const {
    auto visit = [&check](const TOctree& leaf) {
        if (check) check(leaf);
    };
    ForEachLeaf(box, visit);
    return 0;
}

void TOctree::GatherTriangles(const AABB& box, std::vector<int>& out) const {
    out.clear();
    if (!table) return;
    // A triangle listed in several of the leaves is taken at the first: marked with this walk's
    // number.
    std::vector<std::uint32_t>& marks = table->marks;
    if (marks.size() != table->triangles.size()) marks.assign(table->triangles.size(), 0);
    if (++table->walks == 0) {
        std::fill(marks.begin(), marks.end(), 0);
        table->walks = 1;
    }
    const std::uint32_t walk_number = table->walks;
    auto visit = [&out, &marks, walk_number](const TOctree& leaf) {
        for (int i : leaf.Triangles()) {
            if (marks[std::size_t(i)] == walk_number) continue;
            marks[std::size_t(i)] = walk_number;
            out.push_back(i);
        }
    };
    ForEachLeaf(box, visit);
}

namespace {

// Where the segment a + s (b - a), s in 0..1, enters box (0 when a lies inside), or a value
// above 1 when it misses; inv holds 1 / (b - a) per axis (infinite on an axis it runs along).
float EntryOf(const TVector& a, const float (&inv)[3], const float (&dir)[3], const AABB& box) {
    const float start[3] = {a.x, a.y, a.z};
    float lo = 0.0f, hi = 1.0f;
    for (int k = 0; k < 3; ++k) {
        if (dir[k] == 0.0f) {
            if (start[k] < box.min[k] || start[k] > box.max[k]) return 2.0f;
            continue;
        }
        float t1 = (box.min[k] - start[k]) * inv[k];
        float t2 = (box.max[k] - start[k]) * inv[k];
        if (t1 > t2) std::swap(t1, t2);
        lo = std::max(lo, t1);
        hi = std::min(hi, t2);
        if (!(lo <= hi)) return 2.0f;
    }
    return lo;
}

struct PickWalk {
    TVector a, b;
    float dir[3];
    float inv[3];
    const MeshPtr* mesh;
    // The table index of the triangle of this mesh that gave the best hit so far (-1: none).
    int best_order = -1;

    // The node entered at entry: its leaf triangles, or its children nearest first.
    void Visit(const TOctree& node, float entry, float& best_t, float& box_t) {
        if (entry > std::min(box_t, best_t)) return;
        if (node.IsLeaf()) {
            if (TPick::PickTriangles(a, b, node, node.Triangles(), *mesh, best_t, best_order))
                box_t = best_t;
            return;
        }
        std::array<std::pair<float, const TOctree*>, 8> order;
        int n = 0;
        for (const TOctree& c : node.Nodes()) {
            const float t = EntryOf(a, inv, dir, c.WalkBox());
            if (t <= 1.0f) order[std::size_t(n++)] = {t, &c};
        }
        // Nearest first (an insertion sort: eight at most).
        for (int i = 1; i < n; ++i) {
            for (int j = i; j > 0 && order[std::size_t(j)].first < order[std::size_t(j - 1)].first;
                 --j) {
                std::swap(order[std::size_t(j)], order[std::size_t(j - 1)]);
            }
        }
        for (int i = 0; i < n; ++i) {
            Visit(*order[std::size_t(i)].second, order[std::size_t(i)].first, best_t, box_t);
        }
    }
};

} // namespace

int TOctree::OctPick(const TVector& a, const TVector& b, const MeshPtr& mesh, float& best_t,
                     float& box_t) const {
    PickWalk walk_{a, b, {b.x - a.x, b.y - a.y, b.z - a.z}, {}, &mesh, -1};
    for (int k = 0; k < 3; ++k) walk_.inv[k] = 1.0f / walk_.dir[k];
    if (walk_.dir[0] == 0.0f && walk_.dir[1] == 0.0f && walk_.dir[2] == 0.0f) return 0;
    // A triangle is listed whole in every leaf it reaches into, so its hit may lie outside the
    // leaf that found it; but every hit lies in some leaf listing its triangle, and that leaf is
    // entered no later than the hit. So only boxes entered after the best hit so far can be
    // skipped, and visiting nearer boxes first skips the most.
    const float entry = EntryOf(a, walk_.inv, walk_.dir, walk);
    if (entry > 1.0f) return 0;
    walk_.Visit(*this, entry, best_t, box_t);
    return 0;
}

int TOctree::HighlightTris() const {
    for (int i : Triangles()) {
        const OctreeTriangles::Triangle& t = TriangleAt(i);
        const SurfaceRef& surf = SurfaceOf(t);
        if (!surf) continue;
        for (int corner = 0; corner < 3; ++corner) {
            surf->VertexColor(surf->TriangleVertex(t.tri, corner), 255.0f, 0.0f, 0.0f, 1.0f);
        }
    }
    return 0;
}
