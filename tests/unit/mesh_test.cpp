// Meshes: creation, surfaces and counts, bounds and cull radius, blending, copies and freeing.
#include "engine/animation/bone.h"
#include "engine/mesh/mesh.h"
#include "engine/texture/brush.h"
#include "engine/texture/texture.h"

#include "bone_fixture.h"
#include "entity_fixture.h"

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Adds nothing to SceneTest.
class MeshTest : public SceneTest {};

// A box whose largest extent is e has a cull radius of e*sqrt3/2, which is how the expected radii
// below are written.
const float kSqrt3 = 1.7320508f;

// A surface of the mesh holding one triangle over the given three points.
SurfaceRef addTriangle(const MeshPtr& m, Vec3 a, Vec3 b, Vec3 c) {
    // Makes a brushless surface with one triangle and returns it, so a test can move its vertices
    // afterwards.
    SurfaceRef s = m->CreateSurface(nullptr);
    s->AddVertex(a[0], a[1], a[2], 0, 0, 0);
    s->AddVertex(b[0], b[1], b[2], 0, 0, 0);
    s->AddVertex(c[0], c[1], c[2], 0, 0, 0);
    s->AddTriangle(0, 1, 2);
    return s;
}

// A mesh whose vertices span the box from lo to hi.
MeshPtr boxMesh(Vec3 lo, Vec3 hi) {
    MeshPtr m = TMesh::CreateMesh(nullptr);
    // The triangle repeats lo and is degenerate: only its corners matter, for the bounds.
    addTriangle(m, lo, hi, lo);
    return m;
}

TEST_F(MeshTest, CreateMeshPlacesAnEmptyMesh) {
    PivotPtr p = TPivot::CreatePivot(nullptr);
    p->PositionEntity(1, 2, 3, 0);
    MeshPtr m = TMesh::CreateMesh(p);
    EXPECT_EQ(m->EntityClass(), "Mesh");
    EXPECT_EQ(m->EntityName(), "");
    EXPECT_TRUE(inList(m));
    EXPECT_EQ(m->GetParent(), p);
    EXPECT_EQ(p->GetChild(1), m);
    EXPECT_FLOAT_EQ(m->EntityX(1), 1.0f);
    EXPECT_FLOAT_EQ(m->EntityZ(1), 3.0f);
    EXPECT_EQ(m->CountSurfaces(), 0);
    EXPECT_EQ(m->CountVertices(), 0);
    EXPECT_EQ(m->CountTriangles(), 0);
    // A new mesh starts dirty, so the first size query computes the box.
    EXPECT_EQ(m->bounds_dirty, 1);
    EXPECT_EQ(m->octree, nullptr);
    EXPECT_EQ(m->Update(), 0);
}

TEST_F(MeshTest, SurfacesAreNumberedFromOneAndFoundByBrush) {
    MeshPtr m = TMesh::CreateMesh(nullptr);
    BrushRef red = TBrush::CreateBrush(255, 0, 0);
    SurfaceRef s1 = m->CreateSurface(nullptr);
    SurfaceRef s2 = m->CreateSurface(red);
    // s3 gets a copy that compares equal to red but is a separate brush.
    SurfaceRef s3 = m->CreateSurface(red->Copy());
    EXPECT_EQ(s2->brush, red) << "the brush itself, not a copy";
    EXPECT_EQ(m->CountSurfaces(), 3);
    EXPECT_EQ(m->GetSurface(0), nullptr);
    EXPECT_EQ(m->GetSurface(1), s1);
    EXPECT_EQ(m->GetSurface(3), s3);
    EXPECT_EQ(m->GetSurface(4), nullptr);
    EXPECT_EQ(m->GetSurface(-1), nullptr);

    // FindSurface matches brush contents, so a fresh red brush finds s2, the earlier of s2 and s3.
    EXPECT_EQ(m->FindSurface(TBrush::CreateBrush(255, 0, 0)), s2) << "the earlier of two equal";
    EXPECT_EQ(m->FindSurface(nullptr), s1) << "null finds the first surface without a brush";
    EXPECT_EQ(m->FindSurface(TBrush::CreateBrush(0, 255, 0)), nullptr);

    s1->AddVertex(0, 0, 0, 0, 0, 0);
    s3->AddVertex(0, 0, 0, 0, 0, 0);
    s3->AddVertex(0, 0, 0, 0, 0, 0);
    s3->AddTriangle(0, 1, 0);
    // Counts sum over surfaces, 1 + 2 = 3 vertices, and the triangle counts although it repeats a
    // corner.
    EXPECT_EQ(m->CountVertices(), 3);
    EXPECT_EQ(m->CountTriangles(), 1);
}

