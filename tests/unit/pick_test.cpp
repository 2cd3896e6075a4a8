// Picking: the segment tests, sphere, box and polygon picks against small scenes with reasoned
// results, the nearest-hit and tie rules, what takes no part, EntityPick, EntityVisible,
// CameraPick through a camera's read-back view, picks through an octree, and the commands.
#include "engine/collision/octree.h"
#include "engine/collision/pick.h"
#include "engine/commands/commands_camera.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_mesh.h"
#include "engine/commands/commands_pick.h"
#include "engine/commands/commands_sprite.h"
#include "engine/mesh/sprite.h"

#include "pick_fixture.h"
#include "view_fixture.h"

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// One absolute tolerance for every near-equality check below; exact equality is used only where a
// value must come out exact.
constexpr float kEps = 1e-4f;

// Compares each component within kEps and tags every failure with the case text, so one failing
// loop case names itself.
void expectVec(const TVector& v, float x, float y, float z, const std::string& what) {
    EXPECT_NEAR(v.x, x, kEps) << what;
    EXPECT_NEAR(v.y, y, kEps) << what;
    EXPECT_NEAR(v.z, z, kEps) << what;
}

// Checks all seven results the pick commands expose (point, normal, time), so each test states the
// whole expected result in one call.
void expectPicked(float x, float y, float z, float nx, float ny, float nz, float time,
                  const std::string& what) {
    EXPECT_NEAR(PickedX(), x, kEps) << what;
    EXPECT_NEAR(PickedY(), y, kEps) << what;
    EXPECT_NEAR(PickedZ(), z, kEps) << what;
    EXPECT_NEAR(PickedNX(), nx, kEps) << what;
    EXPECT_NEAR(PickedNY(), ny, kEps) << what;
    EXPECT_NEAR(PickedNZ(), nz, kEps) << what;
    EXPECT_NEAR(PickedTime(), time, kEps) << what;
}

// A pivot pickable as a sphere of the given radius at (x, y, z).
PivotPtr pickSphere(float x, float y, float z, float radius) {
    // The pivot has no parent, so the position given is its world position.
    PivotPtr p = ObjectOf(CreatePivot(nullptr));
    PositionEntity(p, x, y, z, 0);
    // Only radius_x is set; the sphere picks in these tests take it as the sphere's radius.
    p->radius_x = radius;
    EntityPickMode(p, SPHEREPICK, 0);
    return p;
}

// ---- The segment tests ----

TEST(PickIntersection, SegmentAgainstSphere) {
    struct Case {
        const char* what;
        TVector a, b, centre;
        float radius;
        int result;
        float t;
        TVector hit;
    };
    const TVector c{0, 0, 10};
    // Worked case: the line runs from z 0 to z 20 and meets the sphere at z 10 with radius 1 first
    // at z 9, so t = 9 / 20 = 0.45. Grazing at x 1 touches at z 10, t 0.5. A zero-length segment
    // reports no hit even though it sits at the centre.
    const std::vector<Case> cases = {
        {"through the middle", {0, 0, 0}, {0, 0, 20}, c, 1, 1, 0.45f, {0, 0, 9}},
        {"grazing the side", {1, 0, 0}, {1, 0, 20}, c, 1, 1, 0.5f, {1, 0, 10}},
        {"starting inside", {0, 0, 9.5f}, {0, 0, 20}, c, 1, 1, 0.0f, {0, 0, 9.5f}},
        {"outside, moving away", {0, 0, 12}, {0, 0, 20}, c, 1, 0, 0, {}},
        {"ending before it", {0, 0, 0}, {0, 0, 8.9f}, c, 1, 0, 0, {}},
        {"passing beside it", {2, 0, 0}, {2, 0, 20}, c, 1, 0, 0, {}},
        {"of zero length", {0, 0, 10}, {0, 0, 10}, c, 1, 0, 0, {}},
    };
    for (const Case& k : cases) {
        // The outputs start at sentinel values, so a hit that never writes t or the point fails
        // the comparison.
        float t = -1.0f;
        TVector hit{-7, -7, -7};
        // ASSERT rather than EXPECT: when the result is wrong, t and the point of that case mean
        // nothing, so the loop stops there.
        ASSERT_EQ(TPick::IntersectSegmentSphere(k.a, k.b, k.centre, k.radius, t, hit), k.result)
            << k.what;
        if (k.result == 1) {
            EXPECT_NEAR(t, k.t, kEps) << k.what;
            expectVec(hit, k.hit.x, k.hit.y, k.hit.z, k.what);
        }
    }
}

