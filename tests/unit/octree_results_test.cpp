// An octree changes how fast a mesh is picked and collided with, never the outcome: the same
// worlds (boxes, spheres and triangle soups, scaled, rotated and parented) give the same picks,
// the same moves and the same impacts with and without octrees, at every split setting. Through
// the public command header only.
#include "engine/commands/commands.h"

#include "entity_fixture.h"
#include "sanitized_build.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

class OctreeResultsTest : public SceneTest {};

// The split settings every world is built with (max_polys, max_levels).
const std::vector<std::pair<int, int>> kSettings = {{1, 0}, {1, 2}, {4, 0}, {0, 3},  {12, 1},
                                                    {2, 5}, {3, 3}, {8, 0}, {32, 0}, {1, 7}};

struct P {
    float x, y, z;
};

// A closed box from lo to hi: twelve triangles facing out, each corner given exactly.
MeshRef BoxMesh(P lo, P hi) {
    // Vertex i takes each coordinate from hi or lo by one bit of i: bit 4 picks x, bit 2 picks y
    // and bit 1 picks z. For example, i = 5 (binary 101) is (hi.x, lo.y, hi.z). The face table
    // below relies on this numbering.
    MeshRef m = CreateMesh(nullptr);
    const SurfaceRef s = CreateSurface(m, nullptr);
    int v[8];
    for (int i = 0; i < 8; ++i) {
        v[i] = AddVertex(s, (i & 4) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 1) ? hi.z : lo.z, 0,
                         0, 0);
    }
    // Each face as the corner indices of a quad, wound to face out (z as the commands give it).
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    // Each quad is split into two triangles that fan from its first corner, f[0], and keep the
    // quad's winding. For example, {0, 1, 3, 2} becomes (0, 1, 3) and (0, 3, 2).
    for (const auto& f : faces) {
        AddTriangle(s, v[f[0]], v[f[1]], v[f[2]]);
        AddTriangle(s, v[f[0]], v[f[2]], v[f[3]]);
    }
    return m;
}

// The fixture of a box whose faces on its max side an octree once dropped.
const P kLo{-1.35055f, -0.5f, -0.771226f};
const P kHi{2.61921f, 0.8f, 2.36953f};

TEST_F(OctreeResultsTest, FacesOnTheMeshsMaxSideAreKept) {
    // The first pair, -1/-1, builds no octree and serves as the reference. The remaining pairs are
    // the first five entries of kSettings.
    for (const auto& [polys, levels] :
         std::vector<std::pair<int, int>>{{-1, -1}, {1, 0}, {1, 2}, {4, 0}, {0, 3}, {12, 1}}) {
        // Each pass starts from a fresh engine, so the meshes, collision pairs and pivots of the
        // previous pass are gone.
        ResetEngine();
        const std::string what =
            polys < 0 ? "no octree" : std::to_string(polys) + "/" + std::to_string(levels);
        MeshRef box = BoxMesh(kLo, kHi);
        if (polys >= 0) CreateOctree(box, polys, levels);
        EntityPickMode(box, POLYGONPICK, 0);
        EntityType(box, 2, 0);
        int top = 0, side = 0;
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j) {
                // u and v run 0.1, 0.3, ..., 0.9. The 25 rays therefore land inside the face,
                // never on its edges or corners.
                const float u = 0.1f + 0.2f * float(i), v = 0.1f + 0.2f * float(j);
                const float x = kLo.x + u * (kHi.x - kLo.x), z = kLo.z + v * (kHi.z - kLo.z);
                // The ray starts at y = 5 and runs 10 down, well past the box, which spans y -0.5
                // to 0.8. A pick counts only if its hit is within 1e-5 of kHi.y, so a ray that
                // slipped through the top face and hit the bottom would not be counted.
                if (LinePick(x, 5, z, 0, -10, 0, 0) == box && std::fabs(PickedY() - kHi.y) < 1e-5f)
                    ++top;
                const float y = kLo.y + u * (kHi.y - kLo.y);
                // The same check for the +x face: the ray starts at x = 6 and runs to x = -4, and
                // the hit must lie at kHi.x.
                if (LinePick(6, y, z, -10, 0, 0, 0) == box && std::fabs(PickedX() - kHi.x) < 1e-5f)
                    ++side;
            }
        }
        EXPECT_EQ(top, 25) << what << ": picks down onto the +y face";
        EXPECT_EQ(side, 25) << what << ": picks onto the +x face";

        Collisions(1, 2, WORLDMESHCOLLISION, SLIDERESPONSE);
        PivotRef ball = CreatePivot(nullptr);
        EntityRadius(ball, 0.25f, 0, 0);
        EntityType(ball, 1, 0);
        // This point lies inside the box's x and z extent, so falling straight down meets the top
        // face.
        PositionEntity(ball, 0.5f, 3, 0.8f, 0);
        // After ResetEntity, the first update's sweep starts at this position rather than at the
        // pivot's position when it was created.
        ResetEntity(ball);
        int impacts = 0;
        // Forty steps of 0.2 drop the ball 8 units, far past the top face. A ball that stops at
        // kHi.y + 0.25 (0.8 + radius 0.25 = 1.05) therefore shows that the face held it.
        for (int frame = 0; frame < 40; ++frame) {
            TranslateEntity(ball, 0, -0.2f, 0, 1);
            UpdateWorld(1);
            impacts += CountCollisions(ball);
        }
        EXPECT_NEAR(EntityY(ball, 1), kHi.y + 0.25f, 0.01f) << what << ": the ball rests on top";
        EXPECT_GT(impacts, 0) << what;
    }
}

