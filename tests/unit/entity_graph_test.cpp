// Scene graph: the ordered entity list, parents and children, names, visibility, freeing,
// re-parenting and copying.
#include "engine/commands/commands_camera.h"
#include "engine/commands/commands_mesh.h"
#include "engine/commands/commands_sprite.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/sprite.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "entity_fixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using GraphTest = SceneTest;

// ---- Entity list order ----

struct OrderCase {
    std::string what;
    std::vector<int> orders;   // inserted in this order
    // Each value indexes `made`, so {3, 0, 1, 2} means the fourth entity inserted ends up first
    // and the others keep their turn.
    std::vector<int> expected; // resulting list, as indices into orders
};

// The cases show the insertion rule: an order above 0 is placed from the head, before the first
// entity whose order is not greater; 0 and below are placed from the tail, after the last entity
// whose order is not smaller. Tracing "mixed": 0 gives [0]; 5 goes before 0; 3 goes before 0; the
// second 5 goes before the first 5; -2 goes after 0; -5 goes after -2; the second -2 goes after
// the first -2 and before -5.
TEST_F(GraphTest, EntityListAddPlacesByOrderFromOppositeEnds) {
    const std::vector<OrderCase> cases = {
        {"2, 0, -1 in turn", {2, 0, -1}, {0, 1, 2}},
        {"a second 2 goes before the first", {2, 0, -1, 2}, {3, 0, 1, 2}},
        {"a second 0 goes after the first 0, before -1", {2, 0, -1, 0}, {0, 1, 3, 2}},
        {"a second -1 goes after the first -1", {2, 0, -1, -1}, {0, 1, 2, 3}},
        {"0 after -1 goes to the head", {-1, 0}, {1, 0}},
        {"a smaller positive order goes to the tail", {3, 1}, {0, 1}},
        {"mixed", {0, 5, 3, 5, -2, -5, -2}, {3, 1, 2, 0, 4, 6, 5}},
    };
    for (const OrderCase& c : cases) {
        // Each case gets its own list, so entities placed by earlier cases never affect the
        // positions checked here.
        auto list = CreateList<EntityPtr>();
        std::vector<EntityPtr> made;
        for (int order : c.orders) {
            // CreatePivot has already put the entity into the global entity list, so the
            // EntityListAdd below is a second listing in `list`.
            EntityPtr e = ObjectOf(CreatePivot(nullptr));
            e->order = order;
            // The order is set before the add because the position is chosen from the order at
            // insertion time.
            e->EntityListAdd(list);
            made.push_back(e);
        }
        std::vector<EntityPtr> expected;
        for (int i : c.expected) expected.push_back(made[std::size_t(i)]);
        EXPECT_EQ(list->ToVector(), expected) << c.what;
    }
}

// entity_link always refers to the entity's place in TEntity::entity_list: adding the entity to
// another list leaves that link untouched, and the entity is still found in the other list.
TEST_F(GraphTest, EntityLinkIsKeptOnlyForTheEntityList) {
    EntityPtr e = ObjectOf(CreatePivot(nullptr));
    ASSERT_TRUE(e->entity_link.lock());
    EXPECT_EQ(e->entity_link.lock()->List(), TEntity::entity_list.get());

    auto other = CreateList<EntityPtr>();
    e->EntityListAdd(other);
    EXPECT_EQ(e->entity_link.lock()->List(), TEntity::entity_list.get());
    EXPECT_TRUE(other->Contains(e));

    // A null list is ignored, so the global list still holds only the one pivot created above.
    e->EntityListAdd(nullptr); // no list: nothing happens
    EXPECT_EQ(TEntity::entity_list->Count(), 1);
}

// Creators insert with order 0, and later order changes do not move an entity. Trace: a and b are
// placed at order 0, then b becomes -1 where it stands. For c, the scan from the tail skips b (-1)
// and stops at a (0), giving [a, c, b]. a then becomes 4, and d lands after c, the last order-0
// entity, giving [a, c, d, b].
TEST_F(GraphTest, CreatorsAppendAmongOrderZeroAndLaterOrderChangesDoNotMove) {
    EntityPtr a = ObjectOf(CreatePivot(nullptr));
    EntityPtr b = ObjectOf(CreatePivot(nullptr));
    b->order = -1; // after creation: b keeps its place
    EntityPtr c = ObjectOf(CreatePivot(nullptr));
    EXPECT_EQ(listed(), (std::vector<EntityPtr>{a, c, b}));
    a->order = 4;
    EntityPtr d = ObjectOf(CreatePivot(nullptr));
    EXPECT_EQ(listed(), (std::vector<EntityPtr>{a, c, d, b}));
}