TEST(PickIntersection, SegmentAgainstTriangleIsOneSided) {
    // Corners (-1, -1, 5), (-1, 1, 5), (1, -1, 5): the normal (b - a) x (c - a) points to -z.
    const Tri tri = facingTri(0, 0, 5);
    // The Tri corners are converted to the TVector form that the intersection routine takes.
    const TVector a{tri[0][0], tri[0][1], tri[0][2]};
    const TVector b{tri[1][0], tri[1][1], tri[1][2]};
    const TVector c{tri[2][0], tri[2][1], tri[2][2]};
    struct Case {
        const char* what;
        TVector p, q;
        int result;
    };
    // Reversing the front case gives the same line but no hit, because the test is one-sided.
    // (0.5, 0.5) lies outside because the hypotenuse runs along x + y = 0. A segment lying in the
    // plane z = 5 crosses nothing.
    const std::vector<Case> cases = {
        {"from in front", {-0.5f, -0.5f, 0}, {-0.5f, -0.5f, 10}, 1},
        {"from behind", {-0.5f, -0.5f, 10}, {-0.5f, -0.5f, 0}, 0},
        {"beside it", {0.5f, 0.5f, 0}, {0.5f, 0.5f, 10}, 0},
        {"ending before the plane", {-0.5f, -0.5f, 0}, {-0.5f, -0.5f, 4}, 0},
        {"starting beyond the plane", {-0.5f, -0.5f, 6}, {-0.5f, -0.5f, 10}, 0},
        {"along the plane", {-2, -0.5f, 5}, {2, -0.5f, 5}, 0},
    };
    for (const Case& k : cases) {
        float u = 0, v = 0, w = 0, t = 0;
        EXPECT_EQ(TPick::IntersectSegmentTriangle(k.p, k.q, a, b, c, u, v, w, t), k.result)
            << k.what;
    }
    // (-0.5, -0.5) - a = (0.5, 0.5) = v (b - a) + w (c - a) = v (0, 2) + w (2, 0).
    float u = 0, v = 0, w = 0, t = 0;
    // The plane z 5 is halfway along 0..10, so t is 0.5. Solving 0.5 = 2w and 0.5 = 2v gives v = w
    // = 0.25, and u = 1 - v - w = 0.5.
    ASSERT_EQ(
        TPick::IntersectSegmentTriangle({-0.5f, -0.5f, 0}, {-0.5f, -0.5f, 10}, a, b, c, u, v, w, t),
        1);
    EXPECT_NEAR(t, 0.5f, kEps);
    EXPECT_NEAR(u, 0.5f, kEps);
    EXPECT_NEAR(v, 0.25f, kEps);
    EXPECT_NEAR(w, 0.25f, kEps);
}

TEST(PickIntersection, SegmentAgainstBox) {
    // The box from (0, 0, 10) to (2, 2, 12).
    struct Case {
        const char* what;
        TVector a, b;
        int result;
        float t;
        TVector hit;
    };
    // Diagonal cases: (-1, 1, 9) to (3, 1, 13) reaches x 0 and z 10 together at t 0.25. From (-1,
    // 1, 11.5) the line reaches x 0 at z 12.5, past the far face, so it misses. From (-1, 1, 11)
    // it reaches x 0 exactly at z 12, and the edge counts as a hit. Unlike "starting inside", a
    // zero-length segment inside the box gives no hit.
    const std::vector<Case> cases = {
        {"straight at the -z face", {1, 1, 0}, {1, 1, 20}, 1, 0.5f, {1, 1, 10}},
        {"starting inside", {1, 1, 11}, {1, 1, 20}, 1, 0.0f, {1, 1, 11}},
        {"parallel, outside the x slab", {3, 1, 0}, {3, 1, 20}, 0, 0, {}},
        {"parallel, on the +x face", {2, 1, 0}, {2, 1, 20}, 1, 0.5f, {2, 1, 10}},
        {"ending before it", {1, 1, 0}, {1, 1, 9}, 0, 0, {}},
        {"diagonally into the corner edge", {-1, 1, 9}, {3, 1, 13}, 1, 0.25f, {0, 1, 10}},
        {"diagonally past it", {-1, 1, 11.5f}, {1, 1, 13.5f}, 0, 0, {}},
        {"diagonally onto its edge", {-1, 1, 11}, {1, 1, 13}, 1, 0.5f, {0, 1, 12}},
        {"of zero length inside", {1, 1, 11}, {1, 1, 11}, 0, 0, {}},
    };
    for (const Case& k : cases) {
        float t = -1.0f;
        TVector hit{-7, -7, -7};
        // The box is passed as its corner (0, 0, 10) followed by its size 2, 2, 2.
        ASSERT_EQ(TPick::IntersectSegmentAABB(k.a, k.b, 0, 0, 10, 2, 2, 2, t, hit), k.result)
            << k.what;
        if (k.result == 1) {
            EXPECT_NEAR(t, k.t, kEps) << k.what;
            expectVec(hit, k.hit.x, k.hit.y, k.hit.z, k.what);
        }
    }
}

// ---- Sphere and box picks, acceptance ----

