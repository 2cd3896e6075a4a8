// Primitives: segment limits, vertex and triangle counts per surface, exact vertex positions,
// texture coordinates and triangle corners, outward winding and the normals of each shape.
#include "engine/mesh/mesh.h"

#include "entity_fixture.h"

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Adds nothing to SceneTest, so each test below runs on that fixture's scene setup unchanged.
class PrimitivesTest : public SceneTest {};

// Written out to 20 digits so the degree helpers below agree with the generator's positions to
// within the 1e-6 used in the tables.
const double kPi = 3.14159265358979323846;
// Takes degrees, since the expected tables are written as headings and pitches: sind(30) =
// sin(pi/6) = 0.5.
double sind(double a) {
    return std::sin(a * kPi / 180.0);
}
// Degree cosine, as for sind: cosd(60) = 0.5.
double cosd(double a) {
    return std::cos(a * kPi / 180.0);
}

// One row of an expected-vertex table: vertex index, position, and the first texture set's u and
// v.
struct Expected {
    int vid;
    double x, y, z, u, v;
};

// Only the vertices named in the table are checked, each to within 1e-6, and every one must also
// carry the defaults the primitives are built with: second-set u of 0, red of 255 and alpha of 1.
void expectVertices(const SurfaceRef& s, const std::vector<Expected>& table, const char* what) {
    for (const Expected& e : table) {
        EXPECT_NEAR(s->VertexX(e.vid), e.x, 1e-6) << what << " vertex " << e.vid;
        EXPECT_NEAR(s->VertexY(e.vid), e.y, 1e-6) << what << " vertex " << e.vid;
        EXPECT_NEAR(s->VertexZ(e.vid), e.z, 1e-6) << what << " vertex " << e.vid;
        EXPECT_NEAR(s->VertexU(e.vid, 0), e.u, 1e-6) << what << " vertex " << e.vid;
        EXPECT_NEAR(s->VertexV(e.vid, 0), e.v, 1e-6) << what << " vertex " << e.vid;
        EXPECT_EQ(s->VertexU(e.vid, 1), 0.0f);
        EXPECT_EQ(s->VertexRed(e.vid), 255.0f);
        EXPECT_EQ(s->VertexAlpha(e.vid), 1.0f);
    }
}

// Corner order is compared exactly, so a rotated or reversed triangle fails even when it uses the
// same three vertices.
void expectTriangle(const SurfaceRef& s, int tri, int a, int b, int c, const char* what) {
    EXPECT_EQ(s->TriangleVertex(tri, 0), a) << what << " triangle " << tri;
    EXPECT_EQ(s->TriangleVertex(tri, 1), b) << what << " triangle " << tri;
    EXPECT_EQ(s->TriangleVertex(tri, 2), c) << what << " triangle " << tri;
}

// Every triangle that is not degenerate faces away from `inside(centroid)`: its face normal
// points the way of centroid - inside point.
void expectOutward(const SurfaceRef& s, const std::function<Vec3(const Vec3&)>& inside,
                   const char* what) {
    // The centroid of each triangle is the mean of its corners; the inside point is derived from
    // it, so a shape can give a reference point at the centroid's own height.
    for (int t = 0; t < s->CountTriangles(); ++t) {
        Vec3 c{0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const int v = s->TriangleVertex(t, k);
            c[0] += s->VertexX(v) / 3;
            c[1] += s->VertexY(v) / 3;
            c[2] += s->VertexZ(v) / 3;
        }
        const Vec3 in = inside(c);
        const float nx = s->TriangleNX(t), ny = s->TriangleNY(t), nz = s->TriangleNZ(t);
        // A normal of near-zero length, from coinciding or collinear corners, has no direction to
        // test, so that triangle is skipped.
        if (std::sqrt(nx * nx + ny * ny + nz * nz) < 1e-6f) continue;
        // Only the sign counts, so the normal need not be unit: on the cube's -z face the normal
        // (0,0,-1) against a centroid z of -1 from the origin gives 1 > 0.
        EXPECT_GT(nx * (c[0] - in[0]) + ny * (c[1] - in[1]) + nz * (c[2] - in[2]), 0.0f)
            << what << " triangle " << t;
    }
}

