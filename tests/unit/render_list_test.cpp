// The render pipeline's parts that need no display: the ordering of the render list, distance
// fading, and the drawing calls without a display.
#include "engine/commands/commands_appearance.h"
#include "engine/commands/commands_camera.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_mesh.h"
#include "engine/commands/commands_world.h"
#include "engine/mesh/mesh.h"
#include "engine/render/render.h"
#include "engine/render/render_order.h"

#include "view_fixture.h"

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string name;
    int order;
    float alpha_order; // 0 opaque, else the squared camera distance
};

struct Scenario {
    const char* what;
    std::vector<Entry> added; // in the order RenderListAdd sees them
    std::string drawn;
};

class RenderListTest : public SceneTest {};

// In the last two scenarios a far translucent mesh goes before an order-1 mesh only when that mesh
// is translucent and nearer (10 against 50); an opaque order-1 mesh keeps its place ahead of it.
TEST_F(RenderListTest, InsertionFollowsOrderOpacityAndDistance) {
    const Scenario scenarios[] = {
        {"opaque meshes: newest first", {{"P", 0, 0}, {"Q", 0, 0}, {"R", 0, 0}}, "R Q P"},
        {"orders",
         {{"2", 2, 0}, {"5", 5, 0}, {"0", 0, 0}, {"-1", -1, 0}, {"-3", -3, 0}},
         "5 2 0 -1 -3"},
        {"orders added the other way round",
         {{"-3", -3, 0}, {"-1", -1, 0}, {"0", 0, 0}, {"5", 5, 0}, {"2", 2, 0}},
         "5 2 0 -1 -3"},
        {"translucent far to near", {{"near", 0, 25}, {"far", 0, 100}}, "far near"},
        {"translucent at equal distances: first added first", {{"a", 0, 50}, {"b", 0, 50}}, "a b"},
        {"opaque before translucent before negative orders",
         {{"neg", -1, 0}, {"glass", 0, 30}, {"wall", 0, 0}},
         "wall glass neg"},
        {"equal positive orders: later first, equal negative: earlier first",
         {{"p1", 1, 0}, {"p2", 1, 0}, {"n1", -2, 0}, {"n2", -2, 0}},
         "p2 p1 n1 n2"},
        {"translucent beyond a nearer translucent of positive order goes before it",
         {{"ordered", 1, 10}, {"far", 0, 50}},
         "far ordered"},
        {"translucent stops at an opaque entry of positive order",
         {{"ordered", 1, 0}, {"far", 0, 50}},
         "ordered far"},
    };
    // Each scenario builds a fresh list from new parentless meshes, so no entries carry over
    // between cases.
    for (const Scenario& sc : scenarios) {
        TList<MeshPtr> list;
        for (const Entry& e : sc.added) {
            MeshPtr m = ObjectOf(CreateMesh(nullptr));
            m->name = e.name;
            m->order = e.order;
            m->alpha_order = e.alpha_order;
            RenderListAdd(m, list);
        }
        std::string drawn;
        // Names are joined by single spaces with none trailing, so the string compares directly
        // with the scenario's drawn text.
        for (const MeshPtr& m : list) drawn += (drawn.empty() ? "" : " ") + m->name;
        EXPECT_EQ(drawn, sc.drawn) << sc.what;
    }
    // Adding a null mesh must leave the list empty rather than store a null entry.
    TList<MeshPtr> list;
    RenderListAdd(nullptr, list);
    EXPECT_EQ(list.Count(), 0);
}

