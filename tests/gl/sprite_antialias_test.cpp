// Sprites as a game sees them (picked where they are drawn, mirrored, square under turned
// parents) and anti-aliasing over a background kept from before the render, through the public
// header.
#include "engine/commands/commands_2d.h"
#include "engine/commands/commands_appearance.h"
#include "engine/commands/commands_camera.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_mesh.h"
#include "engine/commands/commands_pick.h"
#include "engine/commands/commands_sprite.h"
#include "engine/commands/commands_world.h"
#include "engine/mesh/sprite.h"
#include "engine/scene/pivot.h"
#include "engine_fixture.h"
#include "platform/image2d.h"
#include "platform/testing.h"

#include <cmath>
#include <string>

namespace {
using namespace gltest;

constexpr std::uint32_t kBackground = Rgb(0, 0, 80);

class SpriteAntiAliasTest : public EngineSceneTest {
  protected:
    void TearDown() override {
        AntiAlias(0);
        EngineSceneTest::TearDown();
    }

    // A camera on the whole display, cleared to kBackground.
    static CameraPtr camera() {
        CameraPtr cam = ObjectOf(CreateCamera(nullptr));
        CameraClsColor(cam, 0, 0, 80);
        return cam;
    }

    static testseam::FrameCapture render() {
        RenderWorld();
        return testseam::CaptureFrame();
    }

    // How many pixels of the frame differ from the plain frame's by more than 2 in a channel:
    // along the edges of what is drawn, where anti-aliasing averages partly covered pixels.
    static int pixelsOffThePlainFrame(const testseam::FrameCapture& f,
                                      const testseam::FrameCapture& plain) {
        int count = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (!Near(At(f, x, y), At(plain, x, y), 2)) ++count;
        return count;
    }

    // The box around every pixel that is not the background, and how many there are.
    struct Drawn {
        int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
        int count = 0;
        int Width() const { return x1 - x0 + 1; }
        int Height() const { return y1 - y0 + 1; }
    };
    static Drawn drawn(const testseam::FrameCapture& f) {
        Drawn d;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (At(f, x, y) == kBackground) continue;
                ++d.count;
                d.x0 = std::min(d.x0, x);
                d.y0 = std::min(d.y0, y);
                d.x1 = std::max(d.x1, x);
                d.y1 = std::max(d.y1, y);
            }
        return d;
    }
};

// Where the camera stands and looks.
struct View {
    const char* name;
    float x, y, z, pitch, yaw, roll;
};

