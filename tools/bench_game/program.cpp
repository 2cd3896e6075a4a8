// bench_game_program: one case of bench_game (game_scenes.h) run by a program that knows
// nothing but the engine's public header. bench_game runs it as a process of its own per case
// and round, and reads what it prints.
#include "engine/commands/commands.h"
#include "tools/bench_game/game_scenes.h"
#include "tools/bench_timing.h"

#include <cstdio>
#include <vector>

namespace {

using benchgame::Case;
using benchgame::Vec3;
using benchtime::Clock;
using benchtime::msSince;

// The triangles as a mesh of one surface a patch.
MeshRef makeMesh(const benchgame::TriangleMesh& triangles) {
    // Each patch becomes a surface of its own, so the indices in a patch count from that patch's
    // first vertex. Indices are taken three at a time while a full triple remains, so seven
    // indices give two triangles and the seventh is dropped.
    MeshRef mesh = CreateMesh(nullptr);
    for (const benchgame::Patch& p : triangles.patches) {
        SurfaceRef surface = CreateSurface(mesh, nullptr);
        for (const Vec3& v : p.vertices) AddVertex(surface, v.x, v.y, v.z, 0, 0, 0);
        for (std::size_t i = 0; i + 2 < p.indices.size(); i += 3)
            AddTriangle(surface, p.indices[i], p.indices[i + 1], p.indices[i + 2]);
    }
    return mesh;
}

Vec3 position(const AnyEntityRef& e) {
    return {EntityX(e, 1), EntityY(e, 1), EntityZ(e, 1)};
}

// Movers are always kMover, while the arena and boxes are kScenery. The spheres case pairs kMover
// with itself, and the slide and box cases pair kMover with kScenery.
constexpr int kMover = 1, kScenery = 2;

// Movers of radius 1 and collision type kMover at the starts, each having had its first pass
// (which starts where it stands).
std::vector<PivotRef> makeMovers(const std::vector<Vec3>& starts) {
    std::vector<PivotRef> movers;
    for (const Vec3& at : starts) {
        PivotRef m = CreatePivot(nullptr);
        PositionEntity(m, at.x, at.y, at.z, 1);
        EntityType(m, kMover, 0);
        EntityRadius(m, 1, 1, 1);
        movers.push_back(m);
    }
    // This untimed update gives every mover its first pass where it was placed, so the first timed
    // step in runSteps starts from that pass.
    UpdateWorld(1);
    return movers;
}

// Steps of the movers: each moved by move(n, step, where it stands), then one timed
// UpdateWorld; prints the times and where the movers end.
template <class Move> void runSteps(const std::vector<PivotRef>& movers, int steps, Move move) {
    std::vector<double> times;
    for (int step = 0; step < steps; ++step) {
        // All movers are translated before the clock starts, so each sample times one UpdateWorld
        // for the whole batch and not the moves. Each move gets the position as it stood before
        // this step's translate, which the spheres case passes on to SphereMove.
        for (std::size_t n = 0; n < movers.size(); ++n) {
            const Vec3 d = move(int(n), step, position(movers[n]));
            TranslateEntity(movers[n], d.x, d.y, d.z, 1);
        }
        const auto t0 = Clock::now();
        UpdateWorld(1);
        times.push_back(msSince(t0));
    }
    std::vector<Vec3> ends;
    for (const PivotRef& m : movers) ends.push_back(position(m));
    benchgame::PrintSamples(times);
    benchgame::PrintPoints(ends);
}

int slide(const Case& c) {
    const benchgame::TriangleMesh triangles = benchgame::Arena(c.size);
    MeshRef arena = makeMesh(triangles);
    // Only the kind named exactly "slide" puts an octree on the arena. Other kinds that c.Slide()
    // sends here keep the plain mesh, so the same scene can be timed both ways.
    if (c.Is("slide")) CreateOctree(arena, 32, 0);
    EntityType(arena, kScenery, 0);
    Collisions(kMover, kScenery, 2, 2);
    const std::vector<PivotRef> movers = makeMovers(benchgame::SlideStarts(c.count));
    benchgame::PrintValue("triangles", double(triangles.Triangles()));
    runSteps(movers, c.iterations,
             [](int n, int step, const Vec3&) { return benchgame::SlideMove(n, step); });
    return 0;
}

int picks(const Case& c) {
    // Only camera picks open graphics and make a camera. Line picks need neither and run without a
    // display.
    const bool camera = c.Is("camerapick");
    CameraRef eye;
    if (camera) {
        PlatformInit();
        Graphics3D(benchgame::kScreenWidth, benchgame::kScreenHeight, 0, 2, 60);
        eye = CreateCamera(nullptr);
        PositionEntity(eye, 0, benchgame::kCameraHeight, 0, 1);
        RotateEntity(eye, 90, 0, 0, 1);
        CameraRange(eye, benchgame::kCameraNear, benchgame::kCameraFar);
    }
    const benchgame::TriangleMesh triangles = benchgame::Terrain(c.size);
    MeshRef terrain = makeMesh(triangles);
    // Only "linepick-flat" skips the octree. Camera picks always pick against the octree.
    if (!c.Is("linepick-flat")) CreateOctree(terrain, 32, 0);
    EntityPickMode(terrain, 2, 1);
    if (camera) {
        // The camera's view as rendered is all a camera pick needs; the terrain need not be
        // drawn for it.
        HideEntity(terrain);
        RenderWorld();
        ShowEntity(terrain);
    }
    const std::vector<Vec3> lines = benchgame::PickPoints(c.count);
    const auto pixels = benchgame::PickPixels(c.count);
    std::vector<double> times;
    std::vector<Vec3> hits;
    for (int round = 0; round < c.iterations; ++round) {
        for (int n = 0; n < c.count; ++n) {
            // Each pick is timed on its own, so times ends up with iterations × count samples.
            const auto t0 = Clock::now();
            if (camera)
                CameraPick(eye, float(pixels[std::size_t(n)].first),
                           float(pixels[std::size_t(n)].second));
            else {
                const Vec3& at = lines[std::size_t(n)];
                LinePick(at.x, at.y, at.z, 0, -benchgame::kPickDrop, 0, 0);
            }
            times.push_back(msSince(t0));
            // Hits are kept from the first round only, since later rounds repeat the same points
            // and pixels. A miss is stored as (0, 1e6, 0), so every pick keeps its place in the
            // printed list.
            if (round == 0)
                hits.push_back(PickedEntity() ? Vec3{PickedX(), PickedY(), PickedZ()}
                                              : Vec3{0, 1e6f, 0});
        }
    }
    benchgame::PrintValue("triangles", double(triangles.Triangles()));
    benchgame::PrintSamples(times);
    benchgame::PrintPoints(hits);
    // Graphics are closed only in the camera case, the one case that opened them with Graphics3D.
    if (camera) EndGraphics();
    return 0;
}

int build(const Case& c) {
    const benchgame::TriangleMesh triangles = benchgame::Terrain(c.size);
    MeshRef terrain = makeMesh(triangles);
    std::vector<double> times;
    double heap = 0;
    // CreateOctree is called again on the same mesh every round. Every call is timed, but the heap
    // growth comes from the first call alone.
    for (int n = 0; n < c.iterations; ++n) {
        const double before = benchgame::HeapInUse();
        const auto t0 = Clock::now();
        CreateOctree(terrain, 32, 0);
        times.push_back(msSince(t0));
        if (n == 0) heap = benchgame::HeapInUse() - before;
    }
    benchgame::PrintValue("triangles", double(triangles.Triangles()));
    benchgame::PrintValue("heap", heap);
    benchgame::PrintSamples(times);
    return 0;
}

int spheres(const Case& c) {
    // No scenery is made here, so the movers collide only with each other.
    Collisions(kMover, kMover, 1, 2);
    const std::vector<PivotRef> movers = makeMovers(benchgame::SphereStarts(c.size));
    const float side = benchgame::SphereBoxSide(c.size);
    // SphereMove gets the mover's current position and the box side, so a move can depend on where
    // the mover now stands.
    runSteps(movers, c.iterations, [side](int n, int pass, const Vec3& at) {
        return benchgame::SphereMove(n, pass, at, side);
    });
    return 0;
}

int meshes(const Case& c) {
    for (const Vec3& at : benchgame::BoxCentres(c.size)) {
        MeshRef box = CreateCube(nullptr);
        ScaleEntity(box, 0.5f, 0.5f, 0.5f, 0);
        PositionEntity(box, at.x, at.y, at.z, 1);
        EntityType(box, kScenery, 0);
    }
    Collisions(kMover, kScenery, 2, 2);
    std::vector<PivotRef> movers = makeMovers(benchgame::BoxMoverStarts(c.size, c.count));
    const float r = benchgame::kBoxMoverRadius;
    // The radius is changed after makeMovers' untimed first pass, which ran with radius 1. Only
    // the timed steps use kBoxMoverRadius.
    for (const PivotRef& m : movers) EntityRadius(m, r, r, r);
    runSteps(movers, c.iterations,
             [](int n, int step, const Vec3&) { return benchgame::BoxMoverMove(n, step); });
    return 0;
}

int heap(const Case& c) {
    MeshRef model;
    if (c.Is("heap-anim")) {
        model = LoadAnimMesh(c.file, nullptr);
        if (!model) {
            std::fprintf(stderr, "bench_game_program: %s cannot be read\n", c.file.c_str());
            return 1;
        }
        // The loaded model is hidden. Each copy below is shown again and started animating before
        // it is counted.
        HideEntity(model);
    }
    std::vector<AnyEntityRef> entities;
    // The vector reserves its room before the first heap reading, so its own growth is not charged
    // to the entities.
    entities.reserve(std::size_t(c.count));
    const double before = benchgame::HeapInUse();
    for (int n = 0; n < c.count; ++n) {
        if (c.Is("heap-pivot"))
            entities.push_back(CreatePivot(nullptr));
        else if (c.Is("heap-cube"))
            entities.push_back(CreateCube(nullptr));
        else {
            EntityRef copy = CopyEntity(model, nullptr);
            ShowEntity(copy);
            Animate(copy, 1, 1, 0, 0);
            entities.push_back(copy);
        }
    }
    // Three readings are taken: before creating, after creating, and after one UpdateWorld. This
    // lets PrintHeapPerEntity tell apart what creating and what the first update cost per entity.
    const double made = benchgame::HeapInUse();
    UpdateWorld(1);
    const double updated = benchgame::HeapInUse();
    benchgame::PrintHeapPerEntity(before, made, updated, c.count);
    return 0;
}

int positions(const Case& c) {
    PivotRef holder = CreatePivot(nullptr);
    // The holder is rotated and scaled, and odd-numbered pivots hang under it while even ones get
    // no parent. So n = 3 moves through the holder's transform and n = 4 does not.
    RotateEntity(holder, 10, 30, 5, 0);
    ScaleEntity(holder, 2, 2, 2, 0);
    std::vector<PivotRef> entities;
    for (int n = 0; n < c.size; ++n) {
        entities.push_back(CreatePivot(n % 2 ? holder : PivotRef()));
        RotateEntity(entities.back(), float(n % 7) * 10.0f, float(n % 11) * 20.0f, 0, 0);
    }
    std::vector<double> times;
    // n runs on across rounds, so round two carries on the PositionCallOf sequence from call count
    // instead of repeating round one.
    int n = 0;
    for (int round = 0; round < c.iterations; ++round) {
        // One sample covers a whole round of count calls, not a single call.
        const auto t0 = Clock::now();
        for (int k = 0; k < c.count; ++k, ++n) {
            const benchgame::PositionCall p = benchgame::PositionCallOf(n, c.size);
            const PivotRef& e = entities[std::size_t(p.entity)];
            // A p.call of 0 positions the entity, 1 moves it, and any other value translates it.
            if (p.call == 0)
                PositionEntity(e, p.x, p.y, p.z, 0);
            else if (p.call == 1)
                MoveEntity(e, p.x, p.y, p.z);
            else
                TranslateEntity(e, p.x, p.y, p.z, 0);
        }
        times.push_back(msSince(t0));
    }
    benchgame::PrintSamples(times);
    std::vector<Vec3> ends;
    for (const PivotRef& e : entities) ends.push_back(position(e));
    benchgame::PrintPoints(ends);
    return 0;
}

int loadMesh(const Case& c) {
    std::vector<double> times;
    for (int n = 0; n < c.iterations; ++n) {
        const auto t0 = Clock::now();
        MeshRef mesh = LoadMesh(c.file, nullptr);
        times.push_back(msSince(t0));
        // The load is timed before it is checked. A file that gives no mesh, or a mesh without
        // surfaces, stops the run with 1 before any samples are printed.
        if (!mesh || CountSurfaces(mesh) == 0) {
            std::fprintf(stderr, "bench_game_program: %s cannot be read\n", c.file.c_str());
            return 1;
        }
        int triangles = 0;
        // Surfaces are numbered from 1 to CountSurfaces inclusive.
        for (int s = 1; s <= CountSurfaces(mesh); ++s)
            triangles += CountTriangles(GetSurface(mesh, s));
        if (n == 0) benchgame::PrintValue("triangles", double(triangles));
        // Each loaded mesh is freed before the next load, so the meshes do not pile up over the
        // iterations.
        FreeEntity(mesh);
    }
    benchgame::PrintSamples(times);
    return 0;
}

} // namespace

// A bad command line returns 2, an unreadable file 1, and a finished case 0. Slide and pick kinds
// are tested first. Any kind that matches no test here falls through to heap.
int main(int argc, char** argv) {
    Case c;
    if (!benchgame::ParseCase(argc, argv, c)) {
        std::fprintf(stderr, "usage: bench_game_program KIND SIZE COUNT ITERATIONS [FILE] "
                             "(see tools/bench_game/game_scenes.h)\n");
        return 2;
    }
    if (c.Slide()) return slide(c);
    if (c.Pick()) return picks(c);
    if (c.Is("build")) return build(c);
    if (c.Is("spheres")) return spheres(c);
    if (c.Is("position")) return positions(c);
    if (c.Is("loadmesh")) return loadMesh(c);
    if (c.Meshes()) return meshes(c);
    return heap(c);
}