// Reference point for shapes centred on the origin: sphere, cube, cylinder caps and cone base.
Vec3 origin(const Vec3&) {
    return {0, 0, 0};
}
// Reference point on the y axis at the centroid's height, so a side triangle is judged by its
// horizontal direction only, whatever its y.
Vec3 axisPoint(const Vec3& c) {
    return {0, c[1], 0};
}

// The sphere refuses 1 and 101 segments, and the cylinder and cone refuse 2 and 101, while other
// tests make them with 2 and 3 segments. Refused calls return null and leave the entity list
// empty.
TEST_F(PrimitivesTest, SegmentLimitsCreateNothing) {
    EXPECT_EQ(TMesh::CreateSphere(1, nullptr), nullptr);
    EXPECT_EQ(TMesh::CreateSphere(101, nullptr), nullptr);
    EXPECT_EQ(TMesh::CreateCylinder(2, 1, nullptr), nullptr);
    EXPECT_EQ(TMesh::CreateCylinder(101, 1, nullptr), nullptr);
    EXPECT_EQ(TMesh::CreateCone(2, 0, nullptr), nullptr);
    EXPECT_EQ(TMesh::CreateCone(101, 0, nullptr), nullptr);
    EXPECT_TRUE(listed().empty());
}

TEST_F(PrimitivesTest, CountsPerSurface) {
    // A maker with the expected (vertices, triangles) of each surface in surface order. A cylinder
    // of n segments has a side of 2n+2 vertices and 2n triangles, plus a cap surface of 2n
    // vertices and 2(n-2) triangles only when solid is 1. A cone has a side of 2n+1 vertices and n
    // triangles, and a base of n+1 vertices and n-1 triangles.
    struct Case {
        const char* what;
        std::function<MeshPtr()> make;
        std::vector<std::pair<int, int>> surfaces; // vertices, triangles
    };
    // A sphere of n segments takes 2n steps around, each with 6 cap vertices and 2 cap triangles,
    // plus 4 vertices and 2 triangles for each of its n-2 band quads. For n=8 that gives 16*6 +
    // 16*6*4 = 480 vertices and 32 + 192 = 224 triangles. n=2 shares its single ring between both
    // caps, giving 4 vertices per step and 16 in all.
    const Case cases[] = {
        {"cube", [] { return TMesh::CreateCube(nullptr); }, {{24, 12}}},
        {"sphere 2", [] { return TMesh::CreateSphere(2, nullptr); }, {{16, 8}}},
        {"sphere 3", [] { return TMesh::CreateSphere(3, nullptr); }, {{60, 24}}},
        {"sphere 8", [] { return TMesh::CreateSphere(8, nullptr); }, {{480, 224}}},
        {"sphere 24", [] { return TMesh::CreateSphere(24, nullptr); }, {{4512, 2208}}},
        {"sphere 90", [] { return TMesh::CreateSphere(90, nullptr); }, {{64440, 32040}}},
        {"cylinder 8 solid",
         [] { return TMesh::CreateCylinder(8, 1, nullptr); },
         {{18, 16}, {16, 12}}},
        {"cylinder 8 open", [] { return TMesh::CreateCylinder(8, 0, nullptr); }, {{18, 16}}},
        {"cylinder 8 solid 2", [] { return TMesh::CreateCylinder(8, 2, nullptr); }, {{18, 16}}},
        {"cylinder 3 solid", [] { return TMesh::CreateCylinder(3, 1, nullptr); }, {{8, 6}, {6, 2}}},
        {"cone 3 solid", [] { return TMesh::CreateCone(3, 1, nullptr); }, {{7, 3}, {4, 2}}},
        {"cone 8 open", [] { return TMesh::CreateCone(8, -1, nullptr); }, {{17, 8}}},
        {"cone 100 solid",
         [] { return TMesh::CreateCone(100, 1, nullptr); },
         {{201, 100}, {101, 99}}},
    };
    for (const Case& c : cases) {
        MeshPtr m = c.make();
        ASSERT_TRUE(m) << c.what;
        EXPECT_EQ(m->EntityClass(), "Mesh");
        // Surfaces are numbered from 1, and asserting their count first keeps GetSurface(i+1)
        // within the mesh.
        ASSERT_EQ(m->CountSurfaces(), int(c.surfaces.size())) << c.what;
        for (std::size_t i = 0; i < c.surfaces.size(); ++i) {
            SurfaceRef s = m->GetSurface(int(i) + 1);
            EXPECT_EQ(s->CountVertices(), c.surfaces[i].first) << c.what << " surface " << i;
            EXPECT_EQ(s->CountTriangles(), c.surfaces[i].second) << c.what << " surface " << i;
            // Primitives are built without a surface brush.
            EXPECT_EQ(s->brush, nullptr);
        }
    }
}

