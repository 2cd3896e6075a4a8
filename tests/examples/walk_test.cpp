// examples/walk.cpp run for some frames: the player starts at its spawn point, held against a
// wall stops there and slides along it, is drawn at its collision size, comes back to the spawn
// point on R, and a click picks what is drawn under the pointer: the player itself, or a piece
// of furniture, which turns yellow and is named on screen.
#include "example_run.h"

#include <cmath>

int RunWalkExample();

namespace {
using namespace exampletest;

// As examples/walk.cpp builds the room: the inner faces of the walls lie at +-6, the player is
// a sphere of radius 0.5 spawned at (-4.5, -4.5) (the pillar at (-3, -3) stands between it and
// the room's middle) and moving 0.08 a frame, and the walls and furniture are of collision type
// 2.
constexpr int kSolidType = 2;
constexpr float kWallFace = 6.0f;
constexpr float kRadius = 0.5f;
constexpr float kSpeed = 0.08f;
constexpr float kSpawnX = -4.5f, kSpawnZ = -4.5f;

struct Position {
    float x = NAN, z = NAN;
};

Position where(const EntityRef& e) {
    return {EntityX(e, 1), EntityZ(e, 1)};
}

bool orange(std::uint32_t argb) {
    const Rgb c = Channels(argb);
    return c.r > 150 && c.r > c.g + 30 && c.g > c.b + 30;
}

TEST(WalkExample, PlayerStopsAtTheWallSlidesAlongItRespawnsAndAClickPicksWhatIsDrawn) {
    Position start, at_wall, held_longer, slid, respawned;
    std::string touching;
    std::uint32_t player_pixel = 0;
    // Across the player's middle on screen: pixels at 0.8 and at 1.5 radii left and right of
    // its centre.
    std::uint32_t inside[2] = {0, 0}, outside[2] = {0, 0};
    Pixel crate_top;
    testseam::FrameCapture before_click, after_click;
    EntityRef picked, picked_player;

    const int status = RunExample(&RunWalkExample, 220, [&](int frame) {
        const EntityRef player = FindEntity("player");
        if (!player) return;
        switch (frame) {
        case 1:
            start = where(player);
            HoldKey(SDLK_UP, true); // north, straight at the wall 10 units away
            break;
        case 150:
            at_wall = where(player);
            break;
        case 160:
            held_longer = where(player);
            HoldKey(SDLK_RIGHT, true); // north-east: into the wall and along it
            break;
        case 190: {
            slid = where(player);
            const EntityRef hit = EntityCollided(player, kSolidType);
            touching = hit ? EntityName(hit) : "";
            HoldKey(SDLK_UP, false);
            HoldKey(SDLK_RIGHT, false);
            const CameraRef camera = FirstCamera();
            const testseam::FrameCapture shot = testseam::CaptureFrame();
            const Pixel p = Project(camera, slid.x, kRadius, slid.z);
            player_pixel = shot.Pixel(p.x, p.y);
            for (int side = 0; side < 2; ++side) {
                const float sign = side ? 1.0f : -1.0f;
                const Pixel in = Project(camera, slid.x + sign * 0.8f * kRadius, kRadius, slid.z);
                const Pixel out = Project(camera, slid.x + sign * 1.5f * kRadius, kRadius, slid.z);
                inside[side] = shot.Pixel(in.x, in.y);
                outside[side] = shot.Pixel(out.x, out.y);
            }
            MaybeSaveFrame("walk_slid");
            HoldKey(SDLK_r, true); // back to the spawn point, past the pillar
            break;
        }
        case 192:
            HoldKey(SDLK_r, false);
            break;
        case 195: {
            respawned = where(player);
            // The player's middle, clicked.
            const Pixel p = Project(FirstCamera(), respawned.x, kRadius, respawned.z);
            testseam::PushMouseMove(p.x, p.y);
            testseam::PushMouseClick(MouseButton::Left);
            break;
        }
        case 198:
            picked_player = PickedEntity();
            break;
        case 210: {
            // The middle of the crate's top face, clicked; the example sees the click in the
            // frame that follows.
            const EntityRef crate = FindEntity("red crate");
            if (!crate) return;
            crate_top = Project(FirstCamera(), EntityX(crate, 1), 1.0f, EntityZ(crate, 1));
            before_click = testseam::CaptureFrame();
            testseam::PushMouseMove(crate_top.x, crate_top.y);
            testseam::PushMouseClick(MouseButton::Left);
            break;
        }
        case 213:
            after_click = testseam::CaptureFrame();
            picked = PickedEntity();
            MaybeSaveFrame("walk_picked");
            break;
        default:
            break;
        }
    });
    ASSERT_EQ(status, 0);

    // Standing at the spawn point from the first frame on, not swept to it from elsewhere.
    EXPECT_NEAR(start.x, kSpawnX, 1e-4f);
    EXPECT_NEAR(start.z, kSpawnZ, 1e-4f);

    // Walking north: stopped with its surface on the wall's face, not a step further after ten
    // more frames of the key held, and not moved sideways.
    EXPECT_NEAR(at_wall.z, kWallFace - kRadius, 0.02f);
    EXPECT_LE(at_wall.z, kWallFace - kRadius + 1e-3f);
    EXPECT_NEAR(held_longer.z, at_wall.z, 1e-3f);
    EXPECT_NEAR(held_longer.x, start.x, 1e-3f);

    // Then north-east for 30 frames: the northward half of each step is taken back by the
    // wall, the eastward half slides along it.
    const float along = 30 * kSpeed / std::sqrt(2.0f);
    EXPECT_NEAR(slid.z, at_wall.z, 0.02f);
    EXPECT_LE(slid.z, kWallFace - kRadius + 1e-3f);
    EXPECT_GT(slid.x - held_longer.x, 0.8f * along);
    EXPECT_LT(slid.x - held_longer.x, 1.05f * along);
    EXPECT_EQ(touching, "north wall");
    // And the picture shows it there: the orange sphere at its reported place.
    // At the size it collides at: orange 0.8 radii either side of its centre, not 1.5 radii out.
    EXPECT_TRUE(orange(player_pixel)) << "the player's pixel is " << Describe(player_pixel);
    for (int side = 0; side < 2; ++side) {
        EXPECT_TRUE(orange(inside[side])) << "inside the player: " << Describe(inside[side]);
        EXPECT_FALSE(orange(outside[side])) << "beside the player: " << Describe(outside[side]);
    }

    // R put it back at the spawn point, through the pillar in between.
    EXPECT_NEAR(respawned.x, kSpawnX, 1e-4f);
    EXPECT_NEAR(respawned.z, kSpawnZ, 1e-4f);
    // A click on the player picks the player, not what lies behind it.
    EXPECT_EQ(EntityName(picked_player), "player");

    // The click on the crate picked it: it turned from red to yellow, and its name came up in
    // the text's second line (rows 30 to 45), which nothing else changed.
    ASSERT_FALSE(before_click.rgba.empty());
    ASSERT_FALSE(after_click.rgba.empty());
    EXPECT_EQ(EntityName(picked), "red crate");
    const std::uint32_t was = before_click.Pixel(crate_top.x, crate_top.y);
    const std::uint32_t now = after_click.Pixel(crate_top.x, crate_top.y);
    const Rgb red = Channels(was), yellow = Channels(now);
    EXPECT_TRUE(red.r > 100 && red.r > 2 * red.g && red.r > 2 * red.b)
        << "before the click the crate is " << Describe(was);
    EXPECT_TRUE(yellow.r > 150 && yellow.g > 120 && yellow.g > 2 * yellow.b)
        << "after the click the crate is " << Describe(now);
    EXPECT_GT(CountChanged(before_click, after_click, 0, 30, 399, 45, 8), 20);
    EXPECT_EQ(CountChanged(before_click, after_click, 0, 0, 399, 29, 8), 0);
}

} // namespace
