// Whole-mesh editing: copying and merging surfaces into another mesh, flipping the winding,
// fitting into a box and transforming every vertex by a matrix.
#include "engine/math/matrix.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/mesh/surface_copy.h"
#include "engine/texture/brush.h"

#include "engine/colour.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// a / b with a zero b taken as its limit: an infinity of a's sign, or 0 when a is 0 too.
float limitRatio(float a, float b) {
    if (b != 0.0f) return a / b;
    if (a == 0.0f) return 0.0f;
    return a > 0.0f ? INFINITY : -INFINITY;
}

// Where a coordinate lies within [lo, hi], 0 at lo and 1 at hi; 0 for an empty span.
float spanFraction(float v, float lo, float hi) {
    const float span = hi - lo;
    return span != 0.0f ? (v - lo) / span : 0.0f;
}

// A normal component scaled by a fitting ratio; a ratio that is not finite leaves it as it is.
float scaleNormal(float n, float ratio) {
    return std::isfinite(ratio) ? n * ratio : n;
}

// Swaps the first and last stored index of every triangle of s.
void reverseWinding(TSurface& s) {
    for (int t = 0; s.HasTriangle(t); ++t) {
        const std::size_t i = std::size_t(t) * 3;
        std::swap(s.tris[i], s.tris[i + 2]);
    }
}

TMatrix identity() {
    TMatrix m;
    m.LoadIdentity();
    return m;
}

// TransformMesh, then the bounds marked for recomputing. Returns 0.
int transformAndMark(TMesh& mesh, const TMatrix& m) {
    mesh.TransformMesh(m);
    mesh.bounds_dirty = 1;
    return 0;
}

struct Axis {
    float lo = 1410065408.0f;
    float hi = -1410065408.0f;
    void Take(float v) {
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
};

} // namespace

namespace {

// Element k of vertex v in an array of `per` elements a vertex, 0 where the array ends before
// the vertex does: what the getters read.
float elementAt(const std::vector<float>& a, std::size_t v, std::size_t per, std::size_t k) {
    return (v + 1) * per <= a.size() ? a[v * per + k] : 0.0f;
}

} // namespace

// Appends copies of src's vertices to dst in source order: position, colour, alpha, normal and
// both texture-coordinate sets. src may be dst itself: the count is read once. Stops when dst
// is full. Stores what AddVertex and the vertex setters store given the getters' values (a
// colour whose 0-255 form is not a finite number stays white), in one pass over the arrays.
void CopySurfaceVertices(const TSurface& src, TSurface& dst) {
    const int n = src.CountVertices();
    if (n <= 0 || dst.no_verts < 0 || dst.no_verts >= TSurface::kMaxVertices) return;
    const std::size_t first = std::size_t(dst.no_verts);
    const int added = std::min(n, TSurface::kMaxVertices - dst.no_verts);
    dst.no_verts += added;
    // The capacity and array lengths AddVertex leaves after as many calls.
    if (dst.no_verts >= dst.vert_capacity) {
        while (dst.vert_capacity <= dst.no_verts) dst.vert_capacity *= 2;
    }
    const std::size_t cap = std::size_t(dst.vert_capacity);
    const auto grow = [cap](std::vector<float>& a, std::size_t per) {
        if (a.size() < cap * per) a.resize(cap * per);
    };
    grow(dst.vert_coords, 3);
    grow(dst.vert_norm, 3);
    grow(dst.vert_tex_coords0, 2);
    grow(dst.vert_tex_coords1, 2);
    grow(dst.vert_col, 4);
    // Indices only from here on: src may be dst, whose arrays have just moved (and whose
    // vertices from `first` on are the new ones, so the two ranges never overlap).
    const std::size_t count = std::size_t(added);
    const auto copy = [&](const std::vector<float>& from, std::vector<float>& to, std::size_t per) {
        if (from.size() >= count * per) {
            std::copy_n(from.begin(), count * per, to.begin() + std::ptrdiff_t(first * per));
            return;
        }
        for (std::size_t v = 0; v < count; ++v)
            for (std::size_t k = 0; k < per; ++k)
                to[(first + v) * per + k] = elementAt(from, v, per, k);
    };
    copy(src.vert_coords, dst.vert_coords, 3);
    copy(src.vert_norm, dst.vert_norm, 3);
    copy(src.vert_tex_coords0, dst.vert_tex_coords0, 2);
    copy(src.vert_tex_coords1, dst.vert_tex_coords1, 2);
    for (std::size_t v = 0; v < count; ++v) {
        float* col = &dst.vert_col[(first + v) * 4];
        col[0] = col[1] = col[2] = 1.0f;
        KeepColour255(elementAt(src.vert_col, v, 4, 0) * 255.0f,
                      elementAt(src.vert_col, v, 4, 1) * 255.0f,
                      elementAt(src.vert_col, v, 4, 2) * 255.0f, col[0], col[1], col[2]);
        col[3] = elementAt(src.vert_col, v, 4, 3);
    }
}

