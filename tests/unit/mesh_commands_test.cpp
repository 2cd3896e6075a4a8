// Mesh and surface commands: forwarding to the operations and safe null handles.
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_mesh.h"
#include "engine/commands/commands_texture.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"

#include "entity_fixture.h"

#include <memory>

namespace {

class MeshCommandsTest : public SceneTest {};

TEST_F(MeshCommandsTest, CommandsForwardToTheOperations) {
    MeshPtr m = ObjectOf(CreateMesh(nullptr));
    EXPECT_EQ(CountSurfaces(m), 0);
    BrushRef b = CreateBrush(0, 255, 0);
    SurfaceRef s = CreateSurface(m, b);
    EXPECT_EQ(CountSurfaces(m), 1);
    // GetSurface counts from 1. FindSurface matches a brush by its contents rather than by object:
    // a newly created brush with the same colour still finds s.
    EXPECT_EQ(GetSurface(m, 1), s);
    EXPECT_EQ(FindSurface(m, CreateBrush(0, 255, 0)), s);

    // AddVertex returns the zero-based index of the new vertex (0, 1, 2). AddTriangle returns 1
    // and then 2 for the two triangles.
    EXPECT_EQ(AddVertex(s, 0, 0, 0, 0.5f, 0.25f, 7), 0);
    EXPECT_EQ(AddVertex(s, 2, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(AddVertex(s, 0, 4, 6, 0, 0, 0), 2);
    EXPECT_EQ(AddTriangle(s, 0, 1, 2), 1);
    EXPECT_EQ(AddTriangle(s, 2, 1, 0), 2);
    EXPECT_EQ(CountVertices(s), 3);
    EXPECT_EQ(CountTriangles(s), 2);
    EXPECT_EQ(TriangleVertex(s, 0, 0), 0);
    // The second triangle was added as (2, 1, 0), so its corner 0 is vertex 2.
    EXPECT_EQ(TriangleVertex(s, 1, 0), 2);
    EXPECT_EQ(VertexZ(s, 2), 6.0f);
    EXPECT_EQ(VertexU(s, 0, 0), 0.5f);
    EXPECT_EQ(VertexV(s, 0, 0), 0.25f);
    EXPECT_EQ(VertexW(s, 0), 0.0f);

    VertexCoords(s, 1, 3, 0, -2);
    VertexColor(s, 1, 255, 0, 51, 0.5f);
    VertexNormal(s, 1, 0, 0, -1);
    // The last argument, 1, writes the second coordinate set, and VertexU(s, 1, 1) reads it back.
    VertexTexCoords(s, 1, 0.75f, 1, 0, 1);
    EXPECT_EQ(VertexX(s, 1), 3.0f);
    EXPECT_EQ(VertexY(s, 1), 0.0f);
    EXPECT_EQ(VertexZ(s, 1), -2.0f);
    EXPECT_EQ(VertexRed(s, 1), 255.0f);
    EXPECT_EQ(VertexGreen(s, 1), 0.0f);
    // Only blue is checked with a tolerance, since 51 need not read back bit-exact.
    EXPECT_NEAR(VertexBlue(s, 1), 51.0f, 1e-4f);
    EXPECT_EQ(VertexAlpha(s, 1), 0.5f);
    EXPECT_EQ(VertexNX(s, 1), 0.0f);
    EXPECT_EQ(VertexNY(s, 1), 0.0f);
    EXPECT_EQ(VertexNZ(s, 1), -1.0f);
    EXPECT_EQ(VertexU(s, 1, 1), 0.75f);
    EXPECT_EQ(VertexV(s, 1, 1), 1.0f);
    // The triangle normal commands must give exactly what the surface's own accessors give.
    EXPECT_EQ(TriangleNZ(s, 0), s->TriangleNZ(0));
    EXPECT_EQ(TriangleNX(s, 0), s->TriangleNX(0));
    EXPECT_EQ(TriangleNY(s, 0), s->TriangleNY(0));

    // After vertex 1 moved, x spans 0..3, y spans 0..4 and z spans -2..6, which gives 3, 4 and 8.
    EXPECT_FLOAT_EQ(MeshWidth(m), 3.0f);
    EXPECT_FLOAT_EQ(MeshHeight(m), 4.0f);
    EXPECT_FLOAT_EQ(MeshDepth(m), 8.0f);

    UpdateNormals(m);
    EXPECT_NEAR(VertexNX(s, 0), 0.0f, 1e-6f) << "two opposite faces cancel to zero";

    BrushRef copy = GetSurfaceBrush(s);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, b);
    // Green was given as 255 and reads 1.0, so brush colours are held in the range 0..1.
    EXPECT_EQ(copy->green, 1.0f);
    BrushRef other = CreateBrush(1, 1, 1);
    // PaintSurface attaches the given brush object itself, unlike GetSurfaceBrush, which hands out
    // a separate brush.
    PaintSurface(s, other);
    EXPECT_EQ(s->brush, other);
    // The flags choose what is cleared: (0, 1) removes the triangles only, and (1, 0) then removes
    // the vertices.
    ClearSurface(s, 0, 1);
    EXPECT_EQ(CountTriangles(s), 0);
    EXPECT_EQ(CountVertices(s), 3);
    ClearSurface(s, 1, 0);
    EXPECT_EQ(CountVertices(s), 0);

    EXPECT_EQ(CountVertices(GetSurface(CreateCube(nullptr), 1)), 24);
    EXPECT_EQ(CountVertices(GetSurface(CreateSphere(24, nullptr), 1)), 4512);
    EXPECT_EQ(CountSurfaces(CreateCylinder(8, 1, nullptr)), 2);
    EXPECT_EQ(CountSurfaces(CreateCone(8, 0, nullptr)), 1);
    // A segment count of 101 yields no mesh at all.
    EXPECT_EQ(CreateSphere(101, nullptr), nullptr);
}

// With default-constructed handles, every getter gives 0 or null and every setter does nothing.
TEST_F(MeshCommandsTest, NullHandlesAreSafeNoOps) {
    const MeshPtr m;
    const SurfaceRef s;
    UpdateNormals(m);
    EXPECT_EQ(MeshWidth(m), 0.0f);
    EXPECT_EQ(MeshHeight(m), 0.0f);
    EXPECT_EQ(MeshDepth(m), 0.0f);
    EXPECT_EQ(CountSurfaces(m), 0);
    EXPECT_EQ(GetSurface(m, 1), nullptr);
    EXPECT_EQ(FindSurface(m, nullptr), nullptr);
    EXPECT_EQ(CreateSurface(m, nullptr), nullptr);

    PaintSurface(s, CreateBrush(1, 2, 3));
    ClearSurface(s, 1, 1);
    // On a null surface AddVertex returns 0, the same value the first real vertex gets.
    EXPECT_EQ(AddVertex(s, 1, 2, 3, 0, 0, 0), 0);
    EXPECT_EQ(AddTriangle(s, 0, 1, 2), 0);
    EXPECT_EQ(CountVertices(s), 0);
    EXPECT_EQ(CountTriangles(s), 0);
    VertexCoords(s, 0, 1, 2, 3);
    VertexColor(s, 0, 1, 2, 3, 1);
    VertexNormal(s, 0, 1, 2, 3);
    VertexTexCoords(s, 0, 1, 2, 3, 0);
    EXPECT_EQ(VertexX(s, 0), 0.0f);
    EXPECT_EQ(VertexRed(s, 0), 0.0f);
    EXPECT_EQ(VertexNZ(s, 0), 0.0f);
    EXPECT_EQ(VertexU(s, 0, 0), 0.0f);
    EXPECT_EQ(VertexW(s, 0), 0.0f);
    EXPECT_EQ(TriangleVertex(s, 0, 0), 0);
    EXPECT_EQ(TriangleNX(s, 0), 0.0f);
    EXPECT_EQ(GetSurfaceBrush(s), nullptr);

    // A null parent is the top level.
    MeshPtr top = ObjectOf(CreateMesh(nullptr));
    EXPECT_EQ(top->GetParent(), nullptr);
    EXPECT_TRUE(inList(top));
}

} // namespace
