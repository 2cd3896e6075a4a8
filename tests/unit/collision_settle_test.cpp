// A pass settles each mover against everything it may meet at once: a level made of separate
// entities stops a mover as one mesh would, whatever the order of the rules and the entities,
// and copies collide as their sources do. Through the public command header only.
#include "engine/commands/commands_anim.h"
#include "engine/commands/commands_collision.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_mesh.h"
#include "engine/commands/commands_pick.h"

#include "entity_fixture.h"
#include "two_sided_quad.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

class CollisionSettleTest : public SceneTest {};

// The next case starts with an empty world and no rules.
void FreeEverything() {
    ResetEngine();
}

using quadtest::P;
using quadtest::Quad;

// The floor: y = 0 from -20 to 20 on x and z.
MeshRef Floor(int type) {
    MeshRef m = CreateMesh(nullptr);
    Quad(CreateSurface(m, nullptr), {-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20});
    EntityType(m, type, 0);
    return m;
}

// A ramp of its own: a wedge from x = 3 to x = 9 across z -4..4, its underside at height gap,
// its near side a wall of height 0.6 at x = 3, its top rising to gap + 3 at x = 9.
MeshRef Ramp(int type, float gap) {
    MeshRef m = CreateMesh(nullptr);
    const SurfaceRef s = CreateSurface(m, nullptr);
    const float lo = gap, front = gap + 0.6f, top = gap + 3.0f;
    Quad(s, {3, lo, -4}, {3, front, -4}, {3, front, 4}, {3, lo, 4});     // near side
    Quad(s, {3, front, -4}, {9, top, -4}, {9, top, 4}, {3, front, 4});   // slope
    Quad(s, {3, lo, -4}, {9, lo, -4}, {9, lo, 4}, {3, lo, 4});           // underside
    Quad(s, {9, lo, -4}, {9, top, -4}, {9, top, 4}, {9, lo, 4});         // back
    EntityType(m, type, 0);
    return m;
}

EntityRef Walker(int type, float x, float y, float z, float rx, float ry) {
    PivotRef p = CreatePivot(nullptr);
    EntityRadius(p, rx, ry, rx);
    EntityType(p, type, 0);
    PositionEntity(p, x, y, z, 1);
    return p;
}

TEST_F(CollisionSettleTest, ARampOfItsOwnStopsAWalkerAsOneMeshWould) {
    // A 0.45 x 0.9 ellipsoid walks along the floor into the near side of a ramp that is an
    // entity of its own, falling a little each frame as a game's gravity pulls it. However
    // high the ramp's underside (each gap smaller than the walker), and in either list order
    // of floor and ramp, it neither sinks into the floor, nor enters the ramp's side, nor is
    // carried under the ramp.
    for (const float gap : {0.0f, 0.15f, 0.3f, 0.45f, 0.9f, 1.2f, 1.5f}) {
        for (const bool ramp_first : {false, true}) {
            FreeEverything();
            ClearCollisions();
            Collisions(1, 2, WORLDMESHCOLLISION, SLIDERESPONSE);
            MeshRef ramp, floor;
            if (ramp_first) {
                ramp = Ramp(2, gap);
                floor = Floor(2);
            } else {
                floor = Floor(2);
                ramp = Ramp(2, gap);
            }
            EntityRef walker = Walker(1, 0, 0.91f, 0, 0.45f, 0.9f);
            UpdateWorld(1);
            const std::string what = "gap " + std::to_string(gap) +
                                     (ramp_first ? ", ramp first" : ", floor first");
            const float front = gap + 0.6f;
            for (int frame = 0; frame < 40; ++frame) {
                TranslateEntity(walker, 0.35f, -0.3f, 0.05f, 1);
                UpdateWorld(1);
                const float x = EntityX(walker, 1), y = EntityY(walker, 1);
                ASSERT_GE(y, 0.9f - 1e-3f) << what << ", frame " << frame << ": into the floor";
                ASSERT_FALSE(x > 3.0f && y < gap + 0.9f - 1e-3f)
                    << what << ", frame " << frame << ": under the ramp at " << x << ", " << y;
                if (x > 3.0f - 0.45f && x <= 3.0f) {
                    // The ellipsoid's section in the plane of the near side, against the side.
                    const float f = (3.0f - x) / 0.45f;
                    const float half = 0.9f * std::sqrt(std::max(0.0f, 1.0f - f * f));
                    ASSERT_FALSE(y - half < front - 1e-3f && y + half > gap + 1e-3f)
                        << what << ", frame " << frame << ": into the ramp's side at " << x
                        << ", " << y;
                }
            }
            // It walked up to the ramp: against its side, or (a low step) onto it.
            EXPECT_GT(EntityX(walker, 1), 2.5f) << what;
        }
    }
}

