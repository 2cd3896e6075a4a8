/*
 * Exposes mesh and surface operations as free functions that forward to TMesh and the surface
 * objects. Mesh handles are resolved through Receiver, and a call goes ahead only when that yields
 * a non-null pointer. Surface handles are used directly after a null test. Parent and destination
 * handles go through Live and are passed on even when null. Each query returns a fixed 0, 0.0f or
 * nullptr when its receiver is absent, and the transform commands reject non-finite numbers before
 * the mesh is looked up.
 */
#include "engine/commands/commands_mesh.h"
#include "engine/commands/handle_boundary.h"
#include "engine/math/finite.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"

// The parent goes through Live and is passed on even when null; per the header, a null parent
// places the new mesh at the top level.
MeshRef CreateMesh(const EntityRef& parent) {
    return TMesh::CreateMesh(Live(parent));
}

MeshRef CreateCube(const EntityRef& parent) {
    return TMesh::CreateCube(Live(parent));
}

// segments is not checked here, so the 2..100 range and the null result the header gives for other
// values are left to TMesh::CreateSphere.
MeshRef CreateSphere(int segments, const EntityRef& parent) {
    return TMesh::CreateSphere(segments, Live(parent));
}

MeshRef CreateCylinder(int segments, int solid, const EntityRef& parent) {
    return TMesh::CreateCylinder(segments, solid, Live(parent));
}

MeshRef CreateCone(int segments, int solid, const EntityRef& parent) {
    return TMesh::CreateCone(segments, solid, Live(parent));
}

MeshRef CopyMesh(const MeshRef& mesh, const EntityRef& parent) {
    // The source is resolved first, so a null mesh returns nullptr and creates nothing under
    // parent.
    auto* live = Receiver(mesh);
    return live ? live->CopyMesh(Live(parent)) : nullptr;
}

void AddMesh(const MeshRef& mesh, const MeshRef& dest_mesh) {
    // Only the source goes through Receiver; dest_mesh goes through Live and reaches AddMesh even
    // when null, so the no-change case for a null destination is handled inside TMesh.
    if (auto* live = Receiver(mesh)) live->AddMesh(Live(dest_mesh));
}

void FlipMesh(const MeshRef& mesh) {
    if (auto* live = Receiver(mesh)) live->FlipMesh();
}

void PaintMesh(const MeshRef& mesh, const BrushRef& brush) {
    if (auto* live = Receiver(mesh)) live->PaintMesh(brush);
}

void FitMesh(const MeshRef& mesh, float x, float y, float z, float width, float height, float depth,
             int uniform) {
    // This check comes before the lookup, so one NaN or infinite argument returns at once and
    // leaves the mesh untouched; for example, width = INFINITY stops here even when the other five
    // values are valid. The int flag uniform is not checked.
    if (!AllFinite(x, y, z, width, height, depth)) return;
    if (auto* live = Receiver(mesh)) live->FitMesh(x, y, z, width, height, depth, uniform);
}

void ScaleMesh(const MeshRef& mesh, float x, float y, float z) {
    // As in FitMesh, all three factors must be finite before the mesh is resolved; the same order
    // holds for RotateMesh and PositionMesh below.
    if (!AllFinite(x, y, z)) return;
    if (auto* live = Receiver(mesh)) live->ScaleMesh(x, y, z);
}

void RotateMesh(const MeshRef& mesh, float pitch, float yaw, float roll) {
    if (!AllFinite(pitch, yaw, roll)) return;
    if (auto* live = Receiver(mesh)) live->RotateMesh(pitch, yaw, roll);
}

void PositionMesh(const MeshRef& mesh, float x, float y, float z) {
    if (!AllFinite(x, y, z)) return;
    if (auto* live = Receiver(mesh)) live->PositionMesh(x, y, z);
}

void UpdateNormals(const MeshRef& mesh) {
    if (auto* live = Receiver(mesh)) live->UpdateNormals();
}

float MeshWidth(const MeshRef& mesh) {
    auto* live = Receiver(mesh);
    // A missing mesh gives 0.0f, the same value a mesh without vertices reports, so the result
    // alone cannot tell the two apart.
    return live ? live->MeshWidth() : 0.0f;
}

float MeshHeight(const MeshRef& mesh) {
    auto* live = Receiver(mesh);
    return live ? live->MeshHeight() : 0.0f;
}

float MeshDepth(const MeshRef& mesh) {
    auto* live = Receiver(mesh);
    return live ? live->MeshDepth() : 0.0f;
}

int CountSurfaces(const MeshRef& mesh) {
    auto* live = Receiver(mesh);
    return live ? live->CountSurfaces() : 0;
}

SurfaceRef GetSurface(const MeshRef& mesh, int surf_no) {
    auto* live = Receiver(mesh);
    // surf_no is passed unchanged; counting from 1 and the null result for a missing surface
    // belong to TMesh::GetSurface.
    return live ? live->GetSurface(surf_no) : nullptr;
}