std::size_t GrowTriangles(TSurface& s, int n) {
    const std::size_t first = std::size_t(s.no_tris) * 3;
    s.no_tris += n;
    if (s.no_tris >= s.tri_capacity) {
        while (s.tri_capacity <= s.no_tris) s.tri_capacity *= 2;
    }
    const std::size_t cap = std::size_t(s.tri_capacity) * 3;
    if (s.tris.size() < cap) s.tris.resize(cap);
    return first;
}

// Appends src's triangles to dst, every corner index raised by offset, corner order kept; a
// triangle with a corner outside 0..65535 is left out, as AddTriangle leaves it.
void CopySurfaceTriangles(const TSurface& src, TSurface& dst, int offset) {
    const int n = src.CountTriangles();
    if (n <= 0 || dst.no_tris < 0) return;
    const auto fits = [](long long v) { return v >= 0 && v < TSurface::kMaxVertices; };
    const std::size_t entries = std::size_t(n) * 3;
    if (&src != &dst && n <= src.no_tris && entries <= src.tris.size()) {
        // Every triangle held: when every corner fits once raised, all go in one step.
        const auto [low, high] =
            std::minmax_element(src.tris.begin(), src.tris.begin() + std::ptrdiff_t(entries));
        if (fits(*low + (long long)offset) && fits(*high + (long long)offset)) {
            const std::size_t to = GrowTriangles(dst, n);
            for (std::size_t i = 0; i < entries; ++i)
                dst.tris[to + i] = std::uint16_t(src.tris[i] + offset);
            dst.MarkChanged();
            return;
        }
    }
    bool added = false;
    for (int t = 0; t < n; ++t) {
        // TriangleVertex: 0 for each corner of a triangle the array does not hold.
        const std::size_t at = std::size_t(t) * 3;
        const bool held = t < src.no_tris && at + 3 <= src.tris.size();
        long long stored[3];
        for (std::size_t k = 0; k < 3; ++k)
            stored[k] = (held ? (long long)src.tris[at + k] : 0LL) + offset;
        if (!fits(stored[0]) || !fits(stored[1]) || !fits(stored[2])) continue;
        const std::size_t to = GrowTriangles(dst, 1);
        for (std::size_t k = 0; k < 3; ++k) dst.tris[to + k] = std::uint16_t(stored[k]);
        added = true;
    }
    if (added) dst.MarkChanged();
}

MeshPtr TMesh::CopyMesh(const EntityPtr& new_parent) {
    MeshPtr copy = CreateMesh(new_parent);
    AddMesh(copy);
    return copy;
}

int TMesh::AddMesh(const MeshPtr& dest) {
    if (!dest) return 0;
    // Surfaces that this call adds to dest are never merge partners.
    const int n_dest = dest->CountSurfaces();
    const int n_src = CountSurfaces();
    for (int s = 1; s <= n_src; ++s) {
        const SurfaceRef src = GetSurface(s);
        if (!src) continue;
        bool merged = false;
        for (int d = 1; d <= n_dest && !merged; ++d) {
            const SurfaceRef target = dest->GetSurface(d);
            if (!target || TBrush::CompareBrushes(src->brush, target->brush) != 1) continue;
            const int offset = target->CountVertices();
            CopySurfaceVertices(*src, *target);
            CopySurfaceTriangles(*src, *target, offset);
            merged = true;
        }
        if (merged) continue;
        const SurfaceRef fresh = dest->CreateSurface(nullptr);
        CopySurfaceVertices(*src, *fresh);
        CopySurfaceTriangles(*src, *fresh, 0);
        if (src->brush) fresh->brush = src->brush->Copy();
    }
    return 0;
}

int TMesh::FlipMesh() {
    for (const SurfaceRef& s : *surf_list) {
        if (s) reverseWinding(*s);
    }
    return 0;
}