TEST_F(OctreeResultsTest, APlainMeshIsMetWhereItsGeometryIsNow) {
    // A plain mesh's triangles are passed over by the bounds of the parts of it out of a step's
    // reach: those bounds follow every change of its geometry between passes and picks.
    struct Change {
        const char* what;
        // Each change moves the box's geometry without moving the entity. The field x is worked
        // out per case: PositionMesh puts x at 5..7 (middle 6); ScaleMesh then PositionMesh gives
        // -7..-3 (-5); VertexCoords +4 gives 3..5 (4); the new triangle spans x 7..13 and covers z
        // = 0 at x = 9.
        void (*apply)(const MeshRef& m);
        float x; // where the box's middle then is on x
    };
    const Change changes[] = {
        {"PositionMesh", [](const MeshRef& m) { PositionMesh(m, 6, 0, 0); }, 6},
        {"ScaleMesh",
         [](const MeshRef& m) {
             ScaleMesh(m, 2, 1, 1);
             PositionMesh(m, -5, 0, 0);
         },
         -5},
        {"VertexCoords",
         [](const MeshRef& m) {
             const SurfaceRef s = GetSurface(m, 1);
             for (int v = 0; v < CountVertices(s); ++v)
                 VertexCoords(s, v, VertexX(s, v) + 4, VertexY(s, v), VertexZ(s, v));
         },
         4},
        {"new triangles",
         [](const MeshRef& m) {
             ClearSurface(GetSurface(m, 1), 1, 1);
             const SurfaceRef s = CreateSurface(m, nullptr);
             const int a = AddVertex(s, 7, 1, -3, 0, 0, 0), b = AddVertex(s, 7, 1, 3, 0, 0, 0),
                       c = AddVertex(s, 13, 1, 0, 0, 0, 0);
             AddTriangle(s, a, b, c);
         },
         9},
    };
    for (const Change& k : changes) {
        ResetEngine();
        MeshRef box = BoxMesh({-1, -1, -1}, {1, 1, 1});
        EntityPickMode(box, POLYGONPICK, 0);
        EntityType(box, 2, 0);
        Collisions(1, 2, WORLDMESHCOLLISION, STOPRESPONSE);
        // The first pick and the first collision happen before the change, so any bounds they
        // leave behind must be brought up to date by the change.
        EXPECT_EQ(LinePick(0, 5, 0, 0, -10, 0, 0), box) << k.what;
        PivotRef ball = CreatePivot(nullptr);
        EntityRadius(ball, 0.25f, 0, 0);
        EntityType(ball, 1, 0);
        PositionEntity(ball, 0, 3, 0, 0);
        ResetEntity(ball);
        // The ball falls from y = 3 to y = -1. The box's top sits at y = 1, so STOPRESPONSE should
        // halt it at 1 + 0.25.
        TranslateEntity(ball, 0, -4, 0, 1);
        UpdateWorld(1);
        EXPECT_EQ(CountCollisions(ball), 1) << k.what;

        k.apply(box);
        // After each change, nothing is left at x = 0. ClearSurface removes the old box in the
        // last case, and every other change moves the box wholly off the origin.
        EXPECT_EQ(LinePick(0, 5, 0, 0, -10, 0, 0), nullptr) << k.what << ": where it was";
        EXPECT_EQ(LinePick(k.x, 5, 0, 0, -10, 0, 0), box) << k.what << ": where it is";
        PositionEntity(ball, k.x, 3, 0, 0);
        ResetEntity(ball);
        TranslateEntity(ball, 0, -4, 0, 1);
        UpdateWorld(1);
        EXPECT_EQ(CountCollisions(ball), 1) << k.what << ": the ball meets it where it is";
        // Every change keeps the top surface at y = 1, which gives the same resting height of 1.25
        // in all four cases.
        EXPECT_NEAR(EntityY(ball, 1), 1.25f, 0.01f) << k.what;
    }
}