// Above 90 segments a sphere needs more vertices than 16-bit indices address: the surplus is
// left out rather than wrapped onto the first vertices.
TEST_F(PrimitivesTest, LargestSphereStaysWithinSixteenBitIndices) {
    // 100 segments would need 200*6 + 200*98*4 = 79600 vertices and 4*100*99 = 39600 triangles, so
    // the vertex count stops at kMaxVertices and only part of the triangles are kept.
    MeshPtr m = TMesh::CreateSphere(100, nullptr);
    ASSERT_TRUE(m);
    SurfaceRef s = m->GetSurface(1);
    EXPECT_EQ(s->CountVertices(), TSurface::kMaxVertices);
    EXPECT_LT(s->CountTriangles(), 4 * 100 * 99);
    EXPECT_GT(s->CountTriangles(), 30000);
    for (int t = 0; t < s->CountTriangles(); ++t) {
        // Every kept triangle must index below the vertex count, which is what rules out indices
        // wrapped onto earlier vertices.
        for (int k = 0; k < 3; ++k) ASSERT_LT(s->TriangleVertex(t, k), s->CountVertices());
    }
    expectOutward(s, origin, "sphere 100");
}

TEST_F(PrimitivesTest, PrimitivesArePlacedUnderTheirParent) {
    PivotPtr p = TPivot::CreatePivot(nullptr);
    p->PositionEntity(0, 5, 0, 0);
    const MeshPtr made[] = {TMesh::CreateCube(p), TMesh::CreateSphere(4, p),
                            TMesh::CreateCylinder(5, 1, p), TMesh::CreateCone(6, 1, p)};
    for (const MeshPtr& m : made) {
        EXPECT_EQ(m->GetParent(), p);
        EXPECT_TRUE(inList(m));
        // Each primitive reads a world y of 5, the pivot's, so none adds an offset of its own.
        EXPECT_FLOAT_EQ(m->EntityY(1), 5.0f);
    }
    EXPECT_EQ(p->CountChildren(), 4);
}

