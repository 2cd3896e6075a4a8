// Collide-and-slide held against the exact reckoning of collision_oracle.h over random worlds:
// boxes, wedges, thin walls, slabs, ramps and creases, scaled, rotated (some mirrored) and
// parented, met by spheres and ellipsoids of radius 0.01 to 50 moving from rest to tunnelling
// speed. For every move:
// - outside: a mover that starts outside every solid ends outside every one;
// - no farther: it moves no farther than asked;
// - clear: a move with no impact sweeps clear of every solid, and ends where it was put;
// - first impact: the first impact lies on a solid where the sphere swept from the start first
//   touches one.
// Tolerances, in radii of the mover's ellipsoid: 1e-3, plus a few units of float resolution
// at the move's coordinates and length (counted in radii) where float rounding is unavoidable.
// A failure names its world's seed and move; the fixtures below the generator keep the ones
// found. Through the public command header, as a program moves things.
#include "engine/commands/commands.h"

#include "collision_oracle.h"
#include "collision_solids.h"
#include "entity_fixture.h"

#include <cfloat>
#include <cmath>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using oracle::Vec;

class CollisionPropertyTest : public SceneTest {};

double Uniform(std::mt19937& rng, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

bool Chance(std::mt19937& rng, double p) {
    return Uniform(rng, 0, 1) < p;
}

std::string Str(Vec v) {
    std::ostringstream s;
    s.precision(9);
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}

Vec Position(const EntityRef& e) {
    return {EntityX(e, 1), EntityY(e, 1), EntityZ(e, 1)};
}

double MaxAbs(Vec v) {
    return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

// ---- The worlds ----

// What a world is made of and how it is met.
struct Recipe {
    // Every placement scales its axes alike (method 4 meets a sphere alike in any axes then).
    bool uniform = false;
    int method = WORLDMESHCOLLISION;
    bool octrees = false;
};

// One solid of a world, as a shape in its own space around the origin, of size about unit.
solids::Shape RandomShape(std::mt19937& rng, double unit, std::string& kind) {
    const auto u = [&](double lo, double hi) { return Uniform(rng, lo, hi) * unit; };
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0: {
        kind = "box";
        const Vec h{u(0.2, 2), u(0.2, 2), u(0.2, 2)};
        return solids::Box(h * -1, h);
    }
    case 1: {
        kind = "wedge";
        const double l = u(0.5, 2), h = u(0.3, 3);
        const double apex = Uniform(rng, -1, 1) * l;
        return solids::Extrude({{-l, 0, 0}, {apex, h, 0}, {l, 0, 0}}, -u(0.5, 2), u(0.5, 2));
    }
    case 2: {
        kind = "thin wall";
        // Down to 0.01 thick (of a unit of 1).
        const double t = unit * std::pow(10.0, Uniform(rng, -2, -0.7)) / 2;
        return solids::Box({-u(0.5, 3), -u(0.5, 3), -t}, {u(0.5, 3), u(0.5, 3), t});
    }
    case 3: {
        kind = "slab";
        const double t = u(0.05, 0.5);
        return solids::Box({-u(3, 10), -t, -u(3, 10)}, {u(3, 10), t, u(3, 10)});
    }
    case 4: {
        kind = "ramp";
        const double l = u(1, 5), h = l * Uniform(rng, 0.1, 1.0);
        return solids::Extrude({{-l, 0, 0}, {l, h, 0}, {l, 0, 0}}, -u(0.5, 3), u(0.5, 3));
    }
    default: {
        // One side of a V crease (the other is the next solid, mirrored in x).
        kind = "crease side";
        const double l = u(1, 4), slope = std::tan(Uniform(rng, 10, 70) * M_PI / 180);
        return solids::Extrude(
            {{-l, l * slope, 0}, {0, 0, 0}, {0, -u(0.2, 1), 0}, {-l, -u(0.2, 1), 0}}, -u(1, 3),
            u(1, 3));
    }
    }
}

struct World {
    std::vector<oracle::Solid> solids;
    std::vector<std::string> kinds;
    Vec lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    // The solids in the space of the radii last asked about (see Clearance).
    mutable std::vector<oracle::Solid> squashed;
    mutable Vec squashed_by;
};

// Places e at random around the world's middle (within spread), turned any way, scaled 0.5
// to 2 (alike on every axis when uniform), now and then mirrored.
void Place(std::mt19937& rng, const EntityRef& e, double spread, bool uniform) {
    PositionEntity(e, float(Uniform(rng, -spread, spread)), float(Uniform(rng, -spread, spread)),
                   float(Uniform(rng, -spread, spread)), 0);
    RotateEntity(e, float(Uniform(rng, -180, 180)), float(Uniform(rng, -180, 180)),
                 float(Uniform(rng, -180, 180)), 0);
    Vec s{Uniform(rng, 0.5, 2), Uniform(rng, 0.5, 2), Uniform(rng, 0.5, 2)};
    if (uniform) s.y = s.z = s.x;
    if (Chance(rng, 0.15)) s.x = -s.x;
    ScaleEntity(e, float(s.x), float(s.y), float(s.z), 0);
}

World BuildWorld(std::mt19937& rng, double unit, const Recipe& recipe) {
    World w;
    std::vector<EntityRef> placed;
    const int count = std::uniform_int_distribution<int>(3, 8)(rng);
    for (int i = 0; i < count; ++i) {
        std::string kind;
        solids::Shape shape = RandomShape(rng, unit, kind);
        // Under a turned and scaled pivot, under an earlier solid, or at the top.
        EntityRef parent;
        if (Chance(rng, 0.25)) {
            parent = CreatePivot(nullptr);
            Place(rng, parent, 2 * unit, recipe.uniform);
        } else if (!placed.empty() && Chance(rng, 0.2)) {
            parent = placed[std::size_t(
                std::uniform_int_distribution<int>(0, int(placed.size()) - 1)(rng))];
        }
        MeshRef mesh = solids::Build(shape, 2, parent);
        Place(rng, mesh, 3 * unit, recipe.uniform);
        if (recipe.octrees)
            CreateOctree(mesh, std::uniform_int_distribution<int>(1, 12)(rng),
                         std::uniform_int_distribution<int>(1, 3)(rng));
        placed.push_back(mesh);
        w.solids.push_back(solids::InWorld(shape, mesh));
        w.kinds.push_back(kind);
        if (kind == "crease side") {
            // Its other side: the same shape mirrored in x, as a child in the same place.
            for (Vec& p : shape.corners) p.x = -p.x;
            MeshRef other = solids::Build(shape, 2, mesh);
            w.solids.push_back(solids::InWorld(shape, other));
            w.kinds.push_back(kind);
            placed.push_back(other);
        }
    }
    for (const oracle::Solid& s : w.solids)
        for (const oracle::Triangle& t : s.tris)
            for (const Vec& p : t) {
                w.lo = {std::min(w.lo.x, p.x), std::min(w.lo.y, p.y), std::min(w.lo.z, p.z)};
                w.hi = {std::max(w.hi.x, p.x), std::max(w.hi.y, p.y), std::max(w.hi.z, p.z)};
            }
    return w;
}

// ---- The moves and their checks ----

struct Tally {
    int worlds = 0, moves = 0, impacts = 0, clear = 0, ellipsoid_moves = 0;
    // Failures per property, and the first few of each, described.
    int outside = 0, farther = 0, not_clear = 0, first_impact = 0;
    std::vector<std::string> notes;
    void Note(const std::string& what) {
        if (notes.size() < 12) notes.push_back(what);
    }
};

// The smallest distance (in the ellipsoid's space) from p to the world's solids.
double Clearance(const World& w, Vec p, Vec radii) {
    if (w.squashed.empty() || oracle::Length(w.squashed_by - radii) != 0) {
        w.squashed.clear();
        for (const oracle::Solid& s : w.solids) w.squashed.push_back(oracle::Squash(s, radii));
        w.squashed_by = radii;
    }
    double d = 1e300;
    for (const oracle::Solid& s : w.squashed)
        d = std::min(d, oracle::SignedDistance(oracle::Squash(p, radii), s));
    return d;
}

std::vector<oracle::Triangle> AllTriangles(const World& w, Vec radii) {
    std::vector<oracle::Triangle> out;
    for (const oracle::Solid& s : w.solids)
        for (const oracle::Triangle& t : s.tris) out.push_back(oracle::Squash(t, radii));
    return out;
}

// Runs the world step for mover, which was at start and has been put where it is asked to
// go, and checks the move against the oracle.
void CheckMove(const World& w, Vec radii, const EntityRef& mover, Vec start, const std::string& who,
               Tally& tally) {
    const Vec put = Position(mover);
    UpdateWorld(1);
    const Vec end = Position(mover);
    ++tally.moves;
    const double rmin = std::min({radii.x, radii.y, radii.z});
    tally.ellipsoid_moves += rmin != std::max({radii.x, radii.y, radii.z});
    const Vec moved = put - start;
    // Float resolution at the move's coordinates and length, in radii.
    const double grain =
        FLT_EPSILON * std::max({MaxAbs(start), MaxAbs(put), oracle::Length(moved)}) / rmin;
    const double tol = 1e-3 + 8 * grain;
    std::ostringstream where;
    where.precision(9);
    where << who << " from " << Str(start) << " to " << Str(put) << " ended " << Str(end);
    // Outside.
    const double clearance = Clearance(w, end, radii);
    if (clearance < 1 - tol) {
        ++tally.outside;
        tally.Note("inside by " + std::to_string(1 - clearance) + " radii: " + where.str());
    }
    // No farther.
    if (oracle::Length(end - start) > oracle::Length(moved) + tol * rmin) {
        ++tally.farther;
        tally.Note("farther by " +
                   std::to_string(oracle::Length(end - start) - oracle::Length(moved)) + ": " +
                   where.str());
    }
    const std::vector<oracle::Triangle> tris = AllTriangles(w, radii);
    const Vec s0 = oracle::Squash(start, radii), v0 = oracle::Squash(moved, radii);
    // The sweep of a sphere of radius 1 + grow (ellipsoid units).
    const auto sweep = [&](double grow) {
        const Vec k{1 + grow, 1 + grow, 1 + grow};
        std::vector<oracle::Triangle> scaled;
        for (const oracle::Triangle& t : tris) scaled.push_back(oracle::Squash(t, k));
        return oracle::SweepUnitSphere(oracle::Squash(s0, k), oracle::Squash(v0, k), scaled);
    };
    if (CountCollisions(mover) == 0) {
        // Clear: nothing within the sphere shrunk by the tolerance, and ended as put.
        ++tally.clear;
        const auto hit = sweep(-tol);
        if (hit || oracle::Length(end - put) != 0) {
            ++tally.not_clear;
            tally.Note("no impact but not clear" +
                       (hit ? " (met at " + std::to_string(hit->t) + ")" : std::string()) + ": " +
                       where.str());
        }
        return;
    }
    // First impact: on a solid, at a radius from the centre where the exact sweep first
    // touches (or, for a sweep that only grazes, within the tolerance of touching).
    ++tally.impacts;
    const Vec impact = oracle::Squash(
        Vec{CollisionX(mover, 1), CollisionY(mover, 1), CollisionZ(mover, 1)}, radii);
    const auto exact = oracle::SweepUnitSphere(s0, v0, tris);
    double on_surface = 1e300;
    for (const oracle::Triangle& t : tris)
        on_surface = std::min(on_surface, oracle::DistanceToTriangle(impact, t));
    const double off = exact ? std::fabs(oracle::Length(s0 + v0 * exact->t - impact) - 1) : 1e300;
    const bool grazes = !exact && sweep(tol).has_value();
    // A start within the stand-off may touch at once: the sphere then overlaps, and the
    // contact is the nearest point (within a radius).
    const bool at_once = exact && exact->t == 0 && oracle::Length(s0 - impact) <= 1 + tol;
    if (on_surface > tol || (!at_once && !grazes && off > tol)) {
        ++tally.first_impact;
        std::ostringstream what;
        what << "first impact " << Str(impact) << " off the surface by " << on_surface
             << ", off the exact contact by " << off
             << (exact ? " (exact at " + std::to_string(exact->t) + " " + Str(exact->point) + ")"
                       : std::string(" (exact: none)"))
             << ": " << where.str();
        tally.Note(what.str());
    }
}

// One mover's random moves through the world, each checked.
void MoveThrough(std::mt19937& rng, const World& w, Vec radii, int moves, const std::string& who,
                 Tally& tally) {
    const EntityRef mover = CreatePivot(nullptr);
    EntityRadius(mover, float(radii.x), float(radii.y), float(radii.z));
    EntityType(mover, 1, 0);
    const double rmin = std::min({radii.x, radii.y, radii.z});
    const double rmax = std::max({radii.x, radii.y, radii.z});
    const Vec pad{3 * rmax, 3 * rmax, 3 * rmax};
    const Vec lo = w.lo - pad, hi = w.hi + pad;
    const auto somewhere = [&] {
        return Vec{Uniform(rng, lo.x, hi.x), Uniform(rng, lo.y, hi.y), Uniform(rng, lo.z, hi.z)};
    };
    bool placed = false;
    for (int m = 0; m < moves; ++m) {
        Vec start = Position(mover);
        const bool go_on = placed && Clearance(w, start, radii) >= 1 - 1e-3 && Chance(rng, 0.5);
        if (!go_on) {
            bool found = false;
            for (int attempt = 0; attempt < 100 && !found; ++attempt) {
                start = somewhere();
                found = Clearance(w, start, radii) >= 1.02;
            }
            if (!found) continue;
            PositionEntity(mover, float(start.x), float(start.y), float(start.z), 1);
            ResetEntity(mover);
            start = Position(mover);
            placed = true;
        }
        // From rest to tunnelling speed: no move, a hair, a short step, across the world, or
        // far beyond it (up to 1,000 units, within 200,000 radii), mostly aimed into it.
        Vec by;
        const int speed = std::uniform_int_distribution<int>(0, 9)(rng);
        Vec dir = somewhere() - start;
        if (Chance(rng, 0.2))
            dir = Vec{Uniform(rng, -1, 1), Uniform(rng, -1, 1), Uniform(rng, -1, 1)};
        dir = dir * (1 / std::max(oracle::Length(dir), 1e-30));
        double length = 0;
        if (speed == 0) {
            length = 0;
        } else if (speed == 1) {
            length = rmin * std::pow(10.0, Uniform(rng, -3, -1));
        } else if (speed <= 4) {
            length = rmin * Uniform(rng, 0.1, 3);
        } else if (speed <= 7) {
            length = oracle::Length(w.hi - w.lo) * Uniform(rng, 0.2, 1.2);
        } else {
            length = std::min(std::pow(10.0, Uniform(rng, 0, 3)), 2e5 * rmin);
        }
        by = dir * length;
        const Vec asked_end = start + by;
        PositionEntity(mover, float(asked_end.x), float(asked_end.y), float(asked_end.z), 1);
        std::ostringstream who_move;
        who_move << who << " move " << m;
        CheckMove(w, radii, mover, start, who_move.str(), tally);
    }
    FreeEntity(mover);
}

// Worlds from seeds first .. first + count - 1, each with a mover of random size and shape.
Tally RunWorlds(unsigned first, int count, const Recipe& recipe, bool ellipsoids) {
    Tally tally;
    for (unsigned seed = first; seed < first + unsigned(count); ++seed) {
        ResetEngine();
        Collisions(1, 2, recipe.method, SLIDERESPONSE);
        std::mt19937 rng(seed);
        const double radius = std::pow(10.0, Uniform(rng, -2, std::log10(50.0)));
        Vec radii{radius, radius, radius};
        if (ellipsoids)
            radii = {radius, radius * Uniform(rng, 0.25, 4), radius * Uniform(rng, 0.25, 4)};
        const double unit = radius * std::pow(10.0, Uniform(rng, -0.3, 1.3));
        const World w = BuildWorld(rng, unit, recipe);
        ++tally.worlds;
        std::ostringstream who;
        who << "seed " << seed << " (radii " << Str(radii) << ", unit " << unit << ")";
        MoveThrough(rng, w, radii, 25, who.str(), tally);
    }
    return tally;
}

void Expect(const Tally& t, const std::string& what, bool check_farther = true) {
    std::cout << what << ": " << t.worlds << " worlds, " << t.moves << " moves ("
              << t.ellipsoid_moves << " by ellipsoids), " << t.impacts << " first impacts, "
              << t.clear << " clear moves\n";
    std::string notes;
    for (const std::string& n : t.notes) notes += "\n  " + n;
    EXPECT_EQ(t.outside, 0) << what << ": moves ending inside a solid" << notes;
    if (check_farther) {
        EXPECT_EQ(t.farther, 0) << what << ": moves going farther than asked" << notes;
    }
    EXPECT_EQ(t.not_clear, 0) << what << ": moves without impact not clear" << notes;
    EXPECT_EQ(t.first_impact, 0) << what << ": first impacts off the exact one" << notes;
}

TEST_F(CollisionPropertyTest, SpheresInWorldCoordinates) {
    Expect(RunWorlds(1000, 160, Recipe{false, WORLDMESHCOLLISION, false}, false),
           "spheres, method 2");
}

TEST_F(CollisionPropertyTest, SpheresInTheTargetsCoordinates) {
    Expect(RunWorlds(2000, 120, Recipe{true, LOCALMESHCOLLISION, false}, false),
           "spheres, method 4");
}

TEST_F(CollisionPropertyTest, EllipsoidsInWorldCoordinates) {
    // How far an ellipsoid goes is checked below, on its own.
    Expect(RunWorlds(3000, 160, Recipe{false, WORLDMESHCOLLISION, false}, true),
           "ellipsoids, method 2", false);
}

TEST_F(CollisionPropertyTest, EllipsoidsMoveNoFartherThanAsked) {
    Expect(RunWorlds(3000, 160, Recipe{false, WORLDMESHCOLLISION, false}, true),
           "ellipsoids, method 2, distance");
}

TEST_F(CollisionPropertyTest, SpheresAndEllipsoidsThroughOctrees) {
    Expect(RunWorlds(4000, 80, Recipe{false, WORLDMESHCOLLISION, true}, false), "spheres, octrees");
    Expect(RunWorlds(5000, 80, Recipe{false, WORLDMESHCOLLISION, true}, true),
           "ellipsoids, octrees", false);
}

// Failures the worlds above found, each reduced to the one solid (its triangles in world
// coordinates) and the one move that shows it.
struct Found {
    const char* what;
    unsigned seed;
    double radius;
    Vec from, to;
    // Its triangles, three corners each.
    std::vector<std::vector<Vec>> solid;
};

const Found kFound[] = {
    {"a sphere (radius 0.024) stepping at a small ramp ends 0.18 radii inside it, no impact",
     1029,
     0.0236241947,
     {0.0506171398, -0.00183045154, -0.105455831},
     {0.0223693084, 0.00931192469, -0.063042596},
     {
         {{0.00358111598, 0.0215453394, -0.0708304793},
          {-0.0483244881, -0.0523925312, 0.0173969418},
          {-0.0520634055, 0.0272733308, 0.00908328593}},
         {{0.00358111598, 0.0215453394, -0.0708304793},
          {0.00732003339, -0.0581205226, -0.0625168234},
          {-0.0483244881, -0.0523925312, 0.0173969418}},
         {{-0.0520634055, 0.0272733308, 0.00908328593},
          {-0.0631534383, -0.0547898524, 0.00109359249},
          {-0.0668923557, 0.0248760097, -0.00722006522}},
         {{-0.0520634055, 0.0272733308, 0.00908328593},
          {-0.0483244881, -0.0523925312, 0.0173969418},
          {-0.0631534383, -0.0547898524, 0.00109359249}},
         {{-0.0668923557, 0.0248760097, -0.00722006522},
          {0.00732003339, -0.0581205226, -0.0625168234},
          {0.00358111598, 0.0215453394, -0.0708304793}},
         {{-0.0668923557, 0.0248760097, -0.00722006522},
          {-0.0631534383, -0.0547898524, 0.00109359249},
          {0.00732003339, -0.0581205226, -0.0625168234}},
         {{0.00358111598, 0.0215453394, -0.0708304793},
          {-0.0520634055, 0.0272733308, 0.00908328593},
          {-0.0668923557, 0.0248760097, -0.00722006522}},
         {{0.00732003339, -0.0581205226, -0.0625168234},
          {-0.0631534383, -0.0547898524, 0.00109359249},
          {-0.0483244881, -0.0523925312, 0.0173969418}},
     }},
    {"a long move leaving the face it starts beside passes through the wedge's edge, no impact",
     1078,
     0.18405069,
     {0.613950789, 0.644549847, 0.78302002},
     {-34.9221954, -113.100731, -74.2387695},
     {
         {{0.350659847, 0.523962438, 0.633925319},
          {1.25206614, -0.109171063, -2.13268089},
          {0.21995014, -0.39662084, -1.97982419}},
         {{0.350659847, 0.523962438, 0.633925319},
          {1.38277578, 0.811412156, 0.481068611},
          {1.25206614, -0.109171063, -2.13268089}},
         {{0.21995014, -0.39662084, -1.97982419},
          {1.626827, -1.51171303, -2.23973346},
          {0.594711006, -1.79916263, -2.08687687}},
         {{0.21995014, -0.39662084, -1.97982419},
          {1.25206614, -0.109171063, -2.13268089},
          {1.626827, -1.51171303, -2.23973346}},
         {{0.594711006, -1.79916263, -2.08687687},
          {1.38277578, 0.811412156, 0.481068611},
          {0.350659847, 0.523962438, 0.633925319}},
         {{0.594711006, -1.79916263, -2.08687687},
          {1.626827, -1.51171303, -2.23973346},
          {1.38277578, 0.811412156, 0.481068611}},
         {{0.350659847, 0.523962438, 0.633925319},
          {0.21995014, -0.39662084, -1.97982419},
          {0.594711006, -1.79916263, -2.08687687}},
         {{1.38277578, 0.811412156, 0.481068611},
          {1.626827, -1.51171303, -2.23973346},
          {1.25206614, -0.109171063, -2.13268089}},
     }},
    {"a move of 27,000 radii past a small box records an impact it never makes",
     1139,
     0.0285177385,
     {-87.2337646, -36.2526321, -5.74508762},
     {677.11438, 280.939606, 45.3979797},
     {
         {{0.00328555144, 0.020932043, 0.0169018712},
          {-0.0282542165, 0.0104316492, 0.0167344566},
          {-0.0286562275, 0.0179715082, 0.0198984388}},
         {{0.00328555144, 0.020932043, 0.0169018712},
          {0.00368756242, 0.0133921821, 0.0137378909},
          {-0.0282542165, 0.0104316492, 0.0167344566}},
         {{0.0111712608, -0.00370614929, 0.0766173452},
          {-0.0207705181, -0.00666668219, 0.0796139091},
          {-0.0203685071, -0.0142065417, 0.0764499307}},
         {{0.0111712608, -0.00370614929, 0.0766173452},
          {-0.0203685071, -0.0142065417, 0.0764499307},
          {0.0115732718, -0.0112460088, 0.0734533668}},
         {{0.00328555144, 0.020932043, 0.0169018712},
          {0.0111712608, -0.00370614929, 0.0766173452},
          {0.0115732718, -0.0112460088, 0.0734533668}},
         {{0.00328555144, 0.020932043, 0.0169018712},
          {0.0115732718, -0.0112460088, 0.0734533668},
          {0.00368756242, 0.0133921821, 0.0137378909}},
         {{-0.0286562275, 0.0179715082, 0.0198984388},
          {-0.0203685071, -0.0142065417, 0.0764499307},
          {-0.0207705181, -0.00666668219, 0.0796139091}},
         {{-0.0286562275, 0.0179715082, 0.0198984388},
          {-0.0282542165, 0.0104316492, 0.0167344566},
          {-0.0203685071, -0.0142065417, 0.0764499307}},
         {{0.00328555144, 0.020932043, 0.0169018712},
          {-0.0207705181, -0.00666668219, 0.0796139091},
          {0.0111712608, -0.00370614929, 0.0766173452}},
         {{0.00328555144, 0.020932043, 0.0169018712},
          {-0.0286562275, 0.0179715082, 0.0198984388},
          {-0.0207705181, -0.00666668219, 0.0796139091}},
         {{0.00368756242, 0.0133921821, 0.0137378909},
          {0.0115732718, -0.0112460088, 0.0734533668},
          {-0.0203685071, -0.0142065417, 0.0764499307}},
         {{0.00368756242, 0.0133921821, 0.0137378909},
          {-0.0203685071, -0.0142065417, 0.0764499307},
          {-0.0282542165, 0.0104316492, 0.0167344566}},
     }},
};

TEST_F(CollisionPropertyTest, FoundFailuresStayFixed) {
    for (const Found& f : kFound) {
        ResetEngine();
        Collisions(1, 2, WORLDMESHCOLLISION, SLIDERESPONSE);
        World w;
        w.solids.emplace_back();
        for (const std::vector<Vec>& t : f.solid) w.solids[0].tris.push_back({t[0], t[1], t[2]});
        solids::Build(solids::FromTriangles(w.solids[0]), 2);
        const EntityRef mover = CreatePivot(nullptr);
        EntityRadius(mover, float(f.radius), float(f.radius), float(f.radius));
        EntityType(mover, 1, 0);
        PositionEntity(mover, float(f.from.x), float(f.from.y), float(f.from.z), 1);
        ResetEntity(mover);
        PositionEntity(mover, float(f.to.x), float(f.to.y), float(f.to.z), 1);
        Tally t;
        CheckMove(w, {f.radius, f.radius, f.radius}, mover, f.from,
                  "seed " + std::to_string(f.seed) + ": " + f.what, t);
        Expect(t, std::string("seed ") + std::to_string(f.seed));
    }
}

} // namespace
