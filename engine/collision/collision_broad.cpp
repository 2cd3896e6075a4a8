// The collision pass's buckets by collision type and its grid over ellipsoid targets.
#include "engine/collision/collision_broad.h"

#include "engine/engine_state.h"
#include "engine/flags.h"
#include "engine/scene/entity.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_set>

namespace {

// Cell coordinates stay within +-kCellLimit, so three of them pack into one key.
constexpr int kCellBits = 21;
constexpr double kCellLimit = double((1 << (kCellBits - 1)) - 1);
// A target spanning more cells than this on an axis goes to the list every query returns.
constexpr int kMaxSpan = 4;
// A query over more cells than this walks the targets of the type instead.
constexpr long kMaxQueryCells = 512;
constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

std::uint64_t CellKey(int x, int y, int z) {
    const auto part = [](int c) { return std::uint64_t(c + (1 << (kCellBits - 1))); };
    return part(x) << (2 * kCellBits) | part(y) << kCellBits | part(z);
}

// The sweep interval of an entity on each axis, from its old and current positions padded by
// r, widened by a few units of float resolution at its coordinates: more than the rounding of
// the box test, whose every term comes from these coordinates and radii, can add.
void SweepInterval(const TEntity& e, const TVector& r, double lo[3], double hi[3]) {
    const double was[3] = {e.old_x, e.old_y, e.old_z};
    const double now[3] = {e.EntityX(1), e.EntityY(1), e.EntityZ(1)};
    const double pad[3] = {r.x, r.y, r.z};
    for (int k = 0; k < 3; ++k) {
        const double margin =
            4.0 * double(FLT_EPSILON) * (std::fabs(was[k]) + std::fabs(now[k]) + pad[k]);
        lo[k] = std::min(was[k], now[k]) - pad[k] - margin;
        hi[k] = std::max(was[k], now[k]) + pad[k] + margin;
    }
}

} // namespace

void CollisionBroadPhaseFree::operator()(CollisionBroadPhase* broad) const {
    delete broad;
}

void CollisionBroadPhase::Begin(const std::vector<EntityPtr>& entities,
                                const std::vector<CollisionRef>& rules) {
    slots_.assign(entities.size(), Slot{});
    for (auto& bucket : of_type_) bucket.second.clear();
    always_.clear();
    nodes_.clear();
    free_node_ = -1;
    slot_of_.clear();
    std::unordered_set<int> sphere_types;
    for (const CollisionRef& rule : rules) {
        if (rule && rule->method == SPHERECOLLISION) sphere_types.insert(rule->des_type);
    }
    std::vector<double>& extents = scratch_;
    extents.clear();
    std::size_t targets = 0;
    for (std::size_t i = 0; i < entities.size(); ++i) {
        TEntity* e = entities[i].get();
        Slot& s = slots_[i];
        s.e = e;
        if (!e || e->collision_type == 0 || e->EntityHidden() != 0) continue;
        s.type = e->collision_type;
        of_type_[s.type].push_back(int(i));
        if (sphere_types.count(s.type) == 0) continue;
        s.target_radii = TCollision::TargetRadii(*e);
        s.ellipsoid = std::isfinite(s.target_radii.x) && std::isfinite(s.target_radii.y) &&
                      std::isfinite(s.target_radii.z);
        s.in_grid = s.ellipsoid;
        if (!s.in_grid) continue;
        ++targets;
        double lo[3], hi[3];
        SweepInterval(*e, s.target_radii, lo, hi);
        const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        if (std::isfinite(extent)) extents.push_back(extent);
    }
    // Cells twice as wide as the median target's sweep, so that most targets lie in one or two
    // cells along each axis, centred on the first target (a scene on a plane then lies in one
    // layer of cells).
    cell_ = 1.0;
    if (!extents.empty()) {
        auto mid = extents.begin() + std::ptrdiff_t(extents.size() / 2);
        std::nth_element(extents.begin(), mid, extents.end());
        if (*mid > 0.0 && std::isfinite(2.0 * *mid)) cell_ = 2.0 * *mid;
    }
    per_cell_ = 1.0 / cell_;
    for (double& o : origin_) o = 0.0;
    for (const Slot& s : slots_) {
        const double c[3] = {s.e ? s.e->EntityX(1) : 0.0, s.e ? s.e->EntityY(1) : 0.0,
                             s.e ? s.e->EntityZ(1) : 0.0};
        if (s.in_grid && std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2])) {
            for (int k = 0; k < 3; ++k) origin_[k] = c[k];
            break;
        }
    }
    // Room for every target in a few cells without growing; a table much larger than this pass
    // needs (kept from a crowded pass) is let go.
    std::size_t capacity = 64;
    while (capacity < 8 * targets) capacity *= 2;
    if (keys_.size() < capacity || keys_.size() > 8 * capacity) {
        keys_.assign(capacity, kEmpty);
        heads_.assign(capacity, -1);
    } else {
        std::fill(keys_.begin(), keys_.end(), kEmpty);
    }
    used_ = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].in_grid) File(int(i));
    }
}