TEST_F(PickTest, SpherePickGivesTheFirstPointNormalAndTime) {
    PivotPtr p = pickSphere(0, 0, 10, 1);
    // LinePick takes a start point, then a direction whose length is the segment, then a radius.
    // This line ends at z 20, so the result matches the first sphere case: z 9, t 0.45, and a
    // normal pointing back at the start.
    EXPECT_EQ(LinePick(0, 0, 0, 0, 0, 20, 0), p);
    EXPECT_EQ(PickedEntity(), p);
    expectPicked(0, 0, 9, 0, 0, -1, 0.45f, "straight on");

    // A miss clears the entity and sets the time to 1, the rest stays.
    EXPECT_EQ(LinePick(5, 0, 0, 0, 0, 20, 0), nullptr);
    // A miss resets only the entity and the time; the point and normal keep the values of the last
    // hit.
    EXPECT_EQ(PickedEntity(), nullptr);
    expectPicked(0, 0, 9, 0, 0, -1, 1.0f, "after a miss");

    // The radius argument widens nothing and changes nothing.
    EXPECT_EQ(LinePick(1.5f, 0, 0, 0, 0, 20, 5), nullptr);
    // (0.6, 0.8) lies exactly 1 from the axis, so the line grazes the sphere at z 10 with the
    // normal (0.6, 0.8, 0) and t = 10 / 20 = 0.5.
    EXPECT_EQ(LinePick(0.6f, 0.8f, 0, 0, 0, 20, 100), p);
    expectPicked(0.6f, 0.8f, 10, 0.6f, 0.8f, 0, 0.5f, "grazing, radius 100");

    // Starting inside: time 0 at the start point.
    EXPECT_EQ(LinePick(0, 0.5f, 10, 0, 0, 5, 0), p);
    // The start (0, 0.5, 10) is inside the sphere, so the reported point is the start itself.
    EXPECT_NEAR(PickedTime(), 0.0f, kEps);
    EXPECT_NEAR(PickedY(), 0.5f, kEps);
    EXPECT_NEAR(PickedZ(), 10.0f, kEps);
}

TEST_F(PickTest, SpherePickFromTheCentreKeepsAFiniteNormal) {
    // The line starts at the sphere's centre, so the offset from the centre is zero; the expected
    // normal is the zero vector rather than NaN.
    PivotPtr p = pickSphere(3, 0, 0, 1);
    EXPECT_EQ(LinePick(3, 0, 0, 0, 0, 10, 0), p);
    EXPECT_TRUE(std::isfinite(PickedNX()) && std::isfinite(PickedNY()) &&
                std::isfinite(PickedNZ()));
    expectPicked(3, 0, 0, 0, 0, 0, 0, "from the centre");
}

TEST_F(PickTest, NearestHitWinsAndTiesGoToTheLaterEntity) {
    // The spheres are created out of distance order, so the nearest hit cannot come from creation
    // order alone.
    PivotPtr far1 = pickSphere(0, 0, 20, 1);
    PivotPtr near1 = pickSphere(0, 0, 10, 1);
    PivotPtr far2 = pickSphere(0, 0, 30, 1);
    EXPECT_EQ(LinePick(0, 0, 0, 0, 0, 40, 0), near1);
    EXPECT_NEAR(PickedZ(), 9.0f, kEps);

    // The twin duplicates near1 exactly. The assertion first pins it as the last entry of
    // listed(), so "later" in the tie rule is unambiguous.
    PivotPtr twin = pickSphere(0, 0, 10, 1);
    ASSERT_EQ(listed().back(), twin);
    EXPECT_EQ(LinePick(0, 0, 0, 0, 0, 40, 0), twin) << "same place, same size: the later one";
}

TEST_F(PickTest, HiddenUnpickableAndNonMeshPolygonEntitiesTakeNoPart) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, because the captureless lambdas below convert to it.
        void (*arrange)(const PivotPtr& target);
    };
    const std::vector<Case> cases = {
        {"pick mode 0", [](const PivotPtr& p) { EntityPickMode(p, NOPICK, 0); }},
        {"hidden", [](const PivotPtr& p) { HideEntity(p); }},
        {"parent hidden",
         [](const PivotPtr& p) {
             PivotPtr parent = ObjectOf(CreatePivot(nullptr));
             // The pivot is reparented keeping its global place, so only the hidden parent changes
             // between before and after.
             EntityParent(p, parent, 1);
             HideEntity(parent);
         }},
        {"polygon mode on a pivot", [](const PivotPtr& p) { EntityPickMode(p, POLYGONPICK, 0); }},
        {"unknown mode", [](const PivotPtr& p) { EntityPickMode(p, 7, 0); }},
    };
    for (const Case& k : cases) {
        // Each case starts with a fresh entity list, so parents and unpickable pivots from earlier
        // cases cannot take part in later picks.
        TEntity::entity_list = CreateList<EntityPtr>();
        PivotPtr p = pickSphere(0, 0, 10, 1);
        // Asserting that the pivot is picked before the change proves the change itself is what
        // removes it.
        ASSERT_EQ(LinePick(0, 0, 0, 0, 0, 20, 0), p) << k.what << ": pickable before";
        k.arrange(p);
        EXPECT_EQ(LinePick(0, 0, 0, 0, 0, 20, 0), nullptr) << k.what;
    }
}

TEST_F(PickTest, ObscurerIsStoredAndChangesNoPick) {
    PivotPtr src = ObjectOf(CreatePivot(nullptr));
    PivotPtr dest = ObjectOf(CreatePivot(nullptr));
    PositionEntity(dest, 0, 0, 20, 0);
    PivotPtr wall = pickSphere(0, 0, 10, 1);
    // Both obscurer values give the same line pick and the same blocked EntityVisible; only the
    // stored field differs.
    for (int obscurer : {0, 1}) {
        EntityPickMode(wall, SPHEREPICK, obscurer);
        EXPECT_EQ(wall->obscurer, obscurer);
        EXPECT_EQ(LinePick(0, 0, 0, 0, 0, 20, 0), wall) << "obscurer " << obscurer;
        EXPECT_EQ(EntityVisible(src, dest), 0) << "obscurer " << obscurer;
    }
}

