// The engine's one home for its state: ResetEngine brings every field of the world back to its
// start value, those no hand-kept list remembered included, and leaves what outlives a reset.
#include "engine/collision/collision.h"
#include "engine/collision/octree.h"
#include "engine/collision/pick.h"
#include "engine/commands/commands_collision.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_mesh.h"
#include "engine/commands/commands_pick.h"
#include "engine/commands/commands_world.h"
#include "engine/engine_state.h"
#include "engine/global.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/render/inspector.h"
#include "engine/render/text2d.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/pivot.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class EngineStateTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEngine(); }
    void TearDown() override { ResetEngine(); }

    static const EngineState::World& world() { return engineState.world; }

    // Fills the collision pass's storage: two spheres of type 1 meeting a sphere of type 2.
    static void RunACollisionPass() {
        Collisions(1, 2, SPHERECOLLISION, 2);
        std::vector<PivotPtr> spheres;
        for (float x : {0.0f, 0.5f, 3.0f}) {
            spheres.push_back(ObjectOf(CreatePivot(nullptr)));
            EntityRadius(spheres.back(), 1, 1, 1);
            EntityType(spheres.back(), x < 3 ? 1 : 2, 0);
            PositionEntity(spheres.back(), x, 0, 0, 0);
            ResetEntity(spheres.back());
        }
        TranslateEntity(spheres[1], 1.5f, 0, 0, 1); // into the target
        TCollision::UpdateCollisions();
        ASSERT_GT(CountCollisions(spheres[1]), 0);
    }

    // Puts a value other than the start value in every group of the world, through the names
    // programs and the engine's modules use.
    static void ChangeEverything() {
        RunACollisionPass();
        MeshPtr cube = ObjectOf(CreateCube(nullptr));
        CreateOctree(cube, 1, 4);
        EntityPickMode(cube, 2, 1);
        LinePick(0, 0, -10, 0, 0, 20, 0); // hits the cube: sets the picked fields
        TGlobal::ambient_red = 0.1f;
        TGlobal::AntiAlias(4);
        TGlobal::jitter = 2;
        TLight::max_lights = 3;
        TLight::gl_light.push_back(7);
        TLight::no_lights = 2;
        TLight::light_no = 1;
        TDebug::cno = 4;
        TDebug::info = 3;
        TDebug::bsphere = 1;
        TDebug::sphere = cube;
        TDebug::printed.push_back({1, 2, "line"});
        TFormPoint(1, 2, 3, nullptr, nullptr);
        TCamera::projected_y = 2;
        TQuendor2D::old_mouse_x = 5;
        TCollision::slide_depth = 3;
        TOctree::no_polys_active = 6;
        EngineState::Counters& counters = engineState.world.counters;
        counters.draw_pass_depth = 1;
        counters.pass_storage_busy = true;
        counters.debug_in_frame = true;
        counters.picking_camera = cube.get();
        engineState.world.held.pass_storage.shown.reserve(32);
        engineState.world.held.pass_storage.by_key.emplace_back(1.0f, cube.get());
    }
};

TEST_F(EngineStateTest, ResetClearsWhatTheHandKeptListMissed) {
    RunACollisionPass();
    MeshPtr cube = ObjectOf(CreateCube(nullptr));
    CreateOctree(cube, 1, 4);
    ASSERT_GT(world().held.collision_targets.capacity(), 0u) << "the pass used its storage";
    ASSERT_GT(TOctree::no_polys_mesh, 0);
    ASSERT_GT(TOctree::no_polys_octree, 0);
    // Flags that a pass or a page left standing: an inspector page that thinks it is inside a
    // DebugEntity keeps the lines of the last one; a camera pass that finds the storage busy
    // allocates its own every frame.
    engineState.world.counters.debug_in_frame = true;
    engineState.world.counters.pass_storage_busy = true;
    engineState.world.held.pass_storage.drawn.reserve(64);

    ResetEngine();

    EXPECT_FALSE(world().counters.debug_in_frame);
    EXPECT_FALSE(world().counters.pass_storage_busy);
    EXPECT_EQ(world().held.pass_storage.drawn.capacity(), 0u);
    EXPECT_EQ(world().held.collision_targets.capacity(), 0u);
    EXPECT_EQ(TOctree::no_polys_mesh, 0);
    EXPECT_EQ(TOctree::no_polys_octree, 0);
    EXPECT_EQ(TOctree::no_polys_active, 0);
}