const std::vector<int>& CollisionBroadPhase::OfType(int type) const {
    static const std::vector<int> none;
    const auto it = of_type_.find(type);
    return it == of_type_.end() ? none : it->second;
}

bool CollisionBroadPhase::CellRange(const double lo[3], const double hi[3], int clo[3],
                                    int chi[3]) const {
    for (int k = 0; k < 3; ++k) {
        const double a = std::floor((lo[k] - origin_[k]) * per_cell_ + 0.5);
        const double b = std::floor((hi[k] - origin_[k]) * per_cell_ + 0.5);
        // Also false for NaN.
        if (!(a >= -kCellLimit && b <= kCellLimit)) return false;
        clo[k] = int(a);
        chi[k] = int(b);
    }
    return true;
}

int* CollisionBroadPhase::Head(std::uint64_t key, bool add) {
    if (add && 2 * (used_ + 1) > keys_.size()) Grow();
    const std::size_t mask = keys_.size() - 1;
    for (std::size_t h = std::size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;;
         h = (h + 1) & mask) {
        if (keys_[h] == key) return &heads_[h];
        if (keys_[h] == kEmpty) {
            if (!add) return nullptr;
            keys_[h] = key;
            heads_[h] = -1;
            ++used_;
            return &heads_[h];
        }
    }
}

void CollisionBroadPhase::Grow() {
    std::vector<std::uint64_t> keys(keys_.size() * 2, kEmpty);
    std::vector<int> heads(keys.size(), -1);
    const std::size_t mask = keys.size() - 1;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == kEmpty) continue;
        std::size_t h = std::size_t((keys_[i] * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (keys[h] != kEmpty) h = (h + 1) & mask;
        keys[h] = keys_[i];
        heads[h] = heads_[i];
    }
    keys_.swap(keys);
    heads_.swap(heads);
}

void CollisionBroadPhase::Unfile(int i) {
    Slot& s = slots_[std::size_t(i)];
    if (s.where == Where::Always) {
        always_.erase(std::find(always_.begin(), always_.end(), i));
    } else if (s.where == Where::Grid) {
        for (int x = s.cell_lo[0]; x <= s.cell_hi[0]; ++x) {
            for (int y = s.cell_lo[1]; y <= s.cell_hi[1]; ++y) {
                for (int z = s.cell_lo[2]; z <= s.cell_hi[2]; ++z) {
                    int* link = Head(CellKey(x, y, z), false);
                    while (link && *link >= 0 && nodes_[std::size_t(*link)].slot != i) {
                        link = &nodes_[std::size_t(*link)].next;
                    }
                    if (!link || *link < 0) continue;
                    const int node = *link;
                    *link = nodes_[std::size_t(node)].next;
                    nodes_[std::size_t(node)].next = free_node_;
                    free_node_ = node;
                }
            }
        }
    }
    s.where = Where::None;
}

void CollisionBroadPhase::File(int i) {
    Slot& s = slots_[std::size_t(i)];
    double* lo = s.lo;
    double* hi = s.hi;
    SweepInterval(*s.e, s.target_radii, lo, hi);
    int clo[3], chi[3];
    bool fits = CellRange(lo, hi, clo, chi);
    for (int k = 0; fits && k < 3; ++k) fits = chi[k] - clo[k] < kMaxSpan;
    if (!fits) {
        if (s.where == Where::Always) return;
        Unfile(i);
        always_.push_back(i);
        s.where = Where::Always;
        return;
    }
    if (s.where == Where::Grid) {
        // Filed under cells that still cover it: a query there finds it, and the box test
        // rejects it where it no longer reaches.
        bool covered = true;
        for (int k = 0; k < 3; ++k)
            covered = covered && clo[k] >= s.cell_lo[k] && chi[k] <= s.cell_hi[k];
        if (covered) return;
    }
    Unfile(i);
    for (int x = clo[0]; x <= chi[0]; ++x) {
        for (int y = clo[1]; y <= chi[1]; ++y) {
            for (int z = clo[2]; z <= chi[2]; ++z) {
                int node;
                if (free_node_ >= 0) {
                    node = free_node_;
                    free_node_ = nodes_[std::size_t(node)].next;
                } else {
                    node = int(nodes_.size());
                    nodes_.push_back(Node{});
                }
                int* head = Head(CellKey(x, y, z), true);
                nodes_[std::size_t(node)] = Node{i, *head};
                *head = node;
            }
        }
    }
    for (int k = 0; k < 3; ++k) {
        s.cell_lo[k] = clo[k];
        s.cell_hi[k] = chi[k];
    }
    s.where = Where::Grid;
}

