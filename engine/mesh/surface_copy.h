// Copying one surface's geometry onto the end of another's and growing its arrays in bulk,
// shared by the mesh editing commands, the collapse of a hierarchy and the model loader.
// Internal: not installed.
#pragma once

#include <cstddef>

class TSurface;
struct TMatrix;

// Appends copies of src's vertices to dst in source order: position, colour, alpha, normal and
// both texture-coordinate sets. src may be dst itself: the count is read once. Stops when dst
// is full.
void CopySurfaceVertices(const TSurface& src, TSurface& dst);
// Appends src's triangles to dst, every corner index raised by offset, corner order kept.
void CopySurfaceTriangles(const TSurface& src, TSurface& dst, int offset);
// Raises s's triangle count by n (a surface whose count is not negative) with the capacity and
// array length that as many AddTriangle calls reach, and returns where the first new triangle's
// entries start in `tris`. Writing the new entries is left to the caller.
std::size_t GrowTriangles(TSurface& s, int n);
// Carries s's vertices from first_vertex on by transform, as TMesh::TransformMesh carries a
// whole mesh: positions through it, normals through its inverse transpose at their length, and
// under a mirroring transform the winding of the triangles from first_triangle on reversed.
void TransformSurfaceFrom(TSurface& s, const TMatrix& transform, int first_vertex,
                          int first_triangle);
