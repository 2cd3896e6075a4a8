// Normals under scaled and turned parents: TFormNormal, the normal a pick reports and the normal a
// collision records are each perpendicular to the triangle as it stands in the world, of length
// 1, and on its outer side, whatever the parent's scale (non-uniform, mirroring) and the turn.
#include "engine/commands/commands_anim.h"
#include "engine/commands/commands_collision.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_mesh.h"
#include "engine/commands/commands_pick.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

struct Vec {
    float x, y, z;
};

Vec sub(const Vec& a, const Vec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float length(const Vec& a) {
    return std::sqrt(dot(a, a));
}

Vec tformed() {
    return {TFormedX(), TFormedY(), TFormedZ()};
}

// Corners of triangle tri of surf carried from mesh's space into the world.
std::array<Vec, 3> worldCorners(const MeshRef& mesh, const SurfaceRef& surf, int tri) {
    std::array<Vec, 3> c{};
    for (int k = 0; k < 3; ++k) {
        const int v = TriangleVertex(surf, tri, k);
        TFormPoint(VertexX(surf, v), VertexY(surf, v), VertexZ(surf, v), mesh, nullptr);
        c[std::size_t(k)] = tformed();
    }
    return c;
}

// n is of length 1, perpendicular to the triangle's world edges and points away from inside
// (a point inside the closed mesh).
void expectOutwardNormal(const Vec& n, const std::array<Vec, 3>& c, const Vec& inside,
                         const std::string& what) {
    EXPECT_NEAR(length(n), 1.0f, 1e-4f) << what;
    const Vec e1 = sub(c[1], c[0]), e2 = sub(c[2], c[0]);
    EXPECT_NEAR(dot(n, e1) / length(e1), 0.0f, 1e-4f) << "perpendicular, " << what;
    EXPECT_NEAR(dot(n, e2) / length(e2), 0.0f, 1e-4f) << "perpendicular, " << what;
    EXPECT_GT(dot(n, sub(c[0], inside)), 0.0f) << "outward, " << what;
}

class NormalScaleTest : public ::testing::TestWithParam<std::array<float, 3>> {
  protected:
    void SetUp() override {
        const auto s = GetParam();
        how_ = "parent scale " + std::to_string(s[0]) + ", " + std::to_string(s[1]) + ", " +
               std::to_string(s[2]);
        parent_ = CreatePivot(nullptr);
        PositionEntity(parent_, 1, -2, 3, 0);
        RotateEntity(parent_, 10, 20, 30, 0);
        ScaleEntity(parent_, s[0], s[1], s[2], 0);
        // A cube turned 45 degrees of yaw (and a little pitch) under the parent.
        cube_ = CreateCube(parent_);
        RotateEntity(cube_, 15, 45, 0, 0);
        EntityPickMode(cube_, 2, 1);
        centre_ = Vec{EntityX(cube_, 1), EntityY(cube_, 1), EntityZ(cube_, 1)};
    }
    void TearDown() override {
        FreeEntity(parent_);
        ClearCollisions();
    }

    std::string how_;
    AnyEntityRef parent_;
    MeshRef cube_;
    Vec centre_{};
};

TEST_P(NormalScaleTest, TFormNormalOfEveryFaceIsTheWorldFaceNormal) {
    const SurfaceRef surf = GetSurface(cube_, 1);
    for (int tri = 0; tri < CountTriangles(surf); ++tri) {
        TFormNormal(TriangleNX(surf, tri), TriangleNY(surf, tri), TriangleNZ(surf, tri), cube_,
                    nullptr);
        const Vec world = tformed();
        expectOutwardNormal(world, worldCorners(cube_, surf, tri), centre_,
                            how_ + ", triangle " + std::to_string(tri));
        // And back from the world into the cube's space: the face normal it started from.
        TFormNormal(world.x, world.y, world.z, nullptr, cube_);
        const Vec n{TriangleNX(surf, tri), TriangleNY(surf, tri), TriangleNZ(surf, tri)};
        EXPECT_NEAR(dot(tformed(), n) / length(n), 1.0f, 1e-4f) << "round trip, " << how_;
    }
}

TEST_P(NormalScaleTest, PicksAndCollisionsReportTheWorldFaceNormal) {
    // From six directions toward the cube's centre.
    const Vec dirs[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    EntityType(cube_, 2, 0);
    Collisions(1, 2, 2, 2);
    for (const Vec& d : dirs) {
        const std::string what = how_ + ", from " + std::to_string(d.x) + ", " +
                                 std::to_string(d.y) + ", " + std::to_string(d.z);
        const Vec from{centre_.x - 20 * d.x, centre_.y - 20 * d.y, centre_.z - 20 * d.z};
        ASSERT_EQ(LinePick(from.x, from.y, from.z, 20 * d.x, 20 * d.y, 20 * d.z, 0),
                  AnyEntityRef(cube_))
            << what;
        expectOutwardNormal(Vec{PickedNX(), PickedNY(), PickedNZ()},
                            worldCorners(cube_, PickedSurface(), PickedTriangle()), centre_,
                            "pick, " + what);

        PivotRef ball = CreatePivot(nullptr);
        EntityType(ball, 1, 0);
        EntityRadius(ball, 0.25f, 0, 0);
        PositionEntity(ball, from.x, from.y, from.z, 0);
        ResetEntity(ball);
        PositionEntity(ball, centre_.x, centre_.y, centre_.z, 0);
        UpdateWorld(0);
        ASSERT_GE(CountCollisions(ball), 1) << what;
        expectOutwardNormal(
            Vec{CollisionNX(ball, 1), CollisionNY(ball, 1), CollisionNZ(ball, 1)},
            worldCorners(cube_, CollisionSurface(ball, 1), CollisionTriangle(ball, 1)), centre_,
            "collision, " + what);
        FreeEntity(ball);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ParentScales, NormalScaleTest,
    ::testing::Values(std::array<float, 3>{1, 1, 1}, std::array<float, 3>{2, 0.5f, 3},
                      std::array<float, 3>{1, 3, 1}, std::array<float, 3>{0.2f, 5, 1},
                      std::array<float, 3>{-1, 2, 1}, std::array<float, 3>{-2, -0.5f, -3}));

} // namespace