// Sprites seen from the side, from above and through a rolled camera, at the top level and
// under parents turned and scaled every way: each is drawn as a square of the camera-facing
// size, and a camera pick at its pixels finds it. So does a line along the view, and a line
// from anywhere else that passes across its face as seen from the line's start.
TEST_F(SpriteAntiAliasTest, SpritesArePickedWhereTheyAreDrawn) {
    struct Parent {
        float pitch, yaw, roll, sx, sy, sz;
    };
    const Parent parents[] = {{0, 0, 0, 1, 1, 1},
                              {30, 40, 50, 1, 1, 1},
                              {-75, 160, 20, 1, 1, 1},
                              {30, 40, 50, 2, 0.5f, 3}};
    // The sprite stands at (5, 3, 20); each camera is 10 units from it, looking at it.
    const View views[] = {
        {"front", 5, 3, 10, 0, 0, 0},
        {"side", -5, 3, 20, 0, -90, 0},
        {"above", 5, 13, 20, 90, 0, 0},
        {"rolled", 5 + 10 * std::sin(0.5f), 3, 20 - 10 * std::cos(0.5f), 0, 28.6479f, 35}};
    for (const Parent& pp : parents) {
        for (const View& v : views) {
            SCOPED_TRACE(std::string(v.name) + " view, parent turned " + std::to_string(pp.pitch) +
                         "," + std::to_string(pp.yaw) + "," + std::to_string(pp.roll) + " scaled " +
                         std::to_string(pp.sx));
            CameraPtr cam = camera();
            PositionEntity(cam, v.x, v.y, v.z, 0);
            RotateEntity(cam, v.pitch, v.yaw, v.roll, 0);
            PivotPtr parent = ObjectOf(CreatePivot(nullptr));
            PositionEntity(parent, 5, 3, 20, 0);
            RotateEntity(parent, pp.pitch, pp.yaw, pp.roll, 0);
            ScaleEntity(parent, pp.sx, pp.sy, pp.sz, 0);
            SpritePtr s = ObjectOf(CreateSprite(parent));
            EntityPickMode(s, 2, 1);
            const Drawn d = drawn(render());
            // 2 units at 10 units' distance over a 90-degree view 800 pixels wide: 80 pixels
            // square; mode 1 leaves out the camera's roll, so under the rolled camera the
            // square shows turned by 35 degrees.
            const bool rolled = v.roll != 0.0f;
            const double side = rolled ? 80 * (std::cos(0.6109) + std::sin(0.6109)) : 80;
            EXPECT_NEAR(d.Width(), side, 1.5);
            EXPECT_NEAR(d.Height(), side, 1.5);
            EXPECT_NEAR(d.count, 6400, 200);
            // Picks at the centre of what is drawn and around it, inside the square however
            // it is turned.
            const int cx = (d.x0 + d.x1) / 2, cy = (d.y0 + d.y1) / 2;
            for (auto [dx, dy] :
                 {std::pair{0, 0}, std::pair{25, 0}, std::pair{-25, 0}, std::pair{0, 25},
                  std::pair{0, -25}, std::pair{20, 20}, std::pair{-20, -20}}) {
                EXPECT_EQ(CameraPick(cam, float(cx + dx), float(cy + dy)), EntityPtr(s))
                    << "pixel " << cx + dx << "," << cy + dy;
            }
            CameraPick(cam, float(cx), float(cy));
            EXPECT_NEAR(PickedX(), 5, 0.05f);
            EXPECT_NEAR(PickedY(), 3, 0.05f);
            EXPECT_NEAR(PickedZ(), 20, 0.05f);
            // The normal faces the camera.
            const float to_cam[3] = {(v.x - 5) / 10, (v.y - 3) / 10, (v.z - 20) / 10};
            EXPECT_NEAR(PickedNX() * to_cam[0] + PickedNY() * to_cam[1] + PickedNZ() * to_cam[2], 1,
                        0.01f);
            // Beside the drawn square, nothing.
            EXPECT_EQ(ObjectOf(CameraPick(cam, float(cx + 60), float(cy))).get(), nullptr);
            // A line from the camera along its view hits the sprite at the middle.
            EXPECT_EQ(LinePick(v.x, v.y, v.z, (5 - v.x) * 2, (3 - v.y) * 2, (20 - v.z) * 2, 0),
                      EntityPtr(s));
            // Lines from elsewhere passing 0.9 units beside its centre hit it; 1.1 units
            // beside, they miss.
            EXPECT_EQ(LinePick(-20, 3.9f, 20, 40, 0, 0, 0), EntityPtr(s));
            EXPECT_EQ(ObjectOf(LinePick(-20, 4.1f, 20, 40, 0, 0, 0)).get(), nullptr);
            EXPECT_EQ(LinePick(5.9f, -20, 20, 0, 40, 0, 0), EntityPtr(s));
            EXPECT_EQ(ObjectOf(LinePick(6.1f, -20, 20, 0, 40, 0, 0)).get(), nullptr);
            FreeEntity(parent);
            FreeEntity(cam);
        }
    }
}

// A sprite mirrored by a negative scale is drawn (not culled as a back face) with its picture
// mirrored, and picked; the one turned about by two negative scales as before.
TEST_F(SpriteAntiAliasTest, MirroredSpritesAreDrawnMirrored) {
    CameraPtr cam = camera();
    SpritePtr s = ObjectOf(CreateSprite(nullptr));
    PositionEntity(s, 0, 0, 10, 0);
    EntityPickMode(s, 2, 1);
    EntityFX(s, FULLBRIGHTFX | VERTEXCOLORFX);
    // The quad's corners (-1, -1), (-1, 1), (1, 1), (1, -1) red, green, blue and black.
    constexpr std::uint32_t kCorner[4] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255),
                                          Rgb(0, 0, 0)};
    SurfaceRef surf = GetSurface(s, 1);
    for (int i = 0; i < 4; ++i)
        VertexColor(surf, i, float(kCorner[i] >> 16 & 255), float(kCorner[i] >> 8 & 255),
                    float(kCorner[i] & 255), 1);
    // The corner colour nearest to a pixel's.
    const auto corner = [&](std::uint32_t c) {
        int best = 0;
        double best_d = 1e9;
        for (int i = 0; i < 4; ++i) {
            double d = 0;
            for (int shift : {16, 8, 0}) {
                const double e = double(c >> shift & 255) - double(kCorner[i] >> shift & 255);
                d += e * e;
            }
            if (d < best_d) best_d = d, best = i;
        }
        return best;
    };
    struct Case {
        float sx, sy;
        int upper_left, upper_right, lower_left, lower_right; // corners seen there
    };
    const Case cases[] = {{1, 1, 1, 2, 0, 3},   {-1, 1, 2, 1, 3, 0},    {1, -1, 0, 3, 1, 2},
                          {-1, -1, 3, 0, 2, 1}, {-2, 0.5f, 2, 1, 3, 0}, {1.5f, -0.75f, 0, 3, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.sx) + "," + std::to_string(c.sy));
        ScaleSprite(s, c.sx, c.sy);
        const testseam::FrameCapture f = render();
        const Drawn d = drawn(f);
        const int hw = int(std::fabs(c.sx) * 40), hh = int(std::fabs(c.sy) * 40);
        EXPECT_NEAR(d.Width(), 2 * hw, 1);
        EXPECT_NEAR(d.Height(), 2 * hh, 1);
        EXPECT_EQ(corner(At(f, 400 - hw + 3, 300 - hh + 3)), c.upper_left);
        EXPECT_EQ(corner(At(f, 400 + hw - 4, 300 - hh + 3)), c.upper_right);
        EXPECT_EQ(corner(At(f, 400 - hw + 3, 300 + hh - 4)), c.lower_left);
        EXPECT_EQ(corner(At(f, 400 + hw - 4, 300 + hh - 4)), c.lower_right);
        EXPECT_EQ(CameraPick(cam, 400 + hw / 2.0f, 300 - hh / 2.0f), EntityPtr(s));
        EXPECT_NEAR(PickedNZ(), -1, 1e-4f);
    }
}