TEST_F(PrimitivesTest, Cube) {
    MeshPtr m = TMesh::CreateCube(nullptr);
    SurfaceRef s = m->GetSurface(1);
    // Each face has its own four vertices, so normals and uv can differ per face (6*4 = 24). That
    // is why vertices 0 and 20 share the corner (-1,-1,-1) but take different uv.
    expectVertices(s,
                   {{0, -1, -1, -1, 0, 1},
                    {4, -1, -1, 1, 1, 1},
                    {9, -1, 1, 1, 0, 0},
                    {15, 1, -1, -1, 1, 0},
                    {18, 1, 1, 1, 1, 0},
                    {20, -1, -1, -1, 1, 1}},
                   "cube");
    EXPECT_EQ(s->VertexNX(0), 0.0f);
    EXPECT_EQ(s->VertexNY(0), 0.0f);
    EXPECT_EQ(s->VertexNZ(0), -1.0f);
    expectTriangle(s, 0, 0, 1, 2, "cube");
    expectTriangle(s, 3, 7, 6, 4, "cube");
    expectTriangle(s, 11, 16, 21, 20, "cube");
    expectOutward(s, origin, "cube");

    // Every corner of a face carries the face's unit normal, and the four corners of a face
    // take the four corners of the texture.
    for (int t = 0; t < 12; ++t) {
        const float nx = s->TriangleNX(t), ny = s->TriangleNY(t), nz = s->TriangleNZ(t);
        // The triangle normal is divided by its length, since TriangleNX and the others need not
        // return a unit vector.
        const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
        for (int k = 0; k < 3; ++k) {
            const int v = s->TriangleVertex(t, k);
            EXPECT_FLOAT_EQ(s->VertexNX(v), nx / len) << "triangle " << t;
            EXPECT_FLOAT_EQ(s->VertexNY(v), ny / len) << "triangle " << t;
            EXPECT_FLOAT_EQ(s->VertexNZ(v), nz / len) << "triangle " << t;
        }
    }
    // Face f is triangles 2f and 2f+1.
    for (int face = 0; face < 6; ++face) {
        int seen = 0;
        for (int t = 2 * face; t < 2 * face + 2; ++t) {
            for (int k = 0; k < 3; ++k) {
                const int v = s->TriangleVertex(t, k);
                // Bit u*2+v gives the corners (0,0), (0,1), (1,0) and (1,1) bits 0 to 3, so 15
                // means the face's six corners used all four.
                seen |= 1 << (int(s->VertexU(v, 0)) * 2 + int(s->VertexV(v, 0)));
            }
        }
        EXPECT_EQ(seen, 15) << "face " << face;
    }
}

TEST_F(PrimitivesTest, SphereOfTwoSegmentsIsAnOctahedron) {
    MeshPtr m = TMesh::CreateSphere(2, nullptr);
    SurfaceRef s = m->GetSurface(1);
    // Exactly one coordinate is ±1 and the rest are 0, so every vertex is one of the six corners
    // of an octahedron.
    for (int v = 0; v < s->CountVertices(); ++v) {
        const float x = s->VertexX(v), y = s->VertexY(v), z = s->VertexZ(v);
        int axes = 0;
        for (float c : {x, y, z}) {
            if (std::fabs(std::fabs(c) - 1.0f) < 1e-6f) {
                ++axes;
            } else {
                EXPECT_NEAR(c, 0.0f, 1e-6f) << "vertex " << v;
            }
        }
        EXPECT_EQ(axes, 1) << "vertex " << v;
    }
    // u = 1 - (heading - 90)/360 and v = pitch/180. (1,0,0) is heading 180, so u = 0.75, and
    // (0,0,-1) is heading 270, so u = 0.5. The poles take the middle of their step: 1 - 0.25/2 =
    // 0.875.
    expectVertices(s,
                   {{0, 0, 1, 0, 0.875, 0},
                    {1, 0, -1, 0, 0.875, 1},
                    {2, 0, 0, 1, 1, 0.5},
                    {3, 1, 0, 0, 0.75, 0.5},
                    {7, 0, 0, -1, 0.5, 0.5}},
                   "sphere 2");
    // Each step stores top pole, bottom pole and then two ring vertices, so step 0 fans 0,2,3 on
    // top and 3,2,1 below.
    expectTriangle(s, 0, 0, 2, 3, "sphere 2");
    expectTriangle(s, 1, 3, 2, 1, "sphere 2");
    expectOutward(s, origin, "sphere 2");
}