// The pseudo-random draws of one world: the same seed, the same world and the same moves.
class Draws {
  public:
    explicit Draws(unsigned seed) : gen_(seed) {}
    float Uniform(float lo, float hi) {
        // mt19937 yields 32 bits. Dropping 8 leaves 24 bits, which scale by 2^-24 to an exactly
        // representable float in [0, 1). For example, 0xFFFFFFFF gives 16777215/16777216, just
        // below 1.
        return lo + (hi - lo) * float(gen_() >> 8) * (1.0f / 16777216.0f);
    }
    // n must be at least 1, because the modulo divides by n.
    int Below(int n) { return int(gen_() % unsigned(n)); }

  private:
    std::mt19937 gen_;
};

// One world, built from a seed: meshes of collision types 2 (met in world space) and 3 (in
// their own space), all picked by polygon.
struct World {
    std::vector<EntityRef> entities;
    std::vector<MeshRef> meshes;

    // Returns the entity's index in the list, -1 for a null entity (a miss) and -2 for an entity
    // not in the list. Add stores -1 as 0xFFFFFFFF, which the hit count in the test compares
    // against.
    int IndexOf(const EntityRef& e) const {
        for (std::size_t i = 0; i < entities.size(); ++i) {
            if (entities[i] == e) return int(i);
        }
        return e ? -2 : -1;
    }
};

MeshRef SoupMesh(Draws& r) {
    MeshRef m = CreateMesh(nullptr);
    const SurfaceRef s = CreateSurface(m, nullptr);
    // The mesh gets 6 to 35 triangles. Each triangle has its own three vertices within 2 units of
    // a centre drawn from [-1, 1] on each axis. The triangles are neither joined nor wound
    // consistently.
    const int n = 6 + r.Below(30);
    const P c{r.Uniform(-1, 1), r.Uniform(-1, 1), r.Uniform(-1, 1)};
    for (int t = 0; t < n; ++t) {
        int v[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = AddVertex(s, c.x + r.Uniform(-2, 2), c.y + r.Uniform(-2, 2),
                             c.z + r.Uniform(-2, 2), 0, 0, 0);
        }
        AddTriangle(s, v[0], v[1], v[2]);
    }
    return m;
}

