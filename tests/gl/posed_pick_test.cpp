// Picks and collisions on an animated mesh meet it where it is drawn, and a mirrored mesh stays
// outside-out: drawn with its front faces and picked on its near side.
//
// The camera sits at z -5 looking along +z with zoom 1 on the whole 800x600 display: at z 5
// (distance 10) the view spans x -10..10, so x lands on pixel column 400 + 40 x and y on row
// 300 - 40 y.
#include "engine/commands/commands_anim.h"
#include "engine/commands/commands_appearance.h"
#include "engine/commands/commands_camera.h"
#include "engine/commands/commands_collision.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_mesh.h"
#include "engine/commands/commands_pick.h"
#include "engine/scene/pivot.h"
#include "engine_fixture.h"

#include "../unit/b3d_writer.h"
#include "../unit/temp_dir.h"

#include <cmath>
#include <string>

namespace {
using namespace gltest;

constexpr std::uint32_t kBlack = Rgb(0, 0, 0);
constexpr std::uint32_t kWhite = Rgb(255, 255, 255);

// Pixel column and row of a point at z 5.
int column(float x) {
    return 400 + int(40.0f * x);
}
int row(float y) {
    return 300 - int(40.0f * y);
}

class PosedPickTest : public EngineSceneTest {
  protected:
    void SetUp() override {
        EngineSceneTest::SetUp();
        cam_ = ObjectOf(CreateCamera(nullptr));
        PositionEntity(cam_, 0, 0, -5, 0);
        CameraClsColor(cam_, 0, 0, 0);
    }

    // A 2 x 2 quad at x -3..-1, y -1..1, z 5 facing the camera, every vertex on one bone keyed
    // at frame 10 with the move (dx, 0, 0) and the yaw given.
    MeshPtr loadQuad(float dx, float yaw_degrees) {
        B3DWriter w;
        w.Header().Node("body").QuadMesh(-3, -1, -1, 1, 5, 10);
        B3DKey k0, k10;
        k10.frame = 10;
        k10.p[0] = dx;
        const float half = yaw_degrees * 3.14159265f / 360.0f;
        k10.q[0] = std::cos(half);
        k10.q[2] = std::sin(half);
        w.Node("bone").WholeQuadBone().Keys(5, {k0, k10});
        file_ = tmp_.write("quad.b3d", w.Finish());
        MeshPtr m = LoadFullbrightModel(file_);
        EntityPickMode(m, 2, 1);
        return m;
    }

    static testseam::FrameCapture render() { return RenderedFrame(); }

    // The entity a pick along +z through (x, y) meets, with where it met it.
    static EntityPtr pickAlongZ(float x, float y) { return ObjectOf(LinePick(x, y, -4, 0, 0, 20, 0)); }

    // A ball of radius 0.5 thrown along +z from z 0 to z 10 at (x, y) against the quad (type 2)
    // by the method given; where it ends.
    static EntityPtr throwBall(float x, float y, int method) {
        ClearCollisions();
        Collisions(1, 2, method, 2);
        EntityPtr ball = ObjectOf(CreatePivot(nullptr));
        PositionEntity(ball, x, y, 0, 0);
        EntityType(ball, 1, 0);
        EntityRadius(ball, 0.5f, 0, 0);
        ResetEntity(ball);
        PositionEntity(ball, x, y, 10, 0);
        UpdateWorld(0);
        return ball;
    }