TEST_F(PrimitivesTest, SphereLayout) {
    MeshPtr m = TMesh::CreateSphere(8, nullptr);
    SurfaceRef s = m->GetSurface(1);
    // Maps heading h and pitch p (measured from +y) to the unit sphere. Heading 90 gives +z, and
    // headings grow toward +x.
    const auto S = [](double h, double p) {
        return std::array<double, 3>{-cosd(h) * sind(p), cosd(p), sind(h) * sind(p)};
    };
    // Rings lie 180/8 = 22.5 degrees of pitch apart, and steps 360/16 = 22.5 degrees of heading
    // apart, so a and b are the first ring at steps 0 and 1, and c and d are the second ring.
    const auto a = S(90, 22.5), b = S(112.5, 22.5), c = S(90, 45), d = S(112.5, 45);
    // The pole u is 1 - 0.0625/2 = 0.96875, and the bands pass starts at 16 steps * 6 = 96.
    expectVertices(s,
                   {// Caps pass, first step: poles, then the first ring on both sides.
                    {0, 0, 1, 0, 0.96875, 0},
                    {1, 0, -1, 0, 0.96875, 1},
                    {2, a[0], a[1], a[2], 1, 0.125},
                    {3, a[0], -a[1], a[2], 1, 0.875},
                    {4, b[0], b[1], b[2], 0.9375, 0.125},
                    {5, b[0], -b[1], b[2], 0.9375, 0.875},
                    // Bands pass, first step, first band.
                    {96, a[0], a[1], a[2], 1, 0.125},
                    {97, c[0], c[1], c[2], 1, 0.25},
                    {98, b[0], b[1], b[2], 0.9375, 0.125},
                    {99, d[0], d[1], d[2], 0.9375, 0.25}},
                   "sphere 8");
    EXPECT_GT(s->VertexZ(2), 0.0f) << "heading 90 lies on the +z side";
    EXPECT_GT(s->VertexX(4), 0.0f) << "headings grow toward +x";
    expectTriangle(s, 0, 0, 2, 4, "sphere 8");
    expectTriangle(s, 1, 5, 3, 1, "sphere 8");
    // Each band quad is split into (98,96,97) and (99,98,97), with its second-ring corners 97 and
    // 99.
    expectTriangle(s, 32, 98, 96, 97, "sphere 8");
    expectTriangle(s, 33, 99, 98, 97, "sphere 8");
    for (int v = 0; v < s->CountVertices(); ++v) {
        const float x = s->VertexX(v), y = s->VertexY(v), z = s->VertexZ(v);
        // Every vertex, cap or band, must lie on the unit sphere to within 1e-5.
        ASSERT_NEAR(x * x + y * y + z * z, 1.0f, 1e-5f) << "vertex " << v;
    }
    expectOutward(s, origin, "sphere 8");
}

TEST_F(PrimitivesTest, CylinderLayout) {
    MeshPtr m = TMesh::CreateCylinder(8, 1, nullptr);
    SurfaceRef side = m->GetSurface(1);
    SurfaceRef cap = m->GetSurface(2);
    // cos 45 gives the x and z of the column at 45 degrees, which is cap vertex 2.
    const double r = std::sqrt(0.5);
    // The side stores n+1 top columns (0 to 8) and then the bottom ones (9 to 17). u falls from 1
    // by 1/8 per column, so vertex 8 repeats vertex 0's position with u 0.
    expectVertices(side,
                   {{0, 0, 1, 1, 1, 0},
                    {2, 1, 1, 0, 0.75, 0},
                    {8, 0, 1, 1, 0, 0},
                    {9, 0, -1, 1, 1, 1},
                    {11, 1, -1, 0, 0.75, 1}},
                   "cylinder side");
    // Each side quad is split into (1,0,9) and (10,1,9): next top, top, bottom, then next bottom,
    // next top, bottom.
    expectTriangle(side, 0, 1, 0, 9, "cylinder side");
    expectTriangle(side, 1, 10, 1, 9, "cylinder side");
    // Cap vertices alternate, with top at even indices and bottom at odd ones. Both take planar uv
    // u = 0.5 + x/2 and v = 0.5 + z/2, so vertex 4 at x 1 gets (1, 0.5) and top and bottom share
    // uv.
    expectVertices(cap,
                   {{0, 0, 1, 1, 0.5, 1},
                    {1, 0, -1, 1, 0.5, 1},
                    {2, r, 1, r, 0.5 + r / 2, 0.5 + r / 2},
                    {4, 1, 1, 0, 1, 0.5}},
                   "cylinder cap");
    // The top fan runs 0,2,4 and the bottom fan runs reversed as 5,3,1, so both caps face away
    // from the origin.
    expectTriangle(cap, 0, 0, 2, 4, "cylinder cap");
    expectTriangle(cap, 1, 5, 3, 1, "cylinder cap");
    // Side triangles are judged against the axis at their own height, so only their radial
    // direction counts.
    expectOutward(side, axisPoint, "cylinder side");
    expectOutward(cap, origin, "cylinder cap");
}

