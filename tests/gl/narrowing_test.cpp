// Narrowing at run time, through the public commands only: each kind of entity answers AsPivot,
// AsCamera, AsLight, AsMesh, AsSprite and AsBone with itself where it is of that kind (a sprite
// is a mesh too) and null otherwise; null and freed entities narrow to null; and the children of
// a loaded model, reached through FindChild and GetChild, narrow to their kinds and are then
// taken by the commands of their kind (a part painted red is drawn red).
//
// The camera sits at z -5 looking along +z with zoom 1 on the whole 800x600 display: at z 5 the
// view spans x -10..10, so x lands on pixel column 400 + 40 x and y on row 300 - 40 y.
#include "engine/commands/commands_appearance.h"
#include "engine/commands/commands_camera.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_load.h"
#include "engine/commands/commands_mesh.h"
#include "engine/commands/commands_sprite.h"
#include "engine_fixture.h"
#include "platform/error.h"

#include "../unit/b3d_writer.h"
#include "../unit/temp_dir.h"

#include <array>
#include <string>

namespace {

using namespace gltest;

// What each narrowing answers of an entity, in the order AsPivot, AsCamera, AsLight, AsMesh,
// AsSprite, AsBone: true where it gives the entity back, false where it gives null.
using Kinds = std::array<bool, 6>;

Kinds Narrowed(const EntityRef& entity) {
    const EntityRef answers[] = {AsPivot(entity), AsCamera(entity), AsLight(entity),
                                 AsMesh(entity),  AsSprite(entity), AsBone(entity)};
    Kinds kinds{};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        kinds[i] = bool(answers[i]);
        if (answers[i]) {
            EXPECT_EQ(answers[i], entity) << "narrowing " << i << " gives the entity";
        }
    }
    return kinds;
}

class NarrowingTest : public EngineSceneTest {
  protected:
    // A model: the mesh "body" (a quad over x -3..-1 at z 5, weighted to the bone), its bone
    // "bone", a node of nothing "hook" and a mesh "part" (a quad over x 1..3 at z 5).
    MeshRef loadModel() {
        B3DWriter w;
        w.Header().Node("body").QuadMesh(-3, -1, -1, 1, 5, 10);
        w.Node("bone").WholeQuadBone().End();
        w.Node("hook").End();
        w.Node("part")
            .Mesh(-1)
            .Vrts(0, 0, 0, {{1, -1, 5}, {1, 1, 5}, {3, 1, 5}, {3, -1, 5}})
            .Tris(-1, {{0, 1, 2}, {0, 2, 3}})
            .End()
            .End();
        return LoadAnimMesh(tmp_.write("model.b3d", w.Finish()), nullptr);
    }

    TempDir tmp_;
};

TEST_F(NarrowingTest, EachKindNarrowsToItsOwnKindAndItsBasesOnly) {
    const PivotRef pivot = CreatePivot(nullptr);
    const CameraRef camera = CreateCamera(nullptr);
    const LightRef light = CreateLight(1, nullptr);
    const MeshRef mesh = CreateCube(nullptr);
    const SpriteRef sprite = CreateSprite(nullptr);
    const struct {
        EntityRef entity;
        Kinds kinds;
    } cases[] = {
        {pivot, {true, false, false, false, false, false}},
        {camera, {false, true, false, false, false, false}},
        {light, {false, false, true, false, false, false}},
        {mesh, {false, false, false, true, false, false}},
        {sprite, {false, false, false, true, true, false}},
        {nullptr, {false, false, false, false, false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(Narrowed(c.entity), c.kinds) << EntityClass(c.entity);

    // Narrowed handles are the same objects: the same entity to every command, and equal.
    const SpriteRef again = AsSprite(EntityRef(sprite));
    PositionEntity(again, 4, 0, 0, 0);
    EXPECT_EQ(EntityX(sprite, 0), 4.0f);
    EXPECT_EQ(AsMesh(sprite), again);

    // A copy answers as its source's kind; freed, every kind answers null.
    const CameraRef copy = AsCamera(CopyEntity(camera, nullptr));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, camera);
    CameraZoom(copy, 3);
    EXPECT_EQ(GetCameraZoom(copy), 3.0f);
    for (const EntityRef& e : {EntityRef(pivot), EntityRef(camera), EntityRef(light),
                               EntityRef(mesh), EntityRef(sprite), EntityRef(copy)}) {
        FreeEntity(e);
        EXPECT_EQ(Narrowed(e), Kinds{}) << "freed";
        EXPECT_TRUE(e) << "the handle still holds what was freed";
    }
}

TEST_F(NarrowingTest, ALoadedModelsChildrenNarrowToTheirKindsAndTakeTheirCommands) {
    const MeshRef model = loadModel();
    ASSERT_TRUE(model);
    ASSERT_EQ(CountChildren(model), 3);
    EXPECT_EQ(Narrowed(FindChild(model, "bone")), (Kinds{false, false, false, false, false, true}));
    EXPECT_EQ(Narrowed(FindChild(model, "hook")), (Kinds{false, false, false, true, false, false}))
        << "a node of nothing loads as a mesh of no surfaces";
    EXPECT_EQ(CountSurfaces(AsMesh(FindChild(model, "hook"))), 0);
    EXPECT_EQ(Narrowed(FindChild(model, "part")), (Kinds{false, false, false, true, false, false}));
    EXPECT_EQ(Narrowed(FindChild(model, "none")), Kinds{});
    EXPECT_EQ(AsBone(GetChild(model, 1)), FindChild(model, "bone"));
    EXPECT_EQ(AsMesh(GetChild(model, 3)), FindChild(model, "part"));

    // The part, narrowed, has its surfaces counted and is painted: drawn red where it lies.
    const MeshRef part = AsMesh(FindChild(model, "part"));
    ASSERT_EQ(CountSurfaces(part), 1);
    EXPECT_EQ(CountVertices(GetSurface(part, 1)), 4);
    EXPECT_FLOAT_EQ(MeshWidth(part), 2.0f);
    const CameraRef camera = CreateCamera(nullptr);
    PositionEntity(camera, 0, 0, -5, 0);
    CameraClsColor(camera, 0, 0, 0);
    EntityFX(model, 1);
    EntityColor(model, 255, 255, 255);
    EntityFX(part, 1);
    EntityColor(part, 255, 0, 0);
    const testseam::FrameCapture frame = RenderedFrame();
    EXPECT_TRUE(RectIs(frame, 400 + 40 * 2 - 20, 300 - 20, 40, 40, Rgb(255, 0, 0))) << "the part";
    EXPECT_TRUE(RectIs(frame, 400 - 40 * 2 - 20, 300 - 20, 40, 40, Rgb(255, 255, 255)))
        << "the body keeps its colour";

    // Freed with the model, its children narrow to null.
    FreeEntity(model);
    EXPECT_FALSE(AsMesh(part));
    EXPECT_EQ(Narrowed(FindChild(model, "bone")), Kinds{});
}

} // namespace