// A new child starts with identity locals (px 0, sx 1), so its matrix equals the parent's exactly
// (tolerance 0). The parent is rotated and moved so that this is not trivially true.
TEST_F(GraphTest, CreatePivotPlacesItUnderItsParent) {
    EntityPtr p = ObjectOf(CreatePivot(nullptr));
    PositionEntity(p, 1, 2, 3, 0);
    RotateEntity(p, 10, 20, 30, 0);
    EntityPtr c = ObjectOf(CreatePivot(p));
    EXPECT_EQ(EntityClass(c), "Pivot");
    EXPECT_EQ(GetParent(c), p);
    EXPECT_EQ(GetChild(p, 1), c);
    // The tolerance is 0: the child's matrix is expected to be bit for bit the parent's, not
    // merely close.
    expectMatrixNear(c->mat, p->mat, 0.0f, "new child stands at the parent's origin");
    EXPECT_EQ(c->px, 0.0f);
    EXPECT_EQ(c->sx, 1.0f);

    EntityPtr root = ObjectOf(CreatePivot(nullptr));
    expectMatrixNear(root->mat, identityMatrix(), 0.0f, "new root");
    EXPECT_EQ(GetParent(root), nullptr);
}

// The defaults checked here are visible, order 0, forward animation direction, one animation
// sequence spanning frame 0 to 0, no collisions, empty name, and a brush of its own with red 1 and
// no textures.
TEST_F(GraphTest, NewEntityHasTheDataModelDefaults) {
    EntityPtr e = ObjectOf(CreatePivot(nullptr));
    EXPECT_EQ(e->hide, 0);
    EXPECT_EQ(e->order, 0);
    EXPECT_EQ(e->anim_dir, 1);
    EXPECT_EQ(e->anim_seqs_first, std::vector<int>{0});
    EXPECT_EQ(e->anim_seqs_last, std::vector<int>{0});
    EXPECT_TRUE(e->collision.empty());
    EXPECT_EQ(e->name, "");
    ASSERT_TRUE(e->brush);
    EXPECT_EQ(e->brush->red, 1.0f);
    EXPECT_EQ(e->brush->no_texs, 0);
    // A plain pivot's Update reports 0.
    EXPECT_EQ(e->Update(), 0);
}

// ---- Children, names, visibility ----

struct Tree {
    // root has children a and b in that order, and a has the single child a1.
    EntityPtr root, a, a1, b;
};

// Creation order is root, a, a1, b, which is also their order in the entity list, since all have
// order 0.
Tree makeTree() {
    Tree t;
    t.root = ObjectOf(CreatePivot(nullptr));
    t.a = ObjectOf(CreatePivot(t.root));
    t.a1 = ObjectOf(CreatePivot(t.a));
    t.b = ObjectOf(CreatePivot(t.root));
    NameEntity(t.a, "A");
    NameEntity(t.a1, "A1");
    NameEntity(t.b, "B");
    return t;
}

// Child indices run from 1 to CountChildren; 0, negative values and values past the count all give
// nullptr rather than failing.
TEST_F(GraphTest, ChildIndexingCountsFromOne) {
    Tree t = makeTree();
    EXPECT_EQ(CountChildren(t.root), 2);
    EXPECT_EQ(GetChild(t.root, 0), nullptr);
    EXPECT_EQ(GetChild(t.root, 1), t.a);
    EXPECT_EQ(GetChild(t.root, 2), t.b);
    EXPECT_EQ(GetChild(t.root, 3), nullptr);
    EXPECT_EQ(GetChild(t.root, -1), nullptr);
}