TEST_F(PickTest, BoxPickStaysAxisAlignedAndReportsTheFaceNormal) {
    PivotPtr p = ObjectOf(CreatePivot(nullptr));
    PositionEntity(p, 5, 0, 10, 0);
    // The rotation and the scale of 3 are there to show the box ignores them. The expected world
    // box is the local -1..1 box moved by the position (5, 0, 10) alone.
    RotateEntity(p, 30, 45, 10, 0);
    ScaleEntity(p, 3, 3, 3, 0);
    p->box_x = p->box_y = p->box_z = -1;
    p->box_w = p->box_h = p->box_d = 2; // the world box (4..6, -1..1, 9..11)
    EntityPickMode(p, BOXPICK, 0);

    struct Case {
        const char* what;
        float x, y, z, dx, dy, dz;
        float hx, hy, hz, nx, ny, nz, t;
    };
    // Worked cases: from x 10 going -10, the face at x 6 is 4 away, so t is 0.4. From z 20 going
    // -20, z 11 is 9 away, so t is 0.45. Starting inside gives t 0 at the start point with the
    // normal +x.
    const std::vector<Case> cases = {
        {"-z face", 5, 0, 0, 0, 0, 20, 5, 0, 9, 0, 0, -1, 0.45f},
        {"+x face", 10, 0, 10, -10, 0, 0, 6, 0, 10, 1, 0, 0, 0.4f},
        {"+y face", 5, 5, 10, 0, -10, 0, 5, 1, 10, 0, 1, 0, 0.4f},
        {"+z face", 5, 0.5f, 20, 0, 0, -20, 5, 0.5f, 11, 0, 0, 1, 0.45f},
        {"start inside", 5.5f, 0, 10, 10, 0, 0, 5.5f, 0, 10, 1, 0, 0, 0.0f},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(LinePick(k.x, k.y, k.z, k.dx, k.dy, k.dz, 0), p) << k.what;
        expectPicked(k.hx, k.hy, k.hz, k.nx, k.ny, k.nz, k.t, k.what);
    }
    // A box scaled by 3 around x 5 would reach x 7; the unscaled box ends at x 6, so this line
    // misses.
    EXPECT_EQ(LinePick(7, 0, 0, 0, 0, 20, 0), nullptr) << "the rotation does not turn the box";
}

TEST_F(PickTest, BoxEdgeHitTakesTheLaterOfTheEqualFaces) {
    PivotPtr p = ObjectOf(CreatePivot(nullptr));
    PositionEntity(p, 0, 0, 10, 0);
    // With box_x, box_y and box_z left as they are, the comment's box 0..2, 0..2, 10..12 follows
    // from the position alone.
    p->box_w = p->box_h = p->box_d = 2; // (0..2, 0..2, 10..12)
    EntityPickMode(p, BOXPICK, 0);
    // x and y of the hit come out of the same arithmetic, so it lies exactly on the edge
    // between the -x and -y faces.
    ASSERT_EQ(LinePick(-1, -1, 10.5f, 2, 2, 0, 0), p);
    // The direction (2, 2, 0) from (-1, -1) reaches x 0 and y 0 together at t 0.5. Of the two
    // equal faces, the -y normal is expected, and it is compared exactly.
    EXPECT_FLOAT_EQ(PickedX(), PickedY());
    EXPECT_NEAR(PickedX(), 0.0f, kEps);
    EXPECT_EQ(PickedNX(), 0.0f);
    EXPECT_EQ(PickedNY(), -1.0f);
    EXPECT_EQ(PickedNZ(), 0.0f);
}

// ---- Polygon picks ----

class PolygonPickTest : public PickTest {
  protected:
    // Surface 1: triangles 0 at (0, 0) and 1 at (5, 0); surface 2: triangle 0 at (0, 5); all in
    // the mesh's plane z = 0, facing -z. The mesh stands at (10, 0, 20) scaled by 2.
    void SetUp() override {
        // The base SetUp runs first, so the scene reset comes before the mesh is built.
        PickTest::SetUp();
        mesh = ObjectOf(CreateMesh(nullptr));
        s1 = addTriangles(mesh, {facingTri(0, 0, 0), facingTri(5, 0, 0)});
        s2 = addTriangles(mesh, {facingTri(0, 5, 0)});
        // A local point (lx, ly, 0) lands in the world at (10 + 2 lx, 2 ly, 20), which is what the
        // aim below computes.
        PositionEntity(mesh, 10, 0, 20, 0);
        ScaleEntity(mesh, 2, 2, 2, 0);
        EntityPickMode(mesh, POLYGONPICK, 0);
    }
    MeshPtr mesh;
    SurfaceRef s1, s2;
};