    CameraPtr cam_;
    TempDir tmp_;
    std::string file_;
};

TEST_F(PosedPickTest, PicksMeetThePoseThatIsDrawn) {
    MeshPtr quad = loadQuad(5, 0); // posed at x 2..4
    ASSERT_TRUE(quad);

    // Not posed yet: drawn, picked and collided with where the file puts it.
    EXPECT_TRUE(RectIs(render(), column(-2.7f), row(0.7f), 40, 40, kWhite)) << "rest pose drawn";
    EXPECT_EQ(pickAlongZ(-2, 0).get(), quad.get()) << "rest pose picked";
    EXPECT_EQ(pickAlongZ(3, 0).get(), nullptr);

    SetAnimTime(quad, 10, 0);
    const testseam::FrameCapture frame = render();
    EXPECT_TRUE(RectIs(frame, column(2.3f), row(0.7f), 40, 40, kWhite)) << "posed quad drawn";
    EXPECT_TRUE(RectIs(frame, column(-2.7f), row(0.7f), 40, 40, kBlack)) << "rest place empty";

    // Each way of picking, with and without an octree (built from the rest pose, so left unused
    // while the mesh is drawn posed).
    for (const bool octree : {false, true}) {
        const std::string how = octree ? " (octree)" : "";
        if (octree) CreateOctree(quad, 1, 0);

        EXPECT_EQ(pickAlongZ(3.5f, 0.5f).get(), quad.get()) << "LinePick at the drawn place" << how;
        EXPECT_NEAR(PickedX(), 3.5f, 1e-4f) << how;
        EXPECT_NEAR(PickedY(), 0.5f, 1e-4f) << how;
        EXPECT_NEAR(PickedZ(), 5.0f, 1e-4f) << how;
        EXPECT_NEAR(PickedNZ(), -1.0f, 1e-4f) << how;
        EXPECT_EQ(pickAlongZ(-2, 0).get(), nullptr) << "LinePick at the rest place" << how;

        EXPECT_EQ(ObjectOf(CameraPick(cam_, float(column(3)), float(row(0)))).get(), quad.get())
            << "CameraPick on its pixels" << how;
        EXPECT_EQ(ObjectOf(CameraPick(cam_, float(column(-2)), float(row(0)))).get(), nullptr) << how;

        PivotPtr eye = ObjectOf(CreatePivot(nullptr));
        PositionEntity(eye, 3, 0, 0, 0);
        EXPECT_EQ(ObjectOf(EntityPick(eye, 10)).get(), quad.get()) << "EntityPick" << how;
        PivotPtr beyond = ObjectOf(CreatePivot(nullptr));
        PositionEntity(beyond, 3, 0, 10, 0);
        EXPECT_EQ(EntityVisible(eye, beyond), 0) << "EntityVisible across the drawn quad" << how;
        PositionEntity(eye, -2, 0, 0, 0);
        PositionEntity(beyond, -2, 0, 10, 0);
        EXPECT_EQ(EntityVisible(eye, beyond), 1) << "EntityVisible across the rest place" << how;
        FreeEntity(eye);
        FreeEntity(beyond);
    }
}

TEST_F(PosedPickTest, ABallStopsAtTheDrawnPoseAndPassesTheRestPlace) {
    MeshPtr quad = loadQuad(5, 0);
    ASSERT_TRUE(quad);
    EntityType(quad, 2, 0);
    SetAnimTime(quad, 10, 0);
    for (const bool octree : {false, true}) {
        if (octree) CreateOctree(quad, 1, 0);
        for (const int method : {2, 4}) {
            const std::string how =
                "method " + std::to_string(method) + (octree ? " (octree)" : "");
            EntityPtr hit = throwBall(3, 0, method);
            EXPECT_NEAR(EntityZ(hit, 1), 4.5f, 0.01f) << "against the drawn quad, " << how;
            ASSERT_EQ(CountCollisions(hit), 1) << how;
            EXPECT_EQ(ObjectOf(CollisionEntity(hit, 1)).get(), quad.get()) << how;
            EXPECT_NEAR(CollisionNZ(hit, 1), -1.0f, 1e-4f) << how;
            EntityPtr miss = throwBall(-2, 0, method);
            EXPECT_FLOAT_EQ(EntityZ(miss, 1), 10.0f) << "through the rest place, " << how;
            EXPECT_EQ(CountCollisions(miss), 0) << how;
            FreeEntity(hit);
            FreeEntity(miss);
        }
    }
}

TEST_F(PosedPickTest, APoseThatTurnsTheQuadGivesTheTurnedNormal) {
    // Turned by a yaw of 90 degrees about the bone at the origin (which turns +z to -x), the
    // quad's points (x, y, 5) go to (-5, y, x); the key's move of 5 along x then stands it at
    // x 0, z -3..-1, facing +x.
    MeshPtr quad = loadQuad(5, 90);
    ASSERT_TRUE(quad);
    SetAnimTime(quad, 10, 0);
    ASSERT_EQ(ObjectOf(LinePick(5, 0.5f, -2, -10, 0, 0, 0)).get(), quad.get()) << "from +x onto the face";
    EXPECT_NEAR(PickedX(), 0.0f, 1e-4f);
    EXPECT_NEAR(PickedZ(), -2.0f, 1e-4f);
    EXPECT_NEAR(PickedNX(), 1.0f, 1e-4f);
    EXPECT_NEAR(PickedNY(), 0.0f, 1e-4f);
    EXPECT_NEAR(PickedNZ(), 0.0f, 1e-4f);
    EXPECT_EQ(ObjectOf(LinePick(-5, 0.5f, -2, 10, 0, 0, 0)).get(), nullptr) << "its back is not picked";
}

// ScaleMesh with a mirroring scale keeps the cube outside-out: the camera sees the near face
// (drawn red), and a pick along the view meets that face, facing the camera.
TEST_F(PosedPickTest, AMirroredCubeIsDrawnAndPickedOnItsNearFace) {
    struct Case {
        float sx, sy, sz;
    };
    const Case cases[] = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}, {2, 1, -3}};
    for (const Case& c : cases) {
        const std::string how =
            std::to_string(c.sx) + ", " + std::to_string(c.sy) + ", " + std::to_string(c.sz);
        MeshPtr cube = ObjectOf(CreateCube(nullptr));
        // The face toward the camera (z -1) red, the far one (z +1) green, so a cube drawn
        // inside out shows green.
        SurfaceRef surf = GetSurface(cube, 1);
        for (int v = 0; v < CountVertices(surf); ++v) {
            const bool near_face = VertexZ(surf, v) < 0 && VertexNZ(surf, v) < -0.5f;
            VertexColor(surf, v, near_face ? 255 : 0, near_face ? 0 : 255, 0, 1);
        }
        EntityFX(cube, FULLBRIGHTFX | VERTEXCOLORFX);
        EntityPickMode(cube, 2, 1);
        ScaleMesh(cube, c.sx, c.sy, c.sz);
        // Whatever the mirror, the face at the near side of the box is the one that was at -z
        // when sz > 0 (else the former +z face): look at the colour that face carries.
        PositionEntity(cube, 0, 0, 5, 0);
        const std::uint32_t near_colour = c.sz > 0 ? Rgb(255, 0, 0) : Rgb(0, 255, 0);
        EXPECT_TRUE(RectIs(render(), column(-0.5f), row(0.5f), 40, 40, near_colour)) << how;

        ASSERT_EQ(pickAlongZ(0.25f, 0.25f).get(), cube.get()) << how;
        EXPECT_NEAR(PickedZ(), 5.0f - std::fabs(c.sz), 1e-4f) << "picked on the near face, " << how;
        EXPECT_NEAR(PickedNZ(), -1.0f, 1e-4f) << how;
        // The stored normals point out of the cube too.
        int inward = 0;
        for (int v = 0; v < CountVertices(surf); ++v) {
            const float out = VertexX(surf, v) * VertexNX(surf, v) +
                              VertexY(surf, v) * VertexNY(surf, v) +
                              VertexZ(surf, v) * VertexNZ(surf, v);
            if (!(out > 0.0f)) ++inward;
        }
        EXPECT_EQ(inward, 0) << "vertex normals pointing into the cube, " << how;
        FreeEntity(cube);
    }
}

