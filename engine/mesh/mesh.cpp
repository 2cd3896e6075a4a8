#include "engine/mesh/mesh.h"

#include "engine/flags.h"
#include "engine/texture/brush.h"
#include "engine/texture/texture.h"
#include "platform/mathfn.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

// ---- Creation, copying, freeing ----

MeshPtr TMesh::CreateMesh(const EntityPtr& parent) {
    MeshPtr m = Make<TMesh>();
    m->class_name = "Mesh";
    m->PlaceNew(parent);
    return m;
}

void TMesh::ShareSurfacesFrom(const TMesh& src) {
    // A list of the copy's own over the same surfaces: what either mesh creates later stays
    // its own.
    surf_list = CreateList<SurfaceRef>();
    for (const SurfaceRef& s : *src.surf_list) surf_list->AddLast(s);
    no_surfs = surf_list->Count();
}

void TMesh::CopyMeshSettingsFrom(const TMesh& src) {
    static_cast<TEntityMeshSettings&>(*this) = src;
    // Its own record with shared textures, or the shared default while src has changed nothing.
    brush.CopyFrom(src.brush);
    ShareSurfacesFrom(src);
}

EntityPtr TMesh::CopyEntity(const EntityPtr& new_parent) {
    MeshPtr c = Make<TMesh>();
    c->CopyChildrenFrom(*this);
    c->PlaceCopy(*this, new_parent);
    c->CopyPlacementFields(*this);
    c->CopyMeshSettingsFrom(*this);
    static_cast<TEntityAnimation&>(*c) = *this;
    static_cast<TMeshBox&>(*c) = *this;
    // The posed positions are the copy's own, to be posed apart from this mesh's.
    for (const SurfaceRef& s : anim_surf_list) {
        auto a = std::make_shared<TSurface>();
        if (s) a->vert_coords = s->vert_coords;
        c->anim_surf_list.AddLast(a);
    }
    // Built from the shared surfaces, so shared with them.
    c->octree = octree;
    c->skin_map = skin_map;
    // The copy's bones are the copies among its own descendants.
    CopyBonesList(c, c->bones);
    // bounds_dirty and bounds_revision keep their start values: the copy works out its box
    // from the surfaces when first asked.
    c->FinishCopy();
    return c;
}

int TMesh::FreeEntity() {
    TEntity::FreeEntity();
    anim_surf_list.Clear();
    bones.Clear();
    return 0;
}

// ---- Surfaces and counts ----

SurfaceRef TMesh::CreateSurface(const BrushRef& b) {
    auto s = std::make_shared<TSurface>();
    s->brush = b;
    surf_list->AddLast(s);
    no_surfs += 1;
    return s;
}

int TMesh::PaintMesh(const BrushRef& b) {
    if (!b) return 0;
    for (const SurfaceRef& s : *surf_list) {
        if (!s) continue;
        if (!s->brush) s->brush = std::make_shared<TBrush>();
        s->brush->PaintFrom(*b);
    }
    return 0;
}

float TMesh::MeshWidth() {
    GetBounds();
    return max_x - min_x;
}

float TMesh::MeshHeight() {
    GetBounds();
    return max_y - min_y;
}

float TMesh::MeshDepth() {
    GetBounds();
    return max_z - min_z;
}

SurfaceRef TMesh::GetSurface(int index) const {
    if (index < 1 || index > surf_list->Count()) return nullptr;
    return surf_list->ValueAtIndex(index - 1);
}

SurfaceRef TMesh::FindSurface(const BrushRef& b) const {
    for (const SurfaceRef& s : *surf_list) {
        if (s && TBrush::CompareBrushes(b, s->brush) == 1) return s;
    }
    return nullptr;
}

int TMesh::CountVertices() const {
    int n = 0;
    for (int i = 1; i <= no_surfs; ++i) {
        if (SurfaceRef s = GetSurface(i)) n += s->CountVertices();
    }
    return n;
}

int TMesh::CountTriangles() const {
    int n = 0;
    for (int i = 1; i <= no_surfs; ++i) {
        if (SurfaceRef s = GetSurface(i)) n += s->CountTriangles();
    }
    return n;
}

// ---- Bounds and transparency ----

namespace {

// An axis-aligned box in command-layer coordinates, empty until a point is added.
struct Box {
    float min_x = 1e9f, min_y = 1e9f, min_z = 1e9f;
    float max_x = -1e9f, max_y = -1e9f, max_z = -1e9f;

    // A box that took no point becomes the point at the origin: sizes 0, cull radius 0.
    Box& PointIfEmpty() {
        if (!(min_x <= max_x)) min_x = min_y = min_z = max_x = max_y = max_z = 0.0f;
        return *this;
    }

    // Takes in the first n positions of a stored (z-negated) coordinate array, no more than
    // the array holds.
    void Add(const std::vector<float>& coords, int n) {
        n = std::min(n, int(coords.size() / 3));
        for (int v = 0; v < n; ++v) {
            const std::size_t i = std::size_t(v) * 3;
            const float x = coords[i];
            const float y = coords[i + 1];
            const float z = -coords[i + 2];
            if (x < min_x) min_x = x;
            if (x > max_x) max_x = x;
            if (y < min_y) min_y = y;
            if (y > max_y) max_y = y;
            if (z < min_z) min_z = z;
            if (z > max_z) max_z = z;
        }
    }

    // The radius of the sphere through the corners of a cube whose side is the box's largest
    // extent: sqrt(3) x m / 2.
    float CornerRadius() const {
        const float w = max_x - min_x;
        const float h = max_y - min_y;
        const float d = max_z - min_z;
        float m = d;
        if (w >= h && w >= d) {
            m = w;
        } else if (h >= w && h >= d) {
            m = h;
        }
        const double r = double(m / 2.0f);
        return float(Sqr(r * r + r * r + r * r));
    }
};

} // namespace