TEST_F(GraphTest, ChildrenAndSurfacesByIndexFollowFreeingReparentingAndCopying) {
    // Children by index after each change a hierarchy goes through, read between the changes
    // from the end, the middle and the start, against the order the changes leave.
    PivotRef root = CreatePivot(nullptr);
    // other is the parent that receives a child at the third change and gives it back at the
    // fifth.
    PivotRef other = CreatePivot(nullptr);
    std::vector<EntityRef> want;
    // The children are named c0 to c29 so that copies, which are different entities, can still be
    // matched to their sources by name.
    for (int i = 0; i < 30; ++i) {
        want.push_back(CreatePivot(root));
        NameEntity(want.back(), "c" + std::to_string(i));
    }
    // Each check reads the last, middle and first child first, then every index upward and
    // downward. Any answer that depended on the order of earlier reads would therefore show up.
    const auto expectChildren = [&](const char* when) {
        ASSERT_EQ(CountChildren(root), int(want.size())) << when;
        // With a single child the middle index is 0, which the skip below leaves out because it is
        // not a valid child index.
        for (int k : {int(want.size()), int(want.size()) / 2, 1}) {
            if (k < 1) continue;
            EXPECT_EQ(GetChild(root, k), want[std::size_t(k - 1)]) << when << " " << k;
        }
        for (int k = 1; k <= int(want.size()); ++k)
            ASSERT_EQ(GetChild(root, k), want[std::size_t(k - 1)]) << when << " " << k;
        for (int k = int(want.size()); k >= 1; --k)
            ASSERT_EQ(GetChild(root, k), want[std::size_t(k - 1)]) << when << " " << k;
        // One past the count must give nullptr after every change.
        EXPECT_EQ(GetChild(root, int(want.size()) + 1), nullptr) << when;
    };
    expectChildren("made");
    // Each bare GetChild call sets the place "last read" that the comment on the following change
    // refers to. Index 20 is want[19].
    GetChild(root, 20);
    FreeEntity(want[19]); // the child last read
    want.erase(want.begin() + 19);
    expectChildren("the child last read freed");
    GetChild(root, 25);
    // want[3] is child 4, which lies before the place 25 just read; erasing it keeps want matching
    // root's children.
    FreeEntity(want[3]); // one before the place last read
    want.erase(want.begin() + 3);
    expectChildren("an earlier child freed");
    GetChild(root, 10);
    // After reading index 10 (want[9]), want[14] (child 15) moves to other with the world
    // placement kept (global 1).
    EntityParent(want[14], other, 1); // one after it, to another parent
    want.erase(want.begin() + 14);
    expectChildren("a later child moved away");
    GetChild(root, 12);
    // Index 12 just read is want[11], and that same child leaves for the top level.
    EntityParent(want[11], nullptr, 0); // the child last read, to the top level
    want.erase(want.begin() + 11);
    expectChildren("the child last read moved to the top level");
    GetChild(root, 5);
    // other's only child is the one moved away earlier. It rejoins root as the last child, so want
    // takes it from root's final index.
    EntityParent(GetChild(other, 1), root, 0); // comes back at the end
    want.push_back(GetChild(root, CountChildren(root)));
    expectChildren("a child taken in");
    GetChild(root, 7);
    // A copy made under root joins after all existing children, whatever the index just read.
    EntityRef copy = CopyEntity(want[2], root); // a copy joins at the end
    want.push_back(copy);
    expectChildren("a copy made under the same parent");
    // Copying root copies every child. The copies are new entities (NE) but have the same names in
    // the same order.
    EntityRef tree = CopyEntity(root, nullptr); // the copy's children in the same order
    ASSERT_EQ(CountChildren(tree), int(want.size()));
    for (int k = int(want.size()); k >= 1; --k) {
        EXPECT_NE(GetChild(tree, k), want[std::size_t(k - 1)]) << k;
        EXPECT_EQ(EntityName(GetChild(tree, k)), EntityName(want[std::size_t(k - 1)])) << k;
    }
    // A visit that frees each child it meets, stepping back one, meets every child once.
    int met = 0;
    // Each pass frees child k and then undoes the coming ++k, so the index stays where the next
    // child has shifted into. With 3 children: k stays at 1 for three frees, met becomes 3, and
    // the loop ends when CountChildren is 0.
    for (int k = 1; k <= CountChildren(root); ++k, ++met) {
        FreeEntity(GetChild(root, k));
        --k;
    }
    EXPECT_EQ(met, int(want.size()));
    EXPECT_EQ(CountChildren(root), 0);

    // Surfaces: made in order, read by index both ways, and after the mesh is copied.
    MeshRef mesh = CreateMesh(nullptr);
    std::vector<SurfaceRef> surfaces;
    for (int i = 0; i < 40; ++i) surfaces.push_back(CreateSurface(mesh, nullptr));
    for (int k = 40; k >= 1; --k) ASSERT_EQ(GetSurface(mesh, k), surfaces[std::size_t(k - 1)]);
    // Reading index 17 before the append checks that adding a surface keeps every index valid,
    // including the one just read.
    GetSurface(mesh, 17);
    surfaces.push_back(CreateSurface(mesh, nullptr)); // appended while a place is kept
    for (int k = 1; k <= 41; ++k) ASSERT_EQ(GetSurface(mesh, k), surfaces[std::size_t(k - 1)]);
    // Index 42, one past the 41 surfaces, and index 0 both give nullptr.
    EXPECT_EQ(GetSurface(mesh, 42), nullptr);
    EXPECT_EQ(GetSurface(mesh, 0), nullptr);
    // The copied mesh has its own 41 surfaces, each found by index.
    MeshRef copied = CopyMesh(mesh, nullptr);
    ASSERT_EQ(CountSurfaces(copied), 41);
    for (int k = 41; k >= 1; --k) EXPECT_NE(GetSurface(copied, k), nullptr) << k;
}

// GetChildFromAll numbers descendants depth first, parent before children: a is 1, a1 is 2 and b
// is 3, so 0 and 4 give nullptr. count is a running counter taken by reference, so it is reset to
// 0 before each call.
TEST_F(GraphTest, AllChildrenAreNumberedDepthFirst) {
    Tree t = makeTree();
    const std::vector<std::pair<int, EntityPtr>> cases = {
        {0, nullptr}, {1, t.a}, {2, t.a1}, {3, t.b}, {4, nullptr}};
    for (const auto& [n, expected] : cases) {
        int count = 0;
        EXPECT_EQ(t.root->GetChildFromAll(n, count), expected) << "n = " << n;
    }
    int count = 0;
    // The third argument starts the numbering below t.a, so 1 is a1 there.
    EXPECT_EQ(t.root->GetChildFromAll(1, count, t.a), t.a1) << "search below a given entity";
    // CountAllChildren adds the number of descendants to the second argument: 3 + 0 = 3 and 3 + 5
    // = 8. A leaf adds nothing, and nullptr returns the argument unchanged.
    EXPECT_EQ(TEntity::CountAllChildren(t.root, 0), 3);
    EXPECT_EQ(TEntity::CountAllChildren(t.root, 5), 8);
    EXPECT_EQ(TEntity::CountAllChildren(t.a1, 0), 0);
    EXPECT_EQ(TEntity::CountAllChildren(nullptr, 2), 2);
}