TEST_F(PrimitivesTest, ConeLayout) {
    MeshPtr m = TMesh::CreateCone(3, 1, nullptr);
    SurfaceRef side = m->GetSurface(1);
    SurfaceRef base = m->GetSurface(2);
    // With 3 segments the rim points after the first sit at x = ±cos 30 and z = -0.5.
    const double c30 = cosd(30);
    // The side pairs each rim point with a tip copy. Each tip takes the middle u of its column
    // (5/6, 1/2, 1/6), and the rim runs from 1 to 0 in thirds, with vertex 6 closing the seam over
    // vertex 1.
    expectVertices(side,
                   {{0, 0, 1, 0, 1 - 1.0 / 6, 0},
                    {1, 0, -1, 1, 1, 1},
                    {2, c30, -1, -0.5, 2.0 / 3, 1},
                    {3, 0, 1, 0, 0.5, 0},
                    {4, -c30, -1, -0.5, 1.0 / 3, 1},
                    {5, 0, 1, 0, 1.0 / 6, 0},
                    {6, 0, -1, 1, 0, 1}},
                   "cone side");
    // Each side triangle is (next rim, tip, rim).
    expectTriangle(side, 0, 2, 0, 1, "cone side");
    expectTriangle(side, 1, 4, 3, 2, "cone side");
    expectTriangle(side, 2, 6, 5, 4, "cone side");
    expectVertices(base, {{0, 0, -1, 1, 0.5, 1}, {1, c30, -1, -0.5, 0.5 + c30 / 2, 0.25}},
                   "cone base");
    // The base is a fan around vertex 0, and vertex 3 repeats vertex 0's position.
    expectTriangle(base, 0, 2, 1, 0, "cone base");
    expectTriangle(base, 1, 3, 2, 0, "cone base");
    expectOutward(
        side,
        [](const Vec3& c) {
            // The reference lies on the axis one unit below the centroid, so the expected outward
            // direction tilts upward like the slanted side.
            return Vec3{0, c[1] - 1.0f, 0};
        },
        "cone side");
    expectOutward(base, origin, "cone base");
}

