// The command layer as a whole: every command with its argument list and result type, each
// family reaching its operations, forwarding by the receiver's kind with the stated exceptions,
// and null handles, and freed entities, on every command that takes a receiver.
#include "engine/commands/commands.h"
#include "engine/mesh/sprite.h"
#include "engine/texture/texture.h"
#include "engine/texture/texture_filter.h"

#include "tests/unit/command_headers.h"
#include "view_fixture.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using E = const AnyEntityRef&;
using C = const CameraRef&;
using L = const LightRef&;
using M = const AnyMeshRef&;
using Sp = const SpriteRef&;
using S = const SurfaceRef&;
using B = const BrushRef&;
using T = const TextureRef&;
using Str = const std::string&;
using Faces = std::array<CubeFaceTexels, 6>;

// The commands of the table below, by name.
std::set<std::string>& SignatureRows() {
    // A function-local static is built on its first call, so the rows below can insert into it
    // from their own namespace-scope initializers whatever order those run in; a plain
    // namespace-scope set could still be unconstructed when the first row inserts.
    static std::set<std::string> rows;
    return rows;
}

// Each command: its name, result and argument list, all arguments required; checked as it
// builds, and its name kept for the test that every command has a row.
#define COMMAND(name, result, ...)                                                                 \
    static_assert(std::is_same_v<decltype(&::name), result (*)(__VA_ARGS__)>,                      \
                  #name " does not have its argument list and result");                            \
    [[maybe_unused]] const bool kSignatureRow##name = SignatureRows().insert(#name).second

// World set-up and rendering.
COMMAND(Graphics3D, void, int, int, int, int, int);
// AntiAlias(1) stores aa 1 and a sample count of 2, and AntiAlias(7) stores aa 0, as the first
// test checks; the signature only fixes the int.
COMMAND(AntiAlias, void, int);
COMMAND(Wireframe, void, int);
COMMAND(AmbientLight, void, float, float, float);
COMMAND(RenderWorld, void);
COMMAND(RenderWorldToCubeTex, void, T);
// Cameras.
COMMAND(CreateCamera, CameraRef, E);
COMMAND(CameraViewport, void, C, int, int, int, int);
COMMAND(CameraClsColor, void, C, float, float, float);
COMMAND(CameraClsMode, void, C, int, int);
COMMAND(CameraRange, void, C, float, float);
COMMAND(CameraZoom, void, C, float);
COMMAND(CameraScissor, void, C, int, int, int, int);
COMMAND(GetCameraViewportX, int, C);
COMMAND(GetCameraViewportY, int, C);
COMMAND(GetCameraViewportWidth, int, C);
COMMAND(GetCameraViewportHeight, int, C);
COMMAND(GetCameraZoom, float, C);
COMMAND(GetCameraRangeNear, float, C);
COMMAND(GetCameraRangeFar, float, C);
COMMAND(CameraFogMode, void, C, int);
COMMAND(CameraFogColor, void, C, float, float, float);
COMMAND(CameraFogRange, void, C, float, float);
COMMAND(CameraProject, void, C, float, float, float);
// ProjectedX, ProjectedY and ProjectedZ take no camera. They read the result that the last
// CameraProject stored, which the camera test sets by writing TCamera::projected_x directly.
COMMAND(ProjectedX, float);
COMMAND(ProjectedY, float);
COMMAND(ProjectedZ, float);
COMMAND(EntityInView, int, E, C);
// Lights.
COMMAND(CreateLight, LightRef, int, E);
COMMAND(LightRange, void, L, float);
COMMAND(LightColor, void, L, float, float, float);
COMMAND(LightConeAngles, void, L, float, float);
// The commands that do nothing.
COMMAND(LightMesh, int, M, float, float, float, float, float, float, float);
COMMAND(MeshesIntersect, int, M, M);
COMMAND(CameraProjMode, int, C);
COMMAND(LoadAnimSeq, int, E, Str);
COMMAND(SetAnimKey, int, E);
COMMAND(AddAnimSeq, int, E);

// Entities: creation and hierarchy.
COMMAND(CreatePivot, PivotRef, E);
// The second handle is the parent of the copy. A null parent puts the copy at the top level, so
// that place is exempt from the null table.
COMMAND(CopyEntity, EntityRef, E, E);
COMMAND(FreeEntity, void, E);
COMMAND(EntityParent, void, E, E, int);
COMMAND(GetParent, EntityRef, E);
COMMAND(CountChildren, int, E);
COMMAND(GetChild, EntityRef, E, int);
COMMAND(FindChild, EntityRef, E, Str);
COMMAND(NameEntity, void, E, Str);
COMMAND(EntityName, std::string, E);
COMMAND(EntityClass, std::string, E);
COMMAND(AsPivot, PivotRef, E);
COMMAND(AsCamera, CameraRef, E);
COMMAND(AsLight, LightRef, E);
COMMAND(AsMesh, MeshRef, E);
COMMAND(AsSprite, SpriteRef, E);
COMMAND(AsBone, BoneRef, E);
// Entities: transforms.
COMMAND(PositionEntity, void, E, float, float, float, int);
COMMAND(MoveEntity, void, E, float, float, float);
COMMAND(TranslateEntity, void, E, float, float, float, int);
COMMAND(ScaleEntity, void, E, float, float, float, int);
COMMAND(RotateEntity, void, E, float, float, float, int);
COMMAND(TurnEntity, void, E, float, float, float, int);
COMMAND(PointEntity, void, E, E, float);
COMMAND(EntityX, float, E, int);
COMMAND(EntityY, float, E, int);
COMMAND(EntityZ, float, E, int);
COMMAND(EntityPitch, float, E, int);
COMMAND(EntityYaw, float, E, int);
COMMAND(EntityRoll, float, E, int);
COMMAND(EntityScaleX, float, E, int);
COMMAND(EntityScaleY, float, E, int);
COMMAND(EntityScaleZ, float, E, int);
COMMAND(EntityDistance, float, E, E);
COMMAND(DeltaYaw, float, E, E);
COMMAND(DeltaPitch, float, E, E);
COMMAND(GetMatElement, float, E, int, int);
// The three TForm commands return nothing. Their result is read afterwards through TFormedX,
// TFormedY and TFormedZ, which the null table uses to check that null-to-null is the identity.
COMMAND(TFormPoint, void, float, float, float, E, E);
COMMAND(TFormVector, void, float, float, float, E, E);
COMMAND(TFormNormal, void, float, float, float, E, E);
COMMAND(TFormedX, float);
COMMAND(TFormedY, float);
COMMAND(TFormedZ, float);
COMMAND(VectorYaw, float, float, float, float);
COMMAND(VectorPitch, float, float, float, float);
// Entities: appearance.
COMMAND(EntityColor, void, E, float, float, float);
COMMAND(EntityAlpha, void, E, float);
COMMAND(EntityShininess, void, E, float);
COMMAND(EntityTexture, void, E, T, int, int);
COMMAND(EntityBlend, void, E, int);
COMMAND(EntityFX, void, E, int);
COMMAND(EntityAutoFade, void, E, float, float);
COMMAND(PaintEntity, void, E, B);
COMMAND(EntityOrder, void, E, int);
COMMAND(ShowEntity, void, E);
COMMAND(HideEntity, void, E);
COMMAND(EntityHidden, int, E);
COMMAND(MeshCullRadius, void, E, float);

// Meshes: creating.
COMMAND(CreateMesh, MeshRef, E);
COMMAND(CreateCube, MeshRef, E);
COMMAND(CreateSphere, MeshRef, int, E);
COMMAND(CreateCylinder, MeshRef, int, int, E);
COMMAND(CreateCone, MeshRef, int, int, E);
COMMAND(CopyMesh, MeshRef, M, E);
// Meshes: editing.
COMMAND(AddMesh, void, M, M);
COMMAND(FlipMesh, void, M);
COMMAND(PaintMesh, void, M, B);
COMMAND(FitMesh, void, M, float, float, float, float, float, float, int);
COMMAND(ScaleMesh, void, M, float, float, float);
COMMAND(RotateMesh, void, M, float, float, float);
COMMAND(PositionMesh, void, M, float, float, float);
COMMAND(UpdateNormals, void, M);
// Meshes: queries and surfaces.
COMMAND(MeshWidth, float, M);
COMMAND(MeshHeight, float, M);
COMMAND(MeshDepth, float, M);
COMMAND(CountSurfaces, int, M);
COMMAND(GetSurface, SurfaceRef, M, int);
COMMAND(FindSurface, SurfaceRef, M, B);
COMMAND(CreateSurface, SurfaceRef, M, B);
// Surfaces.
COMMAND(PaintSurface, void, S, B);
COMMAND(ClearSurface, void, S, int, int);
COMMAND(AddVertex, int, S, float, float, float, float, float, float);
COMMAND(AddTriangle, int, S, int, int, int);
COMMAND(CountVertices, int, S);
COMMAND(CountTriangles, int, S);
COMMAND(VertexCoords, void, S, int, float, float, float);
COMMAND(VertexColor, void, S, int, float, float, float, float);
COMMAND(VertexNormal, void, S, int, float, float, float);
COMMAND(VertexTexCoords, void, S, int, float, float, float, int);
COMMAND(VertexX, float, S, int);
COMMAND(VertexY, float, S, int);
COMMAND(VertexZ, float, S, int);
COMMAND(VertexRed, float, S, int);
COMMAND(VertexGreen, float, S, int);
COMMAND(VertexBlue, float, S, int);
COMMAND(VertexAlpha, float, S, int);
COMMAND(VertexU, float, S, int, int);
COMMAND(VertexV, float, S, int, int);
COMMAND(TriangleVertex, int, S, int, int);
COMMAND(TriangleNX, float, S, int);
COMMAND(TriangleNY, float, S, int);
COMMAND(TriangleNZ, float, S, int);
COMMAND(VertexNX, float, S, int);
COMMAND(VertexNY, float, S, int);
COMMAND(VertexNZ, float, S, int);
COMMAND(VertexW, float, S, int);
// Sprites.
COMMAND(CreateSprite, SpriteRef, E);
COMMAND(LoadSprite, SpriteRef, Str, int, E);
COMMAND(RotateSprite, void, Sp, float);
COMMAND(ScaleSprite, void, Sp, float, float);
COMMAND(HandleSprite, void, Sp, float, float);
COMMAND(SpriteViewMode, void, Sp, int);

// Textures.
COMMAND(CreateTexture, TextureRef, int, int, int, int);
COMMAND(LoadTexture, TextureRef, Str, int);
COMMAND(LoadAnimTexture, TextureRef, Str, int, int, int, int, int);
COMMAND(FreeTexture, void, T);
COMMAND(TextureBlend, void, T, int);
COMMAND(TextureCoords, void, T, int);
COMMAND(ScaleTexture, void, T, float, float);
COMMAND(PositionTexture, void, T, float, float);
COMMAND(RotateTexture, void, T, float);
COMMAND(TextureWidth, int, T);
COMMAND(TextureHeight, int, T);
COMMAND(TextureName, std::string, T);
COMMAND(TexturePixmap, ConstPixmapRef, T);
COMMAND(PreparedTexturePixmap, ConstPixmapRef, const PreparedTextureRef&);
COMMAND(GetBrushTexture, TextureRef, B, int);
COMMAND(TextureFilter, void, Str, int);
COMMAND(ClearTextureFilters, void);
COMMAND(SetCubeFace, void, T, int);
COMMAND(SetCubeMode, void, T, int);
COMMAND(BackBufferToTex, void, T);
COMMAND(DepthBufferToTex, void, T);
COMMAND(BackBufferToCubeTex, void, T);
COMMAND(PrepareTexture, PreparedTextureRef, Str, int);
COMMAND(LoadPreparedTexture, TextureRef, const PreparedTextureRef&);
COMMAND(GetCubeFace, CubeFace, int);
// The result is one CubeFaceTexels per cube face. The null table counts it as empty only when
// every face has x1 < x0 and y1 < y0.
COMMAND(CubeMapTexelsRead, Faces, T, M, C);
// Brushes.
COMMAND(CreateBrush, BrushRef, float, float, float);
COMMAND(LoadBrush, BrushRef, Str, int, float, float);
COMMAND(FreeBrush, void, B);
COMMAND(BrushColor, void, B, float, float, float);
COMMAND(BrushAlpha, void, B, float);
COMMAND(BrushShininess, void, B, float);
COMMAND(BrushTexture, void, B, T, int);
COMMAND(BrushBlend, void, B, int);
COMMAND(BrushFX, void, B, int);
COMMAND(GetEntityBrush, BrushRef, E);
COMMAND(GetSurfaceBrush, BrushRef, S);

// Animation and the world step.
COMMAND(UpdateWorld, void, float);
COMMAND(Animate, void, E, int, float, int, int);
COMMAND(SetAnimTime, void, E, float, int);
COMMAND(AnimSeq, int, E);
COMMAND(AnimLength, int, E);
COMMAND(AnimTime, float, E);
COMMAND(Animating, int, E);
COMMAND(ExtractAnimSeq, int, E, int, int, int);
// Loading models.
COMMAND(LoadMesh, MeshRef, Str, E);
COMMAND(LoadAnimMesh, MeshRef, Str, E);
// Collisions.
COMMAND(Collisions, void, int, int, int, int);
COMMAND(ClearCollisions, void);
COMMAND(EntityType, void, E, int, int);
COMMAND(GetEntityType, int, E);
COMMAND(EntityRadius, void, E, float, float, float);
COMMAND(EntityBox, void, E, float, float, float, float, float, float);
COMMAND(ResetEntity, void, E);
COMMAND(EntityCollided, EntityRef, E, int);
COMMAND(CountCollisions, int, E);
COMMAND(CollisionX, float, E, int);
COMMAND(CollisionY, float, E, int);
COMMAND(CollisionZ, float, E, int);
COMMAND(CollisionNX, float, E, int);
COMMAND(CollisionNY, float, E, int);
COMMAND(CollisionNZ, float, E, int);
COMMAND(CollisionTime, float, E, int);
COMMAND(CollisionEntity, EntityRef, E, int);
COMMAND(CollisionSurface, SurfaceRef, E, int);
COMMAND(CollisionTriangle, int, E, int);
// Picking.
COMMAND(EntityPickMode, void, E, int, int);
COMMAND(CameraPick, EntityRef, C, float, float);
COMMAND(EntityPick, EntityRef, E, float);
COMMAND(LinePick, EntityRef, float, float, float, float, float, float, float);
COMMAND(EntityVisible, int, E, E);
COMMAND(PickedX, float);
COMMAND(PickedY, float);
COMMAND(PickedZ, float);
COMMAND(PickedNX, float);
COMMAND(PickedNY, float);
COMMAND(PickedNZ, float);
COMMAND(PickedTime, float);
COMMAND(PickedEntity, EntityRef);
COMMAND(PickedSurface, SurfaceRef);
COMMAND(PickedTriangle, int);
COMMAND(CreateOctree, void, M, int, int);
// The 2D hand-over, on-screen text and the pointer.
COMMAND(Begin2D, void);
COMMAND(End2D, void);
COMMAND(Text, void, int, int, Str);
COMMAND(MouseXSpeed, int);
COMMAND(MouseYSpeed, int);

#undef COMMAND

// Only the TEST_F cases share this fixture; the completeness test at the end is a plain TEST and
// builds no scene.
class CommandLayerTest : public ViewTest {};

// TGlobal's fields are static and outlive the test, so their values are saved first and written
// back at the end. Without that, later tests would run with this ambient light and sample count.
TEST_F(CommandLayerTest, WorldCommandsReachTheWorldSettings) {
    const float ambient[3] = {TGlobal::ambient_red, TGlobal::ambient_green, TGlobal::ambient_blue};
    const int aa = TGlobal::aa, samples = TGlobal::ACSIZE;

    // The components are given on a 0 to 255 scale and stored divided by 255: 255 gives 1.0, 51
    // gives 0.2 and 0 gives 0.0.
    AmbientLight(255, 51, 0);
    EXPECT_FLOAT_EQ(TGlobal::ambient_red, 1.0f);
    EXPECT_FLOAT_EQ(TGlobal::ambient_green, 0.2f);
    EXPECT_EQ(TGlobal::ambient_blue, 0.0f);
    AntiAlias(1);
    EXPECT_EQ(TGlobal::aa, 1);
    EXPECT_EQ(TGlobal::ACSIZE, 2) << "1 selects 2 samples";
    AntiAlias(7);
    // 7 is not a setting the command keeps, and aa drops to 0. The sample count is not checked
    // after it.
    EXPECT_EQ(TGlobal::aa, 0);

    // The saved globals are written back here.
    TGlobal::ambient_red = ambient[0];
    TGlobal::ambient_green = ambient[1];
    TGlobal::ambient_blue = ambient[2];
    TGlobal::aa = aa;
    TGlobal::ACSIZE = samples;
}

TEST_F(CommandLayerTest, CameraAndLightCommandsDispatchByKind) {
    // A new camera's viewport covers the 800x600 display: vy is 0 and vheight is 600.
    CameraRef cam = CreateCamera(nullptr);
    EXPECT_EQ(ObjectOf(cam)->vy, 0);
    EXPECT_EQ(ObjectOf(cam)->vheight, 600) << "a new camera's viewport is the whole display";
    CameraViewport(cam, 0, 0, 256, 256);
    // Here vy is stored from the bottom of the display: 600 - (0 + 256) = 344. A viewport at the
    // top of the display therefore reads back with a large vy.
    EXPECT_EQ(ObjectOf(cam)->vy, 344) << "stored from the bottom of the 800x600 display";

    // CameraProject takes world z (into the screen) and hands GL the stored, negated z.
    CameraViewport(cam, 0, 0, 800, 600);
    // The point (0, 0, 10) lies straight ahead of a camera at the origin, so it lands at the
    // centre of the 800x600 viewport, (400, 300). Its depth falls strictly between 0 and 1.
    viewtest::loadView(*ObjectOf(cam));
    CameraProject(cam, 0, 0, 10);
    EXPECT_NEAR(ProjectedX(), 400.0f, 1e-3f);
    EXPECT_NEAR(ProjectedY(), 300.0f, 1e-3f);
    EXPECT_GT(ProjectedZ(), 0.0f);
    EXPECT_LT(ProjectedZ(), 1.0f);
    // Writing the static field directly shows that ProjectedX reads one value shared by all
    // cameras, not one held per camera.
    TCamera::projected_x = 12.5f;
    EXPECT_EQ(ProjectedX(), 12.5f) << "the type-level result, whoever wrote it";

    // The entity commands run the receiver's own operation: a camera copied and freed through
    // an entity handle joins and leaves the camera list, a light its light list and count.
    const EntityRef as_entity = cam;
    // The copy is made at the top level and must be a TCamera. The camera list then holds the
    // original and the copy, in that order.
    EntityRef copy = CopyEntity(as_entity, nullptr);
    ASSERT_TRUE(std::dynamic_pointer_cast<TCamera>(ObjectOf(copy)));
    EXPECT_EQ(cameras(), (std::vector<EntityPtr>{ObjectOf(cam), ObjectOf(copy)}));
    // Freeing through the entity handle removes the original from the camera list and leaves the
    // copy.
    FreeEntity(as_entity);
    EXPECT_EQ(cameras(), std::vector<EntityPtr>{ObjectOf(copy)});

    // A light also reaches its own copy and free through a base handle. The light count goes 2
    // after the copy and 1 after the free, and the copy becomes the first entry of the light list.
    const EntityRef light = CreateLight(3, nullptr);
    EntityRef light_copy = CopyEntity(light, nullptr);
    ASSERT_TRUE(std::dynamic_pointer_cast<TLight>(ObjectOf(light_copy)));
    EXPECT_EQ(TLight::no_lights, 2);
    FreeEntity(light);
    EXPECT_EQ(TLight::no_lights, 1);
    EXPECT_EQ(TLight::light_list->First(), light_copy);
}

// Each value that a stub could disturb is captured first. GetSurface counts from 1, so
// GetSurface(cube, 1) is the cube's first surface.
TEST_F(CommandLayerTest, StubsAcceptTheirArgumentsAndChangeNothing) {
    MeshRef cube = CreateCube(nullptr);
    CameraRef cam = CreateCamera(nullptr);
    const TMatrix before = ObjectOf(cube)->mat;
    const float first_x = VertexX(GetSurface(cube, 1), 0);
    const float zoom = ObjectOf(cam)->zoom;
    EXPECT_EQ(LightMesh(cube, 255, 255, 255, 10, 0, 0, 0), 0);
    EXPECT_EQ(MeshesIntersect(cube, cube), 0);
    EXPECT_EQ(CameraProjMode(cam), 0);
    EXPECT_EQ(LoadAnimSeq(cube, "walk.b3d"), 0);
    EXPECT_EQ(SetAnimKey(cube), 0);
    EXPECT_EQ(AddAnimSeq(cube), 0);
    // A tolerance of 0.0 asks for the matrix to be unchanged exactly.
    expectMatrixNear(ObjectOf(cube)->mat, before, 0.0f);
    EXPECT_EQ(VertexX(GetSurface(cube, 1), 0), first_x);
    EXPECT_EQ(ObjectOf(cube)->no_seqs, 0);
    EXPECT_EQ(ObjectOf(cam)->zoom, zoom);
    // The scene list still holds only the cube and the camera, in creation order, so no stub
    // created an entity.
    EXPECT_EQ(listed(), (std::vector<EntityPtr>{ObjectOf(cube), ObjectOf(cam)}));
}

// Every entity is passed as an EntityRef in the loops, so each call dispatches on the entity's
// kind, not on its handle type.
TEST_F(CommandLayerTest, EntityTextureAndPaintEntityActOnMeshesAndSpritesOnly) {
    TextureRef tex = std::make_shared<TTexture>();
    BrushRef paint = CreateBrush(0, 0, 255);
    PivotRef pivot = CreatePivot(nullptr);
    CameraRef cam = CreateCamera(nullptr);
    LightRef light = CreateLight(1, nullptr);
    MeshRef mesh = CreateMesh(nullptr);
    SpriteRef sprite = CreateSprite(nullptr);

    // On a pivot, camera or light both commands leave the brush as it was. It has no texture
    // layers, layer 1 stays null, and red stays 1.0, even though the paint brush's red is 0.
    for (const EntityRef& e : std::vector<EntityRef>{pivot, cam, light}) {
        EntityTexture(e, tex, 0, 1);
        PaintEntity(e, paint);
        EXPECT_EQ(ObjectOf(e)->brush->no_texs, 0) << EntityClass(e);
        EXPECT_EQ(ObjectOf(e)->brush->tex[1], nullptr) << EntityClass(e);
        EXPECT_EQ(ObjectOf(e)->brush->red, 1.0f) << EntityClass(e);
    }
    // On a mesh or sprite, EntityTexture fills layer 1. PaintEntity then copies the whole brush:
    // red becomes 0 (CreateBrush(0, 0, 255) gives red 0), and layer 1 empties because the paint
    // brush has no textures.
    for (const EntityRef& e : std::vector<EntityRef>{mesh, sprite}) {
        EntityTexture(e, tex, 0, 1);
        EXPECT_EQ(ObjectOf(e)->brush->tex[1], tex) << EntityClass(e);
        PaintEntity(e, paint);
        EXPECT_EQ(ObjectOf(e)->brush->red, 0.0f) << EntityClass(e);
        EXPECT_EQ(ObjectOf(e)->brush->tex[1], nullptr) << "painted over by the brush's layers";
    }
}

TEST_F(CommandLayerTest, EntityMeshAndSurfaceCommandsReachTheirOperations) {
    PivotRef parent = CreatePivot(nullptr);
    // The parent sits at world x 10, so the child's local and world x differ by 10.
    PositionEntity(parent, 10, 0, 0, 0);
    MeshRef mesh = CreateMesh(parent);
    // The setters take world space only for global 1, the getters for any non-zero value.
    PositionEntity(mesh, 15, 0, 0, 2);
    EXPECT_FLOAT_EQ(EntityX(mesh, 0), 15.0f);
    EXPECT_FLOAT_EQ(EntityX(mesh, 2), 25.0f);
    EXPECT_FLOAT_EQ(GetMatElement(mesh, 3, 0), 25.0f);
    // Global 1 sets world x 15, and -1 counts as non-zero, so EntityX reads world x back as 15.
    PositionEntity(mesh, 15, 0, 0, 1);
    EXPECT_FLOAT_EQ(EntityX(mesh, -1), 15.0f);
    // Children are numbered from 1; the mesh is the parent's first and only child.
    EXPECT_EQ(GetChild(parent, 1), mesh);
    EXPECT_EQ(EntityClass(CreateSprite(nullptr)), "Sprite");

    // The surface commands, and the mesh-editing commands on what they built.
    SurfaceRef s = CreateSurface(mesh, nullptr);
    // Three vertices at z 4 form one triangle. AddVertex answers with the new vertex's index, so
    // the third call gives 2.
    AddVertex(s, 0, 0, 4, 0, 0, 0);
    AddVertex(s, 1, 0, 4, 0, 0, 0);
    EXPECT_EQ(AddVertex(s, 0, 1, 4, 0, 0, 0), 2);
    // AddTriangle answers with the surface's triangle count after adding, so the first triangle
    // gives 1, not 0.
    EXPECT_EQ(AddTriangle(s, 0, 1, 2), 1) << "the count, not the index";
    EXPECT_EQ(CountVertices(s), 3) << "a surface's own count";
    // Flipping reverses the winding: the first corner of triangle 0 was vertex 0 and is now vertex
    // 2.
    FlipMesh(mesh);
    EXPECT_EQ(TriangleVertex(s, 0, 0), 2);
    // PositionMesh moves the vertices themselves, not the entity: z 4 + 1 = 5.
    PositionMesh(mesh, 0, 0, 1);
    EXPECT_EQ(VertexZ(s, 0), 5.0f);
    // The copy has its own surface object with the same contents, so changes to one do not reach
    // the other.
    MeshRef copy = CopyMesh(mesh, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(CountSurfaces(copy), 1);
    EXPECT_NE(GetSurface(copy, 1), s);
    // The first argument is the source here. The copy's three vertices join the mesh's surface s,
    // giving 3 + 3 = 6, because both surfaces have the same brush.
    AddMesh(copy, mesh);
    EXPECT_EQ(CountVertices(s), 6);
    // All vertices have x between 0 and 1, so scaling x by 2 gives a width of 2.
    ScaleMesh(mesh, 2, 1, 1);
    EXPECT_FLOAT_EQ(MeshWidth(mesh), 2.0f);

    // These first arguments (1, 2 and 101) make the creations answer null, while 4 in the null
    // table makes an entity.
    EXPECT_EQ(CreateSphere(1, nullptr), nullptr);
    EXPECT_EQ(CreateCylinder(2, 0, nullptr), nullptr);
    EXPECT_EQ(CreateCone(101, 1, nullptr), nullptr);
}

// A bare TTexture is filled in by hand, with no file loaded, so each setter can be checked on its
// field alone.
TEST_F(CommandLayerTest, TextureAndBrushCommandsReachTheirOperations) {
    TextureRef tex = std::make_shared<TTexture>();
    tex->no_frames = 3;
    tex->width = 64;
    tex->height = 32;
    tex->file_abs = "/media/sky.png";
    TextureBlend(tex, ADDTEXTUREBLEND);
    TextureCoords(tex, 1);
    ScaleTexture(tex, 2, 4);
    PositionTexture(tex, 0.5f, 0.25f);
    RotateTexture(tex, 30);
    SetCubeFace(tex, 4);
    SetCubeMode(tex, 2);
    // ADDTEXTUREBLEND is stored as blend 3.
    EXPECT_EQ(tex->blend, 3);
    EXPECT_EQ(tex->coords, 1);
    // The scales are stored as reciprocals (2 becomes 0.5 and 4 becomes 0.25). The u offset is
    // stored negated (0.5 becomes -0.5).
    EXPECT_EQ(tex->u_scale, 0.5f);
    EXPECT_EQ(tex->v_scale, 0.25f);
    EXPECT_EQ(tex->u_pos, -0.5f);
    EXPECT_EQ(tex->angle, 30.0f);
    EXPECT_EQ(tex->cube_face, 4);
    EXPECT_EQ(tex->cube_mode, 2);
    EXPECT_EQ(TextureWidth(tex), 64);
    EXPECT_EQ(TextureHeight(tex), 32);
    // TextureName answers with the stored absolute path, file_abs.
    EXPECT_EQ(TextureName(tex), "/media/sky.png");

    // The brush of a surface comes back as a copy.
    BrushRef brush = CreateBrush(255, 0, 0);
    BrushTexture(brush, tex, 1);
    SurfaceRef s = CreateSurface(CreateMesh(nullptr), brush);
    // CreateSurface keeps the brush's values, and GetSurfaceBrush answers with a new brush. That
    // brush is a different object from the one given, yet CompareBrushes finds them equal (1).
    BrushRef surface_copy = GetSurfaceBrush(s);
    EXPECT_NE(surface_copy, brush);
    EXPECT_EQ(TBrush::CompareBrushes(surface_copy, brush), 1);

    // The filter list is static and shared by every test. It is swapped for an empty one here and
    // put back at the end, so the two filters added here do not leak into other tests.
    const auto saved_filters = TTextureFilter::filter_list;
    TTextureFilter::filter_list = CreateList<TextureFilterRef>();
    TextureFilter("_sky", CLAMPUTEXTURE);
    // An empty text is accepted as a filter like any other. The list keeps insertion order, so
    // "_sky" stays first.
    TextureFilter("", COLORTEXTURE | MIPMAPPEDTEXTURE);
    ASSERT_EQ(TTextureFilter::filter_list->Count(), 2);
    EXPECT_EQ(TTextureFilter::filter_list->First()->text, "_sky");
    ClearTextureFilters();
    EXPECT_EQ(TTextureFilter::filter_list->Count(), 0);
    TTextureFilter::filter_list = saved_filters;
}

// A command called with null handles; true when it answered with 0, 0.0, "" or null (acting
// commands answer nothing and count as true once they have returned), made what a null parent
// asks for, or gave what its check expects.
struct NullCase {
    // The call's source text, taken by stringizing in the macros below and printed when a case
    // fails.
    const char* call;
    // It makes the call and answers whether the outcome is what the case expects. It reads the
    // receivers each time it runs, so one list serves all three rounds of the test.
    std::function<bool()> run;
};

// The empty value is chosen by type at compile time: an empty string, a numeric zero of the
// result's own type (so 0.0f for float and 0 for int), and nullptr for any handle.
template <class R> bool none(const R& r) {
    if constexpr (std::is_same_v<R, std::string>) {
        return r.empty();
    } else if constexpr (std::is_arithmetic_v<R>) {
        return r == R(0);
    } else {
        return r == nullptr;
    }
}

// No texel of any face.
bool none(const std::array<CubeFaceTexels, 6>& faces) {
    // The cube-map result is an array, not a handle. This overload is the better match for it and
    // treats a face as holding texels as soon as x1 >= x0 or y1 >= y0.
    for (const CubeFaceTexels& f : faces)
        if (f.x1 >= f.x0 || f.y1 >= f.y0) return false;
    return true;
}

// A creation under a null or freed parent makes its entity at the top level; it is freed again,
// so the scene stays as it was.
bool madeAtTheTop(const EntityRef& made) {
    // The made entity must exist and have no parent. It is freed either way; on a null result that
    // is a FreeEntity of null, which the table itself requires to do nothing.
    const bool top = made && GetParent(made) == nullptr;
    FreeEntity(made);
    return top;
}

// Every macro stringizes the call for the message and wraps it in a lambda that captures by
// reference. The receiver variables are references into Receivers, so the lambdas see whatever the
// fields hold when they run, not what they held when the list was built.
#define ACTS(...)                                                                                  \
    NullCase {                                                                                     \
#__VA_ARGS__, [&] { __VA_ARGS__; return true; }                                                    \
    }
// The call's result must be the empty value that none picks for its type.
#define ANSWERS_NONE(...)                                                                          \
    NullCase {                                                                                     \
#__VA_ARGS__, [&] { return none(__VA_ARGS__); }                                            \
    }
// The call must create an entity at the top level, which madeAtTheTop then frees.
#define MAKES_AT_THE_TOP(...)                                                                      \
    NullCase {                                                                                     \
#__VA_ARGS__, [&] { return madeAtTheTop(__VA_ARGS__); }                                    \
    }
// For a command to which a null handle means something (world space): the call, then what it
// must give.
#define GIVES(call, ...)                                                                           \
    NullCase {                                                                                     \
#call, [&] { call; return bool(__VA_ARGS__); }                                                     \
    }

// What the table's calls are given: the receivers, null first and then freed entities of each
// kind, and live handles of a small scene (mesh, cam, brush, tex) that no call may change.
struct Receivers {
    // The receivers: e, c, l, m, sp, s, b, t and pt. Each starts null; the test later re-points
    // the entity handles to freed entities and then to entities of another kind.
    EntityRef e;
    CameraRef c;
    LightRef l;
    MeshRef m;
    SpriteRef sp;
    SurfaceRef s;
    BrushRef b;
    TextureRef t;
    PreparedTextureRef pt;
    // Live handles for the places that are not receivers. A row uses them where the command needs
    // a real second handle, so the null is tested in one place at a time.
    MeshRef mesh;
    CameraRef cam;
    BrushRef brush;
    TextureRef tex;
};

// Every command that takes a handle, called with a null one in each place where a null handle
// must be a no-op. A new command that takes a handle joins it (the test below fails naming any
// that has not).
std::vector<NullCase> NullCases(Receivers& r) {
    // The entity receivers are the ones the test re-points later. The surface, brush, texture and
    // prepared-texture receivers stay null in every round.
    EntityRef& e = r.e;
    CameraRef& c = r.c;
    LightRef& l = r.l;
    MeshRef& m = r.m;
    SpriteRef& sp = r.sp;
    const SurfaceRef& s = r.s;
    const BrushRef& b = r.b;
    const TextureRef& t = r.t;
    const PreparedTextureRef& pt = r.pt;
    const MeshRef& mesh = r.mesh;
    const CameraRef& cam = r.cam;
    const BrushRef& brush = r.brush;
    const TextureRef& tex = r.tex;
    // The rows name their receivers by exactly the variable names that the completeness test
    // passes to HandlePlacesOf. Renaming a variable here would leave its places uncounted as
    // nulled. A command with two handle places gets one row per place, with a live handle in the
    // other.
    return {
        // Cameras and lights.
        MAKES_AT_THE_TOP(CreateCamera(e)),
        ACTS(CameraViewport(c, 0, 0, 10, 10)),
        ACTS(CameraScissor(c, 0, 0, 10, 10)),
        ACTS(CameraClsColor(c, 1, 2, 3)),
        ACTS(CameraClsMode(c, KEEPBUFFER, CLEARBUFFER)),
        ACTS(CameraRange(c, 1, 2)),
        ACTS(CameraZoom(c, 2)),
        ANSWERS_NONE(GetCameraViewportX(c)),
        ANSWERS_NONE(GetCameraViewportY(c)),
        ANSWERS_NONE(GetCameraViewportWidth(c)),
        ANSWERS_NONE(GetCameraViewportHeight(c)),
        ANSWERS_NONE(GetCameraZoom(c)),
        ANSWERS_NONE(GetCameraRangeNear(c)),
        ANSWERS_NONE(GetCameraRangeFar(c)),
        ACTS(CameraFogMode(c, LINEARFOG)),
        ACTS(CameraFogColor(c, 1, 2, 3)),
        ACTS(CameraFogRange(c, 1, 2)),
        ACTS(CameraProject(c, 1, 2, 3)),
        ANSWERS_NONE(EntityInView(mesh, c)),
        ANSWERS_NONE(EntityInView(e, cam)),
        ANSWERS_NONE(EntityInView(e, c)),
        MAKES_AT_THE_TOP(CreateLight(1, e)),
        ACTS(LightRange(l, 5)),
        ACTS(LightColor(l, 1, 2, 3)),
        ACTS(LightConeAngles(l, 10, 20)),
        // The commands that do nothing.
        ANSWERS_NONE(LightMesh(m, 1, 2, 3, 4, 5, 6, 7)),
        ANSWERS_NONE(MeshesIntersect(m, m)),
        ANSWERS_NONE(CameraProjMode(c)),
        ANSWERS_NONE(LoadAnimSeq(e, "")),
        ANSWERS_NONE(SetAnimKey(e)),
        ANSWERS_NONE(AddAnimSeq(e)),
        // Entities.
        MAKES_AT_THE_TOP(CreatePivot(e)),
        ANSWERS_NONE(CopyEntity(e, mesh)),
        ACTS(FreeEntity(e)),
        ACTS(EntityParent(e, mesh, 1)),
        ANSWERS_NONE(GetParent(e)),
        ANSWERS_NONE(CountChildren(e)),
        ANSWERS_NONE(GetChild(e, 1)),
        ANSWERS_NONE(FindChild(e, "")),
        ACTS(NameEntity(e, "x")),
        ANSWERS_NONE(EntityName(e)),
        ANSWERS_NONE(EntityClass(e)),
        ANSWERS_NONE(AsPivot(e)),
        ANSWERS_NONE(AsCamera(e)),
        ANSWERS_NONE(AsLight(e)),
        ANSWERS_NONE(AsMesh(e)),
        ANSWERS_NONE(AsSprite(e)),
        ANSWERS_NONE(AsBone(e)),
        ACTS(PositionEntity(e, 1, 2, 3, 1)),
        ACTS(MoveEntity(e, 1, 2, 3)),
        ACTS(TranslateEntity(e, 1, 2, 3, 1)),
        ACTS(ScaleEntity(e, 2, 2, 2, 1)),
        ACTS(RotateEntity(e, 1, 2, 3, 1)),
        ACTS(TurnEntity(e, 1, 2, 3, 1)),
        ACTS(PointEntity(e, mesh, 0)),
        ACTS(PointEntity(mesh, e, 0)),
        ANSWERS_NONE(EntityX(e, 1)),
        ANSWERS_NONE(EntityY(e, 0)),
        ANSWERS_NONE(EntityZ(e, 1)),
        ANSWERS_NONE(EntityPitch(e, 1)),
        ANSWERS_NONE(EntityYaw(e, 0)),
        ANSWERS_NONE(EntityRoll(e, 1)),
        ANSWERS_NONE(EntityScaleX(e, 1)),
        ANSWERS_NONE(EntityScaleY(e, 0)),
        ANSWERS_NONE(EntityScaleZ(e, 1)),
        ANSWERS_NONE(EntityDistance(e, mesh)),
        ANSWERS_NONE(EntityDistance(mesh, e)),
        ANSWERS_NONE(DeltaYaw(e, mesh)),
        ANSWERS_NONE(DeltaYaw(mesh, e)),
        ANSWERS_NONE(DeltaPitch(e, mesh)),
        ANSWERS_NONE(DeltaPitch(mesh, e)),
        ANSWERS_NONE(GetMatElement(e, 3, 0)),
        // Null and freed entities are world space: from it into it, nothing changes.
        GIVES(TFormPoint(1, 2, 3, e, e), TFormedX() == 1 && TFormedY() == 2 && TFormedZ() == 3),
        GIVES(TFormVector(3, 2, 1, e, e), TFormedX() == 3 && TFormedY() == 2 && TFormedZ() == 1),
        GIVES(TFormNormal(0, 1, 0, e, e), TFormedX() == 0 && TFormedY() == 1 && TFormedZ() == 0),
        ACTS(EntityColor(e, 1, 2, 3)),
        ACTS(EntityAlpha(e, 0.5f)),
        ACTS(EntityShininess(e, 1)),
        ACTS(EntityTexture(e, tex, 0, 0)),
        ACTS(EntityTexture(mesh, t, 0, 0)),
        ACTS(EntityBlend(e, ADDBRUSHBLEND)),
        ACTS(EntityFX(e, FULLBRIGHTFX)),
        ACTS(EntityAutoFade(e, 1, 2)),
        ACTS(PaintEntity(e, brush)),
        ACTS(PaintEntity(mesh, b)),
        ACTS(EntityOrder(e, 1)),
        ACTS(ShowEntity(e)),
        ACTS(HideEntity(e)),
        ANSWERS_NONE(EntityHidden(e)),
        ACTS(MeshCullRadius(e, 3)),
        // Animation.
        ACTS(Animate(e, 1, 1, 0, 0)),
        ACTS(SetAnimTime(e, 1, 0)),
        ANSWERS_NONE(AnimSeq(e)),
        ANSWERS_NONE(AnimLength(e)),
        ANSWERS_NONE(AnimTime(e)),
        ANSWERS_NONE(Animating(e)),
        ANSWERS_NONE(ExtractAnimSeq(e, 0, 1, 0)),
        // Collisions.
        ACTS(EntityType(e, 1, 1)),
        ANSWERS_NONE(GetEntityType(e)),
        ACTS(EntityRadius(e, 1, 2, 3)),
        ACTS(EntityBox(e, 0, 0, 0, 1, 1, 1)),
        ACTS(ResetEntity(e)),
        ANSWERS_NONE(EntityCollided(e, 1)),
        ANSWERS_NONE(CountCollisions(e)),
        ANSWERS_NONE(CollisionX(e, 1)),
        ANSWERS_NONE(CollisionY(e, 1)),
        ANSWERS_NONE(CollisionZ(e, 1)),
        ANSWERS_NONE(CollisionNX(e, 1)),
        ANSWERS_NONE(CollisionNY(e, 1)),
        ANSWERS_NONE(CollisionNZ(e, 1)),
        ANSWERS_NONE(CollisionTime(e, 1)),
        ANSWERS_NONE(CollisionEntity(e, 1)),
        ANSWERS_NONE(CollisionSurface(e, 1)),
        ANSWERS_NONE(CollisionTriangle(e, 1)),
        // Picking.
        ACTS(EntityPickMode(e, 2, 1)),
        ANSWERS_NONE(CameraPick(c, 1, 1)),
        ANSWERS_NONE(EntityPick(e, 10)),
        ANSWERS_NONE(EntityVisible(e, mesh)),
        ANSWERS_NONE(EntityVisible(mesh, e)),
        ACTS(CreateOctree(m, 1, 1)),
        // Meshes.
        MAKES_AT_THE_TOP(CreateMesh(e)),
        MAKES_AT_THE_TOP(CreateCube(e)),
        MAKES_AT_THE_TOP(CreateSphere(4, e)),
        MAKES_AT_THE_TOP(CreateCylinder(4, 1, e)),
        MAKES_AT_THE_TOP(CreateCone(4, 1, e)),
        MAKES_AT_THE_TOP(LoadMesh("no such model.b3d", e)),
        MAKES_AT_THE_TOP(LoadAnimMesh("no such model.b3d", e)),
        ANSWERS_NONE(CopyMesh(m, mesh)),
        ACTS(AddMesh(m, mesh)),
        ACTS(AddMesh(mesh, m)),
        ACTS(FlipMesh(m)),
        ACTS(PaintMesh(m, brush)),
        ACTS(PaintMesh(mesh, b)),
        ACTS(FitMesh(m, 0, 0, 0, 1, 1, 1, 1)),
        ACTS(ScaleMesh(m, 2, 2, 2)),
        ACTS(RotateMesh(m, 1, 2, 3)),
        ACTS(PositionMesh(m, 1, 2, 3)),
        ACTS(UpdateNormals(m)),
        ANSWERS_NONE(MeshWidth(m)),
        ANSWERS_NONE(MeshHeight(m)),
        ANSWERS_NONE(MeshDepth(m)),
        ANSWERS_NONE(CountSurfaces(m)),
        ANSWERS_NONE(GetSurface(m, 1)),
        ANSWERS_NONE(FindSurface(m, brush)),
        ANSWERS_NONE(CreateSurface(m, brush)),
        // Surfaces.
        ACTS(PaintSurface(s, brush)),
        ACTS(ClearSurface(s, 1, 1)),
        ANSWERS_NONE(AddVertex(s, 1, 2, 3, 0, 0, 0)),
        ANSWERS_NONE(AddTriangle(s, 0, 1, 2)),
        ANSWERS_NONE(CountVertices(s)),
        ANSWERS_NONE(CountTriangles(s)),
        ACTS(VertexCoords(s, 0, 1, 2, 3)),
        ACTS(VertexColor(s, 0, 1, 2, 3, 1)),
        ACTS(VertexNormal(s, 0, 1, 2, 3)),
        ACTS(VertexTexCoords(s, 0, 1, 2, 0, 1)),
        ANSWERS_NONE(VertexX(s, 0)),
        ANSWERS_NONE(VertexY(s, 0)),
        ANSWERS_NONE(VertexZ(s, 0)),
        ANSWERS_NONE(VertexNX(s, 0)),
        ANSWERS_NONE(VertexNY(s, 0)),
        ANSWERS_NONE(VertexNZ(s, 0)),
        ANSWERS_NONE(VertexRed(s, 0)),
        ANSWERS_NONE(VertexGreen(s, 0)),
        ANSWERS_NONE(VertexBlue(s, 0)),
        ANSWERS_NONE(VertexAlpha(s, 0)),
        ANSWERS_NONE(VertexU(s, 0, 0)),
        ANSWERS_NONE(VertexV(s, 0, 1)),
        ANSWERS_NONE(VertexW(s, 0)),
        ANSWERS_NONE(TriangleVertex(s, 0, 0)),
        ANSWERS_NONE(TriangleNX(s, 0)),
        ANSWERS_NONE(TriangleNY(s, 0)),
        ANSWERS_NONE(TriangleNZ(s, 0)),
        // Sprites.
        MAKES_AT_THE_TOP(CreateSprite(e)),
        MAKES_AT_THE_TOP(LoadSprite("no such image.png", 0, e)),
        ACTS(RotateSprite(sp, 1)),
        ACTS(ScaleSprite(sp, 1, 2)),
        ACTS(HandleSprite(sp, 1, 1)),
        ACTS(SpriteViewMode(sp, FREESPRITE)),
        // Textures and brushes.
        ANSWERS_NONE(LoadPreparedTexture(pt)),
        ANSWERS_NONE(PreparedTexturePixmap(pt)),
        ACTS(FreeTexture(t)),
        ACTS(TextureBlend(t, REPLACETEXTUREBLEND)),
        ACTS(TextureCoords(t, 1)),
        ACTS(ScaleTexture(t, 2, 2)),
        ACTS(PositionTexture(t, 1, 1)),
        ACTS(RotateTexture(t, 1)),
        ANSWERS_NONE(TextureWidth(t)),
        ANSWERS_NONE(TextureHeight(t)),
        ANSWERS_NONE(TextureName(t)),
        ANSWERS_NONE(TexturePixmap(t)),
        ANSWERS_NONE(GetBrushTexture(b, 0)),
        ACTS(SetCubeFace(t, 1)),
        ACTS(SetCubeMode(t, 1)),
        ANSWERS_NONE(CubeMapTexelsRead(t, mesh, cam)),
        ANSWERS_NONE(CubeMapTexelsRead(tex, m, cam)),
        ANSWERS_NONE(CubeMapTexelsRead(tex, mesh, c)),
        ACTS(BackBufferToTex(t)),
        ACTS(DepthBufferToTex(t)),
        ACTS(BackBufferToCubeTex(t)),
        ACTS(RenderWorldToCubeTex(t)),
        ACTS(FreeBrush(b)),
        ACTS(BrushColor(b, 1, 2, 3)),
        ACTS(BrushAlpha(b, 1)),
        ACTS(BrushShininess(b, 1)),
        ACTS(BrushTexture(b, tex, 0)),
        ACTS(BrushBlend(b, ALPHABRUSHBLEND)),
        ACTS(BrushFX(b, FULLBRIGHTFX)),
        ANSWERS_NONE(GetEntityBrush(e)),
        ANSWERS_NONE(GetSurfaceBrush(s)),
    };
}

// One case list runs three times: with every receiver null, with the entity receivers freed, and
// with them holding live entities of another kind. Afterwards the small live scene is compared
// with what was recorded before.
TEST_F(CommandLayerTest, NullAndFreedHandlesOnEveryReceiverAreSafeNoOps) {
    // A small scene that every command must leave exactly as it is.
    Receivers r;
    r.mesh = CreateCube(nullptr);
    // Moving the cube off the origin makes any transform that reached it show in its matrix.
    PositionEntity(r.mesh, 1, 2, 3, 0);
    r.cam = CreateCamera(nullptr);
    const LightRef light = CreateLight(2, nullptr);
    const SurfaceRef surf = GetSurface(r.mesh, 1);
    r.brush = CreateBrush(10, 20, 30);
    r.tex = std::make_shared<TTexture>();
    const TMatrix mat = ObjectOf(r.mesh)->mat;
    // The brush is copied because a command could change it in place. Only a copy keeps the old
    // values for the comparison at the end.
    const BrushRef mesh_brush = ObjectOf(r.mesh)->brush->Copy();
    const std::vector<std::uint16_t> tris = surf->tris;
    const std::vector<float> coords = surf->vert_coords;

    // Null handles first; then the same calls on entities of each kind that have been freed.
    // (The loads of missing files warn: their lines are kept off the test's output.)
    testing::internal::CaptureStderr();
    const std::vector<NullCase> cases = NullCases(r);
    for (const NullCase& nc : cases) EXPECT_TRUE(nc.run()) << nc.call;

    // A named cube with a pivot child is the mesh and entity receiver, and a camera under that
    // cube is the camera receiver.
    r.m = CreateCube(nullptr);
    NameEntity(r.m, "freed");
    CreatePivot(r.m);
    r.e = r.m;
    r.c = CreateCamera(r.m);
    r.l = CreateLight(1, nullptr);
    r.sp = CreateSprite(nullptr);
    // Only the cube, light and sprite are freed directly. The pivot and camera under the cube go
    // with it: the camera list ends with only r.cam.
    for (const EntityRef& freed : std::vector<EntityRef>{r.m, r.l, r.sp}) FreeEntity(freed);
    for (const NullCase& nc : cases) EXPECT_TRUE(nc.run()) << nc.call << " on a freed entity";

    // Then on live entities of another kind, put into the receivers through a reference to
    // their base handle (as `void pick_into(EntityRef& out, const EntityRef& e) { out = e; }`
    // does, which the language cannot refuse): each command answers as it does for null and
    // leaves the entities as they were.
    const EntityRef others[] = {CreateCamera(nullptr), CreatePivot(nullptr), CreateSprite(nullptr),
                                CreateCube(nullptr)};
    // Each other entity's matrix is recorded, so the round can prove that no command moved it.
    std::vector<TMatrix> other_mats;
    for (const EntityRef& o : others) {
        NameEntity(o, "other");
        other_mats.push_back(ObjectOf(o)->mat);
    }
    // The receiver is bound as a reference to the base handle. That is what lets a mesh, camera,
    // light or sprite handle be given an entity of a different kind.
    const auto give = [](EntityRef& receiver, const EntityRef& entity) { receiver = entity; };
    // e is null again in this round, so the only non-null receivers are the four re-pointed
    // handles.
    r.e = nullptr;
    give(r.m, others[0]);  // a mesh handle holding a camera
    give(r.c, others[1]);  // a camera handle holding a pivot
    give(r.l, others[2]);  // a light handle holding a sprite
    give(r.sp, others[3]); // a sprite handle holding a mesh that is no sprite
    for (const NullCase& nc : cases) EXPECT_TRUE(nc.run()) << nc.call << " on another kind";
    // Each other entity keeps its matrix, its name and no children, and is freed so that the final
    // scene check sees only the original three.
    for (std::size_t i = 0; i < std::size(others); ++i) {
        expectMatrixNear(ObjectOf(others[i])->mat, other_mats[i], 0.0f);
        EXPECT_EQ(EntityName(others[i]), "other");
        EXPECT_EQ(CountChildren(others[i]), 0);
        FreeEntity(others[i]);
    }
    // The captured warnings of the missing-file loads are dropped here.
    testing::internal::GetCapturedStderr();

    // Nothing in the scene moved.
    EXPECT_EQ(listed(),
              (std::vector<EntityPtr>{ObjectOf(r.mesh), ObjectOf(r.cam), ObjectOf(light)}));
    EXPECT_EQ(cameras(), std::vector<EntityPtr>{ObjectOf(r.cam)});
    EXPECT_EQ(TLight::no_lights, 1);
    expectMatrixNear(ObjectOf(r.mesh)->mat, mat, 0.0f);
    EXPECT_EQ(TBrush::CompareBrushes(ObjectOf(r.mesh)->brush, mesh_brush), 1);
    EXPECT_EQ(CountSurfaces(r.mesh), 1);
    EXPECT_EQ(surf->tris, tris);
    EXPECT_EQ(surf->vert_coords, coords);
    EXPECT_EQ(CountChildren(r.mesh), 0);
    // The name rows, NameEntity(e, "x"), never reached the live cube, so its name is still empty.
    EXPECT_EQ(ObjectOf(r.mesh)->EntityName(), "");
}

// What a program can write and the language cannot refuse: a mesh handle given a camera through
// a reference to its base. The mesh commands then answer as for null; the entity commands act on
// the entity the handle holds, which narrows to what it is.
void pick_into(EntityRef& out, const EntityRef& e) {
    // The handle keeps its static type while holding the entity given. Any entity can therefore
    // end up behind a handle of any kind.
    out = e;
}

TEST_F(CommandLayerTest, AMeshHandleGivenACameraThroughItsBaseAnswersAsNull) {
    const CameraRef camera = CreateCamera(nullptr);
    CameraZoom(camera, 2);
    const BrushRef camera_brush = ObjectOf(camera)->brush->Copy();
    MeshRef mesh = CreateCube(nullptr);
    pick_into(mesh, camera);
    // After the assignment the mesh handle and the camera handle compare equal.
    ASSERT_EQ(mesh, camera) << "the handle holds the camera";

    // The mesh queries answer 0 and null because the held entity is no mesh.
    EXPECT_EQ(CountSurfaces(mesh), 0);
    EXPECT_EQ(GetSurface(mesh, 1), nullptr);
    EXPECT_EQ(MeshWidth(mesh), 0.0f);
    const BrushRef red = CreateBrush(255, 0, 0);
    // Painting and scaling through the mesh handle must leave the camera's brush equal to the copy
    // taken before.
    PaintMesh(mesh, red);
    ScaleMesh(mesh, 2, 2, 2);
    EXPECT_EQ(TBrush::CompareBrushes(ObjectOf(camera)->brush, camera_brush), 1);
    EXPECT_EQ(CopyMesh(mesh, nullptr), nullptr);
    EXPECT_EQ(AsMesh(mesh), nullptr);
    EXPECT_EQ(ObjectOf(mesh), nullptr) << "nor does the tests' way in read a camera as a mesh";
    // The entity commands narrow by the held entity's kind: it reads back as a camera, with its
    // zoom of 2 and class "Camera".
    EXPECT_EQ(AsCamera(mesh), camera);
    EXPECT_EQ(GetCameraZoom(AsCamera(mesh)), 2.0f);
    EXPECT_EQ(EntityClass(mesh), "Camera");

    // A sprite handle given a plain mesh, and a mesh handle given a sprite (which is one).
    SpriteRef sprite = CreateSprite(nullptr);
    const MeshRef cube = CreateCube(nullptr);
    // The sprite handle now holds a plain cube. ScaleSprite then does nothing, AsSprite answers
    // null, and the cube keeps its width of 2.
    pick_into(sprite, cube);
    ScaleSprite(sprite, 5, 5);
    EXPECT_EQ(AsSprite(sprite), nullptr);
    EXPECT_EQ(MeshWidth(cube), 2.0f);
    // A sprite counts as a mesh: the mesh handle holding one sees its single surface, and AsMesh
    // answers with it.
    pick_into(mesh, CreateSprite(nullptr));
    EXPECT_EQ(CountSurfaces(mesh), 1);
    EXPECT_EQ(AsMesh(mesh), mesh);
}

TEST_F(CommandLayerTest, EveryKindAndItsCopyCarryTheirKind) {
    // One entity of each kind is created, and each is checked against the kind value at the same
    // index.
    const EntityRef made[] = {CreatePivot(nullptr), CreateCamera(nullptr), CreateLight(1, nullptr),
                              CreateCube(nullptr), CreateSprite(nullptr)};
    // The original and its copy must both carry the kind. A copy that loses its kind would then
    // dispatch as something else.
    const std::uint8_t kinds[] = {kPivotKind, kCameraKind, kLightKind, kMeshKind, kSpriteKind};
    for (std::size_t i = 0; i < std::size(made); ++i) {
        const EntityRef copy = CopyEntity(made[i], nullptr);
        EXPECT_EQ(ObjectOf(made[i])->kind, kinds[i]) << EntityClass(made[i]);
        EXPECT_EQ(ObjectOf(copy)->kind, kinds[i]) << "a copy of " << EntityClass(made[i]);
    }
}

// The handle places of a command that take no null in the table, because a null handle there
// means something of its own: a null parent is the top level, a null brush or surface or target
// is a value the command takes, not a receiver. Each by the command's name and the place (from
// 0), with the reason.
struct NullMeans {
    // The command's name, as the headers declare it.
    const char* command;
    // The argument position, counted from 0, as HandlePlacesOf reports it.
    std::size_t place;
    // The reason, kept so the table documents itself.
    const char* why;
};
// Each pair of command and place is exempt from needing a null row, and must also not have one,
// which the completeness test checks.
const std::vector<NullMeans>& NullMeansSomething() {
    static const std::vector<NullMeans> places = {
        {"CopyEntity", 1, "a null parent puts the copy at the top level"},
        {"CopyMesh", 1, "a null parent puts the copy at the top level"},
        {"EntityParent", 1, "a null parent takes the entity to the top level"},
        {"FindSurface", 1, "a null brush finds the first surface without one"},
        {"CreateSurface", 1, "a null brush makes a surface without one"},
        {"PaintSurface", 1, "a null brush leaves the surface without one"},
        {"BrushTexture", 1, "a null texture empties the layer"},
    };
    return places;
}

// The commands that take no handle, for the reasons given; with the null-and-freed table they
// name every command of the headers, so a new command is placed in one or the other.
const std::vector<std::pair<const char*, std::vector<std::string>>>& HandleFreeCommands() {
    // The commands in the headers that take no handle argument, grouped by a reason that the test
    // never reads. Each name must match a declaration.
    static const std::vector<std::pair<const char*, std::vector<std::string>>> groups = {
        {"world settings and passes",
         {"Graphics3D", "AntiAlias", "Wireframe", "AmbientLight", "RenderWorld", "UpdateWorld",
          "Begin2D", "End2D", "Collisions", "ClearCollisions", "TextureFilter",
          "ClearTextureFilters"}},
        {"the last transform, projection or pick, read back",
         {"TFormedX", "TFormedY", "TFormedZ", "ProjectedX", "ProjectedY", "ProjectedZ", "PickedX",
          "PickedY", "PickedZ", "PickedNX", "PickedNY", "PickedNZ", "PickedTime", "PickedEntity",
          "PickedSurface", "PickedTriangle"}},
        {"values and world-space picks", {"VectorYaw", "VectorPitch", "GetCubeFace", "LinePick"}},
        {"made from values or file names",
         {"CreateTexture", "LoadTexture", "LoadAnimTexture", "PrepareTexture", "CreateBrush",
          "LoadBrush"}},
        {"on-screen text and the pointer", {"Text", "MouseXSpeed", "MouseYSpeed"}},
    };
    return groups;
}

// The tables above are kept whole by this test: every command declared in the command headers
// is in the signature table; every one that takes a handle is called in the null-and-freed table
// with a null handle in each handle place (but those NullMeansSomething names), and every other
// one is among the commands that take no handle.
TEST(CommandLayer, EveryCommandIsInTheSignatureAndTheNullAndFreedTables) {
    // All receivers are null, and NullCases only builds its lambdas, so no command runs and no
    // scene is needed.
    Receivers r;
    // These must be the receiver variable names used inside NullCases. Only arguments spelled as
    // one of them count as given a null.
    const std::set<std::string> receivers = {"e", "c", "l", "m", "sp", "s", "b", "t", "pt"};
    const commandheaders::CalledPlaces called =
        commandheaders::HandlePlacesOf(NullCases(r), receivers);
    const std::set<std::string>& tabled = called.names;
    // The places the table gives a null, widened by the exempt places. A place that is both exempt
    // and nulled is reported as a contradiction before it is merged.
    std::set<std::pair<std::string, std::size_t>> nulled = called.places; // given a null
    for (const NullMeans& n : NullMeansSomething()) {
        EXPECT_FALSE(nulled.contains({n.command, n.place}))
            << n.command << " " << n.place << " is in NullMeansSomething and given a null in a row";
        nulled.insert({n.command, n.place});
    }
    // Each handle-free name starts unfound. Names still false at the end have no declaration.
    std::map<std::string, bool> handle_free; // name: found among the declarations
    for (const auto& [why, names] : HandleFreeCommands())
        for (const std::string& name : names) handle_free[name] = false;

    // Headers are found on disk from the source root given at build time. If none are read, the
    // assertion below stops the test instead of passing on nothing.
    const std::filesystem::path root = LAPIZ_SOURCE_DIR;
    std::set<std::string> declared;
    std::string problems;
    for (const std::filesystem::path& header : commandheaders::CommandHeaders(root)) {
        const std::string shown = std::filesystem::relative(header, root).generic_string();
        for (const commandheaders::Declaration& d :
             commandheaders::FileScopeFunctions(commandheaders::ReadFile(header))) {
            // Each problem is prefixed with header:line: name, relative to the root, so the report
            // points at the declaration.
            const std::string at = shown + ":" + std::to_string(d.line) + ": " + d.name;
            declared.insert(d.name);
            if (!SignatureRows().contains(d.name))
                problems += at + " has no row in the signature table (COMMAND)\n";
            // A command that takes no handle must be in HandleFreeCommands and needs no null row,
            // so the remaining checks are skipped for it.
            if (!commandheaders::TakesHandle(d)) {
                if (handle_free.contains(d.name))
                    handle_free[d.name] = true;
                else
                    problems += at + " takes no handle and is not in HandleFreeCommands\n";
                continue;
            }
            if (handle_free.contains(d.name))
                problems += at + " takes a handle but is in HandleFreeCommands\n";
            // A handle-taking command with no row at all is reported once, and its places are not
            // checked one by one.
            if (!tabled.contains(d.name)) {
                problems += at + " takes a handle and is not in NullCases\n";
                continue;
            }
            // This adds a message for each handle place of the declaration that is neither nulled
            // in a row nor exempt.
            problems += commandheaders::HandlePlacesNotNulled(
                d, at, nulled, "NullCases (nor does NullMeansSomething say why not)");
        }
    }
    ASSERT_FALSE(declared.empty()) << "no command headers read under " << root;
    // All problems are gathered into one message, so a single run reports every missing row, not
    // just the first.
    EXPECT_TRUE(problems.empty()) << "tests/unit/command_layer_test.cpp:\n" << problems;
    // The reverse checks catch stale entries: rows, signatures, handle-free names and exemptions
    // that no longer match any declared command.
    for (const std::string& name : tabled)
        EXPECT_TRUE(declared.contains(name)) << name << " is in NullCases but no command";
    for (const std::string& name : SignatureRows())
        EXPECT_TRUE(declared.contains(name)) << name << " is in the signature table but no command";
    for (const auto& [name, found] : handle_free)
        EXPECT_TRUE(found) << name << " is in HandleFreeCommands but no command";
    for (const NullMeans& n : NullMeansSomething())
        EXPECT_TRUE(tabled.contains(n.command))
            << n.command << " (NullMeansSomething) is in no row";
}

#undef GIVES
#undef MAKES_AT_THE_TOP
#undef ACTS
#undef ANSWERS_NONE

} // namespace
