// The brush record: defaults, settings, copies, texture layers and comparison.
#include "engine/commands/commands_appearance.h"
#include "engine/commands/commands_mesh.h"
#include "engine/commands/commands_texture.h"
#include "engine/mesh/mesh.h"
#include "engine/texture/brush.h"
#include "engine/texture/texture.h"

#include "entity_fixture.h"

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

TextureRef fakeTexture(int frames) {
    auto t = std::make_shared<TTexture>();
    t->no_frames = frames;
    return t;
}

// White from CreateBrush compares equal to a default-constructed brush. Orange compares equal only
// to a copy of the default painted orange, so CreateBrush differs from a new brush in colour
// alone. Name and tex_frame are checked separately because CompareBrushes ignores both.
TEST(BrushTest, CreateBrushSetsTheColourAndLeavesTheRestAsANewBrush) {
    // White from CreateBrush draws like a new brush; any colour differs from it in the colour
    // alone.
    const BrushRef fresh = std::make_shared<TBrush>();
    EXPECT_EQ(TBrush::CompareBrushes(TBrush::CreateBrush(255, 255, 255), fresh), 1);
    const BrushRef orange = TBrush::CreateBrush(255, 128, 0);
    EXPECT_EQ(TBrush::CompareBrushes(orange, fresh), 0);
    const BrushRef painted = fresh->Copy();
    painted->BrushColor(255, 128, 0);
    EXPECT_EQ(TBrush::CompareBrushes(orange, painted), 1);
    EXPECT_EQ(orange->name, "");
    EXPECT_EQ(orange->tex_frame, 0) << "the two fields the comparison leaves out";
}

TEST(BrushTest, SettingsAreStoredUnclamped) {
    BrushRef b = TBrush::CreateBrush(255, 128, 0);
    EXPECT_EQ(b->red, 1.0f);
    EXPECT_EQ(b->green, 128.0f / 255.0f);
    EXPECT_EQ(b->blue, 0.0f);
    EXPECT_EQ(b->alpha, 1.0f);
    EXPECT_EQ(b->BrushColor(510, 0, -255), 0);
    EXPECT_EQ(b->red, 2.0f);
    EXPECT_EQ(b->blue, -1.0f);
    b->BrushAlpha(1.5f);
    b->BrushShininess(-0.5f);
    b->BrushBlend(ADDBRUSHBLEND);
    b->BrushFX(FULLBRIGHTFX | NOFOGFX);
    b->BrushFX(NOCULLFX);
    EXPECT_EQ(b->alpha, 1.5f);
    EXPECT_EQ(b->shine, -0.5f);
    EXPECT_EQ(b->blend, 3);
    EXPECT_EQ(b->fx, 16) << "replaces all bits";
    EXPECT_EQ(b->FreeBrush(), 0);
}

// Layer 2 raises no_texs to 3. Frame 5 on a 4-frame texture clamps to 4 - 1 = 3.
TEST(BrushTest, BrushTextureSetsTheLayerCountAndClampedFrame) {
    BrushRef b = std::make_shared<TBrush>();
    TextureRef t = fakeTexture(4);
    b->BrushTexture(t, 5, 2);
    EXPECT_EQ(b->tex[2], t);
    EXPECT_EQ(b->no_texs, 3);
    EXPECT_EQ(b->tex_frame, 3);
    TextureRef t2 = fakeTexture(2);
    b->BrushTexture(t2, -1, 0);
    EXPECT_EQ(b->tex[0], t2);
    EXPECT_EQ(b->no_texs, 3) << "never lowered";
    EXPECT_EQ(b->tex_frame, 0);
    // Frame 1 is inside the 2 frames of t2, so it is kept.
    b->BrushTexture(t2, 1, 0);
    EXPECT_EQ(b->tex_frame, 1);

    // Outside the eight layers: nothing changes.
    b->BrushTexture(t, 0, 8);
    b->BrushTexture(t, 0, -1);
    EXPECT_EQ(b->no_texs, 3);
    EXPECT_EQ(b->tex_frame, 1);
    // A texture without frames never leaves a negative frame.
    b->BrushTexture(fakeTexture(0), 2, 1);
    EXPECT_EQ(b->tex_frame, 0);
    // A null texture empties the layer.
    b->BrushTexture(nullptr, 2, 2);
    EXPECT_EQ(b->tex[2], nullptr);
    EXPECT_EQ(b->tex_frame, 2);
}