int TMesh::FitMesh(float x, float y, float z, float width, float height, float depth, int uniform) {
    // Present size over wanted size per axis (these refresh the bounds).
    const float rw = limitRatio(MeshWidth(), width);
    const float rh = limitRatio(MeshHeight(), height);
    const float rd = limitRatio(MeshDepth(), depth);

    const int n_surfs = CountSurfaces();
    Axis ax, ay, az;
    for (int i = 1; i <= n_surfs; ++i) {
        const SurfaceRef s = GetSurface(i);
        if (!s) continue;
        const int n = s->CountVertices();
        for (int v = 0; v < n; ++v) {
            ax.Take(s->VertexX(v));
            ay.Take(s->VertexY(v));
            az.Take(s->VertexZ(v));
        }
    }

    if (uniform == 1) {
        // The dominant axis lends its extremes and wanted size to the other two.
        if (rw >= rh && rw >= rd) {
            ay = az = ax;
            height = depth = width;
        } else if (rh >= rd) {
            ax = az = ay;
            width = depth = height;
        } else {
            ax = ay = az;
            width = height = depth;
        }
    }

    for (int i = 1; i <= n_surfs; ++i) {
        const SurfaceRef s = GetSurface(i);
        if (!s) continue;
        const int n = s->CountVertices();
        for (int v = 0; v < n; ++v) {
            const float vx = x + spanFraction(s->VertexX(v), ax.lo, ax.hi) * width;
            const float vy = y + spanFraction(s->VertexY(v), ay.lo, ay.hi) * height;
            const float vz = z + spanFraction(s->VertexZ(v), az.lo, az.hi) * depth;
            s->VertexCoords(v, vx, vy, vz);
            s->VertexNormal(v, scaleNormal(s->VertexNX(v), rw), scaleNormal(s->VertexNY(v), rh),
                            scaleNormal(s->VertexNZ(v), rd));
        }
        // A box of negative size on an odd number of axes mirrors the mesh: as TransformMesh.
        if (((width < 0.0f) != (height < 0.0f)) != (depth < 0.0f)) reverseWinding(*s);
    }
    bounds_dirty = 1;
    return 0;
}

int TMesh::ScaleMesh(float x_scale, float y_scale, float z_scale) {
    TMatrix m = identity();
    m.Scale(x_scale, y_scale, z_scale);
    return transformAndMark(*this, m);
}

int TMesh::RotateMesh(float pitch, float yaw, float roll) {
    TMatrix m = identity();
    m.Rotate(-pitch, yaw, roll); // pitch negated, as the engine stores it
    return transformAndMark(*this, m);
}

int TMesh::PositionMesh(float x, float y, float z) {
    TMatrix m = identity();
    m.Translate(x, y, -z);
    return transformAndMark(*this, m);
}

int TMesh::TransformMesh(const TMatrix& transform) {
    const int n_surfs = CountSurfaces();
    for (int i = 1; i <= n_surfs; ++i) {
        const SurfaceRef s = GetSurface(i);
        if (s) TransformSurfaceFrom(*s, transform, 0, 0);
    }
    return 0;
}

void TransformSurfaceFrom(TSurface& s, const TMatrix& transform, int first_vertex,
                          int first_triangle) {
    const TMatrix::NormalCarrier carrier = transform.NormalCarrierOf();
    const std::size_t n = std::size_t(std::max(s.no_verts, 0));
    bool moved = false;
    for (std::size_t v = std::size_t(std::max(first_vertex, 0)); v < n; ++v) {
        // The point through the transform: what Translate stores as the translation.
        if ((v + 1) * 3 <= s.vert_coords.size()) {
            float* p = &s.vert_coords[v * 3];
            transform.ApplyToPoint(p[0], p[1], p[2], p[0], p[1], p[2]);
            moved = true;
        }
        // The normal through the inverse transpose, kept at its length.
        if ((v + 1) * 3 <= s.vert_norm.size()) {
            float* nv = &s.vert_norm[v * 3];
            const double n_in[3] = {nv[0], nv[1], nv[2]};
            double n_out[3] = {n_in[0], n_in[1], n_in[2]};
            carrier.Carry(n_out[0], n_out[1], n_out[2]);
            const double len_in =
                std::sqrt(n_in[0] * n_in[0] + n_in[1] * n_in[1] + n_in[2] * n_in[2]);
            const double len_out =
                std::sqrt(n_out[0] * n_out[0] + n_out[1] * n_out[1] + n_out[2] * n_out[2]);
            const double f = len_out > 0.0 ? len_in / len_out : 0.0;
            for (int k = 0; k < 3; ++k) nv[k] = float(n_out[k] * f);
        }
    }
    if (moved) s.MarkChanged();
    // A mirroring transform turns the triangles inside out: their winding is reversed so that
    // they face out of the mesh again, as the normals (through the inverse transpose) do.
    if (carrier.sign < 0.0) {
        for (int t = std::max(first_triangle, 0); s.HasTriangle(t); ++t) {
            const std::size_t i = std::size_t(t) * 3;
            std::swap(s.tris[i], s.tris[i + 2]);
        }
    }
}

int TMesh::TransformMesh1(const TMatrix& transform) {
    const auto& g = transform.grid;
    for (int i = 1; i <= no_surfs; ++i) {
        const SurfaceRef s = GetSurface(i);
        if (!s) continue;
        for (int v = 0; s->HasVertex(v); ++v) {
            float* p = &s->vert_coords[std::size_t(v) * 3];
            const float x = p[0], y = p[1], z = p[2];
            p[0] = g[0][0] * x + g[1][0] * y + g[2][0] * z + g[3][0];
            p[1] = g[0][1] * x + g[1][1] * y + g[2][1] * z + g[3][1];
            p[2] = g[0][2] * x + g[1][2] * y + g[2][2] * z + g[3][2];
        }
    }
    return 0;
}