// b is renamed "A1" after a1, yet a1 is found because depth-first order reaches a's child before
// root's second child.
TEST_F(GraphTest, FindChildSearchesDepthFirstAndExactly) {
    Tree t = makeTree();
    NameEntity(t.b, "A1"); // a later sibling of A with the same name
    EXPECT_EQ(FindChild(t.root, "A1"), t.a1);
    EXPECT_EQ(FindChild(t.root, "A"), t.a);
    EXPECT_EQ(FindChild(t.root, "a1"), nullptr) << "case-sensitive";
    EXPECT_EQ(FindChild(t.a1, "A1"), nullptr) << "the entity itself is not compared";
    EXPECT_EQ(FindChild(t.root, "none"), nullptr);
    EXPECT_EQ(EntityName(t.a), "A");
}

// EntityHidden reports 1 when the entity or any ancestor is hidden, while hide is set only on the
// entity actually hidden; a1's own flag stays 0.
TEST_F(GraphTest, HidingAParentHidesItsDescendants) {
    Tree t = makeTree();
    HideEntity(t.root);
    EXPECT_EQ(t.root->EntityHidden(), 1);
    EXPECT_EQ(t.a1->EntityHidden(), 1);
    EXPECT_EQ(t.a1->hide, 0);
    ShowEntity(t.root);
    EXPECT_EQ(t.a1->EntityHidden(), 0);
    // Hiding a reaches a1 below it but not its sibling b or its parent root.
    HideEntity(t.a);
    EXPECT_EQ(t.a1->EntityHidden(), 1);
    EXPECT_EQ(t.b->EntityHidden(), 0);
    EXPECT_EQ(t.root->EntityHidden(), 0);
    // The command answers the same, and a freed entity is hidden from nothing.
    EXPECT_EQ(EntityHidden(t.a1), 1);
    EXPECT_EQ(EntityHidden(t.b), 0);
    FreeEntity(t.a);
    // The command reports 0 for a freed entity, although a was hidden beforehand.
    EXPECT_EQ(EntityHidden(t.a), 0);
}

// ---- Freeing ----

TEST_F(GraphTest, FreeEntityFreesTheWholeSubtree) {
    // other stands outside the tree and checks that freeing the tree leaves unrelated entities in
    // the list.
    Tree t = makeTree();
    EntityPtr other = ObjectOf(CreatePivot(nullptr));
    // Freeing a takes a1 with it and detaches a from root, so b becomes child 1. It also clears
    // the freed entity's parent, children, brush and entity_link.
    FreeEntity(t.a);
    EXPECT_FALSE(inList(t.a));
    EXPECT_FALSE(inList(t.a1));
    EXPECT_EQ(CountChildren(t.root), 1);
    EXPECT_EQ(GetChild(t.root, 1), t.b);
    EXPECT_EQ(GetParent(t.a), nullptr);
    EXPECT_EQ(GetParent(t.a1), nullptr);
    EXPECT_EQ(CountChildren(t.a), 0);
    EXPECT_EQ(t.a->brush, nullptr);
    EXPECT_EQ(t.a->entity_link.lock(), nullptr);

    // Freeing root removes root and b, leaving only other. A second FreeEntity on the already
    // freed root has no further effect.
    FreeEntity(t.root);
    EXPECT_EQ(listed(), std::vector<EntityPtr>{other});
    FreeEntity(t.root); // a second free changes nothing
    EXPECT_EQ(listed(), std::vector<EntityPtr>{other});
}

// Freeing p removes p and its pivot child. The bone child and the pivot below the bone stay in the
// list.
TEST_F(GraphTest, FreeEntityLeavesBonesAndWhatIsBelowThem) {
    EntityPtr p = ObjectOf(CreatePivot(nullptr));
    EntityPtr bone = FakeBone::Create(p);
    EntityPtr below = ObjectOf(CreatePivot(bone));
    EntityPtr sibling = ObjectOf(CreatePivot(p));
    FreeEntity(p);
    EXPECT_FALSE(inList(p));
    EXPECT_FALSE(inList(sibling));
    EXPECT_TRUE(inList(bone));
    EXPECT_TRUE(inList(below));
    // Still the freed pivot's child (to the commands a freed entity has none).
    EXPECT_EQ(p->CountChildren(), 1);
    EXPECT_EQ(p->GetChild(1), bone);
}

// The child's handle from CreatePivot is discarded at once and only a weak pointer is kept. Once p
// goes out of scope after being freed, nothing keeps the child alive and the list is empty.
TEST_F(GraphTest, FreedEntityDropsOutWhenNoHandleIsLeft) {
    std::weak_ptr<TEntity> gone;
    {
        EntityPtr p = ObjectOf(CreatePivot(nullptr));
        CreatePivot(p);
        gone = ObjectOf(GetChild(p, 1));
        FreeEntity(p);
    }
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(TEntity::entity_list->Count(), 0);
}

