// Collapsing a hierarchy into one mesh. Each mesh's surfaces are copied as AddMesh copies them,
// carried by the mesh's global matrix (TransformMesh), and merged into the destination as
// AddMesh merges them, with one difference: a copy goes into the first surface that compares
// equal and still has room for all of its vertices, and into a new surface with a copy of its
// brush when none has. So no vertex or triangle is lost to a surface's vertex limit. Partners
// are found through a table keyed by the brush's values, so the work grows with the surfaces,
// not with their square. A brush that does not compare equal to itself (a NaN among its
// values) has no partner: its surfaces stay out of the table, where they would all share one
// key and every later one would be compared with each of them in vain.
#include "engine/colour.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/mesh/surface_copy.h"
#include "engine/scene/entity.h"
#include "engine/texture/brush.h"
#include "engine/texture/texture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

void mix(std::uint64_t& h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}

void mixFloat(std::uint64_t& h, float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    mix(h, b == 0x80000000u ? 0u : b); // -0 compares equal to 0
}

// Equal for brushes that TBrush::CompareBrushes finds equal.
std::uint64_t brushKey(const BrushRef& brush) {
    std::uint64_t h = 0;
    if (!brush) return h;
    const TBrush& b = *brush;
    mix(h, std::uint64_t(std::uint32_t(b.no_texs)));
    for (float f : {b.red, b.green, b.blue, b.alpha, b.shine}) mixFloat(h, f);
    mix(h, std::uint64_t(std::uint32_t(b.blend)));
    mix(h, std::uint64_t(std::uint32_t(b.fx)));
    for (const TextureRef& t : b.tex) {
        if (!t) {
            mix(h, 0);
            continue;
        }
        mix(h, std::uint64_t(reinterpret_cast<std::uintptr_t>(&t->gltex)));
        mix(h, std::uint64_t(std::uint32_t(t->blend)));
        mix(h, std::uint64_t(std::uint32_t(t->coords)));
    }
    return h;
}

// False for a brush that no brush compares equal to, itself included.
bool canMerge(const BrushRef& brush) {
    return TBrush::CompareBrushes(brush, brush) == 1;
}

// One collapse into dest: the surfaces of dest that are merge partners, by brush, in list order.
// As with AddMesh, the partners of a mesh's surfaces are the surfaces dest had when that mesh's
// turn began (its first CountSurfaces()).
class Collapse {
  public:
    explicit Collapse(MeshPtr dest) : dest_(std::move(dest)) {}

    // Appends m's geometry, carried by m's global matrix.
    void Append(TMesh& m) {
        indexPartners();
        if (dest_.get() == &m || dest_->surf_list == m.surf_list) {
            appendOwn(m);
            return;
        }
        // Each surface straight into its partner, its copy then carried where it lies: the
        // values a scratch copy carried and then merged would give.
        int left = m.CountSurfaces();
        for (const SurfaceRef& src : *m.surf_list) {
            if (left-- <= 0) break;
            if (!src) continue;
            TSurface& target =
                partnerFor(*src, std::min(src->CountVertices(), TSurface::kMaxVertices));
            const int first_vertex = target.no_verts, first_triangle = target.no_tris;
            CopySurfaceVertices(*src, target);
            keepColoursOfTwoCopies(target, first_vertex);
            CopySurfaceTriangles(*src, target, first_vertex);
            TransformSurfaceFrom(target, m.mat, first_vertex, first_triangle);
        }
    }

    // Appends the geometry of every mesh among entity's descendants, depth-first.
    void AppendChildren(const TEntity& entity) {
        for (const EntityPtr& c : entity.child_list) {
            if (!c) continue;
            if (auto* m = dynamic_cast<TMesh*>(c.get())) Append(*m);
            AppendChildren(*c);
        }
    }

  private:
    // Takes into the table the surfaces dest has gained since the last mesh's turn.
    void indexPartners() {
        const int n = dest_->CountSurfaces();
        while (indexed_ < n) {
            const TLinkRef<SurfaceRef> link =
                last_ ? last_->NextLink() : dest_->surf_list->FirstLink();
            if (!link) break;
            last_ = link;
            ++indexed_;
            const SurfaceRef& s = link->Value();
            if (s && canMerge(s->brush)) partners_[brushKey(s->brush)].push_back(s);
        }
    }

    // The surface of dest that src's vertices go into: the first partner by brush with room
    // for all of them, else a new surface with a copy of src's brush.
    TSurface& partnerFor(const TSurface& src, int vertices) {
        const auto bucket =
            canMerge(src.brush) ? partners_.find(brushKey(src.brush)) : partners_.end();
        if (bucket != partners_.end()) {
            for (const SurfaceRef& target : bucket->second) {
                if (TBrush::CompareBrushes(src.brush, target->brush) != 1) continue;
                if (target->CountVertices() + vertices > TSurface::kMaxVertices) continue;
                return *target;
            }
        }
        const SurfaceRef fresh = dest_->CreateSurface(nullptr);
        if (src.brush) fresh->brush = src.brush->Copy();
        return *fresh;
    }

    // A destination holding m's own surfaces (m itself, or a copy sharing its surface list)
    // merges what they were: every surface is copied and carried before any is merged.
    void appendOwn(TMesh& m) {
        std::vector<SurfaceRef> moved;
        int left = m.CountSurfaces();
        for (const SurfaceRef& src : *m.surf_list) {
            if (left-- <= 0) break;
            if (!src) continue;
            MeshPtr one = TMesh::New();
            SurfaceRef copy = one->CreateSurface(nullptr);
            CopySurfaceVertices(*src, *copy);
            CopySurfaceTriangles(*src, *copy, 0);
            if (src->brush) copy->brush = src->brush->Copy();
            one->TransformMesh(m.mat);
            moved.push_back(std::move(copy));
        }
        for (const SurfaceRef& s : moved) {
            TSurface& target = partnerFor(*s, s->CountVertices());
            const int offset = target.CountVertices();
            CopySurfaceVertices(*s, target);
            CopySurfaceTriangles(*s, target, offset);
        }
    }

    // The colours of the vertices from first on as a second copy would store them: copying
    // takes a colour through its 0-255 form, and the surfaces used to be copied twice (into a
    // scratch surface, then into their partner).
    static void keepColoursOfTwoCopies(TSurface& s, int first) {
        const std::size_t n = std::min(std::size_t(s.no_verts), s.vert_col.size() / 4);
        for (std::size_t v = std::size_t(first); v < n; ++v) {
            float* c = &s.vert_col[v * 4];
            const float r = c[0] * 255.0f, g = c[1] * 255.0f, b = c[2] * 255.0f;
            KeepColour255(r, g, b, c[0], c[1], c[2]);
        }
    }

    MeshPtr dest_;
    std::unordered_map<std::uint64_t, std::vector<SurfaceRef>> partners_;
    int indexed_ = 0;           // dest's first surfaces that are in the table
    TLinkRef<SurfaceRef> last_; // the link of the last of them
};

} // namespace

MeshPtr TMesh::CollapseAnimMesh(const MeshPtr& mesh) {
    MeshPtr dest = mesh ? mesh : New();
    Collapse collapse(dest);
    collapse.Append(*this);
    collapse.AppendChildren(*this);
    return dest;
}

MeshPtr TMesh::CollapseChildren(const TEntity& entity, const MeshPtr& mesh) {
    if (!mesh) return mesh;
    Collapse collapse(mesh);
    collapse.AppendChildren(entity);
    return mesh;
}