TEST_F(PolygonPickTest, HitReportsSurfaceTriangleWorldPointAndUnitNormal) {
    struct Case {
        const char* what;
        float lx, ly; // mesh-local point aimed at
        SurfaceRef* surf;
        int tri;
    };
    const std::vector<Case> cases = {
        {"surface 1, triangle 0", -0.5f, -0.5f, &s1, 0},
        {"surface 1, triangle 1", 4.5f, -0.5f, &s1, 1},
        {"surface 2, triangle 0", -0.5f, 4.5f, &s2, 0},
    };
    for (const Case& k : cases) {
        // Example: surface 1, triangle 1 is aimed at local (4.5, -0.5), the world point (19, -1,
        // 20). A line from z 0 of length 40 reaches it at t 0.5, and the normal stays unit length
        // despite the scale of 2.
        const float wx = 10 + 2 * k.lx, wy = 2 * k.ly; // world point of the aim, at z = 20
        ASSERT_EQ(LinePick(wx, wy, 0, 0, 0, 40, 0), mesh) << k.what;
        EXPECT_EQ(PickedSurface(), *k.surf) << k.what;
        EXPECT_EQ(PickedTriangle(), k.tri) << k.what;
        expectPicked(wx, wy, 20, 0, 0, -1, 0.5f, k.what);
    }
    // World x 15 is local x 2.5, between triangle 0 (local x -1..1) and triangle 1 (local x 4..6).
    EXPECT_EQ(LinePick(15, 0, 0, 0, 0, 40, 0), nullptr) << "between the triangles";
    // World (9, -1) is local (-0.5, -0.5) inside triangle 0, but the line runs toward -z and meets
    // the back of the face.
    EXPECT_EQ(LinePick(9, -1, 40, 0, 0, -40, 0), nullptr) << "from behind";
}

TEST_F(PolygonPickTest, RotatedMeshCarriesTheNormalIntoTheWorld) {
    // Yaw 90 turns local +z to world -x and local +x to world +z, so the face at local z = 5
    // lies in the world plane x = -5 and faces +x.
    MeshPtr m = ObjectOf(CreateMesh(nullptr));
    addTriangles(m, {facingTri(0, 0, 5)});
    RotateEntity(m, 0, 90, 0, 0);
    EntityPickMode(m, POLYGONPICK, 0);
    // The fixture's mesh is moved far along x so that only the new mesh can answer these lines.
    PositionEntity(mesh, 1000, 0, 0, 0); // the fixture's mesh out of the way
    // The local aim (-0.5, -0.5, 5) is the world point (-5, -0.5, -0.5).
    ASSERT_EQ(LinePick(0, -0.5f, -0.5f, -10, 0, 0, 0), m);
    // From x 0 going -10, the plane x -5 is reached at t 0.5.
    expectPicked(-5, -0.5f, -0.5f, 1, 0, 0, 0.5f, "turned mesh");
    EXPECT_EQ(LinePick(-10, -0.5f, -0.5f, 10, 0, 0, 0), nullptr) << "its back";
}

TEST_F(PolygonPickTest, TiesGoToTheLaterSurfaceAndTriangle) {
    MeshPtr m = ObjectOf(CreateMesh(nullptr));
    // Two identical triangles in one surface: the later one, index 1, is expected to win.
    SurfaceRef a = addTriangles(m, {facingTri(0, 0, 0), facingTri(0, 0, 0)});
    EntityPickMode(m, POLYGONPICK, 0);
    PositionEntity(mesh, 1000, 0, 0, 0);
    ASSERT_EQ(LinePick(-0.5f, -0.5f, -5, 0, 0, 10, 0), m);
    EXPECT_EQ(PickedSurface(), a);
    EXPECT_EQ(PickedTriangle(), 1);

    // A second surface with the same triangle now wins over both triangles of the first, as
    // triangle 0 of surface b.
    SurfaceRef b = addTriangles(m, {facingTri(0, 0, 0)});
    ASSERT_EQ(LinePick(-0.5f, -0.5f, -5, 0, 0, 10, 0), m);
    EXPECT_EQ(PickedSurface(), b);
    EXPECT_EQ(PickedTriangle(), 0);
}

TEST_F(PickTest, PolygonPickOfAMeshWhoseBoundsWereNeverComputed) {
    // Built and picked at once: the bounding-sphere pre-test must see the new triangle, not the
    // empty box of a mesh that was never drawn.
    MeshPtr m = ObjectOf(CreateMesh(nullptr));
    // The triangle sits far from the origin, around (50, 50, 50), so a bounding sphere left around
    // the origin would reject the line.
    addTriangles(m, {facingTri(50, 50, 50)});
    EntityPickMode(m, POLYGONPICK, 0);
    // The line from z 0 of length 100 meets the triangle's plane at z 50.
    EXPECT_EQ(LinePick(49.5f, 49.5f, 0, 0, 0, 100, 0), m);
    EXPECT_NEAR(PickedZ(), 50.0f, kEps);
}

TEST_F(PickTest, SpritesArePickedByTheirQuad) {
    SpritePtr s = ObjectOf(CreateSprite(nullptr));
    PositionEntity(s, 0, 0, 10, 0);
    EntityPickMode(s, POLYGONPICK, 0);
    // The sprite's quad is two triangles; these two points land in different halves, numbered 0
    // and 1, both at the sprite's z 10.
    ASSERT_EQ(LinePick(-0.5f, 0.5f, 0, 0, 0, 20, 0), s);
    EXPECT_EQ(PickedTriangle(), 0);
    ASSERT_EQ(LinePick(0.5f, -0.5f, 0, 0, 0, 20, 0), s);
    EXPECT_EQ(PickedTriangle(), 1);
    EXPECT_NEAR(PickedZ(), 10.0f, kEps);
}

