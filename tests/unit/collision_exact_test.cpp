// The swept sphere against triangles held against an exact reckoning in double
// (collision_oracle.h): the oracle's own check, then the geometry where float arithmetic or a
// skipped test let a sphere in or put it in the wrong place: sharp edges, long edges, huge
// triangles. Through the public command header, as a program moves things.
#include "engine/commands/commands.h"

#include "collision_oracle.h"
#include "collision_solids.h"
#include "entity_fixture.h"

#include <cfloat>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using oracle::Vec;

class CollisionExactTest : public SceneTest {};

double Uniform(std::mt19937& rng, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

Vec RandomVec(std::mt19937& rng, double lo, double hi) {
    return {Uniform(rng, lo, hi), Uniform(rng, lo, hi), Uniform(rng, lo, hi)};
}

std::string Str(Vec v) {
    std::ostringstream s;
    s.precision(9);
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}

// ---- The oracle ----

TEST(CollisionOracle, NearestPointsAndSolidsByHand) {
    const oracle::Triangle t{Vec{0, 0, 0}, Vec{4, 0, 0}, Vec{0, 4, 0}};
    struct Case {
        Vec p, nearest;
    };
    const Case cases[] = {
        {{1, 1, 5}, {1, 1, 0}},   // over the face
        {{-2, -3, 1}, {0, 0, 0}}, // beyond a corner
        {{2, -5, -1}, {2, 0, 0}}, // beyond an edge
        {{4, 4, 0}, {2, 2, 0}},   // beyond the long edge, in the plane
        {{9, 1, 0}, {4, 0, 0}},   // beyond the far corner
    };
    for (const Case& c : cases) {
        const Vec q = oracle::NearestOnTriangle(c.p, t);
        EXPECT_NEAR(oracle::Length(q - c.nearest), 0, 1e-12) << Str(c.p) << " -> " << Str(q);
    }
    const oracle::Solid box{solids::Triangles(solids::Box({-1, -2, -3}, {1, 2, 3}))};
    EXPECT_NEAR(oracle::SignedDistance({0, 0, 0}, box), -1, 1e-12);
    EXPECT_NEAR(oracle::SignedDistance({0.5, 1.5, 0}, box), -0.5, 1e-12);
    EXPECT_NEAR(oracle::SignedDistance({4, 0, 0}, box), 3, 1e-12);
    EXPECT_NEAR(oracle::SignedDistance({4, 6, 3}, box), 5, 1e-12);
}

TEST(CollisionOracle, SweepMeetsFaceEdgeAndCornerWhereTheDistanceSays) {
    const oracle::Triangle t{Vec{0, 0, 0}, Vec{4, 0, 0}, Vec{0, 4, 0}};
    // Straight onto the face from z = 3: touches at z = 1, a third of the way along z -6.
    auto face = oracle::SweepUnitSphere({1, 1, 3}, {0, 0, -6}, t);
    ASSERT_TRUE(face.has_value());
    EXPECT_NEAR(face->t, 2.0 / 6, 1e-12);
    EXPECT_NEAR(oracle::Length(face->point - Vec{1, 1, 0}), 0, 1e-12);
    // Past the edge y = 0 at height 0.6: meets the edge where its distance is 1 (y = -0.8).
    auto edge = oracle::SweepUnitSphere({2, -5, 0.6}, {0, 10, 0}, t);
    ASSERT_TRUE(edge.has_value());
    EXPECT_NEAR(edge->t, (5 - 0.8) / 10, 1e-12);
    EXPECT_NEAR(oracle::Length(edge->point - Vec{2, 0, 0}), 0, 1e-12);
    // Toward the corner (0, 0, 0) along the diagonal beyond it.
    auto corner = oracle::SweepUnitSphere({-3, -3, 0}, {3, 3, 0}, t);
    ASSERT_TRUE(corner.has_value());
    EXPECT_NEAR(corner->t, (std::sqrt(18.0) - 1) / std::sqrt(18.0), 1e-12);
    EXPECT_NEAR(oracle::Length(corner->point), 0, 1e-12);
    // Passing 1.01 beside the corner: clear.
    EXPECT_FALSE(oracle::SweepUnitSphere({-1.01, -5, 0}, {0, 10, 0}, t).has_value());

    // Random triangles and sweeps: the analytic sweep and the distance's first crossing of 1
    // agree on whether and when (sweeps that barely graze, within 1e-6, are left out).
    std::mt19937 rng(54);
    int hits = 0, compared = 0;
    for (int i = 0; i < 3000; ++i) {
        const oracle::Triangle tri{RandomVec(rng, -3, 3), RandomVec(rng, -3, 3),
                                   RandomVec(rng, -3, 3)};
        const Vec p = RandomVec(rng, -6, 6);
        const Vec v = RandomVec(rng, -8, 8);
        double closest = 1e300;
        for (int k = 0; k <= 2000; ++k)
            closest = std::min(closest, oracle::DistanceToTriangle(p + v * (k / 2000.0), tri));
        if (std::fabs(closest - 1) < 1e-3) continue;
        const auto a = oracle::SweepUnitSphere(p, v, tri);
        const auto b = oracle::SweepByDistance(p, v, tri);
        ++compared;
        ASSERT_EQ(a.has_value(), b.has_value()) << i;
        if (!a) continue;
        ++hits;
        EXPECT_NEAR(a->t, b->t, 1e-6) << i;
        EXPECT_NEAR(oracle::Length(a->point - b->point), 0, 1e-4) << i;
        if (a->t > 0) {
            EXPECT_NEAR(oracle::Length(p + v * a->t - a->point), 1, 1e-9) << i;
        }
    }
    EXPECT_GT(compared, 2500);
    EXPECT_GT(hits, 150);
}

// ---- The engine against it ----

// A sphere (or ellipsoid) mover of collision type 1.
EntityRef Mover(Vec radii) {
    PivotRef p = CreatePivot(nullptr);
    EntityRadius(p, float(radii.x), float(radii.y), float(radii.z));
    EntityType(p, 1, 0);
    return p;
}

// Puts the mover at from (no sweep), then moves it to to and runs the world step.
Vec MoveFromTo(const EntityRef& mover, Vec from, Vec to) {
    PositionEntity(mover, float(from.x), float(from.y), float(from.z), 1);
    ResetEntity(mover);
    PositionEntity(mover, float(to.x), float(to.y), float(to.z), 1);
    UpdateWorld(1);
    return {EntityX(mover, 1), EntityY(mover, 1), EntityZ(mover, 1)};
}

// A world of one solid of type 2 that movers of type 1 slide against (method 2); the solid
// as it stands in the world.
oracle::Solid OneSolid(const solids::Shape& shape) {
    ResetEngine();
    Collisions(1, 2, WORLDMESHCOLLISION, SLIDERESPONSE);
    return solids::InWorld(shape, solids::Build(shape, 2));
}

TEST_F(CollisionExactTest, ShortMovesAtASharpEdgeNeverEndInsideThePrism) {
    // A prism 10 high whose top edge (along z) is 5 to 45 degrees sharp; a unit sphere makes
    // 2,000 short moves aimed at points near the edge, each from somewhere outside it. A face
    // whose plane the move leaves must still have its edges tested: none of the moves ends
    // inside.
    for (const double degrees : {5.0, 10.0, 20.0, 45.0}) {
        const double half = 10 * std::tan(degrees * M_PI / 360);
        const oracle::Solid solid =
            OneSolid(solids::Prism({0, 0, 0}, {-half, -10, 0}, {half, -10, 0}, -20, 20));
        const EntityRef ball = Mover({1, 1, 1});
        std::mt19937 rng{unsigned(degrees)};
        int inside = 0, moves = 0;
        std::string first;
        while (moves < 2000) {
            const Vec from{Uniform(rng, -3, 3), Uniform(rng, -4, 3), Uniform(rng, -5, 5)};
            if (oracle::SignedDistance(from, solid) < 1.01) continue;
            const Vec aim{Uniform(rng, -1.5, 1.5), Uniform(rng, -1, 2),
                          from.z + Uniform(rng, -1, 1)};
            Vec dir = aim - from;
            dir = dir * (Uniform(rng, 0.1, 2.0) / oracle::Length(dir));
            const Vec end = MoveFromTo(ball, from, from + dir);
            ++moves;
            const double d = oracle::SignedDistance(end, solid);
            if (d < 1 - 1e-3) {
                if (inside++ == 0) {
                    first = "from " + Str(from) + " by " + Str(dir) + " ends " + Str(end) +
                            ", distance " + std::to_string(d);
                }
            }
        }
        EXPECT_EQ(inside, 0) << degrees << " degrees: moves ending inside of " << moves
                             << "; first: " << first;
    }
}

TEST_F(CollisionExactTest, FallsOntoTheDiagonalOfALongQuadMeetItWhereTheOracleSays) {
    // A flat quad floor 1,000 and 10,000 across, two triangles meeting along its diagonal; a
    // unit sphere falls onto points near the diagonal, slanting. The first impact is where the
    // exact sweep meets the floor, and the sphere ends on the floor, its slide carrying it as
    // far across as the fall asked.
    for (const double size : {1000.0, 10000.0}) {
        const double h = size / 2;
        const oracle::Solid solid = OneSolid(solids::Box({-h, -10, -h}, {h, 0, h}));
        const EntityRef ball = Mover({1, 1, 1});
        std::mt19937 rng{unsigned(size)};
        int off = 0, far = 0;
        double worst_impact = 0, worst_end = 0;
        for (int i = 0; i < 200; ++i) {
            const double u = Uniform(rng, -0.95 * h, 0.95 * h);
            const double across = Uniform(rng, -0.5, 0.5);
            const Vec from{u + across, Uniform(rng, 1.5, 6), u - across};
            const Vec by{Uniform(rng, -2, 2), -from.y - 1, Uniform(rng, -2, 2)};
            const auto exact = oracle::SweepUnitSphere(from, by, solid.tris);
            ASSERT_TRUE(exact.has_value());
            const Vec end = MoveFromTo(ball, from, from + by);
            ASSERT_GE(CountCollisions(ball), 1) << i;
            const Vec impact{CollisionX(ball, 1), CollisionY(ball, 1), CollisionZ(ball, 1)};
            const double impact_off = oracle::Length(impact - exact->point);
            // Where the slide ends: straight below the asked end, on the floor.
            const double end_off = oracle::Length(end - Vec{from.x + by.x, 1.005, from.z + by.z});
            worst_impact = std::max(worst_impact, impact_off);
            worst_end = std::max(worst_end, end_off);
            off += impact_off > 0.01;
            far += end_off > 0.02;
        }
        EXPECT_EQ(off, 0) << size << " across: impacts off the exact contact by more than 0.01; "
                          << "worst " << worst_impact;
        EXPECT_EQ(far, 0) << size << " across: ends off the slide by more than 0.02; worst "
                          << worst_end;
    }
}

TEST_F(CollisionExactTest, MoversBesideHugeSlabsNeitherStallNorSink) {
    // A slab 10,000 to 500,000 radii across (a unit sphere walking on it, pushed along and
    // down each move as gravity would): the walk carries it along as far as asked (within the
    // stand-off) and never into the slab. Near the middle, where the slab's corners are far,
    // and anywhere on it.
    for (const double size : {1e4, 1e5, 5e5}) {
        for (const bool anywhere : {false, true}) {
            const double h = size / 2;
            const oracle::Solid solid = OneSolid(solids::Box({-h, -50, -h}, {h, 0, h}));
            const EntityRef ball = Mover({1, 1, 1});
            std::mt19937 rng(unsigned(size) + anywhere);
            const double reach = anywhere ? 0.9 * h : 100;
            int stalls = 0, sunk = 0;
            std::string first;
            for (int i = 0; i < 300; ++i) {
                const Vec from{Uniform(rng, -reach, reach), Uniform(rng, 1.2, 1.6),
                               Uniform(rng, -reach, reach)};
                const Vec by{Uniform(rng, -2, 2), -0.8, Uniform(rng, -2, 2)};
                const Vec end = MoveFromTo(ball, from, from + by);
                // Float resolution where the mover stands, in radii.
                const double grain = FLT_EPSILON * std::max(std::fabs(from.x), std::fabs(from.z));
                const double along = std::hypot(end.x - from.x, end.z - from.z);
                const double asked = std::hypot(by.x, by.z);
                const bool stalled = along < asked - 0.05 - 16 * grain;
                const bool in = oracle::SignedDistance(end, solid) < 1 - 1e-3 - 2 * grain;
                if ((stalled || in) && first.empty()) {
                    first = "from " + Str(from) + " by " + Str(by) + " ends " + Str(end);
                }
                stalls += stalled;
                sunk += in;
            }
            const std::string what = std::to_string(size) + (anywhere ? " anywhere" : " middle");
            EXPECT_EQ(stalls, 0) << what << ": stalled of 300; first " << first;
            EXPECT_EQ(sunk, 0) << what << ": ended inside of 300; first " << first;
        }
    }
}

} // namespace