// Copy makes a new record carrying every field, including name and frame, while the texture
// pointers stay shared. Frame 2 fits inside 3 frames, and FLATSHADEFX is stored as 4.
TEST(BrushTest, CopyHasItsOwnRecordAndSharesTextures) {
    BrushRef b = TBrush::CreateBrush(10, 20, 30);
    TextureRef t = fakeTexture(3);
    b->BrushTexture(t, 2, 1);
    b->name = "n";
    b->BrushAlpha(0.5f);
    b->BrushShininess(0.25f);
    b->BrushBlend(MULTIPLYBRUSHBLEND);
    b->BrushFX(FLATSHADEFX);
    BrushRef c = b->Copy();
    ASSERT_NE(c, b);
    EXPECT_EQ(c->no_texs, 2);
    EXPECT_EQ(c->name, "n");
    EXPECT_EQ(c->red, b->red);
    EXPECT_EQ(c->green, b->green);
    EXPECT_EQ(c->blue, b->blue);
    EXPECT_EQ(c->alpha, 0.5f);
    EXPECT_EQ(c->shine, 0.25f);
    EXPECT_EQ(c->blend, 2);
    EXPECT_EQ(c->fx, 4);
    EXPECT_EQ(c->tex_frame, 2);
    EXPECT_EQ(c->tex[1], t);
    EXPECT_EQ(TBrush::CompareBrushes(b, c), 1);
    c->BrushColor(0, 0, 0);
    EXPECT_NE(b->red, 0.0f) << "own record";
    // A change to the texture shows through both brushes, because both hold the same texture
    // object.
    t->blend = 3; // a change to the shared texture shows in both
    EXPECT_EQ(b->tex[1]->blend, 3);
}

// Two nulls compare equal (1), and null against a brush compares unequal (0). Among the layer
// fields, no_texs takes part in the comparison; the frame and the name do not. b gets the same
// texture at layer 0 with frame 3 and still compares equal.
TEST(BrushTest, CompareBrushes) {
    EXPECT_EQ(TBrush::CompareBrushes(nullptr, nullptr), 1);
    BrushRef a = std::make_shared<TBrush>();
    BrushRef b = std::make_shared<TBrush>();
    EXPECT_EQ(TBrush::CompareBrushes(a, nullptr), 0);
    EXPECT_EQ(TBrush::CompareBrushes(nullptr, a), 0);
    EXPECT_EQ(TBrush::CompareBrushes(a, b), 1);

    TextureRef t = fakeTexture(4);
    a->BrushTexture(t, 0, 0);
    EXPECT_EQ(TBrush::CompareBrushes(a, b), 0) << "no_texs differs";
    b->BrushTexture(t, 3, 0);
    EXPECT_EQ(TBrush::CompareBrushes(a, b), 1) << "the texture frame takes no part";
    b->name = "other";
    EXPECT_EQ(TBrush::CompareBrushes(a, b), 1) << "the name takes no part";

    // Each setting in turn makes a difference.
    const std::vector<void (*)(TBrush&)> changes = {
        [](TBrush& x) { x.red = 0.5f; },   [](TBrush& x) { x.green = 0.5f; },
        [](TBrush& x) { x.blue = 0.5f; },  [](TBrush& x) { x.alpha = 0.5f; },
        [](TBrush& x) { x.shine = 0.5f; }, [](TBrush& x) { x.blend = 1; },
        [](TBrush& x) { x.fx = 2; },
    };
    // Each lambda changes one field of a fresh copy of a, and every one must make the comparison
    // 0.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        BrushRef c = a->Copy();
        changes[i](*c);
        EXPECT_EQ(TBrush::CompareBrushes(a, c), 0) << "change " << i;
    }

    // Layers: another texture object, or one with another blend or coordinate set, differs;
    // layers beyond no_texs count too.
    BrushRef d = a->Copy();
    // Layers are compared by texture object identity: a different object with the same frame count
    // still differs.
    d->tex[0] = fakeTexture(4);
    EXPECT_EQ(TBrush::CompareBrushes(a, d), 0) << "another texture";
    BrushRef e = a->Copy();
    // a has no_texs 1, yet tex[7] set on the copy alone still differs, so all eight layers are
    // compared.
    e->tex[7] = t;
    EXPECT_EQ(TBrush::CompareBrushes(a, e), 0) << "layer 7 set on one only";
}

TEST(BrushTest, LoadBrushKeepsAMissingTexture) {
    // A file that fails to load still yields a brush with one layer counted, that layer null, and
    // a white colour.
    BrushRef b = TBrush::LoadBrush("no/such/file.png", COLORTEXTURE, 2.0f, 3.0f);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->no_texs, 1);
    EXPECT_EQ(b->tex[0], nullptr);
    EXPECT_EQ(b->red, 1.0f);
}

// SceneTest resets the engine before and after each test.
class EntityBrushTest : public SceneTest {};