// An entity scaled with a mirror (its geometry left as it is) is picked on its outer side: the
// near face, its normal toward the pick.
TEST_F(PosedPickTest, AMirroredEntityIsPickedOnItsNearFace) {
    const float scales[][3] = {{-1, 1, 1}, {1, 1, -1}, {-2, 1, 1}, {-1, -1, -1}};
    for (const auto& sc : scales) {
        const std::string how =
            std::to_string(sc[0]) + ", " + std::to_string(sc[1]) + ", " + std::to_string(sc[2]);
        MeshPtr cube = ObjectOf(CreateCube(nullptr));
        EntityPickMode(cube, 2, 1);
        PositionEntity(cube, 0, 0, 5, 0);
        ScaleEntity(cube, sc[0], sc[1], sc[2], 0);
        ASSERT_EQ(pickAlongZ(0.25f, 0.25f).get(), cube.get()) << how;
        EXPECT_NEAR(PickedZ(), 5.0f - std::fabs(sc[2]), 1e-4f) << how;
        EXPECT_NEAR(PickedNZ(), -1.0f, 1e-4f) << how;
        ASSERT_EQ(ObjectOf(LinePick(-4, 0.25f, 5.25f, 8, 0, 0, 0)).get(), cube.get()) << how;
        EXPECT_NEAR(PickedX(), -std::fabs(sc[0]), 1e-4f) << how;
        EXPECT_NEAR(PickedNX(), -1.0f, 1e-4f) << how;
        FreeEntity(cube);
    }
}

} // namespace