// ---- Through the octree ----

struct PickRecord {
    // A snapshot of the pick results taken in one call. The normal is not part of it and is read
    // separately where a test needs it.
    EntityPtr ent;
    SurfaceRef surf;
    int tri;
    float x, y, z, t;
};

PickRecord record() {
    return {ObjectOf(PickedEntity()), PickedSurface(), PickedTriangle(), PickedX(),
            PickedY(),      PickedZ(),       PickedTime()};
}

TEST_F(PickTest, OctreePicksMatchTheTriangleByTrianglePicks) {
    // A sphere mesh with an extra triangle surface in front gives results from two surfaces. The
    // rotation and scale force the octree to work in the mesh's own space.
    MeshPtr m = ObjectOf(CreateSphere(8, nullptr));
    addTriangles(m, {facingTri(0, 0, -1.5f)}); // a second surface in front of the sphere
    PositionEntity(m, 3, -2, 15, 0);
    RotateEntity(m, 20, 35, 0, 0);
    ScaleEntity(m, 4, 4, 4, 0);
    EntityPickMode(m, POLYGONPICK, 0);

    // A grid of lines along +z and along -x, off the triangle edges.
    std::vector<std::array<float, 6>> lines;
    // 13 by 13 offsets in each of two directions give 338 lines. The non-round steps and small
    // offsets keep lines off triangle edges, where a tie could legitimately resolve differently.
    for (int i = -6; i <= 6; ++i) {
        for (int j = -6; j <= 6; ++j) {
            const float u = 0.713f * float(i) + 0.0137f, v = 0.691f * float(j) + 0.0291f;
            lines.push_back({3 + u, -2 + v, -10, 0, 0, 50});
            lines.push_back({30, -2 + v, 15 + u, -50, 0, 0});
        }
    }
    std::vector<PickRecord> plain;
    int hits = 0;
    for (const auto& l : lines) {
        // The first pass, made without an octree, is the reference every octree setting must
        // reproduce.
        LinePick(l[0], l[1], l[2], l[3], l[4], l[5], 0);
        plain.push_back(record());
        if (plain.back().ent) ++hits;
    }
    // More than 100 hits makes sure the comparison covers many triangles, not mostly misses.
    ASSERT_GT(hits, 100);

    // Settings include zero levels and zero polygons per node, as well as the two limits
    // separately.
    for (const auto& [max_polys, max_levels] : {std::pair{4, 0}, {1, 3}, {0, 2}, {30, 0}}) {
        CreateOctree(m, max_polys, max_levels);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const auto& l = lines[k];
            const std::string what = "octree " + std::to_string(max_polys) + "/" +
                                     std::to_string(max_levels) + ", line " + std::to_string(k);
            // The surface result is cleared before each pick, so a surface left from the previous
            // line cannot match by accident.
            TPick::picked_surface = nullptr;
            LinePick(l[0], l[1], l[2], l[3], l[4], l[5], 0);
            const PickRecord o = record();
            ASSERT_EQ(o.ent, plain[k].ent) << what;
            if (!o.ent) continue;
            EXPECT_EQ(o.surf, plain[k].surf) << what;
            EXPECT_EQ(o.tri, plain[k].tri) << what;
            // Time is compared to 1e-4 of a 50-long line and points to 1e-3, allowing float
            // differences between the two search orders.
            EXPECT_NEAR(o.t, plain[k].t, 1e-4f) << what;
            EXPECT_NEAR(o.x, plain[k].x, 1e-3f) << what;
            EXPECT_NEAR(o.y, plain[k].y, 1e-3f) << what;
            EXPECT_NEAR(o.z, plain[k].z, 1e-3f) << what;
        }
    }
}

TEST_F(PickTest, OctreePicksKeepTheGeometryItWasBuiltFrom) {
    MeshPtr m = ObjectOf(CreateMesh(nullptr));
    addTriangles(m, {facingTri(0, 0, 10), facingTri(3, 0, 10)});
    EntityPickMode(m, POLYGONPICK, 0);
    CreateOctree(m, 1, 2);
    // PositionMesh moves the vertices by 100, but the octree was built from the old ones, so picks
    // still answer at the old place until it is rebuilt.
    PositionMesh(m, 100, 0, 0);
    EXPECT_EQ(LinePick(-0.5f, -0.5f, 0, 0, 0, 20, 0), m) << "the old place, from the octree";
    EXPECT_EQ(PickedTriangle(), 0);
    EXPECT_EQ(LinePick(99.5f, -0.5f, 0, 0, 0, 20, 0), nullptr);
    CreateOctree(m, 1, 2);
    EXPECT_EQ(LinePick(-0.5f, -0.5f, 0, 0, 0, 20, 0), nullptr);
    // World x 102.5 is old x 2.5, inside triangle 1 (corners at x 2..4), so the rebuilt octree
    // reports index 1.
    EXPECT_EQ(LinePick(102.5f, -0.5f, 0, 0, 0, 20, 0), m) << "the new place after a rebuild";
    EXPECT_EQ(PickedTriangle(), 1);
    EXPECT_NEAR(PickedX(), 102.5f, kEps);
}

// ---- EntityPick, EntityVisible ----