TEST_F(CollisionSettleTest, MoversCrowdingAtAWallStayOutOfItInEitherRuleOrder) {
    // Four movers pushed into a 2-unit-thick wall (a cube: its faces are met from outside
    // only) and toward each other every frame: none enters the wall or another, whichever
    // rule was declared first and whatever the list order.
    for (const bool level_first : {true, false}) {
        for (const bool wall_first : {true, false}) {
            FreeEverything();
            ClearCollisions();
            if (level_first) Collisions(1, 3, WORLDMESHCOLLISION, SLIDERESPONSE);
            Collisions(1, 1, SPHERECOLLISION, SLIDERESPONSE);
            if (!level_first) Collisions(1, 3, WORLDMESHCOLLISION, SLIDERESPONSE);
            MeshRef wall;
            const auto make_wall = [&] {
                wall = CreateCube(nullptr);
                ScaleEntity(wall, 1, 3, 5, 0); // x from 4 to 6
                PositionEntity(wall, 5, 0, 0, 0);
                EntityType(wall, 3, 0);
            };
            if (wall_first) make_wall();
            std::vector<EntityRef> movers;
            for (int i = 0; i < 4; ++i) {
                movers.push_back(Walker(1, -2.0f - 1.2f * float(i), 0, 0.3f * float(i - 2), 0.5f,
                                        0.5f));
            }
            if (!wall_first) make_wall();
            const std::string what = std::string(level_first ? "level rule first" : "mover rule first") +
                                     (wall_first ? ", wall first" : ", wall last");
            for (int frame = 0; frame < 30; ++frame) {
                for (std::size_t i = 0; i < movers.size(); ++i) {
                    // All toward the same spot of the wall, squeezing together.
                    const float z = EntityZ(movers[i], 1);
                    TranslateEntity(movers[i], 0.6f, 0, -0.2f * z, 1);
                }
                UpdateWorld(1);
                for (std::size_t i = 0; i < movers.size(); ++i) {
                    const float x = EntityX(movers[i], 1);
                    ASSERT_LE(x, 4.0f - 0.5f + 1e-3f)
                        << what << ", frame " << frame << ": mover " << i << " entered the wall";
                    for (std::size_t j = i + 1; j < movers.size(); ++j) {
                        const float dx = x - EntityX(movers[j], 1);
                        const float dy = EntityY(movers[i], 1) - EntityY(movers[j], 1);
                        const float dz = EntityZ(movers[i], 1) - EntityZ(movers[j], 1);
                        ASSERT_GE(std::sqrt(dx * dx + dy * dy + dz * dz), 1.0f - 1e-3f)
                            << what << ", frame " << frame << ": movers " << i << " and " << j
                            << " overlap";
                    }
                }
            }
            // They reached the wall: the first stands against it.
            float front = -1e9f;
            for (const EntityRef& m : movers) front = std::max(front, EntityX(m, 1));
            EXPECT_NEAR(front, 3.5f, 0.02f) << what;
        }
    }
}