// Each entity holds its own brush handle. GetEntityBrush returns a new record with the same
// values, and returns null after the entity is freed.
TEST_F(EntityBrushTest, EveryEntityOwnsADefaultBrushAndGetEntityBrushCopiesIt) {
    EntityPtr e = ObjectOf(CreatePivot(nullptr));
    EntityPtr f = ObjectOf(CreatePivot(nullptr));
    ASSERT_TRUE(e->brush);
    EXPECT_NE(e->brush, f->brush);
    e->brush->BrushColor(0, 255, 0);
    BrushRef copy = TBrush::GetEntityBrush(e);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, e->brush);
    EXPECT_EQ(copy->red, 0.0f);
    EXPECT_EQ(copy->green, 1.0f);
    FreeEntity(e);
    EXPECT_EQ(TBrush::GetEntityBrush(e), nullptr) << "a freed entity has no brush";
}

// ---- Copy-on-write: entities share one default brush until they change theirs ----

// True when the brush holds exactly what a new brush holds, the two fields the comparison leaves
// out included.
bool isDefault(const TBrush& b) {
    const BrushRef fresh = std::make_shared<TBrush>();
    // The copy turns the reference into a handle for CompareBrushes; name and tex_frame are
    // checked by hand because the comparison ignores them.
    return TBrush::CompareBrushes(b.Copy(), fresh) == 1 && b.name.empty() && b.tex_frame == 0;
}

// A new cube and a new pivot share one default record. Const access, GetEntityBrush and
// Alpha(nullptr) only read, and none of them may give the entity a record of its own.
TEST_F(EntityBrushTest, NewEntitiesShareTheDefaultAndReadingItCopiesNothing) {
    MeshPtr a = ObjectOf(CreateCube(nullptr));
    EntityPtr b = ObjectOf(CreatePivot(nullptr));
    ASSERT_TRUE(a->brush.SharesDefault());
    ASSERT_TRUE(b->brush.SharesDefault());
    EXPECT_EQ(a->brush.Read(), b->brush.Read()) << "one record for both";
    // Reads: the const operations, the brush copy and the blending test.
    const TEntity& ca = *a;
    EXPECT_EQ(ca.brush->red, 1.0f);
    EXPECT_EQ((*ca.brush).no_texs, 0);
    BrushRef copy = TBrush::GetEntityBrush(a);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(isDefault(*copy));
    EXPECT_EQ(a->Alpha(nullptr), 0);
    EXPECT_TRUE(a->brush.SharesDefault()) << "nothing read gave it a brush of its own";
    // Two entities' brushes never compare equal, shared or not; nor does the shared one equal
    // any handle but null's opposite.
    EXPECT_NE(a->brush, b->brush);
    EXPECT_NE(a->brush, TEntityBrush::Default());
    EXPECT_NE(a->brush, nullptr);
}

// Each case writes through one path on one cube, then checks that this cube now has its own record
// holding the change. A second cube and the default record must still read as a new brush.
TEST_F(EntityBrushTest, EverySetterGivesTheEntityItsOwnBrushAndLeavesTheOthers) {
    const TextureRef tex = fakeTexture(4);
    const BrushRef paint = TBrush::CreateBrush(0, 0, 255);
    paint->name = "paint";
    struct Case {
        std::string what;
        std::function<void(const EntityPtr&)> set;
        std::function<bool(const TBrush&)> changed;
    };
    const std::vector<Case> cases = {
        {"EntityColor", [](const EntityPtr& e) { EntityColor(e, 255, 0, 0); },
         [](const TBrush& b) { return b.green == 0.0f && b.blue == 0.0f; }},
        {"EntityAlpha", [](const EntityPtr& e) { EntityAlpha(e, 0.5f); },
         [](const TBrush& b) { return b.alpha == 0.5f; }},
        {"EntityShininess", [](const EntityPtr& e) { EntityShininess(e, 0.75f); },
         [](const TBrush& b) { return b.shine == 0.75f; }},
        {"EntityBlend", [](const EntityPtr& e) { EntityBlend(e, 3); },
         [](const TBrush& b) { return b.blend == 3; }},
        {"EntityFX", [](const EntityPtr& e) { EntityFX(e, 1); },
         [](const TBrush& b) { return b.fx == 1; }},
        {"EntityTexture", [&](const EntityPtr& e) { EntityTexture(e, tex, 2, 1); },
         [&](const TBrush& b) { return b.tex[1] == tex && b.no_texs == 2 && b.tex_frame == 2; }},
        {"PaintEntity", [&](const EntityPtr& e) { PaintEntity(e, paint); },
         [](const TBrush& b) { return b.name == "paint" && b.red == 0.0f; }},
        {"a write through the field", [](const EntityPtr& e) { e->brush->BrushColor(0, 9, 0); },
         [](const TBrush& b) { return b.red == 0.0f; }},
        {"a handle taken from the field",
         [](const EntityPtr& e) {
             // A BrushRef copied out of the field counts as a write path: writing through it gives
             // the entity its own record.
             BrushRef h = e->brush;
             h->fx = 4;
         },
         [](const TBrush& b) { return b.fx == 4; }},
    };
    for (const Case& c : cases) {
        MeshPtr changed = ObjectOf(CreateCube(nullptr));
        MeshPtr other = ObjectOf(CreateCube(nullptr));
        c.set(changed);
        EXPECT_FALSE(changed->brush.SharesDefault()) << c.what;
        EXPECT_TRUE(c.changed(*changed->brush.Read())) << c.what;
        EXPECT_TRUE(other->brush.SharesDefault()) << c.what;
        EXPECT_TRUE(isDefault(*other->brush.Read())) << c.what;
        EXPECT_TRUE(isDefault(*TEntityBrush::Default())) << c.what << ": the default is untouched";
        // The change is the entity's own from now on: a second one lands in the same record.
        const TBrush* own = changed->brush.Read();
        EntityAlpha(changed, 0.25f);
        EXPECT_EQ(changed->brush.Read(), own) << c.what;
        EXPECT_EQ(own->alpha, 0.25f) << c.what;
    }
}