TEST_F(PickTest, EntityPickFollowsTheEntitysZAxisAndScale) {
    PivotPtr target = pickSphere(-10, 0, 0, 1);
    PivotPtr eye = ObjectOf(CreatePivot(nullptr));
    EXPECT_EQ(EntityPick(eye, 20), nullptr) << "looking along +z";
    // After a yaw of 90 the eye's +z points along world -x. With range 20, the sphere surface at x
    // -9 gives t 9 / 20 = 0.45.
    RotateEntity(eye, 0, 90, 0, 0); // +z now points to world -x
    EXPECT_EQ(EntityPick(eye, 20), target);
    expectPicked(-9, 0, 0, 1, 0, 0, 0.45f, "yaw 90");

    // Scale 2 doubles the range: 5 covers 10 units, so x -9 gives t 0.9, while 4 covers 8 units
    // and falls short of x -9.
    ScaleEntity(eye, 2, 2, 2, 0); // the range is stretched: 5 reaches x = -10
    EXPECT_EQ(EntityPick(eye, 5), target);
    EXPECT_NEAR(PickedTime(), 0.9f, kEps);
    EXPECT_EQ(EntityPick(eye, 4), nullptr);
    EXPECT_EQ(EntityPick(eye, 0), nullptr) << "a range of 0 is a segment of no length";
}

TEST_F(PickTest, EntityVisibleTestsTheLineAndRestoresTheResults) {
    PivotPtr earlier = pickSphere(50, 0, 0, 2);
    // This earlier pick hits the sphere at x 48 (t 0.4, normal -x). Its results are saved so the
    // visibility checks can be shown not to disturb them.
    ASSERT_EQ(LinePick(40, 0, 0, 20, 0, 0, 0), earlier);
    const PickRecord before = record();
    const float nx = PickedNX();

    PivotPtr src = ObjectOf(CreatePivot(nullptr));
    PivotPtr dest = ObjectOf(CreatePivot(nullptr));
    PositionEntity(dest, 0, 0, 20, 0);
    EXPECT_EQ(EntityVisible(src, dest), 1) << "nothing between";

    PivotPtr wall = pickSphere(0, 0, 10, 1);
    EXPECT_EQ(EntityVisible(src, dest), 0) << "a sphere between";
    EntityPickMode(wall, NOPICK, 0);
    EntityPickMode(dest, SPHEREPICK, 0);
    dest->radius_x = 0.5f;
    // With the wall unpickable, dest itself blocks, because the line ends inside its 0.5 sphere.
    EXPECT_EQ(EntityVisible(src, dest), 0) << "the line ends inside a pickable dest";
    EntityPickMode(dest, NOPICK, 0);
    EntityPickMode(src, SPHEREPICK, 0);
    src->radius_x = 0.5f;
    EXPECT_EQ(EntityVisible(src, dest), 0) << "the line starts inside a pickable src";
    // The same entity as src and dest gives no line to block, so the answer is visible.
    EXPECT_EQ(EntityVisible(src, src), 1) << "no line at all";
    EXPECT_EQ(EntityVisible(src, nullptr), 0);
    EXPECT_EQ(EntityVisible(nullptr, dest), 0);

    // After all the EntityVisible calls, every saved result, including the normal, still equals
    // the earlier LinePick.
    const PickRecord after = record();
    EXPECT_EQ(after.ent, before.ent);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.t, before.t);
    EXPECT_EQ(PickedNX(), nx);
    EXPECT_EQ(PickedEntity(), earlier);
}

// ---- CameraPick ----

class CameraPickTest : public ViewTest {};

TEST_F(CameraPickTest, PicksAlongTheRayThroughAPixel) {
    CameraPtr cam = ObjectOf(CreateCamera(nullptr));
    // CameraPick reads the view loaded here, not the camera's current placement.
    viewtest::loadView(*cam);
    PivotPtr near1 = pickSphere(0, 0, 10, 1);
    PivotPtr far1 = pickSphere(0, 0, 20, 1);
    EXPECT_EQ(CameraPick(cam, 400, 300), near1) << "the screen centre";
    // From the near plane (z 1) to the far plane (z 1000).
    EXPECT_NEAR(PickedZ(), 9.0f, 1e-3f);
    // The ray runs from the near plane z 1 to the far plane z 1000, a length of 999, so the hit at
    // z 9 gives t = (9 - 1) / 999.
    EXPECT_NEAR(PickedTime(), 8.0f / 999.0f, 1e-5f);

    // Any pixel: the one a point projects to picks the sphere there (y counted from the top).
    PivotPtr aside = pickSphere(5, 3, 30, 0.5f);
    CameraProject(cam, 5, 3, 30);
    // ProjectedY counts from the bottom while CameraPick takes y from the top, hence 600 minus it.
    // The point is checked only within 0.5, the radius, since the hit lies on the surface.
    EXPECT_EQ(CameraPick(cam, ProjectedX(), 600 - ProjectedY()), aside);
    EXPECT_NEAR(PickedX(), 5.0f, 0.5f);
    EXPECT_NEAR(PickedY(), 3.0f, 0.5f);
    EXPECT_EQ(CameraPick(cam, ProjectedX(), ProjectedY()), nullptr) << "y from the bottom";
}