World BuildWorld(unsigned seed, int polys, int levels) {
    // The draws are taken in a fixed order that polys and levels never change, since CreateOctree
    // draws nothing. One seed therefore gives the same world under every setting, with and without
    // octrees.
    Draws r(seed);
    World w;
    // ClearCollisions leaves only the two pairs set below: type 2 is met in world space and type 3
    // in the mesh's own space.
    ClearCollisions();
    Collisions(1, 2, WORLDMESHCOLLISION, SLIDERESPONSE);
    Collisions(1, 3, LOCALMESHCOLLISION, SLIDERESPONSE);
    // Each world has 3 to 7 meshes.
    const int count = 3 + r.Below(5);
    for (int i = 0; i < count; ++i) {
        MeshRef m;
        switch (r.Below(4)) {
        case 0: {
            const P lo{r.Uniform(-3, 0), r.Uniform(-3, 0), r.Uniform(-3, 0)};
            m = BoxMesh(lo, {lo.x + r.Uniform(0.05f, 4), lo.y + r.Uniform(0.05f, 4),
                             lo.z + r.Uniform(0.05f, 4)});
            break;
        }
        case 1:
            m = CreateCube(nullptr);
            ScaleMesh(m, r.Uniform(0.1f, 3), r.Uniform(0.1f, 3), r.Uniform(0.1f, 3));
            RotateMesh(m, r.Uniform(-180, 180), r.Uniform(-180, 180), r.Uniform(-180, 180));
            PositionMesh(m, r.Uniform(-1, 1), r.Uniform(-1, 1), r.Uniform(-1, 1));
            break;
        case 2:
            m = CreateSphere(4 + r.Below(8), nullptr);
            break;
        default:
            m = SoupMesh(r);
            break;
        }
        // About one mesh in three is parented to a pivot. The pivot is not added to entities,
        // because it is not picked or collided with.
        if (r.Below(3) == 0) {
            // Parented to a turned, scaled pivot.
            PivotRef holder = CreatePivot(nullptr);
            PositionEntity(holder, r.Uniform(-8, 8), r.Uniform(-3, 3), r.Uniform(-8, 8), 0);
            RotateEntity(holder, r.Uniform(-90, 90), r.Uniform(-180, 180), 0, 0);
            ScaleEntity(holder, r.Uniform(0.5f, 2), r.Uniform(0.5f, 2), r.Uniform(0.5f, 2), 0);
            EntityParent(m, holder, 0);
            PositionEntity(m, r.Uniform(-2, 2), r.Uniform(-2, 2), r.Uniform(-2, 2), 0);
        } else {
            PositionEntity(m, r.Uniform(-8, 8), r.Uniform(-3, 3), r.Uniform(-8, 8), 0);
        }
        RotateEntity(m, r.Uniform(-180, 180), r.Uniform(-180, 180), r.Uniform(-180, 180), 0);
        ScaleEntity(m, r.Uniform(0.3f, 2.5f), r.Uniform(0.3f, 2.5f), r.Uniform(0.3f, 2.5f), 0);
        EntityType(m, 2 + r.Below(2), 0);
        EntityPickMode(m, POLYGONPICK, 0);
        // The octree is built only after the mesh's shape and its entity transforms are set, so it
        // indexes the final geometry.
        if (polys >= 0) CreateOctree(m, polys, levels);
        w.meshes.push_back(m);
        w.entities.push_back(m);
    }
    return w;
}

// Everything a world's picks and moves report, as bit patterns, with what each one is.
struct Outcome {
    // Values are stored as bit patterns so that comparisons are exact. For example, 0.0f and -0.0f
    // differ, and two identical NaNs compare equal. labels runs parallel to values, so a mismatch
    // can be named.
    std::vector<std::uint32_t> values;
    std::vector<std::string> labels;

    void Add(const std::string& label, float v) {
        values.push_back(std::bit_cast<std::uint32_t>(v));
        labels.push_back(label);
    }
    void Add(const std::string& label, int v) {
        values.push_back(std::uint32_t(v));
        labels.push_back(label);
    }
};