SurfaceRef FindSurface(const MeshRef& mesh, const BrushRef& brush) {
    auto* live = Receiver(mesh);
    return live ? live->FindSurface(brush) : nullptr;
}

SurfaceRef CreateSurface(const MeshRef& mesh, const BrushRef& brush) {
    auto* live = Receiver(mesh);
    return live ? live->CreateSurface(brush) : nullptr;
}

void PaintSurface(const SurfaceRef& surface, const BrushRef& brush) {
    // Surface handles are tested for null directly rather than through Receiver, so every surface
    // command guards only against an empty handle.
    if (surface) surface->PaintSurface(brush);
}

void ClearSurface(const SurfaceRef& surface, int clear_verts, int clear_tris) {
    if (surface) surface->ClearSurface(clear_verts, clear_tris);
}

int AddVertex(const SurfaceRef& surface, float x, float y, float z, float u, float v, float w) {
    // A null surface returns 0, which is also the index a surface's first vertex gets, so the
    // result alone does not show whether a vertex was added.
    return surface ? surface->AddVertex(x, y, z, u, v, w) : 0;
}

int AddTriangle(const SurfaceRef& surface, int v0, int v1, int v2) {
    // Per the header, 0 comes back both for a null surface and for a corner index outside
    // 0..65535.
    return surface ? surface->AddTriangle(v0, v1, v2) : 0;
}

int CountVertices(const SurfaceRef& surface) {
    return surface ? surface->CountVertices() : 0;
}

int CountTriangles(const SurfaceRef& surface) {
    return surface ? surface->CountTriangles() : 0;
}

void VertexCoords(const SurfaceRef& surface, int vid, float x, float y, float z) {
    if (surface) surface->VertexCoords(vid, x, y, z);
}

void VertexColor(const SurfaceRef& surface, int vid, float red, float green, float blue,
                 float alpha) {
    if (surface) surface->VertexColor(vid, red, green, blue, alpha);
}

void VertexNormal(const SurfaceRef& surface, int vid, float nx, float ny, float nz) {
    if (surface) surface->VertexNormal(vid, nx, ny, nz);
}

void VertexTexCoords(const SurfaceRef& surface, int vid, float u, float v, float w, int coord_set) {
    // w is forwarded but, per the header, not stored; a coord_set other than 0 or 1 changes
    // nothing.
    if (surface) surface->VertexTexCoords(vid, u, v, w, coord_set);
}

float VertexX(const SurfaceRef& surface, int vid) {
    return surface ? surface->VertexX(vid) : 0.0f;
}

float VertexY(const SurfaceRef& surface, int vid) {
    return surface ? surface->VertexY(vid) : 0.0f;
}

float VertexZ(const SurfaceRef& surface, int vid) {
    return surface ? surface->VertexZ(vid) : 0.0f;
}

float VertexRed(const SurfaceRef& surface, int vid) {
    return surface ? surface->VertexRed(vid) : 0.0f;
}

float VertexGreen(const SurfaceRef& surface, int vid) {
    return surface ? surface->VertexGreen(vid) : 0.0f;
}

float VertexBlue(const SurfaceRef& surface, int vid) {
    return surface ? surface->VertexBlue(vid) : 0.0f;
}

float VertexAlpha(const SurfaceRef& surface, int vid) {
    return surface ? surface->VertexAlpha(vid) : 0.0f;
}

float VertexNX(const SurfaceRef& surface, int vid) {
    return surface ? surface->VertexNX(vid) : 0.0f;
}

float VertexNY(const SurfaceRef& surface, int vid) {
    return surface ? surface->VertexNY(vid) : 0.0f;
}

float VertexNZ(const SurfaceRef& surface, int vid) {
    return surface ? surface->VertexNZ(vid) : 0.0f;
}

float VertexU(const SurfaceRef& surface, int vid, int coord_set) {
    return surface ? surface->VertexU(vid, coord_set) : 0.0f;
}

float VertexV(const SurfaceRef& surface, int vid, int coord_set) {
    return surface ? surface->VertexV(vid, coord_set) : 0.0f;
}

float VertexW(const SurfaceRef& surface, int vid) {
    // A present surface also gives 0.0f here, since no w is kept, so the null case cannot be told
    // apart.
    return surface ? surface->VertexW(vid) : 0.0f;
}

int TriangleVertex(const SurfaceRef& surface, int tri, int corner) {
    // 0 for a null surface is also a valid vertex index.
    return surface ? surface->TriangleVertex(tri, corner) : 0;
}

float TriangleNX(const SurfaceRef& surface, int tri) {
    // The face normal is not normalised; since its length is twice the area, a triangle of area
    // 0.5 gives a normal of length 1.
    return surface ? surface->TriangleNX(tri) : 0.0f;
}

float TriangleNY(const SurfaceRef& surface, int tri) {
    return surface ? surface->TriangleNY(tri) : 0.0f;
}

float TriangleNZ(const SurfaceRef& surface, int tri) {
    return surface ? surface->TriangleNZ(tri) : 0.0f;
}
