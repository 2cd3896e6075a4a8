// Movers against what a game's level does to them: their own children, a lift rising under a
// rider, a door slid into a sphere, a slide on a ramp, a sphere pushed along a crease. Each case
// is checked against the geometry itself (the mover's surface never inside a box, a slide never
// longer than asked). Through the public command header only.
#include "engine/commands/commands.h"

#include "entity_fixture.h"
#include "two_sided_quad.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

class CollisionCasesTest : public SceneTest {};

constexpr int kMover = 1;
constexpr int kSolid = 2;
// How far a surface may sit inside what it touches: float rounding of a stand-off.
constexpr float kTolerance = 1e-3f;

// A box of the solid type: the cube -1..1 scaled by half-sizes (hx, hy, hz), centred on
// (x, y, z).
MeshRef Box(float x, float y, float z, float hx, float hy, float hz) {
    MeshRef box = CreateCube(nullptr);
    ScaleEntity(box, hx, hy, hz, 0);
    PositionEntity(box, x, y, z, 0);
    EntityType(box, kSolid, 0);
    return box;
}

// A mover of radii (rx, ry, rx) at (x, y, z), where its first move starts.
EntityRef Ellipsoid(float x, float y, float z, float rx, float ry) {
    PivotRef p = CreatePivot(nullptr);
    EntityRadius(p, rx, ry, rx);
    EntityType(p, kMover, 0);
    PositionEntity(p, x, y, z, 0);
    ResetEntity(p);
    return p;
}

// ---- A mover's own descendants ----