// In view mode 1 a sprite's drawn size is its ScaleSprite alone, whatever the turns and scales
// of its parents and of its own entity; mode 2 keeps all of them.
TEST_F(SpriteAntiAliasTest, SpriteSizeUnderTurnedAndScaledParents) {
    struct Case {
        float pitch, yaw, roll, psx, psy, psz; // the parent
        float own_sx, own_sy;                  // ScaleSprite
        float entity_scale;                    // ScaleEntity on the sprite
        int width, height;
    };
    const Case cases[] = {{0, 0, 0, 1, 1, 1, 0.4f, 0.4f, 1, 32, 32},
                          {30, 40, 50, 1, 1, 1, 0.4f, 0.4f, 1, 32, 32},
                          {0, 0, 90, 1, 1, 1, 0.4f, 0.4f, 1, 32, 32},
                          {-80, 10, 170, 1, 1, 1, 0.4f, 0.4f, 1, 32, 32},
                          {30, 40, 50, 2, 0.5f, 3, 0.4f, 0.4f, 1, 32, 32},
                          {30, 40, 50, 1, 1, 1, 0.8f, 0.4f, 3, 64, 32},
                          {0, 0, 0, -1, 1, 1, 0.4f, 0.4f, 1, 32, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE("parent " + std::to_string(c.pitch) + "," + std::to_string(c.yaw) + "," +
                     std::to_string(c.roll) + " scaled " + std::to_string(c.psx) + "," +
                     std::to_string(c.psy) + "," + std::to_string(c.psz));
        CameraPtr cam = camera();
        PivotPtr parent = ObjectOf(CreatePivot(nullptr));
        PositionEntity(parent, 0, 0, 10, 0);
        RotateEntity(parent, c.pitch, c.yaw, c.roll, 0);
        ScaleEntity(parent, c.psx, c.psy, c.psz, 0);
        SpritePtr s = ObjectOf(CreateSprite(parent));
        ScaleEntity(s, c.entity_scale, c.entity_scale, c.entity_scale, 0);
        ScaleSprite(s, c.own_sx, c.own_sy);
        const Drawn d = drawn(render());
        EXPECT_NEAR(d.Width(), c.width, 1);
        EXPECT_NEAR(d.Height(), c.height, 1);
        EXPECT_NEAR(d.count, c.width * c.height, (c.width + c.height) * 2);
        EXPECT_NEAR((d.x0 + d.x1) / 2.0, 399.5, 1);
        EXPECT_NEAR((d.y0 + d.y1) / 2.0, 299.5, 1);
        FreeEntity(parent);
        FreeEntity(cam);
    }
    // Mode 2 draws with the entity: turned 90 about y it is seen edge-on and draws nothing.
    camera();
    PivotPtr parent = ObjectOf(CreatePivot(nullptr));
    RotateEntity(parent, 0, 90, 0, 0);
    SpritePtr s = ObjectOf(CreateSprite(parent));
    PositionEntity(s, 0, 0, 10, 1);
    SpriteViewMode(s, 2);
    EXPECT_EQ(drawn(render()).count, 0);
}

// Draws the left half of the display red and the right half dark blue on the 2D layer, as a
// game draws its background before the 3D world.
void redBackground() {
    Begin2D();
    SetBlend(SOLIDBLEND);
    SetAlpha(1);
    SetColor(255, 0, 0);
    DrawRect(0, 0, 400, 600);
    SetColor(0, 0, 80);
    DrawRect(400, 0, 400, 600);
    SetColor(255, 255, 255);
    End2D();
}

// A half-transparent white quad over a background kept from the 2D layer (the camera clears
// only its depth): anti-aliased, its inside reads what the plain frame reads, for every sample
// count, frame after frame; so do the background and the other cameras' viewports. Its edges
// come out averaged (the frame is anti-aliased, not drawn plain).
TEST_F(SpriteAntiAliasTest, AntiAliasingCompositesOverAKeptBackgroundOnce) {
    CameraPtr cam = camera();
    CameraClsMode(cam, 0, 1);
    CameraViewport(cam, 0, 0, 800, 500);
    CameraPtr strip = camera(); // a second camera that clears its own strip at the bottom
    CameraViewport(strip, 0, 500, 800, 100);
    CameraClsColor(strip, 0, 80, 0);
    MeshPtr m = ObjectOf(CreateCube(nullptr));
    PositionEntity(m, 0, 0, 6, 0);
    TurnEntity(m, 0, 0, 20, 0); // slanted edges, crossed by every sample pattern
    EntityFX(m, FULLBRIGHTFX);
    EntityAlpha(m, 0.5f);
    redBackground();
    const testseam::FrameCapture plain = render();
    // The cube over the red half and over the blue one, the background beside it on each
    // side, the strip.
    const std::pair<int, int> points[] = {
        {360, 250}, {440, 250}, {100, 100}, {700, 100}, {400, 550}};
    ASSERT_TRUE(Near(At(plain, 360, 250), Rgb(255, 128, 128), 1)) << Hex(At(plain, 360, 250));
    for (int samples : {2, 4, 8, 16}) {
        AntiAlias(samples);
        for (int frame = 0; frame < 2; ++frame) {
            redBackground();
            const testseam::FrameCapture f = render();
            for (auto [x, y] : points)
                EXPECT_TRUE(Near(At(f, x, y), At(plain, x, y), 1))
                    << samples << " samples, frame " << frame << ", pixel " << x << "," << y << ": "
                    << Hex(At(f, x, y)) << " against " << Hex(At(plain, x, y));
            // Along the cube's slanted outline, some 540 pixels long.
            EXPECT_GT(pixelsOffThePlainFrame(f, plain), 100) << samples << " samples";
        }
    }
}

// After an anti-aliased frame (whose edges come out averaged) the camera's matrices are those of
// a plain frame: projections and picks land on the same pixels.
TEST_F(SpriteAntiAliasTest, AntiAliasedFrameLeavesThePlainProjection) {
    CameraPtr cam = camera();
    PositionEntity(cam, 1, 2, -3, 0);
    TurnEntity(cam, 5, 10, 0, 0);
    MeshPtr m = ObjectOf(CreateCube(nullptr));
    PositionEntity(m, 2, 2, 8, 0);
    EntityPickMode(m, 2, 1);
    const testseam::FrameCapture plain = render();
    CameraProject(cam, 2.5f, 1.5f, 7);
    const float px = ProjectedX(), py = ProjectedY(), pz = ProjectedZ();
    // A pixel on the cube: its centre's projection.
    CameraProject(cam, 2, 2, 8);
    const float pick_x = std::round(ProjectedX()), pick_y = std::round(600 - ProjectedY());
    CameraPick(cam, pick_x, pick_y);
    const float hit_x = PickedX(), hit_y = PickedY(), hit_z = PickedZ();
    ASSERT_EQ(PickedEntity(), EntityPtr(m));
    const float in_view = EntityInView(m, cam);
    for (int samples : {4, 5, 16}) {
        AntiAlias(samples);
        EXPECT_GT(pixelsOffThePlainFrame(render(), plain), 200) << samples << " samples";
        CameraProject(cam, 2.5f, 1.5f, 7);
        EXPECT_EQ(ProjectedX(), px) << samples;
        EXPECT_EQ(ProjectedY(), py) << samples;
        EXPECT_EQ(ProjectedZ(), pz) << samples;
        EXPECT_EQ(CameraPick(cam, pick_x, pick_y), EntityPtr(m));
        EXPECT_EQ(PickedX(), hit_x) << samples;
        EXPECT_EQ(PickedY(), hit_y) << samples;
        EXPECT_EQ(PickedZ(), hit_z) << samples;
        EXPECT_EQ(EntityInView(m, cam), in_view) << samples;
    }
}

} // namespace
