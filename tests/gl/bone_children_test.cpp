// Bones in the world, seen through the public header: a bone of a loaded model reads its pose
// relative to its parent and its place in the world like any entity, and an entity made under
// a bone is drawn where the bone's skin is, following the animation and the model.
//
// The model: a 1 x 1 quad around the origin skinned whole to the bone "hand", keyed at x 0 on
// frame 0 and x 10 on frame 10; a bone "head" keyed at z 5; a mesh node "marker" placed at z 5.
// The camera sits at the origin looking along +z with zoom 1 on the whole 800x600 display: at
// distance 20 a unit is 20 pixels, x lands on column 400 + 20 x and y on row 300 - 20 y.
#include "engine/commands/commands_anim.h"
#include "engine/commands/commands_appearance.h"
#include "engine/commands/commands_camera.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/handle_boundary.h"
#include "engine/commands/commands_load.h"
#include "engine/commands/commands_mesh.h"
#include "engine_fixture.h"
#include "platform/error.h"

#include "../unit/b3d_writer.h"
#include "../unit/temp_dir.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {
using namespace gltest;

constexpr std::uint32_t kRed = Rgb(255, 0, 0);
constexpr std::uint32_t kWhite = Rgb(255, 255, 255);
constexpr std::uint32_t kBlack = Rgb(0, 0, 0);

using Vec3 = std::array<float, 3>;

class BoneChildrenTest : public EngineSceneTest {
  protected:
    void SetUp() override {
        EngineSceneTest::SetUp();
        B3DWriter w;
        w.Header().Node("body").QuadMesh(-0.5f, 0.5f, -0.5f, 0.5f, 0, 10);
        w.Node("hand")
            .WholeQuadBone()
            .Keys(1, {B3DKey::Position(0, 0, 0, 0), B3DKey::Position(10, 10, 0, 0)})
            .End();
        w.Node("head").Bone({}).Keys(1, {B3DKey::Position(0, 0, 0, 5)}).End();
        w.Node("marker", {0, 0, 5}).Mesh(-1).Vrts(0, 0, 0, {}).End().End();
        file_ = tmp_.write("hand.b3d", w.Finish());
    }

    MeshRef load() { return LoadFullbrightModel(file_); }

    // A red half-unit cube made under entity at local (0, 2, 0).
    static MeshRef cubeUnder(const EntityRef& entity) {
        MeshRef cube = CreateCube(entity);
        ScaleEntity(cube, 0.5f, 0.5f, 0.5f, 0);
        PositionEntity(cube, 0, 2, 0, 0);
        EntityColor(cube, 255, 0, 0);
        EntityFX(cube, FULLBRIGHTFX);
        return cube;
    }

    static Vec3 tform(float x, float y, float z, const EntityRef& from) {
        TFormPoint(x, y, z, from, nullptr);
        return {TFormedX(), TFormedY(), TFormedZ()};
    }

    static Vec3 global(const EntityRef& e) { return {EntityX(e, 1), EntityY(e, 1), EntityZ(e, 1)}; }

    static void expectNear(const Vec3& got, const Vec3& want, float tol, const std::string& what) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
    }

    // The 12 x 12 pixels around where the world point is drawn hold colour.
    static ::testing::AssertionResult drawnAround(const testseam::FrameCapture& f, const Vec3& p,
                                                  std::uint32_t colour) {
        const int x = int(std::lround(400.0f + 400.0f * p[0] / p[2]));
        const int y = int(std::lround(300.0f - 400.0f * p[1] / p[2]));
        return RectIs(f, x - 6, y - 6, 12, 12, colour);
    }

    static testseam::FrameCapture render() { return RenderedFrame(); }

    TempDir tmp_;
    std::string file_;
};

