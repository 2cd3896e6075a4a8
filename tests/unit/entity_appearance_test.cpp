// Entity appearance and render settings: the entity brush setters, texture layers, blend passed
// to surfaces, painting, fading, order, the cull radius and the bounding sphere.
#include "engine/commands/commands_appearance.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_mesh.h"
#include "engine/commands/commands_texture.h"
#include "engine/texture/texture.h"

#include "view_fixture.h"

#include <cmath>
#include <memory>

namespace {

using viewtest::boxMesh;

TextureRef fakeTexture(int frames) {
    auto t = std::make_shared<TTexture>();
    t->no_frames = frames;
    return t;
}

class AppearanceTest : public ViewTest {};

// Colour components are divided by 255 and stored without clamping, so 128 gives 128/255 ≈
// 0.50196, 510 gives 2.0 and -255 gives -1.0. EntityFX replaces the whole flag word rather than
// adding to it, so the second call leaves only NOCULLFX, which is 16.
TEST_F(AppearanceTest, BrushSettersStoreTheirValuesUnclamped) {
    PivotPtr e = ObjectOf(CreatePivot(nullptr));
    EntityColor(e, 255, 128, 0);
    EXPECT_EQ(e->brush->red, 1.0f);
    EXPECT_FLOAT_EQ(e->brush->green, 0.50196078f);
    EXPECT_EQ(e->brush->blue, 0.0f);
    EntityColor(e, 510, 0, -255);
    EXPECT_EQ(e->brush->red, 2.0f);
    EXPECT_EQ(e->brush->blue, -1.0f);
    EntityAlpha(e, 1.5f);
    EXPECT_EQ(e->brush->alpha, 1.5f);
    EntityShininess(e, 0.25f);
    EXPECT_EQ(e->brush->shine, 0.25f);
    EntityFX(e, FULLBRIGHTFX | NOFOGFX);
    EntityFX(e, NOCULLFX);
    EXPECT_EQ(e->brush->fx, 16) << "all bits replaced";
    EntityBlend(e, MULTIPLYBRUSHBLEND);
    EXPECT_EQ(e->brush->blend, 2);
    EntityAutoFade(e, 10, 20);
    EXPECT_EQ(e->auto_fade, 1);
    EXPECT_EQ(e->fade_near, 10.0f);
    EXPECT_EQ(e->fade_far, 20.0f);
    // MeshCullRadius stores the radius negated; the minus sign marks it as fixed, and the
    // FixedCullRadius test below shows bounds recomputation then keeps it.
    MeshCullRadius(e, 5);
    EXPECT_EQ(e->cull_radius, -5.0f);
}

// After FreeEntity the brush handle is null, and no setter may create a new brush. The second half
// passes a null handle to each command; the test passes only if none of them crash.
TEST_F(AppearanceTest, FreedAndNullEntitiesAreLeftAlone) {
    MeshPtr m = boxMesh(-1, -1, -1, 1, 1, 1);
    FreeEntity(m);
    ASSERT_EQ(m->brush, nullptr);
    EntityColor(m, 1, 2, 3);
    EntityAlpha(m, 0.5f);
    EntityShininess(m, 1);
    EntityTexture(m, fakeTexture(1), 0, 0);
    EntityBlend(m, ADDBRUSHBLEND);
    EntityFX(m, FULLBRIGHTFX);
    PaintEntity(m, TBrush::CreateBrush(1, 2, 3));
    EXPECT_EQ(m->brush, nullptr);
    // Painting a freed mesh must not reach its surfaces' brushes either.
    for (const SurfaceRef& s : *m->surf_list) EXPECT_EQ(s->brush, nullptr);

    EntityColor(nullptr, 1, 2, 3);
    EntityAlpha(nullptr, 1);
    EntityShininess(nullptr, 1);
    EntityTexture(nullptr, fakeTexture(1), 0, 0);
    EntityBlend(nullptr, ALPHABRUSHBLEND);
    EntityFX(nullptr, FULLBRIGHTFX);
    EntityAutoFade(nullptr, 1, 2);
    PaintEntity(nullptr, TBrush::CreateBrush(1, 2, 3));
    EntityOrder(nullptr, 1);
    MeshCullRadius(nullptr, 1);
}

// EntityTexture clamps the frame into 0..no_frames-1: frame 5 on a 3-frame texture gives 2, and
// frame -1 gives 0.
TEST_F(AppearanceTest, EntityTextureSetsLayersAndClampsTheFrame) {
    MeshPtr m = TMesh::CreateMesh(nullptr);
    TextureRef t = fakeTexture(3);
    EntityTexture(m, t, 5, 0);
    EXPECT_EQ(m->brush->tex[0], t);
    EXPECT_EQ(m->brush->tex_frame, 2);
    EntityTexture(m, t, -1, 0);
    EXPECT_EQ(m->brush->tex_frame, 0);

    MeshPtr fresh = TMesh::CreateMesh(nullptr);
    // Layer 2 on a fresh brush raises no_texs to layer + 1 = 3 and leaves layers 0 and 1 empty.
    EntityTexture(fresh, t, 1, 2);
    EXPECT_EQ(fresh->brush->no_texs, 3);
    EXPECT_EQ(fresh->brush->tex[0], nullptr);
    EXPECT_EQ(fresh->brush->tex[1], nullptr);
    EXPECT_EQ(fresh->brush->tex[2], t);
    EXPECT_EQ(fresh->brush->tex_frame, 1);
    TextureRef u = fakeTexture(1);
    EntityTexture(fresh, u, 0, 0);
    // no_texs only grows. tex_frame is a single value for the whole brush, and each call
    // overwrites it whatever the layer.
    EXPECT_EQ(fresh->brush->no_texs, 3) << "never lowered";
    EXPECT_EQ(fresh->brush->tex_frame, 0) << "one frame for the brush: the last call's";

    // A texture that failed to load, or a layer outside 0..7: nothing changes.
    EntityTexture(fresh, nullptr, 0, 2);
    EntityTexture(fresh, u, 0, 8);
    EntityTexture(fresh, u, 0, -1);
    EXPECT_EQ(fresh->brush->tex[2], t);
    EXPECT_EQ(fresh->brush->no_texs, 3);

    // The command is for meshes and sprites: other kinds are left alone.
    PivotPtr p = ObjectOf(CreatePivot(nullptr));
    // A pivot still owns a brush, but EntityTexture leaves that brush as it was.
    EntityTexture(p, t, 0, 0);
    EXPECT_EQ(p->brush->tex[0], nullptr);
    EXPECT_EQ(p->brush->no_texs, 0);
}

// EntityBlend writes the entity brush and every surface brush that exists. A surface created with
// a null brush is not given one. The FX, colour and alpha setters change only the entity brush, so
// b1 keeps fx 0 and red 1, and b2 keeps alpha 1.
TEST_F(AppearanceTest, EntityBlendReachesSurfaceBrushesOnly) {
    MeshPtr m = TMesh::CreateMesh(nullptr);
    BrushRef b1 = TBrush::CreateBrush(255, 0, 0);
    BrushRef b2 = TBrush::CreateBrush(0, 255, 0);
    SurfaceRef s1 = m->CreateSurface(b1);
    SurfaceRef s2 = m->CreateSurface(nullptr);
    SurfaceRef s3 = m->CreateSurface(b2);
    EntityBlend(m, ADDBRUSHBLEND);
    EXPECT_EQ(m->brush->blend, 3);
    EXPECT_EQ(b1->blend, 3);
    EXPECT_EQ(b2->blend, 3);
    EXPECT_EQ(s2->brush, nullptr) << "a surface without a brush gets none";
    EntityFX(m, FLATSHADEFX);
    EntityColor(m, 0, 0, 0);
    EntityAlpha(m, 0.5f);
    EXPECT_EQ(b1->fx, 0);
    EXPECT_EQ(b1->red, 1.0f);
    EXPECT_EQ(b2->alpha, 1.0f);
}

// PaintEntity copies the painting brush's fields into the entity's existing brush object rather
// than replacing the handle. Texture pointers are shared. b's frame is 4 after BrushTexture, yet
// the entity keeps its frame of 1. Layer 1 makes no_texs 2.
TEST_F(AppearanceTest, PaintEntityCopiesTheBrushButNotItsFrame) {
    MeshPtr m = TMesh::CreateMesh(nullptr);
    BrushRef own = m->brush;
    TextureRef t = fakeTexture(8);
    BrushRef b = TBrush::CreateBrush(10, 20, 30);
    b->name = "painted";
    b->alpha = 0.5f;
    b->shine = 0.75f;
    b->blend = 2;
    b->fx = 9;
    b->BrushTexture(t, 4, 1);
    m->brush->tex_frame = 1;
    PaintEntity(m, b);
    EXPECT_EQ(m->brush, own) << "the entity keeps its own brush object";
    EXPECT_EQ(own->name, "painted");
    EXPECT_EQ(own->red, b->red);
    EXPECT_EQ(own->green, b->green);
    EXPECT_EQ(own->blue, b->blue);
    EXPECT_EQ(own->alpha, 0.5f);
    EXPECT_EQ(own->shine, 0.75f);
    EXPECT_EQ(own->blend, 2);
    EXPECT_EQ(own->fx, 9);
    EXPECT_EQ(own->no_texs, 2);
    EXPECT_EQ(own->tex[1], t) << "textures are shared";
    EXPECT_EQ(own->tex_frame, 1) << "frame left as it was";
    // Changing b after painting must not reach own, which shows the fields were copied; red stays
    // 10/255.
    b->BrushColor(255, 255, 255);
    b->BrushTexture(fakeTexture(1), 0, 0);
    EXPECT_EQ(own->red, 10.0f / 255.0f) << "later changes to the brush do not reach the entity";
    EXPECT_EQ(own->tex[0], nullptr);

    // A null brush leaves the painted fields in place. A pivot is neither a mesh nor a sprite, so
    // its brush name stays empty.
    PaintEntity(m, nullptr);
    EXPECT_EQ(own->name, "painted");
    PivotPtr p = ObjectOf(CreatePivot(nullptr));
    PaintEntity(p, b);
    EXPECT_EQ(p->brush->name, "") << "the command is for meshes and sprites";
}

// EntityOrder only stores the value in the order field. The entity list reads the same before and
// after each call, and with no camera created the camera list stays empty.
TEST_F(AppearanceTest, EntityOrderMovesNoEntityInTheEntityList) {
    MeshPtr a = TMesh::CreateMesh(nullptr);
    MeshPtr b = TMesh::CreateMesh(nullptr);
    const auto before = listed();
    EntityOrder(b, 5);
    EXPECT_EQ(b->order, 5);
    EXPECT_EQ(listed(), before);
    EntityOrder(a, -3);
    EXPECT_EQ(a->order, -3);
    EXPECT_EQ(listed(), before);
    EXPECT_TRUE(cameras().empty()) << "only cameras go into the camera list";
}

// A 2x2x2 box centred on the origin gets a computed cull radius of sqrt(3) ≈ 1.732, the distance
// to a corner. Once the radius is fixed at 5 (stored as -5), GetBounds still recomputes the box,
// so max_x becomes 3 after the vertex move, but the radius is kept.
TEST_F(AppearanceTest, FixedCullRadiusSurvivesBoundsAndZeroReleasesIt) {
    MeshPtr m = boxMesh(-1, -1, -1, 1, 1, 1);
    EXPECT_NEAR(m->cull_radius, std::sqrt(3.0f), 1e-6f);
    MeshCullRadius(m, 5);
    m->surf_list->First()->VertexCoords(1, 3, 3, 3);
    m->GetBounds();
    EXPECT_EQ(m->cull_radius, -5.0f);
    EXPECT_EQ(m->max_x, 3.0f) << "the box is still recomputed";
    // The sphere radius is the fixed 5 times the largest scale magnitude, 2, which gives 10.
    ScaleEntity(m, 1, 2, 0.5f, 0);
    EXPECT_FLOAT_EQ(m->BoundingSphere().radius, 10.0f);

    // MeshCullRadius(0) stores -0.0. Its sign bit is set, yet the next GetBounds does not treat it
    // as fixed and recomputes sqrt(3) for the restored box.
    MeshCullRadius(m, 0);
    EXPECT_TRUE(std::signbit(m->cull_radius));
    m->surf_list->First()->VertexCoords(1, 1, 1, 1);
    m->GetBounds();
    EXPECT_NEAR(m->cull_radius, std::sqrt(3.0f), 1e-6f) << "-0 does not count as fixed";
}

TEST_F(AppearanceTest, BoundingSphereUsesTheLargestScaleMagnitude) {
    struct Case {
        float sx, sy, sz;
        float radius;
    };
    // r = 2 times the largest |scale|: an axis turned inside out (mirrored) stretches the mesh
    // as much as a positive scale of the same size.
    const Case cases[] = {{1, 1, 1, 2},    {2, 3, 1, 6},        {-3, 1, 1, 6},
                          {1, -3, 1, 6},   {1, 1, -3, 6},       {-3, -2, -1, 6},
                          {-1, -2, -3, 6}, {0.5f, 0.25f, 2, 4}, {-4, 2, 2, 8}};
    // The fixed radius of 2 is multiplied by the largest absolute scale. For example (-4, 2, 2)
    // gives 2 × 4 = 8 and (0.5, 0.25, 2) gives 2 × 2 = 4.
    MeshPtr m = boxMesh(-1, -1, -1, 1, 1, 1);
    MeshCullRadius(m, 2);
    for (const Case& k : cases) {
        ScaleEntity(m, k.sx, k.sy, k.sz, 0);
        EXPECT_FLOAT_EQ(m->BoundingSphere().radius, k.radius)
            << k.sx << ", " << k.sy << ", " << k.sz;
    }

    // Under a scaled parent the global scale counts.
    PivotPtr p = ObjectOf(CreatePivot(nullptr));
    // The parent scales x by 3, so the child's fixed radius of 1 becomes 3 through its global
    // scale.
    ScaleEntity(p, 3, 1, 1, 0);
    MeshPtr child = boxMesh(-1, -1, -1, 1, 1, 1, p);
    MeshCullRadius(child, 1);
    EXPECT_FLOAT_EQ(child->BoundingSphere().radius, 3.0f);
}

// The centre is the middle of the local bounds mapped into world space. The parent sits at x = 10
// and is turned 90° in yaw. Moving the mesh up by 1 puts the middle's y at 1 + 1 = 2. The radius
// is the half-diagonal of the 2x2x2 box, sqrt(3).
TEST_F(AppearanceTest, BoundingSphereCentreIsTheBoundsMiddleInWorldSpace) {
    PivotPtr p = ObjectOf(CreatePivot(nullptr));
    PositionEntity(p, 10, 0, 0, 0);
    RotateEntity(p, 0, 90, 0, 0);
    MeshPtr m = boxMesh(2, 0, 4, 4, 2, 6, p); // middle (3, 1, 5) in the mesh's space
    PositionEntity(m, 0, 1, 0, 0);
    TFormPoint(3, 1, 5, m, nullptr);
    const TSphere s = m->BoundingSphere();
    // The same arithmetic as TFormPoint: the same bits.
    EXPECT_EQ(s.centre.x, TFormedX());
    EXPECT_EQ(s.centre.y, TFormedY());
    EXPECT_EQ(s.centre.z, TFormedZ());
    EXPECT_NEAR(s.centre.y, 2.0f, 1e-5f);
    EXPECT_NEAR(s.radius, std::sqrt(3.0f), 1e-5f);

    // A pivot: its global position and |cull_radius|, unscaled.
    PivotPtr q = ObjectOf(CreatePivot(p));
    PositionEntity(q, 1, 2, 3, 0);
    ScaleEntity(q, 4, 4, 4, 0);
    TSphere t = q->BoundingSphere();
    EXPECT_NEAR(t.centre.x, q->EntityX(1), 1e-6f);
    // The parent's yaw turns about the y axis, so the local y of 2 stays 2 in the world.
    EXPECT_NEAR(t.centre.y, 2.0f, 1e-6f);
    EXPECT_NEAR(t.centre.z, q->EntityZ(1), 1e-6f);
    EXPECT_EQ(t.radius, 0.0f);
    MeshCullRadius(q, 1.5f);
    EXPECT_EQ(q->BoundingSphere().radius, 1.5f);
}

} // namespace