TEST_F(CollisionCasesTest, AMoverIsNeverStoppedByItsOwnDescendants) {
    struct Case {
        const char* name;
        bool grandchild; // the box a child of a child pivot
        bool wall;       // a box of the target type that is no descendant stands in the way
    };
    const Case cases[] = {
        {"child box", false, false},
        {"grandchild box", true, false},
        {"child box, a wall ahead", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        Collisions(kMover, kSolid, WORLDMESHCOLLISION, SLIDERESPONSE);
        const EntityRef mover = Ellipsoid(-3, 0, 0, 0.5f, 0.5f);
        EntityRef holder = mover;
        if (c.grandchild) {
            holder = CreatePivot(mover);
        }
        const MeshRef own = CreateCube(holder);
        ScaleEntity(own, 0.4f, 0.4f, 0.4f, 0);
        EntityType(own, kSolid, 0);
        if (c.wall) Box(3, 0, 0, 0.5f, 4, 4);
        UpdateWorld(1);
        MoveEntity(mover, 6, 0, 0);
        UpdateWorld(1);
        if (c.wall) {
            // Stopped by the wall's face at x 2.5, its radius off it.
            EXPECT_NEAR(EntityX(mover, 1), 2.0f, 0.01f);
            ASSERT_EQ(CountCollisions(mover), 1);
            EXPECT_NE(CollisionEntity(mover, 1), own);
        } else {
            EXPECT_FLOAT_EQ(EntityX(mover, 1), 3.0f);
            EXPECT_EQ(CountCollisions(mover), 0);
        }
    }
}

// ---- Targets moved into a mover ----

// A player (0.4 x 0.8) on a 4 x 0.4 x 4 lift that rises by rise a frame for frames frames; the
// program carries the player by the lift's move when carried, and pulls it down by gravity a
// frame. The player's feet never sink below the lift's top.
TEST_F(CollisionCasesTest, ARiderStaysOnTopOfARisingLift) {
    struct Case {
        const char* name;
        float rise;
        bool carried;
        float gravity;
    };
    const Case cases[] = {
        {"carried, 0.05 a frame", 0.05f, true, 0.0f},
        {"carried, 0.05 a frame, with gravity", 0.05f, true, 0.01f},
        {"at rest, 0.02 a frame", 0.02f, false, 0.0f},
        {"at rest, 0.035 a frame", 0.035f, false, 0.0f},
        {"at rest, 0.05 a frame", 0.05f, false, 0.0f},
        {"at rest, 0.05 a frame, with gravity", 0.05f, false, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        Collisions(kMover, kSolid, WORLDMESHCOLLISION, SLIDERESPONSE);
        const float half = 0.2f;
        const MeshRef lift = Box(0, 0, 0, 2, half, 2);
        const EntityRef player = Ellipsoid(0.3f, half + 0.8f + 0.01f, -0.2f, 0.4f, 0.8f);
        UpdateWorld(1);
        float worst = 0.0f;
        for (int frame = 0; frame < 60; ++frame) {
            TranslateEntity(lift, 0, c.rise, 0, 1);
            TranslateEntity(player, 0, (c.carried ? c.rise : 0.0f) - c.gravity, 0, 1);
            UpdateWorld(1);
            const float top = EntityY(lift, 1) + half;
            worst = std::min(worst, EntityY(player, 1) - (top + 0.8f));
        }
        EXPECT_GE(worst, -kTolerance);
        // Still on the lift, not thrown off it: within a few frames' rise of its top.
        EXPECT_LE(EntityY(player, 1), EntityY(lift, 1) + half + 0.8f + 0.1f + 60 * c.rise);
        EXPECT_NEAR(EntityX(player, 1), 0.3f, 1e-4f);
        EXPECT_NEAR(EntityZ(player, 1), -0.2f, 1e-4f);
    }
}

// A door (a 0.2 thick slab) slid along x into a sphere resting on nothing, 30 frames: the
// sphere is pushed ahead of it and never ends a frame inside it.
TEST_F(CollisionCasesTest, ADoorSlidIntoASpherePushesItOut) {
    struct Case {
        const char* name;
        float speed;
        float radius;
    };
    const Case cases[] = {
        {"slow door", 0.03f, 0.5f},
        {"door a fifth of the radius a frame", 0.1f, 0.5f},
        {"small sphere", 0.05f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        Collisions(kMover, kSolid, WORLDMESHCOLLISION, SLIDERESPONSE);
        const float half = 0.1f;
        const MeshRef door = Box(-1.0f, 0, 0, half, 2, 2);
        const EntityRef sphere = Ellipsoid(0, 0.3f, 0.4f, c.radius, c.radius);
        UpdateWorld(1);
        float worst = 1.0f;
        for (int frame = 0; frame < 30; ++frame) {
            TranslateEntity(door, c.speed, 0, 0, 1);
            UpdateWorld(1);
            const float face = EntityX(door, 1) + half;
            worst = std::min(worst, EntityX(sphere, 1) - c.radius - face);
        }
        EXPECT_GE(worst, -kTolerance);
        // Pushed along the door's move only.
        EXPECT_NEAR(EntityY(sphere, 1), 0.3f, 1e-4f);
        EXPECT_NEAR(EntityZ(sphere, 1), 0.4f, 1e-4f);
        EXPECT_GT(CountCollisions(sphere), 0);
    }
}

// ---- Slides ----

using quadtest::P;
using quadtest::Quad;

float Length(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

// How far the ellipsoid of radii r at c stands out of the plane through the origin with unit
// normal n: the centre's distance from the plane less the ellipsoid's reach along n (below 0:
// inside).
float Clearance(const P& c, const P& r, const P& n) {
    const float reach = Length(r.x * n.x, r.y * n.y, r.z * n.z);
    return c.x * n.x + c.y * n.y + c.z * n.z - reach;
}

P Where(const EntityRef& e) {
    return P{EntityX(e, 1), EntityY(e, 1), EntityZ(e, 1)};
}

// An ellipsoid resting just above a 45-degree ramp (the plane y = x) and pushed by one move: it
// never goes farther than the move asked, and ends outside the ramp.
TEST_F(CollisionCasesTest, ASlideIsNeverLongerThanTheMoveAsked) {
    struct Case {
        const char* name;
        P radii;
        P move;
    };
    const Case cases[] = {
        {"flat ellipsoid up the ramp", {1, 0.125f, 8}, {10, 0, 0}},
        {"flat ellipsoid into the ramp and across", {1, 0.125f, 8}, {7.07f, 0, 7.07f}},
        {"flat ellipsoid down into it", {1, 0.125f, 8}, {0, -10, 0}},
        {"long move", {1, 0.125f, 8}, {864.6f, 0, 0}},
        {"tall ellipsoid", {0.25f, 4, 1}, {10, 0, 3}},
        {"sphere", {1, 1, 1}, {10, 0, 0}},
    };
    const float s = std::sqrt(0.5f);
    const P normal{-s, s, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        Collisions(kMover, kSolid, WORLDMESHCOLLISION, SLIDERESPONSE);
        MeshRef ramp = CreateMesh(nullptr);
        Quad(CreateSurface(ramp, nullptr), {-2000, -2000, -2000}, {2000, 2000, -2000},
             {2000, 2000, 2000}, {-2000, -2000, 2000});
        EntityType(ramp, kSolid, 0);
        const float reach = Length(c.radii.x * s, c.radii.y * s, 0);
        const P start{0, (reach + 0.01f) / s, 0};
        const EntityRef mover = Ellipsoid(start.x, start.y, start.z, c.radii.x, c.radii.y);
        EntityRadius(mover, c.radii.x, c.radii.y, c.radii.z);
        UpdateWorld(1);
        TranslateEntity(mover, c.move.x, c.move.y, c.move.z, 1);
        UpdateWorld(1);
        const P end = Where(mover);
        const float asked = Length(c.move.x, c.move.y, c.move.z);
        EXPECT_LE(Length(end.x - start.x, end.y - start.y, end.z - start.z), asked * (1 + 1e-5f));
        EXPECT_GE(Clearance(end, c.radii, normal), -kTolerance);
        EXPECT_GT(CountCollisions(mover), 0);
    }
}

// A sphere in a V crease along z (two planes whose angle is angle degrees), resting in it or
// dropped from above into it, pushed down into it and 20 along it in one move: it slides along
// the crease the whole way, outside both planes.
TEST_F(CollisionCasesTest, ASpherePushedIntoACreaseSlidesAlongIt) {
    struct Case {
        float angle;
        float above; // how far above where it would touch both planes it starts
        float down;
    };
    const Case cases[] = {{10, 0.01f, 2}, {30, 0.01f, 0.5f}, {30, 0.01f, 20}, {45, 0.01f, 2},
                          {60, 0.01f, 2}, {60, 0.01f, 8},    {60, 0.5f, 2},   {60, 0.5f, 20},
                          {30, 3, 8},     {10, 3, 20},       {90, 0.01f, 2},  {120, 0.5f, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle) + ", above " + std::to_string(c.above) +
                     ", down " + std::to_string(c.down));
        ResetEngine();
        Collisions(kMover, kSolid, WORLDMESHCOLLISION, SLIDERESPONSE);
        const float half = c.angle * 3.14159265f / 360.0f;
        const float sx = std::sin(half), cy = std::cos(half);
        MeshRef crease = CreateMesh(nullptr);
        const SurfaceRef surf = CreateSurface(crease, nullptr);
        const float far = 60;
        Quad(surf, {0, 0, -far}, {-sx * far, cy * far, -far}, {-sx * far, cy * far, far},
             {0, 0, far});
        Quad(surf, {0, 0, -far}, {sx * far, cy * far, -far}, {sx * far, cy * far, far},
             {0, 0, far});
        EntityType(crease, kSolid, 0);
        const P left{cy, sx, 0}, right{-cy, sx, 0};
        const float r = 1;
        const EntityRef mover = Ellipsoid(0, r / sx + c.above, -20, r, r);
        UpdateWorld(1);
        TranslateEntity(mover, 0, -c.down, 20, 1);
        UpdateWorld(1);
        const P end = Where(mover);
        EXPECT_GE(end.z, -20 + 19.5f);
        EXPECT_LE(end.z, 0.0f + 1e-3f);
        EXPECT_GE(Clearance(end, {r, r, r}, left), -kTolerance);
        EXPECT_GE(Clearance(end, {r, r, r}, right), -kTolerance);
    }
}

} // namespace