void RecordPick(Outcome& out, const World& w, const std::string& what, const EntityRef& hit) {
    out.Add(what + " entity", w.IndexOf(hit));
    // A miss records only the entity slot, -1. If one run hits and another misses, the two records
    // diverge in length and labels, and the comparison reports this as another course.
    if (!hit) return;
    out.Add(what + " x", PickedX());
    out.Add(what + " y", PickedY());
    out.Add(what + " z", PickedZ());
    out.Add(what + " nx", PickedNX());
    out.Add(what + " ny", PickedNY());
    out.Add(what + " nz", PickedNZ());
    out.Add(what + " time", PickedTime());
    out.Add(what + " triangle", PickedTriangle());
}

// The world of seed (octrees at polys/levels; polys < 0: none): picks at its meshes and movers
// sliding among them.
Outcome RunWorld(unsigned seed, int polys, int levels) {
    ResetEngine();
    World w = BuildWorld(seed, polys, levels);
    // A second stream, seeded from the first (seed 1 gives 7932), drives the picks and moves. They
    // are as repeatable as the world but do not share its draws.
    Draws r(seed * 7919u + 13u);
    Outcome out;
    auto aim = [&] {
        // A point on or near a mesh, so that most picks and moves meet something.
        const MeshRef& m = w.meshes[std::size_t(r.Below(int(w.meshes.size())))];
        // EntityX, EntityY and EntityZ with global 1 give the mesh's world position. Aiming within
        // 2 units of it makes it likely that a pick or move meets something.
        return P{EntityX(m, 1) + r.Uniform(-2, 2), EntityY(m, 1) + r.Uniform(-2, 2),
                 EntityZ(m, 1) + r.Uniform(-2, 2)};
    };
    for (int i = 0; i < 60; ++i) {
        const P to = aim();
        const P from{to.x + r.Uniform(-15, 15), to.y + r.Uniform(-15, 15),
                     to.z + r.Uniform(-15, 15)};
        // reach scales the ray from 0.5 to 1.5 times the span from from to to. Some rays stop
        // short of the aim point and others pass beyond it.
        const float reach = r.Uniform(0.5f, 1.5f);
        const std::string what = "LinePick " + std::to_string(i);
        RecordPick(out, w, what,
                   LinePick(from.x, from.y, from.z, reach * (to.x - from.x),
                            reach * (to.y - from.y), reach * (to.z - from.z), 0));
    }
    PivotRef eye = CreatePivot(nullptr);
    for (int i = 0; i < 20; ++i) {
        const P at = aim();
        PositionEntity(eye, at.x + r.Uniform(-10, 10), at.y + r.Uniform(-10, 10),
                       at.z + r.Uniform(-10, 10), 0);
        // The eye is placed near one mesh but pointed at a mesh drawn separately, which may be a
        // different one.
        const MeshRef& target = w.meshes[std::size_t(r.Below(int(w.meshes.size())))];
        PointEntity(eye, target, 0);
        RecordPick(out, w, "EntityPick " + std::to_string(i), EntityPick(eye, 30));
    }

    std::vector<PivotRef> movers;
    for (int i = 0; i < 4; ++i) {
        PivotRef p = CreatePivot(nullptr);
        const float rad = r.Uniform(0.05f, 1.5f);
        // Half the movers get an ellipsoid, with a y radius 0.3 to 2 times the x radius. The other
        // half get a sphere.
        if (r.Below(2) == 0) {
            EntityRadius(p, rad, rad * r.Uniform(0.3f, 2), 0);
        } else {
            EntityRadius(p, rad, 0, 0);
        }
        EntityType(p, 1, 0);
        const P at = aim();
        PositionEntity(p, at.x + r.Uniform(-4, 4), at.y + r.Uniform(-4, 4), at.z + r.Uniform(-4, 4),
                       0);
        ResetEntity(p);
        movers.push_back(p);
        // Movers are appended after the meshes, so a mesh keeps the same index in every run.
        w.entities.push_back(p);
    }
    for (int frame = 0; frame < 25; ++frame) {
        for (const PivotRef& p : movers) {
            // About one step in eight is ten times longer, up to 8 units per axis, which gives
            // some moves that cross several meshes in a single update.
            const float scale = r.Below(8) == 0 ? 8.0f : 0.8f;
            TranslateEntity(p, scale * r.Uniform(-1, 1), scale * r.Uniform(-1, 1),
                            scale * r.Uniform(-1, 1), 1);
        }
        UpdateWorld(1);
        for (std::size_t k = 0; k < movers.size(); ++k) {
            const PivotRef& p = movers[k];
            const std::string what =
                "frame " + std::to_string(frame) + " mover " + std::to_string(k);
            out.Add(what + " x", EntityX(p, 1));
            out.Add(what + " y", EntityY(p, 1));
            out.Add(what + " z", EntityZ(p, 1));
            out.Add(what + " impacts", CountCollisions(p));
            // Collision indices run from 1 to CountCollisions inclusive.
            for (int i = 1; i <= CountCollisions(p); ++i) {
                const std::string hit = what + " impact " + std::to_string(i);
                out.Add(hit + " entity", w.IndexOf(CollisionEntity(p, i)));
                out.Add(hit + " x", CollisionX(p, i));
                out.Add(hit + " y", CollisionY(p, i));
                out.Add(hit + " z", CollisionZ(p, i));
                out.Add(hit + " nx", CollisionNX(p, i));
                out.Add(hit + " ny", CollisionNY(p, i));
                out.Add(hit + " nz", CollisionNZ(p, i));
                out.Add(hit + " triangle", CollisionTriangle(p, i));
            }
        }
    }
    return out;
}