// A null texture, a layer outside 0..7 and a null paint brush are rejected before any write, so
// the default stays shared.
TEST_F(EntityBrushTest, CallsThatChangeNothingKeepTheBrushShared) {
    MeshPtr m = ObjectOf(CreateCube(nullptr));
    EntityTexture(m, nullptr, 0, 0);
    EntityTexture(m, fakeTexture(1), 0, 8);
    EntityTexture(m, fakeTexture(1), 0, -1);
    PaintEntity(m, nullptr);
    EXPECT_TRUE(m->brush.SharesDefault());
}

// For red, blue, alpha and shine, NaN, +inf and -inf are ignored on a brush and on an entity
// alike. On a sharing entity a bad value does not trigger the copy; on an entity with its own
// record it leaves all five fields as they were.
TEST_F(EntityBrushTest, ColourAlphaAndShineThatAreNotFiniteNumbersChangeNothing) {
    // Through the brush and the entity commands alike: the value stays as it was (on an
    // entity, the default brush stays shared), and the next finite value is taken.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::function<void(const BrushRef&, float)> brush;
        std::function<void(const EntityRef&, float)> entity;
    };
    const std::vector<Case> cases = {
        {"red", [](const BrushRef& b, float v) { BrushColor(b, v, 0, 0); },
         [](const EntityRef& e, float v) { EntityColor(e, v, 0, 0); }},
        {"blue", [](const BrushRef& b, float v) { BrushColor(b, 0, 0, v); },
         [](const EntityRef& e, float v) { EntityColor(e, 0, 0, v); }},
        {"alpha", [](const BrushRef& b, float v) { BrushAlpha(b, v); },
         [](const EntityRef& e, float v) { EntityAlpha(e, v); }},
        {"shine", [](const BrushRef& b, float v) { BrushShininess(b, v); },
         [](const EntityRef& e, float v) { EntityShininess(e, v); }},
    };
    const auto fields = [](const TBrush& b) {
        return std::vector<float>{b.red, b.green, b.blue, b.alpha, b.shine};
    };
    for (const Case& c : cases) {
        for (const float bad : {nan, inf, -inf}) {
            BrushRef b = CreateBrush(10, 20, 30);
            const std::vector<float> before = fields(*b);
            c.brush(b, bad);
            EXPECT_EQ(fields(*b), before) << c.what << " " << bad;
            c.brush(b, 0.5f);
            // 0.5 differs from each field's starting value (10/255, 30/255, alpha 1, shine 0), so
            // taking it must change the fields.
            EXPECT_NE(fields(*b), before) << c.what << " a finite value is taken";

            MeshPtr m = ObjectOf(CreateCube(nullptr));
            c.entity(m, bad);
            EXPECT_TRUE(m->brush.SharesDefault()) << c.what << " " << bad;
            c.entity(m, 0.5f);
            EXPECT_FALSE(m->brush.SharesDefault()) << c.what;
            const std::vector<float> set = fields(*m->brush.Read());
            c.entity(m, bad);
            EXPECT_EQ(fields(*m->brush.Read()), set) << c.what << " " << bad;
        }
    }
    // A new brush given a colour that is not one is white.
    BrushRef white = CreateBrush(nan, 20, inf);
    // When a colour component is not finite, the new brush is all white: the finite green of 20 is
    // not kept either. Alpha is 1 and shine 0.
    EXPECT_EQ(fields(*white), (std::vector<float>{1, 1, 1, 1, 0}));
}