TEST_F(CameraPickTest, UsesTheViewOfTheLastRender) {
    CameraPtr cam = ObjectOf(CreateCamera(nullptr));
    PositionEntity(cam, 10, 0, 0, 0);
    // At x 10 looking along -x, the sphere at the origin is hit at x 1 with the normal +x.
    RotateEntity(cam, 0, 90, 0, 0); // looking along -x
    viewtest::loadView(*cam);
    PivotPtr target = pickSphere(0, 0, 0, 1);
    EXPECT_EQ(CameraPick(cam, 400, 300), target);
    EXPECT_NEAR(PickedX(), 1.0f, 1e-3f);
    EXPECT_NEAR(PickedNX(), 1.0f, 1e-3f);

    // The camera moves without a new view being loaded, and the pick still follows the loaded
    // view.
    PositionEntity(cam, 10, 50, 0, 0); // moved but not rendered again
    EXPECT_EQ(CameraPick(cam, 400, 300), target);
}

TEST_F(CameraPickTest, ACameraNeverRenderedPicksNothing) {
    PivotPtr target = pickSphere(0, 0, 10, 1);
    CameraPtr cam = ObjectOf(CreateCamera(nullptr));
    ASSERT_EQ(LinePick(0, 0, 0, 0, 0, 20, 0), target);
    // A camera with no loaded view answers like a miss: the entity is cleared and the time set to
    // 1.
    EXPECT_EQ(CameraPick(cam, 400, 300), nullptr);
    EXPECT_EQ(PickedEntity(), nullptr);
    EXPECT_EQ(PickedTime(), 1.0f);
    EXPECT_NEAR(PickedZ(), 9.0f, kEps) << "the other results stay";
    EXPECT_EQ(CameraPick(nullptr, 400, 300), nullptr);
}

TEST_F(PickTest, PickedEntityDoesNotKeepAFreedEntityAlive) {
    std::weak_ptr<TEntity> gone;
    {
        MeshPtr m = ObjectOf(CreateMesh(nullptr));
        addTriangles(m, {facingTri(0, 0, 5)});
        EntityPickMode(m, 2, 0);
        ASSERT_EQ(LinePick(-0.5f, -0.5f, 0, 0, 0, 10, 0), m);
        // The weak_ptr observes the mesh without owning it, so expired() shows whether the stored
        // pick result kept it alive.
        gone = m;
        FreeEntity(m);
    }
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(PickedEntity(), nullptr);
    // The rest of the result stays readable.
    EXPECT_NEAR(PickedZ(), 5.0f, 1e-5f);
}

TEST_F(PickTest, CommandsGivenNullReceiversDoNothing) {
    PivotPtr p = pickSphere(0, 0, 10, 1);
    ASSERT_EQ(LinePick(0, 0, 0, 0, 0, 20, 0), p);
    EntityPickMode(nullptr, SPHEREPICK, 1);
    EXPECT_EQ(EntityPick(nullptr, 10), nullptr);
    EXPECT_EQ(CameraPick(nullptr, 0, 0), nullptr);
    CreateOctree(nullptr, 1, 1);
    EXPECT_EQ(PickedEntity(), p) << "no null call touched the results";
    // 0.45 is the time of the pick before the null calls.
    EXPECT_NEAR(PickedTime(), 0.45f, kEps);
}

TEST_F(PickTest, EntityFunctionsReachThePick) {
    PivotPtr p = pickSphere(0, 0, 10, 1);
    PivotPtr other = ObjectOf(CreatePivot(nullptr));
    // The overload taking the object returns 0 and stores the mode and obscurer as given.
    EXPECT_EQ(EntityPickMode(*other, SPHEREPICK, 1), 0);
    EXPECT_EQ(other->pick_mode, 1);
    EXPECT_EQ(other->obscurer, 1);
    EntityPickMode(other, NOPICK, 0);
    EXPECT_EQ(TPick::LinePick(0, 0, 0, 0, 0, 20, 0), p);
    EXPECT_EQ(TPick::EntityPick(other, 20), p);
    PositionEntity(other, 0, 0, 20, 0);
    // A new pivot at the origin looks toward other at z 20, and the sphere p at z 10 blocks the
    // line.
    EXPECT_EQ(TPick::EntityVisible(ObjectOf(CreatePivot(nullptr)), other), 0);
}

} // namespace

namespace {

TEST_F(PickTest, MirroredMeshIsPickedLikeItsUnmirroredTwin) {
    // A cube scaled 3 along x (mirrored or not) spans x -3..3: a line along z at x 2.5 meets it.
    for (float sx : {3.0f, -3.0f}) {
        MeshPtr cube = ObjectOf(CreateCube(nullptr));
        EntityPickMode(cube, 2, 1);
        // A negative x scale reverses the triangle winding. The test expects the same hit as the
        // unmirrored cube: x 2.5 on the face at z -1.
        ScaleEntity(cube, sx, 1, 1, 0);
        EXPECT_EQ(LinePick(2.5f, 0, -10, 0, 0, 20, 0), cube) << "x scale " << sx;
        EXPECT_NEAR(PickedX(), 2.5f, 1e-4f) << "x scale " << sx;
        EXPECT_NEAR(PickedZ(), -1.0f, 1e-4f) << "x scale " << sx;
        // The cube is freed each pass, so the second cube is alone in the scene.
        FreeEntity(cube);
    }
}

} // namespace