TEST_F(OctreeResultsTest, RandomWorldsGiveTheSameResultsWithAndWithoutOctrees) {
    // Under the sanitizers the octree builds take several times as long; fewer worlds there
    // still walk every path the sanitizers look at.
#if defined(LAPIZ_ADDRESS_SANITIZER)
    constexpr unsigned kWorlds = 8;
#else
    constexpr unsigned kWorlds = 30;
#endif
    long long compared = 0, hits = 0;
    for (unsigned seed = 1; seed <= kWorlds; ++seed) {
        const Outcome plain = RunWorld(seed, -1, -1);
        // Counts every entity entry that is not a miss. This includes pick hits and each impact's
        // entity.
        for (std::size_t i = 0; i < plain.labels.size(); ++i) {
            if (plain.labels[i].ends_with(" entity") && plain.values[i] != std::uint32_t(-1))
                ++hits;
        }
        for (const auto& [polys, levels] : kSettings) {
            // The same seed is rebuilt under each of the ten settings and compared with the single
            // plain run.
            const Outcome tree = RunWorld(seed, polys, levels);
            std::ostringstream where;
            where << "seed " << seed << ", octree " << polys << "/" << levels;
            // Comparing up to the shorter length first reports the first label or value that
            // differs. The size check afterwards then catches a record that is only longer or
            // shorter.
            const std::size_t n = std::min(tree.values.size(), plain.values.size());
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_EQ(tree.labels[i], plain.labels[i]) << where.str() << ": another course";
                ASSERT_EQ(tree.values[i], plain.values[i])
                    << where.str() << ": " << plain.labels[i] << " differs (as a float "
                    << std::bit_cast<float>(tree.values[i]) << " against "
                    << std::bit_cast<float>(plain.values[i]) << ", as an integer "
                    << int(tree.values[i]) << " against " << int(plain.values[i]) << ")";
            }
            ASSERT_EQ(tree.values.size(), plain.values.size()) << where.str();
            compared += (long long)(plain.values.size());
        }
    }
    // The worlds must meet things, or the comparison says little.
    EXPECT_GT(hits, 40 * kWorlds);
    // Writes the total number of values compared into the test's recorded properties, for example
    // into gtest's XML report.
    RecordProperty("values_compared", std::to_string(compared));
}

} // namespace