// A handle copied from the field follows the entity's brush. After EntityColor gives the entity
// its own record, h sees red 0. Assigning a brush to the field makes that record the entity's own,
// so later setters write into given.
TEST_F(EntityBrushTest, AHandleTakenFromTheFieldFollowsTheEntitysBrush) {
    EntityPtr e = ObjectOf(CreatePivot(nullptr));
    BrushRef h = e->brush;
    EXPECT_EQ(e->brush, h);
    EntityColor(e, 0, 255, 0);
    EXPECT_EQ(h->red, 0.0f) << "the handle is the entity's own brush";
    // A brush given to the field becomes the entity's own, shared with the giver as before.
    BrushRef given = TBrush::CreateBrush(1, 2, 3);
    e->brush = given;
    EntityAlpha(e, 0.5f);
    EXPECT_EQ(given->alpha, 0.5f);
}

// Copying an entity that shares the default gives a copy that shares it too. Copying one with its
// own brush gives a separate record that compares equal and holds the same texture pointers.
TEST_F(EntityBrushTest, ACopySharesTheDefaultOrTakesItsOwnCopyOfAChangedBrush) {
    MeshPtr plain = ObjectOf(CreateCube(nullptr));
    MeshPtr plain_copy = std::static_pointer_cast<TMesh>(ObjectOf(CopyEntity(plain, nullptr)));
    EXPECT_TRUE(plain_copy->brush.SharesDefault());

    const TextureRef tex = fakeTexture(2);
    MeshPtr red = ObjectOf(CreateCube(nullptr));
    EntityColor(red, 255, 0, 0);
    EntityTexture(red, tex, 1, 0);
    MeshPtr red_copy = std::static_pointer_cast<TMesh>(ObjectOf(CopyEntity(red, nullptr)));
    ASSERT_TRUE(red_copy->brush);
    EXPECT_FALSE(red_copy->brush.SharesDefault());
    EXPECT_NE(red_copy->brush.Read(), red->brush.Read()) << "a record of its own";
    EXPECT_EQ(red_copy->brush->tex[0], tex) << "the same texture";
    EXPECT_EQ(TBrush::CompareBrushes(TBrush::GetEntityBrush(red_copy), TBrush::GetEntityBrush(red)),
              1);
    // Changing either leaves the other alone.
    EntityColor(red_copy, 0, 0, 255);
    EXPECT_EQ(red->brush.Read()->red, 1.0f);
    EntityColor(plain_copy, 0, 255, 0);
    EXPECT_TRUE(plain->brush.SharesDefault());
    EXPECT_TRUE(isDefault(*TEntityBrush::Default()));
}

// After free, both the sharing mesh and the mesh with its own record have a null brush and report
// SharesDefault false. Their member setters return 0 without creating a brush, and a copy made
// from them shares the default.
TEST_F(EntityBrushTest, FreedEntitiesHaveNoBrushWhetherTheyShared) {
    MeshPtr shared = ObjectOf(CreateCube(nullptr));
    MeshPtr own = ObjectOf(CreateCube(nullptr));
    MeshPtr stays = ObjectOf(CreateCube(nullptr));
    EntityColor(own, 1, 2, 3);
    FreeEntity(shared);
    FreeEntity(own);
    for (const MeshPtr& m : {shared, own}) {
        EXPECT_EQ(m->brush, nullptr);
        EXPECT_FALSE(m->brush.SharesDefault());
        EXPECT_EQ(TBrush::GetEntityBrush(m), nullptr);
        // The operations themselves, past the commands' freed check, find no brush to write.
        EXPECT_EQ(m->EntityColor(0, 0, 0), 0);
        EXPECT_EQ(m->EntityTexture(fakeTexture(1), 0, 0), 0);
        EXPECT_EQ(m->PaintEntity(TBrush::CreateBrush(0, 0, 0)), 0);
        EXPECT_EQ(m->brush, nullptr);
        // A copy of a freed mesh draws with the default.
        MeshPtr copy = std::static_pointer_cast<TMesh>(m->CopyEntity(nullptr));
        EXPECT_TRUE(copy->brush.SharesDefault());
    }
    EXPECT_TRUE(stays->brush.SharesDefault());
    EXPECT_TRUE(isDefault(*TEntityBrush::Default()));
}

} // namespace