void CollisionBroadPhase::RefreshOne(int i) {
    if (slots_[std::size_t(i)].in_grid) File(i);
}

void CollisionBroadPhase::Refresh(int i) {
    RefreshOne(i);
    const TEntity* e = slots_[std::size_t(i)].e;
    if (!e || e->child_list.Count() == 0) return;
    // Its descendants moved with it.
    if (slot_of_.empty()) {
        for (std::size_t k = 0; k < slots_.size(); ++k) {
            if (slots_[k].e) slot_of_[slots_[k].e] = int(k);
        }
    }
    std::vector<const TEntity*> pending{e};
    while (!pending.empty()) {
        const TEntity* parent = pending.back();
        pending.pop_back();
        for (const EntityPtr& child : parent->child_list) {
            if (!child) continue;
            const auto it = slot_of_.find(child.get());
            if (it != slot_of_.end()) RefreshOne(it->second);
            pending.push_back(child.get());
        }
    }
}

void CollisionBroadPhase::Candidates(int source, const TVector& source_radii, int type, int after,
                                     std::vector<int>& out) {
    const Slot& src = slots_[std::size_t(source)];
    double lo[3], hi[3];
    SweepInterval(*src.e, source_radii, lo, hi);
    CandidatesIn(source, lo, hi, type, after, out);
}

void CollisionBroadPhase::Candidates(int source, const AABB& reach, int type,
                                     std::vector<int>& out) {
    // Widened by a few units of float resolution, as the targets' intervals are: more than the
    // rounding of the reach test adds.
    double lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        const double a = reach.min[k], b = reach.max[k];
        const double margin = 4.0 * double(FLT_EPSILON) * (std::fabs(a) + std::fabs(b));
        lo[k] = a - margin;
        hi[k] = b + margin;
    }
    CandidatesIn(source, lo, hi, type, -1, out);
}

void CollisionBroadPhase::CandidatesIn(int source, const double lo[3], const double hi[3],
                                       int type, int after, std::vector<int>& out) {
    out.clear();
    int clo[3], chi[3];
    long cells = 0;
    if (CellRange(lo, hi, clo, chi)) {
        cells = 1;
        for (int k = 0; k < 3 && cells <= kMaxQueryCells; ++k) cells *= long(chi[k] - clo[k]) + 1;
    }
    // The intervals of the fallback's and the always list's targets may not be finite: NaN
    // compares false, so only a real gap on some axis leaves a target out.
    const auto wanted = [&](int j) {
        const Slot& t = slots_[std::size_t(j)];
        if (j <= after || j == source || t.type != type || !t.ellipsoid) return false;
        for (int k = 0; k < 3; ++k) {
            if (t.lo[k] > hi[k] || t.hi[k] < lo[k]) return false;
        }
        return true;
    };
    if (cells == 0 || cells > kMaxQueryCells) {
        // A sweep this long (or not finite) may reach any target: all of them, in list order.
        for (const int j : OfType(type)) {
            if (wanted(j)) out.push_back(j);
        }
        return;
    }
    for (int x = clo[0]; x <= chi[0]; ++x) {
        for (int y = clo[1]; y <= chi[1]; ++y) {
            for (int z = clo[2]; z <= chi[2]; ++z) {
                const int* head = Head(CellKey(x, y, z), false);
                for (int n = head ? *head : -1; n >= 0; n = nodes_[std::size_t(n)].next) {
                    const int j = nodes_[std::size_t(n)].slot;
                    if (wanted(j)) out.push_back(j);
                }
            }
        }
    }
    for (const int j : always_) {
        if (wanted(j)) out.push_back(j);
    }
    if (out.size() > 1) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
}