// The entity list owns live entities: they outlive every local handle, and both are destroyed when
// the list is replaced.
TEST_F(GraphTest, LiveEntitiesGoWithTheirListWhenNothingElseHoldsThem) {
    std::weak_ptr<TEntity> root, child;
    {
        EntityPtr p = ObjectOf(CreatePivot(nullptr));
        root = p;
        child = ObjectOf(CreatePivot(p));
    }
    EXPECT_FALSE(root.expired()) << "the list keeps them";
    // Replacing the global list drops the last owner of root and child.
    TEntity::entity_list = CreateList<EntityPtr>();
    EXPECT_TRUE(root.expired());
    EXPECT_TRUE(child.expired());
}

// ---- Re-parenting ----

TEST_F(GraphTest, EntityParentToTopLevelKeepsTheWorldPlacement) {
    // p is moved, rotated and scaled 2, so e's world matrix includes all three, and unparenting
    // has to fold them into e's locals.
    EntityPtr p = ObjectOf(CreatePivot(nullptr));
    PositionEntity(p, 5, -2, 7, 0);
    RotateEntity(p, 20, 70, -15, 0);
    ScaleEntity(p, 2, 2, 2, 0);
    EntityPtr e = ObjectOf(CreatePivot(p));
    PositionEntity(e, 1, 2, 3, 0);
    RotateEntity(e, 10, -30, 5, 0);
    EntityPtr c = ObjectOf(CreatePivot(e));
    PositionEntity(c, 0, 0, 4, 0);
    // The matrices are saved so that unparenting with global 0 can be shown to keep the world
    // placement of e and of its child c.
    const TMatrix before = e->mat;
    const TMatrix child_before = c->mat;

    EntityParent(e, nullptr, 0);
    EXPECT_EQ(GetParent(e), nullptr);
    EXPECT_EQ(CountChildren(p), 0);
    expectMatrixNear(e->mat, before, 2e-5f, "entity");
    expectMatrixNear(c->mat, child_before, 2e-5f, "child");
    // EntityX reads the matrix translation directly, while EntityZ is the negated grid[3][2], so
    // the matrix holds z with the opposite sign.
    EXPECT_NEAR(EntityX(e, 0), before.grid[3][0], 1e-5f);
    EXPECT_NEAR(EntityZ(e, 0), -before.grid[3][2], 1e-5f);
    // The parent's scale of 2 passes into e's own scale once e is at the top level.
    EXPECT_NEAR(e->sx, 2.0f, 1e-6f);
}

// p is at x 10 and e at x 1. With global 0, e keeps local x 1 and so stands at world x 11. With
// global 1, e keeps world x 1, so its local x becomes 1 - 10 = -9.
TEST_F(GraphTest, EntityParentWithLocalOrWorldPlacement) {
    struct Case {
        int global;
        // world_x is read with EntityX(e, 1) and local_x with EntityX(e, 0).
        float world_x; // where e ends up
        float local_x;
    };
    // 1 keeps the world placement; 0 and every other value keep the local one.
    for (const Case& c : {Case{0, 11.0f, 1.0f}, Case{1, 1.0f, -9.0f}, Case{2, 11.0f, 1.0f},
                          Case{-1, 11.0f, 1.0f}}) {
        EntityPtr p = ObjectOf(CreatePivot(nullptr));
        PositionEntity(p, 10, 0, 0, 0);
        EntityPtr e = ObjectOf(CreatePivot(nullptr));
        PositionEntity(e, 1, 0, 0, 0);
        EntityParent(e, p, c.global);
        EXPECT_EQ(GetParent(e), p);
        EXPECT_EQ(GetChild(p, 1), e);
        EXPECT_NEAR(EntityX(e, 1), c.world_x, 1e-5f) << "global " << c.global;
        EXPECT_NEAR(EntityX(e, 0), c.local_x, 1e-5f) << "global " << c.global;
        EXPECT_NEAR(EntityY(e, 1), 0.0f, 1e-5f);
        EXPECT_NEAR(EntityZ(e, 1), 0.0f, 1e-5f);
    }
}

// For both global values, each descendant's matrix must equal its local values composed onto its
// parent's new matrix. composeLocal takes position, then pitch, yaw, roll, then scale.
TEST_F(GraphTest, EntityParentRefreshesTheDescendantsMatrices) {
    for (int global : {0, 1}) {
        EntityPtr p = ObjectOf(CreatePivot(nullptr));
        PositionEntity(p, 10, 0, 0, 0);
        RotateEntity(p, 0, 90, 0, 0);
        EntityPtr e = ObjectOf(CreatePivot(nullptr));
        PositionEntity(e, 1, 0, 0, 0);
        EntityPtr c = ObjectOf(CreatePivot(e));
        PositionEntity(c, 0, 0, 5, 0);
        EntityPtr g = ObjectOf(CreatePivot(c));
        PositionEntity(g, 0, 2, 0, 0);

        EntityParent(e, p, global);
        const TMatrix expected_c = composeLocal(e->mat, 0, 0, 5, 0, 0, 0, 1, 1, 1);
        expectMatrixNear(c->mat, expected_c, 1e-5f, "child, global " + std::to_string(global));
        TMatrix expected_g = composeLocal(expected_c, 0, 2, 0, 0, 0, 0, 1, 1, 1);
        expectMatrixNear(g->mat, expected_g, 1e-5f, "grandchild");
    }
    // Under the rotated parent with global 0, the child's z offset turns onto world +x.
    EntityPtr p = ObjectOf(CreatePivot(nullptr));
    PositionEntity(p, 10, 0, 0, 0);
    RotateEntity(p, 0, 90, 0, 0);
    EntityPtr e = ObjectOf(CreatePivot(nullptr));
    EntityPtr c = ObjectOf(CreatePivot(e));
    PositionEntity(c, 0, 0, 5, 0);
    // With global 0, e keeps its zero locals and so stands at p, x 10. The expected world x of 5
    // lies five units from p along x, with z at 0.
    EntityParent(e, p, 0);
    EXPECT_NEAR(EntityX(c, 1), 5.0f, 1e-5f);
    EXPECT_NEAR(EntityZ(c, 1), 0.0f, 1e-5f);
}