// The camera pass orders its meshes without building the list; the order must be the list's
// for every mix of orders, opacity and distances, ties included (few distinct values make many).
TEST_F(RenderListTest, PassOrderIsTheListOrder) {
    // A fixed seed makes all 400 scenes reproducible, so a reported scene number fails the same
    // way when rerun.
    std::mt19937 random(7);
    // Order 0 appears three times and distance 0 twice, so many meshes share an order or are
    // opaque; these repeats produce the ties both orderings must break alike.
    const int orders[] = {-2, -1, 0, 0, 0, 1, 2};
    const float distances[] = {0, 0, 10, 20, 30};
    for (int scene = 0; scene < 400; ++scene) {
        // Only scenes 3, 7, 11 and so on let a positive-order mesh keep a distance; elsewhere such
        // meshes are forced opaque.
        const bool translucent_ordered = scene % 4 == 3; // allowed a translucent positive order
        std::vector<MeshPtr> meshes;
        // raw holds non-owning pointers for RenderListOrder, while meshes keeps the shared
        // pointers alive until the scene ends.
        std::vector<TMesh*> raw;
        TList<MeshPtr> list;
        const int count = 1 + int(random() % 14);
        for (int i = 0; i < count; ++i) {
            MeshPtr m = ObjectOf(CreateMesh(nullptr));
            m->name = std::to_string(i);
            m->order = orders[random() % std::size(orders)];
            m->alpha_order = distances[random() % std::size(distances)];
            if (m->order > 0 && !translucent_ordered) m->alpha_order = 0;
            RenderListAdd(m, list);
            meshes.push_back(m);
            raw.push_back(m.get());
        }
        std::string expected, got;
        for (const MeshPtr& m : list) expected += m->name + " ";
        // Both strings end in a space, so they compare without trimming.
        for (const TMesh* m : RenderListOrder(raw)) got += m->name + " ";
        ASSERT_EQ(got, expected) << "scene " << scene;
    }
}

class AutoFadeTest : public ViewTest {};

// With near 10 and far 20, distance 15 gives (15 - 10) / (20 - 10) = 0.5; when far is not above
// near, a distance past near gives 1 and one at or before it gives 0.
TEST_F(AutoFadeTest, FadeRisesLinearlyBetweenNearAndFar) {
    CameraPtr cam = ObjectOf(CreateCamera(nullptr));
    PivotPtr p = ObjectOf(CreatePivot(nullptr));
    struct Case {
        float near_d, far_d, distance, fade;
    } cases[] = {
        {10, 20, 5, 0}, {10, 20, 10, 0}, {10, 20, 15, 0.5f}, {10, 20, 20, 1}, {10, 20, 30, 1},
        {10, 10, 5, 0}, {10, 10, 10, 0}, {10, 10, 12, 1},    {10, 5, 7, 0},   {10, 5, 10.5f, 1},
    };
    for (const Case& c : cases) {
        p->fade_near = c.near_d;
        p->fade_far = c.far_d;
        // The offsets 0.6 and 0.8 put the pivot exactly d from the camera at the origin (0.36 +
        // 0.64 = 1); for d = 15 that is (0, 9, 12).
        PositionEntity(p, 0, c.distance * 0.6f, c.distance * 0.8f, 0);
        // -1 lies outside every expected fade, so a call that wrote nothing fails the check.
        p->fade_alpha = -1;
        AutoFade(cam, p);
        EXPECT_NEAR(p->fade_alpha, c.fade, 1e-5f)
            << c.near_d << ".." << c.far_d << " at " << c.distance;
    }
    // A null camera or entity must return without faulting.
    AutoFade(nullptr, p);
    AutoFade(cam, nullptr);
}

TEST_F(AutoFadeTest, DrawingWithoutADisplayDoesNothing) {
    CameraPtr cam = ObjectOf(CreateCamera(nullptr));
    MeshPtr m = ObjectOf(CreateCube(nullptr));
    EntityAutoFade(m, 1, 2);
    PositionEntity(m, 0, 0, 10, 0);
    // With no display neither call runs a pass, so the cube's fade_alpha stays 0 although it sits
    // 10 away, beyond its fade far of 2.
    RenderWorld();
    RenderWorldPassAA();
    EXPECT_EQ(m->Update(), 0);
    EXPECT_EQ(m->fade_alpha, 0.0f) << "no pass ran";
    EXPECT_EQ(RenderCamera(nullptr), 0);
}

} // namespace