TEST_F(BoneChildrenTest, BonesAndTheirChildrenReadTheirPlaceInTheWorld) {
    MeshRef model = load();
    ASSERT_TRUE(model);
    const EntityRef hand = FindChild(model, "hand");
    const EntityRef head = FindChild(model, "head");
    const EntityRef marker = FindChild(model, "marker");
    ASSERT_TRUE(hand && head && marker);
    const MeshRef cube = cubeUnder(hand);

    PositionEntity(model, 100, 0, 0, 0);
    SetAnimTime(model, 5, 0);
    EXPECT_FLOAT_EQ(EntityX(hand, 0), 5.0f) << "local: the pose relative to the model";
    EXPECT_FLOAT_EQ(EntityX(hand, 1), 105.0f);
    expectNear(global(cube), {105, 2, 0}, 1e-4f, "child of the bone");
    expectNear({EntityX(cube, 0), EntityY(cube, 0), EntityZ(cube, 0)}, {0, 2, 0}, 0.0f,
               "child's local place");
    SetAnimTime(model, 6, 0);
    expectNear(tform(0, 0, 0, hand), {106, 0, 0}, 1e-4f, "TFormPoint out of the bone");
    expectNear(tform(106, 2, 0, nullptr), {106, 2, 0}, 0.0f, "no source");
    TFormPoint(106, 2, 0, nullptr, hand);
    expectNear({TFormedX(), TFormedY(), TFormedZ()}, {0, 2, 0}, 1e-4f, "TFormPoint into the bone");
    expectNear(global(cube), {106, 2, 0}, 1e-4f, "child follows the pose");

    // A bone keyed at z 5 reads as a mesh node placed at z 5 does.
    EXPECT_FLOAT_EQ(EntityZ(head, 0), 5.0f);
    EXPECT_FLOAT_EQ(EntityZ(head, 0), EntityZ(marker, 0));
    expectNear(global(head), global(marker), 1e-5f, "bone and mesh node keyed alike");

    // Moved, turned and scaled, the model carries the bone and its child along: they stand
    // where a point given in the model's frame stands.
    PositionEntity(model, -3, 4, 12, 0);
    RotateEntity(model, 10, 70, -25, 0);
    ScaleEntity(model, 1.5f, 1.5f, 1.5f, 0);
    expectNear(global(hand), tform(6, 0, 0, model), 1e-4f, "bone of the moved model");
    expectNear(global(cube), tform(6, 2, 0, model), 1e-4f, "child of the moved model");

    // Freeing the model frees what hangs under its bones.
    FreeEntity(model);
    EXPECT_FALSE(Live(EntityRef(cube)));
}

TEST_F(BoneChildrenTest, LocalAnglesOfABoneReadAsThoseOfAMeshNodeKeyedAlike) {
    // Per rotation, a model with a bone keyed at (1, 2, 5) turned by the quaternion and a mesh
    // node placed the same: local and global position and angles agree, and so does a point
    // carried out of each.
    const float h = std::sqrt(0.5f);
    // (Straight up or down is left out: a mesh node loaded so reads its angles ambiguously.)
    const std::vector<std::array<float, 4>> turns = {
        {1, 0, 0, 0},
        {h, 0, h, 0},
        {h, h, 0, 0},
        {h, 0, 0, h},
        {0.6f, 0.2f, 0.7f, 0.3f},
        {0.9f, 0.1f, -0.3f, 0.3f},
        {0.2f, -0.9f, 0.1f, 0.4f},
    };
    for (const auto& q : turns) {
        const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        SCOPED_TRACE("quaternion " + std::to_string(q[0]) + " " + std::to_string(q[1]) + " " +
                     std::to_string(q[2]) + " " + std::to_string(q[3]));
        B3DKey k = B3DKey::Position(0, 1, 2, 5);
        for (int i = 0; i < 4; ++i) k.q[i] = q[i] / n;
        B3DWriter w;
        w.Header().Node("body", {0, 0, 3});
        w.Mesh(-1).Vrts(0, 0, 0, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}).Tris(-1, {{0, 1, 2}}).End();
        w.Anim(1);
        w.Node("bone").Bone({{0, 1.0f}}).Keys(5, {k}).End();
        w.Node("node", {1, 2, 5}, {1, 1, 1}, {k.q[0], k.q[1], k.q[2], k.q[3]})
            .Mesh(-1)
            .Vrts(0, 0, 0, {})
            .End()
            .End();
        MeshRef model = LoadAnimMesh(tmp_.write("turn.b3d", w.Finish()), nullptr);
        ASSERT_TRUE(model);
        TurnEntity(model, 15, -30, 5, 0);
        SetAnimTime(model, 0, 0);
        const EntityRef bone = FindChild(model, "bone");
        const EntityRef node = FindChild(model, "node");
        ASSERT_TRUE(bone && node);
        for (int g = 0; g <= 1; ++g) {
            const std::string what = g ? "global " : "local ";
            EXPECT_NEAR(EntityX(bone, g), EntityX(node, g), 1e-4f) << what << "x";
            EXPECT_NEAR(EntityY(bone, g), EntityY(node, g), 1e-4f) << what << "y";
            EXPECT_NEAR(EntityZ(bone, g), EntityZ(node, g), 1e-4f) << what << "z";
        }
        // Angles can name one orientation two ways; the point carried out of each frame cannot.
        expectNear(tform(0.5f, -1, 2, bone), tform(0.5f, -1, 2, node), 1e-4f, "point out");
        TFormPoint(3, 1, -2, nullptr, bone);
        const Vec3 into_bone{TFormedX(), TFormedY(), TFormedZ()};
        TFormPoint(3, 1, -2, nullptr, node);
        expectNear(into_bone, {TFormedX(), TFormedY(), TFormedZ()}, 1e-4f, "point in");
        EXPECT_NEAR(EntityPitch(bone, 0), EntityPitch(node, 0), 1e-3f);
        EXPECT_NEAR(EntityYaw(bone, 0), EntityYaw(node, 0), 1e-3f);
        EXPECT_NEAR(EntityRoll(bone, 0), EntityRoll(node, 0), 1e-3f);
        FreeEntity(model);
    }
}