// Parenting a to itself or to its child a1 is refused for both global values. Parent, child counts
// and a's matrix (compared with tolerance 0) all stay as they were.
TEST_F(GraphTest, EntityParentRefusesCycles) {
    Tree t = makeTree();
    PositionEntity(t.a, 3, 0, 0, 0);
    const TMatrix a_before = t.a->mat;
    for (int global : {0, 1}) {
        for (const EntityPtr& target : {t.a, t.a1}) {
            EntityParent(t.a, target, global);
            EXPECT_EQ(GetParent(t.a), t.root);
            EXPECT_EQ(CountChildren(t.root), 2);
            EXPECT_EQ(CountChildren(t.a), 1);
            EXPECT_EQ(GetParent(t.a1), t.a);
            expectMatrixNear(t.a->mat, a_before, 0.0f, "unchanged");
        }
    }
    // Putting root under its grandchild a1 would make a cycle, so root stays at the top level.
    EntityParent(t.root, t.a1, 0);
    EXPECT_EQ(GetParent(t.root), nullptr);
    // AddParent refuses a cycle as well.
    t.root->AddParent(t.b);
    EXPECT_EQ(GetParent(t.root), nullptr);
    EXPECT_EQ(CountChildren(t.b), 0);
}

// ---- Copying ----

TEST_F(GraphTest, CopyOfAHiddenPivotIsShownWithItsChildCopied) {
    // p is hidden and named before its child exists, so the copy shows which settings it takes
    // from the source.
    EntityPtr p = ObjectOf(CreatePivot(nullptr));
    PositionEntity(p, 4, 0, 0, 0);
    HideEntity(p);
    NameEntity(p, "p");
    EntityPtr c = ObjectOf(CreatePivot(p));
    PositionEntity(c, 1, 2, 3, 0);
    NameEntity(c, "c");

    // A null parent puts the copy at the top level. It is a new TPivot, shown (hide 0) while the
    // source stays hidden.
    EntityPtr copy = ObjectOf(CopyEntity(p, nullptr));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(std::dynamic_pointer_cast<TPivot>(copy));
    EXPECT_EQ(EntityClass(copy), "Pivot");
    EXPECT_EQ(EntityName(copy), "p");
    EXPECT_EQ(copy->hide, 0);
    EXPECT_EQ(p->hide, 1);
    ASSERT_EQ(CountChildren(copy), 1);
    EntityPtr cc = ObjectOf(GetChild(copy, 1));
    EXPECT_NE(cc, c);
    EXPECT_EQ(GetParent(cc), copy);
    EXPECT_EQ(EntityName(cc), "c");
    // The copied child keeps its local position 1, 2, 3 exactly.
    EXPECT_EQ(EntityX(cc, 0), 1.0f);
    EXPECT_EQ(EntityY(cc, 0), 2.0f);
    EXPECT_EQ(EntityZ(cc, 0), 3.0f);
    EXPECT_EQ(CountChildren(p), 1) << "the source keeps its own child";
    // Children are copied first, so their copies stand before the copy in the list.
    EXPECT_EQ(listed(), (std::vector<EntityPtr>{p, c, cc, copy}));
}