TEST_F(EngineStateTest, AfterResetTheWorldEqualsAFreshOne) {
    ChangeEverything();
    const EngineState::World fresh;
    ASSERT_NE(world().settings, fresh.settings);
    ASSERT_NE(world().results, fresh.results);
    ASSERT_NE(world().counters, fresh.counters);
    ASSERT_FALSE(TPick::picked_ent.expired());

    ResetEngine();

    EXPECT_EQ(world().settings, fresh.settings);
    EXPECT_EQ(world().results, fresh.results);
    EXPECT_EQ(world().counters, fresh.counters);
    // The lists are there and empty, as at start-up.
    const EngineState::Lists& lists = world().lists;
    ASSERT_TRUE(lists.entity_list && lists.cam_list && lists.light_list && lists.tex_list &&
                lists.filter_list && lists.collision_list);
    EXPECT_EQ(lists.entity_list->Count(), 0);
    EXPECT_EQ(lists.cam_list->Count(), 0);
    EXPECT_EQ(lists.light_list->Count(), 0);
    EXPECT_EQ(lists.tex_list->Count(), 0);
    EXPECT_EQ(lists.filter_list->Count(), 0); // no display: no default filter
    EXPECT_EQ(lists.collision_list->Count(), 0);
    // Nothing held, no storage kept.
    const EngineState::Held& held = world().held;
    EXPECT_TRUE(held.picked_ent.expired());
    EXPECT_EQ(held.debug_sphere, nullptr);
    EXPECT_EQ(held.debug_printed.capacity(), 0u);
    EXPECT_EQ(held.pass_storage.shown.capacity(), 0u);
    EXPECT_EQ(held.pass_storage.by_key.capacity(), 0u);
    EXPECT_EQ(held.collision_targets.capacity(), 0u);
}

TEST_F(EngineStateTest, TheNamesProgramsUseReachTheOneState) {
    // Each name reads and writes its field: a name bound to a copy would keep its old value
    // through a reset.
    TGlobal::ambient_green = 0.25f;
    TPick::picked_time = 0.5f;
    TLight::max_lights = 2;
    EXPECT_EQ(world().settings.ambient_green, 0.25f);
    EXPECT_EQ(world().results.picked_time, 0.5f);
    EXPECT_EQ(world().settings.max_lights, 2);
    EXPECT_EQ(&TEntity::entity_list, &world().lists.entity_list);
    EXPECT_EQ(&TCollision::list, &world().lists.collision_list);
    EXPECT_EQ(&TGlobal::j, &world().settings.j);
    ResetEngine();
    EXPECT_EQ(TGlobal::ambient_green, 0.5f);
    EXPECT_EQ(TPick::picked_time, 0.0f);
    EXPECT_EQ(TLight::max_lights, 8);
}

TEST_F(EngineStateTest, ResetLeavesWhatOutlivesTheWorld) {
    // The display settings are the display's, and surface revisions never repeat: a surface
    // made after a reset is never taken for one made before it.
    TGlobal::mode = 2;
    TGlobal::rate = 60;
    MeshPtr before = ObjectOf(CreateMesh(nullptr));
    const std::uint64_t old_revision = CreateSurface(before, nullptr)->revision;
    ASSERT_TRUE(EngineModuleReady());

    ResetEngine();

    EXPECT_EQ(TGlobal::mode, 2);
    EXPECT_EQ(TGlobal::rate, 60);
    EXPECT_TRUE(EngineModuleReady());
    MeshPtr after = ObjectOf(CreateMesh(nullptr));
    EXPECT_GT(CreateSurface(after, nullptr)->revision, old_revision);
    TGlobal::mode = TGlobal::rate = 0;
}

} // namespace