// The last column of each shape lies exactly on its first (the texture seam), also for segment
// counts whose angle step is not exact in float, so the seam is smoothed like any other column.
TEST_F(PrimitivesTest, SeamsCloseExactly) {
    struct Case {
        const char* what;
        MeshPtr mesh;
        int surface, first, last;
        bool own_u = true; // false for planar texture coordinates
    };
    // Sphere 7 has 14 steps of 6 cap vertices, so vertex 2, the first ring vertex of step 0, is
    // closed by 13*6+4 = 82 in step 13. The cylinder's top columns are 0 to 7 and its bottom 8 to
    // 15. The cone side has 15 vertices with rim ends 1 and 14, and its base has 8 vertices.
    const Case cases[] = {
        {"sphere 7 ring", TMesh::CreateSphere(7, nullptr), 1, 2, 13 * 6 + 4},
        {"cylinder 7 top", TMesh::CreateCylinder(7, 1, nullptr), 1, 0, 7},
        {"cylinder 7 bottom", TMesh::CreateCylinder(7, 1, nullptr), 1, 8, 15},
        {"cone 7 rim", TMesh::CreateCone(7, 1, nullptr), 1, 1, 14},
        {"cone 7 base", TMesh::CreateCone(7, 1, nullptr), 2, 0, 7, false},
    };
    for (const Case& c : cases) {
        SurfaceRef s = c.mesh->GetSurface(c.surface);
        // Exact equality rather than a tolerance: positions and normals across the seam must match
        // bit for bit.
        EXPECT_EQ(s->VertexX(c.first), s->VertexX(c.last)) << c.what;
        EXPECT_EQ(s->VertexY(c.first), s->VertexY(c.last)) << c.what;
        EXPECT_EQ(s->VertexZ(c.first), s->VertexZ(c.last)) << c.what;
        EXPECT_EQ(s->VertexNX(c.first), s->VertexNX(c.last)) << c.what;
        EXPECT_EQ(s->VertexNZ(c.first), s->VertexNZ(c.last)) << c.what;
        if (c.own_u) {
            // Texture coordinates of their own must differ across the seam (1 against 0), which is
            // why the column is duplicated. Planar base coordinates would be equal, so that case
            // skips this check.
            EXPECT_NE(s->VertexU(c.first, 0), s->VertexU(c.last, 0)) << c.what;
        }
    }
}

// Normals of each shape after its smoothing pass (the cube keeps its face normals). Each vertex
// sums its triangles, not its quads, so a ring vertex leans slightly toward the side where it
// has two triangles; a seam that was not smoothed across would lean by half a segment.
TEST_F(PrimitivesTest, NormalsPerShape) {
    struct Case {
        const char* what;
        std::function<MeshPtr()> make;
        // The expected unit normal direction at a vertex position, surface index.
        std::function<Vec3(const Vec3&, int)> expected;
        float min_dot;
    };
    // The unit vector from the origin, used for both spheres.
    const auto radial = [](const Vec3& p, int) {
        const float l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        return Vec3{p[0] / l, p[1] / l, p[2] / l};
    };
    const Case cases[] = {
        {"sphere 24", [] { return TMesh::CreateSphere(24, nullptr); }, radial, 0.999f},
        {"sphere 2", [] { return TMesh::CreateSphere(2, nullptr); }, radial, 0.999f},
        {"cylinder 16", [] { return TMesh::CreateCylinder(16, 1, nullptr); },
         [](const Vec3& p, int surf) {
             // Cap vertices expect straight up or down by their side. Side vertices expect the
             // horizontal radial direction.
             if (surf == 2) return Vec3{0, p[1] > 0 ? 1.0f : -1.0f, 0};
             const float l = std::sqrt(p[0] * p[0] + p[2] * p[2]);
             return Vec3{p[0] / l, 0, p[2] / l};
         },
         0.995f},
        {"cone 32", [] { return TMesh::CreateCone(32, 1, nullptr); },
         [](const Vec3& p, int surf) {
             if (surf == 2) return Vec3{0, -1, 0};
             if (p[1] > 0) return Vec3{0, 1, 0}; // the tip: all sides summed
             // A side of radius 1 and height 2 has the normal (2x, 1, 2z)/sqrt 5 at a unit rim
             // point, so (0,-1,1) expects about (0, 0.447, 0.894).
             const float k = 1.0f / std::sqrt(5.0f);
             return Vec3{2 * k * p[0], k, 2 * k * p[2]};
         },
         0.995f},
    };
    for (const Case& c : cases) {
        MeshPtr m = c.make();
        for (int si = 1; si <= m->CountSurfaces(); ++si) {
            SurfaceRef s = m->GetSurface(si);
            for (int v = 0; v < s->CountVertices(); ++v) {
                const Vec3 n{s->VertexNX(v), s->VertexNY(v), s->VertexNZ(v)};
                const Vec3 e = c.expected({s->VertexX(v), s->VertexY(v), s->VertexZ(v)}, si);
                // Unit length is checked first, so the dot product below measures angle alone:
                // 0.999 allows about 2.6 degrees and 0.995 about 5.7.
                ASSERT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f)
                    << c.what << " vertex " << v;
                ASSERT_GT(n[0] * e[0] + n[1] * e[1] + n[2] * e[2], c.min_dot)
                    << c.what << " surface " << si << " vertex " << v;
            }
        }
    }
    // Caps are flat: exactly up and down.
    SurfaceRef cap = TMesh::CreateCylinder(5, 1, nullptr)->GetSurface(2);
    // Cap normals are compared exactly, not by dot product.
    for (int v = 0; v < cap->CountVertices(); ++v) {
        EXPECT_EQ(cap->VertexNX(v), 0.0f);
        EXPECT_FLOAT_EQ(std::fabs(cap->VertexNY(v)), 1.0f);
        EXPECT_EQ(cap->VertexNZ(v), 0.0f);
    }
}