// Distance from (x, y, z) to the axis-aligned box lo..hi (0 inside).
float BoxDistance(P p, P lo, P hi) {
    const float dx = std::max({lo.x - p.x, 0.0f, p.x - hi.x});
    const float dy = std::max({lo.y - p.y, 0.0f, p.y - hi.y});
    const float dz = std::max({lo.z - p.z, 0.0f, p.z - hi.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST_F(CollisionSettleTest, EllipsoidsBoxesAndMeshesMixedNeverLetAMoverIn) {
    // A room of boxes (cubes, one with an octree, one met in its own space), a floor, and
    // standing ellipsoids, by four rules in one pass: a mover wandering through it with
    // gravity never ends a frame inside any of them, and records what it met in order.
    FreeEverything();
    ClearCollisions();
    Collisions(1, 4, SPHERECOLLISION, SLIDERESPONSE);
    Collisions(1, 2, WORLDMESHCOLLISION, SLIDERESPONSE);
    Collisions(1, 3, LOCALMESHCOLLISION, SLIDERESPONSE);
    Collisions(1, 5, WORLDMESHCOLLISION, SLOPESTOPRESPONSE);
    Floor(5);
    struct Box {
        P centre, half;
        int type;
    };
    const Box boxes[] = {{{4, 1, 0}, {1, 1, 3}, 2},   {{-4, 1.5f, 2}, {2, 1.5f, 1}, 3},
                         {{0, 0.5f, 5}, {3, 0.5f, 1}, 2}, {{0, 1, -5}, {1, 1, 1}, 3},
                         {{6, 0.5f, 6}, {1, 0.5f, 1}, 2}};
    int n = 0;
    for (const Box& b : boxes) {
        MeshRef cube = CreateCube(nullptr);
        ScaleEntity(cube, b.half.x, b.half.y, b.half.z, 0);
        PositionEntity(cube, b.centre.x, b.centre.y, b.centre.z, 0);
        if (n++ == 0) CreateOctree(cube, 1, 0);
        EntityType(cube, b.type, 0);
    }
    const P balls[] = {{2, 0.5f, 3}, {-2, 0.5f, -2}, {-1, 0.5f, 2.5f}};
    for (const P& b : balls) Walker(4, b.x, b.y, b.z, 0.5f, 0.5f);
    EntityRef mover = Walker(1, 0, 0.61f, 0, 0.6f, 0.6f);
    UpdateWorld(1);
    unsigned state = 12345u;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24) - 0.5f;
    };
    int impacts = 0;
    for (int frame = 0; frame < 400; ++frame) {
        // The draws one after the other (the order of a call's arguments is the compiler's
        // choice), and a pull toward the room's middle: the walk stays among the obstacles and
        // never reaches the floor's edge, off which the mover would rightly fall.
        const float dx = 1.6f * next() - 0.05f * EntityX(mover, 1);
        const float dz = 1.6f * next() - 0.05f * EntityZ(mover, 1);
        TranslateEntity(mover, dx, -0.3f, dz, 1);
        UpdateWorld(1);
        const P at{EntityX(mover, 1), EntityY(mover, 1), EntityZ(mover, 1)};
        ASSERT_LT(std::max(std::fabs(at.x), std::fabs(at.z)), 20.0f - 0.6f)
            << "frame " << frame << ": the walk left the floor";
        ASSERT_GE(at.y, 0.6f - 1e-3f) << "frame " << frame << ": into the floor";
        for (const Box& b : boxes) {
            const P lo{b.centre.x - b.half.x, b.centre.y - b.half.y, b.centre.z - b.half.z};
            const P hi{b.centre.x + b.half.x, b.centre.y + b.half.y, b.centre.z + b.half.z};
            ASSERT_GE(BoxDistance(at, lo, hi), 0.6f - 1e-3f) << "frame " << frame << ": into a box";
        }
        for (const P& b : balls) {
            const float d = std::hypot(at.x - b.x, at.y - b.y, at.z - b.z);
            ASSERT_GE(d, 1.1f - 1e-3f) << "frame " << frame << ": into a ball";
        }
        // One impact per thing met, each a different entity.
        for (int i = 1; i <= CountCollisions(mover); ++i) {
            for (int j = i + 1; j <= CountCollisions(mover); ++j)
                EXPECT_NE(CollisionEntity(mover, i), CollisionEntity(mover, j));
        }
        impacts += CountCollisions(mover);
    }
    EXPECT_GT(impacts, 400) << "the mover must keep meeting things";
}

TEST_F(CollisionSettleTest, ImpactsComeInTheOrderTheyHappen) {
    // Sliding along a wall into a second wall ahead of it, the two entities listed in the
    // other order: the wall met first is impact 1.
    FreeEverything();
    ClearCollisions();
    Collisions(1, 2, WORLDMESHCOLLISION, SLIDERESPONSE);
    MeshRef ahead = CreateMesh(nullptr);
    Quad(CreateSurface(ahead, nullptr), {-10, -5, 8}, {10, -5, 8}, {10, 5, 8}, {-10, 5, 8});
    EntityType(ahead, 2, 0);
    NameEntity(ahead, "ahead");
    MeshRef side = CreateMesh(nullptr);
    Quad(CreateSurface(side, nullptr), {3, -5, -10}, {3, -5, 10}, {3, 5, 10}, {3, 5, -10});
    EntityType(side, 2, 0);
    NameEntity(side, "side");
    EntityRef mover = Walker(1, 0, 0, 0, 1, 1);
    UpdateWorld(1);
    TranslateEntity(mover, 6, 0, 10, 1);
    UpdateWorld(1);
    ASSERT_EQ(CountCollisions(mover), 2);
    EXPECT_EQ(EntityName(CollisionEntity(mover, 1)), "side");
    EXPECT_EQ(EntityName(CollisionEntity(mover, 2)), "ahead");
    EXPECT_NEAR(EntityX(mover, 1), 2.0f, 0.01f);
    EXPECT_NEAR(EntityZ(mover, 1), 7.0f, 0.01f);
}

TEST_F(CollisionSettleTest, ACopiedPivotCollidesAsItsSourceDoes) {
    // An enemy made the usual way: a pivot with a model as its child, copied; the copy stops
    // at the wall as the source does.
    FreeEverything();
    ClearCollisions();
    Collisions(1, 2, WORLDMESHCOLLISION, SLIDERESPONSE);
    MeshRef wall = CreateMesh(nullptr);
    Quad(CreateSurface(wall, nullptr), {5, -5, -10}, {5, -5, 10}, {5, 5, 10}, {5, 5, -10});
    EntityType(wall, 2, 0);
    NameEntity(wall, "wall");
    PivotRef enemy = CreatePivot(nullptr);
    EntityRadius(enemy, 0.5f, 1.0f, 0.5f);
    EntityType(enemy, 1, 0);
    EntityPickMode(enemy, SPHEREPICK, 0);
    EntityBox(enemy, -1, -2, -1, 2, 4, 2);
    CreateCube(enemy);
    EntityRef copy = CopyEntity(enemy, nullptr);
    EXPECT_EQ(GetEntityType(copy), 1);
    // The source at z = 0, the copy at z = 3, both walking 10 into the wall at x = 5.
    PositionEntity(copy, 0, 0, 3, 1);
    for (const EntityRef& e : {EntityRef(enemy), copy}) {
        ResetEntity(e);
        TranslateEntity(e, 10, 0, 0, 1);
    }
    UpdateWorld(1);
    for (const EntityRef& e : {EntityRef(enemy), copy}) {
        EXPECT_NEAR(EntityX(e, 1), 4.5f, 0.01f);
        EXPECT_EQ(CountCollisions(e), 1);
        EXPECT_EQ(EntityName(CollisionEntity(e, 1)), "wall");
    }
}

} // namespace