TEST_F(GraphTest, CopiedDescendantsCarryCorrectMatricesAtOnce) {
    // parent is moved and turned, while p is moved, turned and scaled, so the copy's matrix must
    // combine both.
    EntityPtr parent = ObjectOf(CreatePivot(nullptr));
    PositionEntity(parent, 0, 5, 0, 0);
    RotateEntity(parent, 0, 45, 0, 0);
    EntityPtr p = ObjectOf(CreatePivot(nullptr));
    PositionEntity(p, 4, 0, 0, 0);
    RotateEntity(p, 0, 90, 0, 0);
    ScaleEntity(p, 2, 2, 2, 0);
    EntityPtr c = ObjectOf(CreatePivot(p));
    PositionEntity(c, 0, 0, 1, 0);
    RotateEntity(c, 30, 0, 0, 0);
    EntityPtr g = ObjectOf(CreatePivot(c));
    PositionEntity(g, 0, 1, 0, 0);
    // The bone is created after g, so child 1 of the copied child is the copy of g.
    FakeBone::Create(c); // bones below are left to the animation

    // The copy is made once at the top level (empty pointer) and once under parent.
    for (const EntityPtr& under : {EntityPtr(), parent}) {
        EntityPtr copy = ObjectOf(CopyEntity(p, under));
        // The copy itself: the new parent's matrix (identity at the top) x the source's.
        TMatrix expected = under ? under->mat : identityMatrix();
        expected.Multiply(p->mat);
        expectMatrixNear(copy->mat, expected, 1e-5f, "copy");
        EntityPtr cc = ObjectOf(GetChild(copy, 1));
        EntityPtr gc = ObjectOf(GetChild(cc, 1));
        const TMatrix expected_c = composeLocal(copy->mat, 0, 0, 1, 30, 0, 0, 1, 1, 1);
        expectMatrixNear(cc->mat, expected_c, 1e-5f, "copied child");
        expectMatrixNear(gc->mat, composeLocal(expected_c, 0, 1, 0, 0, 0, 0, 1, 1, 1), 1e-5f,
                         "copied grandchild");
        // At the top level the copy's matrix equals p's, so the copied grandchild coincides with
        // g.
        if (!under) expectMatrixNear(gc->mat, g->mat, 1e-5f, "copy at the top stays in place");
    }
}

// A copy stands where its own local values put it under the new parent, whatever the source's
// parent was, for every kind of entity, and its descendants follow at once: a transform call
// that changes nothing (a null turn) must not move any of them.
TEST_F(GraphTest, CopyOfAChildStandsWhereItsLocalValuesPutItUnderTheNewParent) {
    // Five kinds times four parent cases give twenty copies, each checked together with its child.
    struct Kind {
        std::string what;
        std::function<EntityPtr(const EntityPtr&)> create;
    };
    // The light's first argument to CreateLight is 1 for every case.
    const std::vector<Kind> kinds = {
        {"pivot", [](const EntityPtr& p) { return EntityPtr(ObjectOf(CreatePivot(p))); }},
        {"mesh", [](const EntityPtr& p) { return EntityPtr(ObjectOf(CreateCube(p))); }},
        {"sprite", [](const EntityPtr& p) { return EntityPtr(ObjectOf(CreateSprite(p))); }},
        {"camera", [](const EntityPtr& p) { return EntityPtr(ObjectOf(CreateCamera(p))); }},
        {"light", [](const EntityPtr& p) { return EntityPtr(ObjectOf(CreateLight(1, p))); }},
    };
    struct Place {
        float x, y, z, pitch, yaw, roll, s;
    };
    // new_at_top puts the copy at the top level, and in that case new_parent is never read.
    struct ParentCase {
        std::string what;
        Place old_parent, new_parent;
        bool new_at_top;
    };
    const std::vector<ParentCase> parents = {
        {"moved to a moved pivot", {10, 0, 0, 0, 0, 0, 1}, {10, 0, 0, 0, 0, 0, 1}, false},
        {"scaled to a moved pivot", {0, 0, 0, 0, 0, 0, 2}, {10, 0, 0, 0, 0, 0, 1}, false},
        {"turned and scaled to the top", {3, -2, 5, 20, 70, -30, 3}, {}, true},
        {"turned to turned and scaled",
         {-4, 1, 2, 15, 40, -10, 0.5f},
         {1, 2, 3, -30, 120, 45, 2},
         false},
    };
    // place sets position, rotation and a uniform scale, all local (last argument 0).
    const auto place = [](const EntityPtr& e, const Place& p) {
        PositionEntity(e, p.x, p.y, p.z, 0);
        RotateEntity(e, p.pitch, p.yaw, p.roll, 0);
        ScaleEntity(e, p.s, p.s, p.s, 0);
    };
    for (const Kind& k : kinds) {
        for (const ParentCase& pc : parents) {
            const std::string what = k.what + ", " + pc.what;
            EntityPtr old_parent = ObjectOf(CreatePivot(nullptr));
            place(old_parent, pc.old_parent);
            EntityPtr src = k.create(old_parent);
            // The source's locals are x 1 and rotation 10, 20, 30 at scale 1, and these alone
            // decide where the copy stands.
            place(src, {1, 0, 0, 10, 20, 30, 1});
            EntityPtr src_child = ObjectOf(CreatePivot(src));
            PositionEntity(src_child, 0, 1, 0, 0);
            EntityPtr new_parent;
            if (!pc.new_at_top) {
                new_parent = ObjectOf(CreatePivot(nullptr));
                place(new_parent, pc.new_parent);
            }

            EntityPtr copy = ObjectOf(CopyEntity(src, new_parent));
            ASSERT_TRUE(copy) << what;
            // The copy's local x stays exactly 1 whatever the old or new parent.
            EXPECT_EQ(EntityX(copy, 0), 1.0f) << what;
            const TMatrix base = new_parent ? new_parent->mat : identityMatrix();
            // The expected matrix ignores the old parent entirely and builds the source's locals
            // onto the new parent, or onto the identity at the top level.
            const TMatrix expected = composeLocal(base, 1, 0, 0, 10, 20, 30, 1, 1, 1);
            expectMatrixNear(copy->mat, expected, 1e-5f, what);
            EntityPtr copy_child = ObjectOf(GetChild(copy, 1));
            ASSERT_TRUE(copy_child) << what;
            expectMatrixNear(copy_child->mat, composeLocal(expected, 0, 1, 0, 0, 0, 0, 1, 1, 1),
                             1e-5f, what + " (its child)");

            // The null turn is compared with tolerance 0, so the copy's matrices must already be
            // exactly what a transform call rebuilds.
            const TMatrix before = copy->mat, child_before = copy_child->mat;
            TurnEntity(copy, 0, 0, 0, 0);
            expectMatrixNear(copy->mat, before, 0.0f, what + " after a null turn");
            expectMatrixNear(copy_child->mat, child_before, 0.0f,
                             what + " (its child) after a null turn");
        }
    }
}