int TMesh::GetBounds() {
    std::uint64_t newest = bounds_revision;
    bool stale = false;
    surf_list->ForEachWhileUnchanged([&](const SurfaceRef& s) {
        if (!s) return;
        if (s->changed == 1) bounds_dirty = 1;
        s->changed = 0;
        // A change consumed by another mesh sharing the surface still reaches this one.
        if (s->revision > bounds_revision) {
            stale = true;
            newest = std::max(newest, s->revision);
        }
    });
    if (bounds_dirty != 1 && !stale) return 0;

    Box box;
    for (const SurfaceRef& s : *surf_list) {
        if (s) box.Add(s->vert_coords, s->no_verts);
    }
    box.PointIfEmpty();
    min_x = box.min_x;
    min_y = box.min_y;
    min_z = box.min_z;
    max_x = box.max_x;
    max_y = box.max_y;
    max_z = box.max_z;
    if (cull_radius >= 0.0f) cull_radius = box.CornerRadius();
    bounds_dirty = 0;
    bounds_revision = newest;
    return 0;
}

int TMesh::EntityBlend(int blend) {
    TEntity::EntityBlend(blend);
    for (const SurfaceRef& s : *surf_list) {
        if (s && s->brush) s->brush->blend = blend;
    }
    return 0;
}

TSphere TMesh::BoundingSphere() const {
    return WorldSphere(min_x + (max_x - min_x) / 2.0f, min_y + (max_y - min_y) / 2.0f,
                       min_z + (max_z - min_z) / 2.0f, std::fabs(cull_radius));
}

TSphere TMesh::WorldSphere(float x, float y, float z, float radius) const {
    // The point through the global matrix, as TFormPoint computes it, without a handle or a copy
    // of the matrix: this runs for every mesh every frame.
    TSphere sphere;
    float cz = 0.0f;
    mat.ApplyToPoint(x, y, -z, sphere.centre.x, sphere.centre.y, cz);
    sphere.centre.z = -cz;
    // Scaled by the largest magnitude of the global scales: a mirrored axis (negative scale)
    // stretches the mesh as much as a positive one.
    const TVector s = GlobalScale();
    sphere.radius = radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    return sphere;
}

TSphere TMesh::CullSphere() const {
    if (!DrawsPosed() || !(cull_radius >= 0.0f)) return BoundingSphere();
    return PosedSphere();
}

TSphere TMesh::HitSphere() {
    GetBounds();
    return TMesh::CullSphere();
}

const std::vector<float>& TMesh::DrawnCoords(const TSurface& s) const {
    if (!DrawsPosed()) return s.vert_coords;
    const std::vector<float>* drawn = &s.vert_coords;
    bool found = false;
    ForEachSurfaceWithAnimated([&](const SurfaceRef& surf, const TSurface* posed) {
        if (found || surf.get() != &s) return;
        found = true;
        if (posed) drawn = &posed->vert_coords;
    });
    return *drawn;
}

std::array<TVector, 3> TMesh::TriangleCorners(const TSurface& s, const std::vector<float>& coords,
                                              int tri) {
    std::array<TVector, 3> c{};
    for (int k = 0; k < 3; ++k) {
        const int vid = s.TriangleVertex(tri, k);
        const std::size_t at = std::size_t(vid) * 3;
        if (vid < 0 || vid >= s.no_verts || at + 2 >= coords.size()) continue;
        c[std::size_t(k)] = TVector{coords[at], coords[at + 1], -coords[at + 2]};
    }
    return c;
}

TVector TMesh::DrawnTriangleNormal(const TSurface& s, int tri) const {
    const std::array<TVector, 3> c = TriangleCorners(s, DrawnCoords(s), tri);
    return c[1].Subtract(c[0]).Cross(c[2].Subtract(c[1]));
}

TSphere TMesh::PosedSphere() const {
    // As drawing does: the i-th surface takes the posed positions of the i-th animated surface,
    // a surface without one its own.
    Box box;
    ForEachSurfaceWithAnimated([&box](const SurfaceRef& s, const TSurface* posed) {
        if (s) box.Add(posed ? posed->vert_coords : s->vert_coords, s->no_verts);
    });
    box.PointIfEmpty();
    return WorldSphere(box.min_x + (box.max_x - box.min_x) / 2.0f,
                       box.min_y + (box.max_y - box.min_y) / 2.0f,
                       box.min_z + (box.max_z - box.min_z) / 2.0f, box.CornerRadius());
}

namespace {

// Tests 1-5 of the blending decision on one brush.
bool drawsBlended(const TBrush& b) {
    if (b.alpha < 1.0f) return true;
    if (b.blend == MULTIPLYBRUSHBLEND || b.blend == ADDBRUSHBLEND) return true;
    if ((b.fx & FORCEALPHAFX) != 0) return true;
    const TextureRef& t0 = b.tex[0];
    return t0 && (t0->flags & ALPHATEXTURE) != 0;
}

} // namespace

int TMesh::Alpha(const SurfaceRef& surf) const {
    if (brush && drawsBlended(*brush)) return 1;
    if (!surf) {
        bool blended = false;
        surf_list->ForEachWhileUnchanged([&blended](const SurfaceRef& s) {
            blended = blended || (s && s->brush && drawsBlended(*s->brush));
        });
        if (blended) return 1;
    } else if (surf->brush && drawsBlended(*surf->brush)) {
        return 1;
    }
    if (fade_alpha != 0.0f) return 1;
    return 0;
}