TEST_F(MeshTest, BoundsAndCullRadius) {
    struct Case {
        Vec3 lo, hi;
        float w, h, d, radius;
    };
    // The radius is the largest extent * sqrt3/2: 2 gives sqrt3, 4 gives 2*sqrt3, and a single
    // point gives 0.
    const Case cases[] = {
        {{-1, -1, -1}, {1, 1, 1}, 2, 2, 2, kSqrt3},
        // The largest extent sets the radius, whichever axis it lies on.
        {{0, 0, 0}, {4, 2, 1}, 4, 2, 1, kSqrt3 * 2},
        {{0, 0, 0}, {1, 4, 2}, 1, 4, 2, kSqrt3 * 2},
        {{0, 0, 0}, {2, 1, 4}, 2, 1, 4, kSqrt3 * 2},
        {{3, 3, 3}, {3, 3, 3}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        MeshPtr m = boxMesh(c.lo, c.hi);
        // GetBounds returns 0 and leaves bounds_dirty at 0.
        EXPECT_EQ(m->GetBounds(), 0);
        EXPECT_FLOAT_EQ(m->MeshWidth(), c.w);
        EXPECT_FLOAT_EQ(m->MeshHeight(), c.h);
        EXPECT_FLOAT_EQ(m->MeshDepth(), c.d);
        EXPECT_FLOAT_EQ(m->cull_radius, c.radius) << c.w << "x" << c.h << "x" << c.d;
        // z is compared exactly, so min_z and max_z hold the vertex z values as written.
        EXPECT_EQ(m->min_z, c.lo[2]) << "z reported as given";
        EXPECT_EQ(m->max_z, c.hi[2]);
        EXPECT_EQ(m->bounds_dirty, 0);
    }
}

TEST_F(MeshTest, AMeshWithoutVerticesIsAPointAtItsOrigin) {
    // No surface, an empty surface, and a surface whose vertices were cleared: sizes 0, a cull
    // radius of 0, a bounding and a cull sphere of radius 0 at the mesh's position, and a
    // FitMesh that changes none of that.
    struct Case {
        const char* what;
        std::function<void(const MeshPtr&)> make;
    };
    const Case cases[] = {
        {"no surface", [](const MeshPtr&) {}},
        {"an empty surface", [](const MeshPtr& m) { m->CreateSurface(nullptr); }},
        {"vertices cleared",
         [](const MeshPtr& m) {
             // A width of 2 before clearing shows there was a box for ClearSurface to reset.
             SurfaceRef s = addTriangle(m, {-1, -1, -1}, {1, 1, 1}, {1, -1, 1});
             EXPECT_FLOAT_EQ(m->MeshWidth(), 2.0f);
             s->ClearSurface(1, 1);
         }},
    };
    for (const Case& c : cases) {
        MeshPtr m = TMesh::CreateMesh(nullptr);
        m->PositionEntity(3, 4, 5, 0);
        c.make(m);
        EXPECT_EQ(m->MeshWidth(), 0.0f) << c.what;
        EXPECT_EQ(m->MeshHeight(), 0.0f) << c.what;
        EXPECT_EQ(m->MeshDepth(), 0.0f) << c.what;
        EXPECT_EQ(m->cull_radius, 0.0f) << c.what;
        // Both spheres sit at the mesh's position, (3,4,5), with radius 0.
        for (const TSphere& sphere : {m->BoundingSphere(), m->CullSphere()}) {
            EXPECT_NEAR(sphere.centre.x, 3.0f, 1e-6f) << c.what;
            EXPECT_NEAR(sphere.centre.y, 4.0f, 1e-6f) << c.what;
            EXPECT_NEAR(sphere.centre.z, 5.0f, 1e-6f) << c.what;
            EXPECT_EQ(sphere.radius, 0.0f) << c.what;
        }
        // Fitting a mesh without vertices leaves its size and radius at 0.
        m->FitMesh(0, 0, 0, 2, 2, 2, 1);
        EXPECT_EQ(m->MeshWidth(), 0.0f) << c.what;
        EXPECT_EQ(m->cull_radius, 0.0f) << c.what;
    }
}

TEST_F(MeshTest, BoundsFollowGeometryChangesOnly) {
    MeshPtr m = boxMesh({-1, -1, -1}, {1, 1, 1});
    SurfaceRef s = m->GetSurface(1);
    EXPECT_FLOAT_EQ(m->MeshWidth(), 2.0f);
    // The width query consumed the surface's change flag.
    EXPECT_EQ(s->changed, 0) << "consumed";

    // Normal, colour and texture edits don't flag the surface for bounds, and neither does
    // AddVertex alone.
    s->VertexNormal(0, 0, 1, 0);
    s->VertexColor(0, 1, 2, 3, 0.5f);
    s->VertexTexCoords(0, 1, 1, 0, 0);
    s->AddVertex(10, 10, 10, 0, 0, 0);
    EXPECT_FLOAT_EQ(m->MeshWidth(), 2.0f) << "AddVertex alone does not recompute";
    s->AddTriangle(0, 1, 3);
    // AddTriangle does, and the box then takes in (10,10,10): x runs from -1 to 10, a width of 11.
    EXPECT_FLOAT_EQ(m->MeshWidth(), 11.0f);
    s->VertexCoords(3, 0, 0, -5);
    // Vertex 3 at (0,0,-5) brings x back to -1..1 and stretches z to -5..1, so the radius is
    // 6*sqrt3/2 = 3*sqrt3.
    EXPECT_FLOAT_EQ(m->MeshWidth(), 2.0f);
    EXPECT_FLOAT_EQ(m->min_z, -5.0f);
    EXPECT_FLOAT_EQ(m->MeshDepth(), 6.0f);
    EXPECT_FLOAT_EQ(m->cull_radius, kSqrt3 * 3);

    // A fixed radius (stored negated) survives a recomputation of the box.
    m->cull_radius = -5.0f;
    // Depth -9..1 = 10 is recomputed while the negative radius is kept.
    s->VertexCoords(3, 0, 0, -9);
    EXPECT_FLOAT_EQ(m->MeshDepth(), 10.0f);
    EXPECT_EQ(m->cull_radius, -5.0f);
}

// Mended: a copy shares its source's surfaces, and its box and cull radius follow them even
// when the source (or another copy) consumed the surfaces' change flags first.
TEST_F(MeshTest, CopiesBoundsFollowTheSharedSurfaces) {
    MeshPtr m = boxMesh({-1, -1, -1}, {1, 1, 1});
    EXPECT_FLOAT_EQ(m->MeshWidth(), 2.0f);
    // CopyEntity returns an entity pointer, so the test casts it back to a mesh.
    auto c = std::dynamic_pointer_cast<TMesh>(m->CopyEntity(nullptr));
    ASSERT_TRUE(c);
    EXPECT_NE(c->surf_list, m->surf_list) << "a list of its own";
    EXPECT_EQ(c->GetSurface(1), m->GetSurface(1)) << "over the same surface";
    EXPECT_FLOAT_EQ(c->MeshWidth(), 2.0f);
    EXPECT_FLOAT_EQ(c->cull_radius, kSqrt3);

    SurfaceRef s = m->GetSurface(1);
    // The box is now -1..3, so its width is 4 and the radius 4*sqrt3/2 = 2*sqrt3 in both meshes.
    s->VertexCoords(1, 3, 3, 3);           // box now -1..3
    EXPECT_FLOAT_EQ(m->MeshWidth(), 4.0f); // the source takes the change flag
    EXPECT_FLOAT_EQ(c->MeshWidth(), 4.0f);
    EXPECT_FLOAT_EQ(c->cull_radius, kSqrt3 * 2);

    // A surface added through either mesh afterwards is that mesh's alone: in its count, its
    // list and its box, not in the other's.
    addTriangle(m, {0, 0, 0}, {0, 0, 0}, {0, 0, 20});
    addTriangle(c, {0, 0, 0}, {0, 0, 0}, {0, -30, 0});
    struct Side {
        const char* what;
        MeshPtr mesh, other;
        float height, depth;
    };
    // The source spans height -1..3 = 4 and depth -1..20 = 21. The copy spans height -30..3 = 33
    // and depth 4. Each holds 3 + 3 = 6 vertices.
    for (const Side& k : {Side{"source", m, c, 4, 21}, Side{"copy", c, m, 33, 4}}) {
        EXPECT_EQ(k.mesh->CountSurfaces(), 2) << k.what;
        EXPECT_EQ(k.mesh->CountVertices(), 6) << k.what;
        EXPECT_NE(k.mesh->GetSurface(2), nullptr) << k.what;
        EXPECT_NE(k.mesh->GetSurface(2), k.other->GetSurface(2)) << k.what;
        EXPECT_EQ(k.mesh->GetSurface(3), nullptr) << k.what;
        EXPECT_FLOAT_EQ(k.mesh->MeshHeight(), k.height) << k.what;
        EXPECT_FLOAT_EQ(k.mesh->MeshDepth(), k.depth) << k.what;
    }

    // Clean meshes do not recompute: a box written by hand stays until a surface changes.
    c->max_x = 100.0f;
    // min_x is still -1, so the hand-written max_x gives a width of 101.
    EXPECT_FLOAT_EQ(c->MeshWidth(), 101.0f);
    // Rewriting vertex 0 with its existing position still flags the surface, so the box is
    // recomputed.
    s->VertexCoords(0, -1, -1, -1);
    EXPECT_FLOAT_EQ(c->MeshWidth(), 4.0f);
}

TEST_F(MeshTest, AlphaDecidesBlending) {
    auto alphaTex = std::make_shared<TTexture>();
    // Bit 2 sets the two textures apart: alphaTex counts as an alpha texture and plainTex does
    // not.
    alphaTex->flags = 2 | 1;
    auto plainTex = std::make_shared<TTexture>();
    plainTex->flags = 1 | 8;
    struct Case {
        const char* what;
        void (*set)(TBrush&, const TextureRef& alpha_tex, const TextureRef& plain_tex);
        int blended;
    };
    // Blended means alpha below 1, blend 2 or 3, fx bit 32, or a texture with bit 2 in layer 0. An
    // alpha texture in layer 1 alone does not count.
    const Case cases[] = {
        {"defaults", [](TBrush&, const TextureRef&, const TextureRef&) {}, 0},
        {"alpha 0.999", [](TBrush& b, const TextureRef&, const TextureRef&) { b.alpha = 0.999f; },
         1},
        {"alpha above 1", [](TBrush& b, const TextureRef&, const TextureRef&) { b.alpha = 2; }, 0},
        {"blend 1", [](TBrush& b, const TextureRef&, const TextureRef&) { b.blend = 1; }, 0},
        {"blend 2", [](TBrush& b, const TextureRef&, const TextureRef&) { b.blend = 2; }, 1},
        {"blend 3", [](TBrush& b, const TextureRef&, const TextureRef&) { b.blend = 3; }, 1},
        {"blend 4", [](TBrush& b, const TextureRef&, const TextureRef&) { b.blend = 4; }, 0},
        {"fx 32", [](TBrush& b, const TextureRef&, const TextureRef&) { b.fx = 32 | 1; }, 1},
        {"fx 31", [](TBrush& b, const TextureRef&, const TextureRef&) { b.fx = 31; }, 0},
        {"alpha texture in layer 0",
         [](TBrush& b, const TextureRef& a, const TextureRef&) { b.tex[0] = a; }, 1},
        {"plain texture in layer 0",
         [](TBrush& b, const TextureRef&, const TextureRef& p) { b.tex[0] = p; }, 0},
        {"alpha texture in layer 1 only",
         [](TBrush& b, const TextureRef& a, const TextureRef& p) {
             b.tex[0] = p;
             b.tex[1] = a;
         },
         0},
    };
    for (const Case& c : cases) {
        // On the entity brush.
        MeshPtr m = TMesh::CreateMesh(nullptr);
        SurfaceRef plain = m->CreateSurface(std::make_shared<TBrush>());
        // Set on the entity brush, the result applies both to the whole mesh and to a surface with
        // its own plain brush.
        c.set(*m->brush, alphaTex, plainTex);
        EXPECT_EQ(m->Alpha(nullptr), c.blended) << "entity brush, " << c.what;
        EXPECT_EQ(m->Alpha(plain), c.blended) << "entity brush, " << c.what;

        // On one surface brush: the whole mesh and that surface, not the plain one.
        MeshPtr n = TMesh::CreateMesh(nullptr);
        SurfaceRef bare = n->CreateSurface(nullptr);
        SurfaceRef other = n->CreateSurface(std::make_shared<TBrush>());
        SurfaceRef odd = n->CreateSurface(std::make_shared<TBrush>());
        c.set(*odd->brush, alphaTex, plainTex);
        // A single surface brush makes the whole mesh blended, but only that surface reports it.
        EXPECT_EQ(n->Alpha(nullptr), c.blended) << "surface brush, " << c.what;
        EXPECT_EQ(n->Alpha(odd), c.blended) << "surface brush, " << c.what;
        EXPECT_EQ(n->Alpha(other), 0) << c.what;
        EXPECT_EQ(n->Alpha(bare), 0) << c.what;
    }

    // Fading makes any mesh blended; a foreign surface is judged by its own brush.
    MeshPtr m = TMesh::CreateMesh(nullptr);
    m->fade_alpha = 0.3f;
    // Any nonzero fade_alpha blends the mesh, and 0 does not.
    EXPECT_EQ(m->Alpha(nullptr), 1);
    m->fade_alpha = 0.0f;
    EXPECT_EQ(m->Alpha(nullptr), 0);
    auto foreign = std::make_shared<TSurface>();
    foreign->brush = TBrush::CreateBrush(0, 0, 0);
    foreign->brush->blend = 3;
    // A surface outside the mesh is judged by its own brush: blend 3 gives 1.
    EXPECT_EQ(m->Alpha(foreign), 1);
}

TEST_F(MeshTest, CopyEntityCopiesSettingsAndSharesSurfaces) {
    PivotPtr p = TPivot::CreatePivot(nullptr);
    p->PositionEntity(0, 10, 0, 0);
    MeshPtr m = boxMesh({-1, -1, -1}, {1, 1, 1});
    m->PositionEntity(1, 2, 3, 0);
    m->order = 5;
    m->name = "piece";
    m->HideEntity();
    m->brush->BrushColor(255, 0, 0);
    m->auto_fade = 1;
    m->fade_near = 10.0f;
    m->fade_far = 20.0f;
    m->anim = 1;
    m->anim_seqs_last[0] = 7;
    m->collision_type = 3;
    m->pick_mode = 2;
    m->cull_radius = -4.0f;
    auto anim = std::make_shared<TSurface>();
    anim->vert_coords = {1, 2, 3};
    m->anim_surf_list.AddLast(anim);
    MeshPtr child = TMesh::CreateMesh(m);
    child->PositionEntity(0, 1, 0, 0);
    // Computing the bounds first gives the source a box (max_x 1) for the copy to carry.
    m->GetBounds();

    auto c = std::dynamic_pointer_cast<TMesh>(m->CopyEntity(p));
    ASSERT_TRUE(c);
    EXPECT_TRUE(inList(c));
    EXPECT_EQ(c->GetParent(), p);
    // The source is hidden but the copy is shown.
    EXPECT_EQ(c->hide, 0) << "a copy is shown";
    EXPECT_EQ(c->order, 5);
    EXPECT_EQ(c->name, "piece");
    EXPECT_EQ(c->EntityClass(), "Mesh");
    // Pivot y 10 plus the source's local y 2 gives 12.
    EXPECT_FLOAT_EQ(c->EntityY(1), 12.0f) << "parent's matrix x the source's";
    EXPECT_NE(c->brush, m->brush);
    EXPECT_EQ(TBrush::CompareBrushes(c->brush, m->brush), 1);
    EXPECT_EQ(c->auto_fade, 1);
    EXPECT_EQ(c->fade_far, 20.0f);
    EXPECT_EQ(c->anim, 1);
    EXPECT_EQ(c->anim_seqs_last[0], 7);
    EXPECT_EQ(c->collision_type, 3);
    EXPECT_EQ(c->pick_mode, 2);
    EXPECT_EQ(c->cull_radius, -4.0f);
    EXPECT_EQ(c->max_x, 1.0f);
    EXPECT_EQ(c->no_surfs, 1);
    EXPECT_EQ(c->surf_list->ToVector(), m->surf_list->ToVector());
    // The box is copied, yet the copy still starts dirty.
    EXPECT_EQ(c->bounds_dirty, 1);
    ASSERT_EQ(c->anim_surf_list.Count(), 1);
    SurfaceRef ca = c->anim_surf_list.First();
    EXPECT_NE(ca, anim);
    EXPECT_EQ(ca->vert_coords, anim->vert_coords);
    // The animation surface is a new object with the same vert_coords but a vertex count of 0.
    EXPECT_EQ(ca->no_verts, 0) << "positions only";

    ASSERT_EQ(c->CountChildren(), 1);
    EntityPtr cc = c->GetChild(1);
    EXPECT_NE(cc, child);
    EXPECT_EQ(cc->GetParent(), c);
    // The child's local y of 1 under the copy's 12 gives 13.
    EXPECT_FLOAT_EQ(cc->EntityY(1), 13.0f) << "the copied child's matrix is current";
}

TEST_F(MeshTest, CopyCollectsTheCopiedBonesParentFirst) {
    MeshPtr m = TMesh::CreateMesh(nullptr);
    BonePtr a = placedBone(m, "a");
    BonePtr a1 = placedBone(a, "a1");
    PivotPtr piv = TPivot::CreatePivot(m);
    BonePtr b = placedBone(piv, "b");
    BonePtr b1 = placedBone(b, "b1");
    for (const BonePtr& x : {a, a1, b, b1}) m->bones.AddLast(x);

    TMesh::BoneList found;
    // The walk finds b through the pivot as well and lists each parent before its children.
    TMesh::CopyBonesList(m, found);
    ASSERT_EQ(found.Count(), 4);
    EXPECT_EQ(found.ValueAtIndex(0), a);
    EXPECT_EQ(found.ValueAtIndex(1), a1);
    EXPECT_EQ(found.ValueAtIndex(2), b);
    EXPECT_EQ(found.ValueAtIndex(3), b1);

    auto c = std::dynamic_pointer_cast<TMesh>(m->CopyEntity(nullptr));
    ASSERT_EQ(c->bones.Count(), 4);
    const char* names[] = {"a", "a1", "b", "b1"};
    for (int i = 0; i < 4; ++i) {
        BonePtr copied = c->bones.ValueAtIndex(i);
        EXPECT_EQ(copied->name, names[i]);
        // The copied bones are new entities, named like the source bones and in the entity list.
        EXPECT_FALSE(m->bones.Contains(copied)) << names[i];
        EXPECT_TRUE(inList(copied));
    }
    // a1's copy hangs under a's copy, not under the source bone.
    EXPECT_EQ(c->bones.ValueAtIndex(1)->GetParent(), c->bones.ValueAtIndex(0));
}

TEST_F(MeshTest, FreeEntityLeavesTheSurfacesToCopies) {
    MeshPtr m = boxMesh({-1, -1, -1}, {1, 1, 1});
    BonePtr bone = placedBone(m, "b");
    m->bones.AddLast(bone);
    m->anim_surf_list.AddLast(std::make_shared<TSurface>());
    auto c = std::dynamic_pointer_cast<TMesh>(m->CopyEntity(nullptr));

    // FreeEntity returns 0. It empties the bone and animation lists and drops the brush, but the
    // surface list keeps its one entry.
    EXPECT_EQ(m->FreeEntity(), 0);
    EXPECT_FALSE(inList(m));
    EXPECT_EQ(m->bones.Count(), 0);
    EXPECT_EQ(m->anim_surf_list.Count(), 0);
    EXPECT_EQ(m->brush, nullptr);
    EXPECT_EQ(m->surf_list->Count(), 1);
    EXPECT_FALSE(inList(bone)) << "children are freed with the mesh";
    // The copy still reads the shared surface: 3 vertices and a width of 2.
    EXPECT_EQ(c->CountVertices(), 3);
    EXPECT_FLOAT_EQ(c->MeshWidth(), 2.0f);

    // A freed mesh can still be asked and copied without harm.
    EXPECT_EQ(m->Alpha(nullptr), 0);
    auto again = std::dynamic_pointer_cast<TMesh>(m->CopyEntity(nullptr));
    ASSERT_TRUE(again);
    // Copying a freed mesh still gives the copy a brush.
    EXPECT_NE(again->brush, nullptr);
}

} // namespace