// The case as a program meets it: a pivot at x 10 with a child at local x 1 (world 11), and a
// child of a parent scaled 2 with a child of its own, copied under that pivot.
TEST_F(GraphTest, CopiedChildReadsItsWorldPlaceAtOnce) {
    // The copy under the same pivot keeps local x 1, so its world x is 10 + 1 = 11.
    EntityPtr pivot = ObjectOf(CreatePivot(nullptr));
    PositionEntity(pivot, 10, 0, 0, 0);
    EntityPtr child = ObjectOf(CreatePivot(pivot));
    PositionEntity(child, 1, 0, 0, 0);
    EntityPtr copy = ObjectOf(CopyEntity(child, pivot));
    EXPECT_EQ(EntityX(copy, 0), 1.0f);
    EXPECT_EQ(EntityX(copy, 1), 11.0f);

    // held sits at local x 1 under a parent scaled 2, so its world x is 2. Its copy under pivot
    // ends at world x 11, because the old parent's scale is not carried along.
    EntityPtr big = ObjectOf(CreatePivot(nullptr));
    ScaleEntity(big, 2, 2, 2, 0);
    EntityPtr held = ObjectOf(CreatePivot(big));
    PositionEntity(held, 1, 0, 0, 0);
    EntityPtr held_child = ObjectOf(CreatePivot(held));
    PositionEntity(held_child, 0, 1, 0, 0);
    EntityPtr held_copy = ObjectOf(CopyEntity(held, pivot));
    EntityPtr held_copy_child = ObjectOf(GetChild(held_copy, 1));
    // worldPos checks the world positions: the copy at (11, 0, 0), and its child one unit up at
    // (11, 1, 0), unscaled.
    expectVecNear(worldPos(held_copy), {11, 0, 0}, 1e-5f, "copy of a child of a scaled parent");
    expectVecNear(worldPos(held_copy_child), {11, 1, 0}, 1e-5f, "its child");
    // Nothing jumps at the next transform call.
    TurnEntity(held_copy, 0, 0, 0, 0);
    expectVecNear(worldPos(held_copy_child), {11, 1, 0}, 1e-5f, "its child after a null turn");
}

// The copy takes the order, qw, cull and box sizes, pick mode, obscurer and collision type from
// the source. It resets auto_fade, fade_far and anim_mode to 0 and gets its own brush with the
// default red of 1.
TEST_F(GraphTest, CopyTakesThePlacementSettingsAndANewBrush) {
    EntityPtr p = ObjectOf(CreatePivot(nullptr));
    p->order = 3;
    p->qw = 0.5f;
    p->cull_radius = -2.0f;
    p->radius_x = 1.5f;
    p->box_d = 4.0f;
    p->pick_mode = 2;
    p->obscurer = 1;
    p->auto_fade = 1;
    p->fade_far = 9.0f;
    p->collision_type = 7;
    p->anim_mode = 1;
    p->brush->red = 0.25f;
    // last is created after p's order became 3, and sits at order 0 behind p.
    EntityPtr last = ObjectOf(CreatePivot(nullptr));

    EntityPtr copy = ObjectOf(CopyEntity(p, nullptr));
    EXPECT_EQ(copy->order, 3);
    EXPECT_EQ(copy->qw, 0.5f);
    EXPECT_EQ(copy->cull_radius, -2.0f);
    EXPECT_EQ(copy->radius_x, 1.5f);
    EXPECT_EQ(copy->box_d, 4.0f);
    EXPECT_EQ(copy->pick_mode, 2);
    EXPECT_EQ(copy->obscurer, 1);
    EXPECT_EQ(copy->auto_fade, 0);
    EXPECT_EQ(copy->fade_far, 0.0f);
    // A pivot's copy collides as its source does.
    EXPECT_EQ(copy->collision_type, 7);
    EXPECT_EQ(copy->anim_mode, 0);
    ASSERT_TRUE(copy->brush);
    EXPECT_NE(copy->brush, p->brush);
    EXPECT_EQ(copy->brush->red, 1.0f);
    // Inserted while its order was still 0: after the order-0 entities, not first.
    EXPECT_EQ(listed(), (std::vector<EntityPtr>{p, last, copy}));
}

} // namespace