TEST_F(BoneChildrenTest, AChildOfABoneIsDrawnAtTheBoneAsTheAnimationAndTheModelMoveIt) {
    CameraRef cam = CreateCamera(nullptr);
    CameraClsColor(cam, 0, 0, 0);
    MeshRef model = load();
    ASSERT_TRUE(model);
    const EntityRef hand = FindChild(model, "hand");
    ASSERT_TRUE(hand);
    cubeUnder(hand);

    // Frame 5 with the model at (-5, -1, 20): the skinned quad around (0, -1, 20), the cube
    // two units above it.
    PositionEntity(model, -5, -1, 20, 0);
    SetAnimTime(model, 5, 0);
    testseam::FrameCapture f = render();
    EXPECT_TRUE(RectIs(f, 392, 312, 16, 16, kWhite)) << "skinned quad at frame 5";
    EXPECT_TRUE(RectIs(f, 392, 272, 16, 16, kRed)) << "cube above the hand at frame 5";
    EXPECT_TRUE(RectIs(f, 440, 240, 100, 100, kBlack)) << "nothing right of them";

    // Frame 7: both two units (40 pixels) further right.
    SetAnimTime(model, 7, 0);
    f = render();
    EXPECT_TRUE(RectIs(f, 432, 312, 16, 16, kWhite)) << "skinned quad at frame 7";
    EXPECT_TRUE(RectIs(f, 432, 272, 16, 16, kRed)) << "cube above the hand at frame 7";
    EXPECT_TRUE(RectIs(f, 385, 265, 30, 30, kBlack)) << "nothing left where it was";

    // Turned and scaled: the skin and the cube where the model's frame puts the hand.
    RotateEntity(model, 0, 20, 60, 0);
    ScaleEntity(model, 1.5f, 1.5f, 1.5f, 0);
    f = render();
    EXPECT_TRUE(drawnAround(f, tform(7, 0, 0, model), kWhite)) << "skinned quad, turned model";
    EXPECT_TRUE(drawnAround(f, tform(7, 2, 0, model), kRed)) << "cube, turned model";

    // Played by the world step: Animate poses frame 0 on the first update, then a frame each.
    RotateEntity(model, 0, 0, 0, 0);
    ScaleEntity(model, 1, 1, 1, 0);
    Animate(model, 1, 1.0f, 0, 0);
    for (int i = 0; i < 4; ++i) UpdateWorld(1.0f);
    f = render();
    EXPECT_TRUE(drawnAround(f, tform(3, 0, 0, model), kWhite)) << "skinned quad at frame 3";
    EXPECT_TRUE(drawnAround(f, tform(3, 2, 0, model), kRed)) << "cube at frame 3";

    // A copy of the model carries a copy of the cube under its own hand.
    HideEntity(model);
    EntityRef copy = CopyEntity(model, nullptr);
    ShowEntity(copy);
    PositionEntity(copy, -8, -3, 20, 0);
    SetAnimTime(copy, 10, 0);
    f = render();
    EXPECT_TRUE(drawnAround(f, {2, -3, 20}, kWhite)) << "the copy's skinned quad";
    EXPECT_TRUE(drawnAround(f, {2, -1, 20}, kRed)) << "the copy's cube";
}

} // namespace