TEST_F(PrimitivesTest, ShapesHoldNoSpareCapacityAndGrowWhenEdited) {
    const std::vector<std::pair<const char*, std::function<MeshPtr()>>> shapes = {
        {"cube", [] { return TMesh::CreateCube(nullptr); }},
        {"sphere", [] { return TMesh::CreateSphere(8, nullptr); }},
        {"cylinder", [] { return TMesh::CreateCylinder(8, 1, nullptr); }},
        {"cone", [] { return TMesh::CreateCone(8, 1, nullptr); }},
    };
    for (const auto& [what, make] : shapes) {
        MeshPtr m = make();
        for (int i = 1; i <= m->CountSurfaces(); ++i) {
            const TSurface& s = *m->GetSurface(i);
            // The arrays hold exactly the counts: 3 floats per position and normal, 2 per texture
            // set, 4 per colour and 3 indices per triangle. The vert_capacity field still exceeds
            // the count.
            const auto verts = std::size_t(s.no_verts), tris = std::size_t(s.no_tris);
            EXPECT_EQ(s.vert_coords.size(), 3 * verts) << what;
            EXPECT_EQ(s.vert_norm.size(), 3 * verts) << what;
            EXPECT_EQ(s.vert_tex_coords0.size(), 2 * verts) << what;
            EXPECT_EQ(s.vert_tex_coords1.size(), 2 * verts) << what;
            EXPECT_EQ(s.vert_col.size(), 4 * verts) << what;
            EXPECT_EQ(s.tris.size(), 3 * tris) << what;
            EXPECT_GT(s.vert_capacity, s.no_verts) << what;
        }
    }
    // Edited afterwards, the cube grows back to its capacity and keeps what it held.
    MeshPtr cube = TMesh::CreateCube(nullptr);
    SurfaceRef s = cube->GetSurface(1);
    const float x23 = s->VertexX(23), nz23 = s->VertexNZ(23);
    // AddVertex returns the new index 24, and the vertex arrays grow to the full vert_capacity.
    EXPECT_EQ(s->AddVertex(5, 6, 7, 0.5f, 0.25f, 0), 24);
    EXPECT_EQ(s->vert_coords.size(), std::size_t(s->vert_capacity) * 3);
    EXPECT_EQ(s->vert_col.size(), std::size_t(s->vert_capacity) * 4);
    // AddTriangle returns 13 while the triangle is stored at index 12, as TriangleVertex(12, 2)
    // shows below.
    EXPECT_EQ(s->AddTriangle(0, 1, 24), 13);
    EXPECT_EQ(s->tris.size(), std::size_t(s->tri_capacity) * 3);
    // Growing keeps the vertex data already held, read back unchanged.
    EXPECT_EQ(s->VertexX(23), x23);
    EXPECT_EQ(s->VertexNZ(23), nz23);
    EXPECT_EQ(s->VertexZ(24), 7.0f);
    EXPECT_EQ(s->VertexRed(24), 255.0f);
    EXPECT_EQ(s->TriangleVertex(12, 2), 24);
    EXPECT_EQ(s->VertexU(24, 1), 0.0f) << "the second set starts at 0";
}

} // namespace
