// The scenes of bench_game, made from code the same way in every process that runs them
// (bench_game's own floor loops, bench_game_program, bench_game_peer): the same triangles, the
// same movers, the same moves, the same pick lines, from the same seeds.
//
// A case is passed on the command line as
//     PROGRAM KIND SIZE COUNT ITERATIONS [FILE]
// slide, slide-flat  an arena of about SIZE triangles (with an octree, and without), COUNT
//                    movers of radius 1, ITERATIONS timed steps (one UpdateWorld each)
// linepick, linepick-flat, camerapick
//                    a terrain of about SIZE triangles (with an octree, and without), COUNT
//                    picks, ITERATIONS times over
// build              the terrain of about SIZE triangles, its octree built ITERATIONS times
// spheres            SIZE movers of radius 1 colliding with each other, ITERATIONS timed passes
// meshes             SIZE static boxes (each a mesh entity of its own), COUNT movers of radius
//                    0.4 walking between them, ITERATIONS timed steps
// heap-pivot, heap-cube, heap-anim
//                    COUNT entities (heap-anim: copies of the model FILE)
// position           SIZE entities (half of them under a turned, scaled parent), COUNT position
//                    calls a sample (PositionEntity, MoveEntity, TranslateEntity in turn; the
//                    peer sets the position and brings the world transform up to date),
//                    ITERATIONS samples
// loadmesh           the model FILE of about SIZE triangles (bench_game writes it: GridModel in
//                    model.h) loaded whole as one mesh ITERATIONS times (the peer: its mesh
//                    loader, the cache emptied after each load)
// and each program prints, one item a line,
//     samples T1 T2 ...      each timed iteration, milliseconds
//     value NAME X           a single figure (heap bytes, triangles)
//     points X Y Z X Y Z ... the final positions of the movers or the pick points
// Header-only and C++17, so that the peer program (whose headers predate C++20) and a program
// that includes only the engine's public header can use it.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace benchgame {

// ---- The case ----

struct Case {
    std::string kind;
    int size = 0;
    int count = 0;
    int iterations = 1;
    std::string file;

    std::vector<std::string> Arguments() const {
        std::vector<std::string> args{kind, std::to_string(size), std::to_string(count),
                                      std::to_string(iterations)};
        if (!file.empty()) args.push_back(file);
        return args;
    }
    bool Is(const char* k) const { return kind == k; }
    bool Slide() const { return Is("slide") || Is("slide-flat"); }
    bool Meshes() const { return Is("meshes"); }
    bool Pick() const { return Is("linepick") || Is("linepick-flat") || Is("camerapick"); }
    bool Heap() const { return kind.rfind("heap-", 0) == 0; }
};

// Reads the arguments after the program's name; false when they do not fit.
inline bool ParseCase(int argc, char** argv, Case& c) {
    if (argc < 5) return false;
    c.kind = argv[1];
    if (std::sscanf(argv[2], "%d", &c.size) != 1 || std::sscanf(argv[3], "%d", &c.count) != 1 ||
        std::sscanf(argv[4], "%d", &c.iterations) != 1 || c.size < 0 || c.count < 0 ||
        c.iterations < 1)
        return false;
    if (argc > 5) c.file = argv[5];
    const bool known = c.Slide() || c.Pick() || c.Is("build") || c.Is("spheres") || c.Meshes() ||
                       c.Is("heap-pivot") || c.Is("heap-cube") || c.Is("heap-anim") ||
                       c.Is("position") || c.Is("loadmesh");
    if (!known) return false;
    if ((c.Slide() || c.Pick() || c.Is("build")) && c.size < 100) return false;
    if ((c.Slide() || c.Pick() || c.Heap()) && c.count < 1) return false;
    if (c.Is("spheres") && c.size < 1) return false;
    if ((c.Is("heap-anim") || c.Is("loadmesh")) && c.file.empty()) return false;
    if (c.Is("position") && (c.size < 2 || c.count < 1)) return false;
    if (c.Meshes() && (c.size < 1 || c.count < 1)) return false;
    return true;
}

// ---- Position calls ----

// The n-th position call of a position case: which entity, which call (0 PositionEntity,
// 1 MoveEntity, 2 TranslateEntity) and the three values.
struct PositionCall {
    int entity;
    int call;
    float x, y, z;
};
inline PositionCall PositionCallOf(int n, int entities) {
    const float t = float(n % 1000) * 0.01f;
    return {int((std::uint32_t(n) * 2654435761u) % std::uint32_t(entities)), n % 3,
            std::sin(t) * 5.0f, std::cos(t) * 2.0f, t * 0.1f - 5.0f};
}

// ---- Numbers from seeds ----

// splitmix64: the same sequence from the same seed on every side.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high).
    float Range(float low, float high) {
        const double unit = double(Next() >> 11) * (1.0 / 9007199254740992.0);
        return float(low + (high - low) * unit);
    }

  private:
    std::uint64_t state_;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// ---- Meshes ----

// Triangles in patches of at most 65,536 vertices (both engines index a surface's or a buffer's
// vertices with 16 bits). Each triangle's corners run clockwise seen from its front, the side
// both engines collide with and pick.
struct Patch {
    std::vector<Vec3> vertices;
    std::vector<std::uint16_t> indices; // three a triangle
};

struct TriangleMesh {
    std::vector<Patch> patches;

    std::size_t Triangles() const {
        std::size_t n = 0;
        for (const Patch& p : patches) n += p.indices.size() / 3;
        return n;
    }
    // Every triangle as its three corners, in patch order.
    template <class F> void ForEachTriangle(F&& f) const {
        for (const Patch& p : patches)
            for (std::size_t i = 0; i + 2 < p.indices.size(); i += 3)
                f(p.vertices[p.indices[i]], p.vertices[p.indices[i + 1]],
                  p.vertices[p.indices[i + 2]]);
    }
};

// A grid of quads over x0..x1, z0..z1 at heights height(x, z), facing up, in tiles of at most
// 128 x 128 quads.
template <class Height>
void AddHeightfield(TriangleMesh& mesh, int quads, float x0, float x1, float z0, float z1,
                    Height height) {
    const int tile = 128;
    const float dx = (x1 - x0) / float(quads), dz = (z1 - z0) / float(quads);
    for (int tz = 0; tz < quads; tz += tile) {
        for (int tx = 0; tx < quads; tx += tile) {
            const int nx = std::min(tile, quads - tx), nz = std::min(tile, quads - tz);
            Patch p;
            for (int j = 0; j <= nz; ++j)
                for (int i = 0; i <= nx; ++i) {
                    const float x = x0 + float(tx + i) * dx, z = z0 + float(tz + j) * dz;
                    p.vertices.push_back({x, height(x, z), z});
                }
            for (int j = 0; j < nz; ++j)
                for (int i = 0; i < nx; ++i) {
                    const auto at = [&](int a, int b) { return std::uint16_t(b * (nx + 1) + a); };
                    // (x0,z0) (x0,z1) (x1,z1) and (x0,z0) (x1,z1) (x1,z0): clockwise from above.
                    p.indices.insert(p.indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1),
                                                       at(i, j), at(i + 1, j + 1), at(i + 1, j)});
                }
            mesh.patches.push_back(std::move(p));
        }
    }
}

// The arena: a bumpy floor over -80..80 in x and z, walled on its four sides from y -5 to 15,
// the walls facing inwards in segments of 4 units. About `triangles` triangles, most of them
// the floor's.
constexpr float kArenaHalf = 80.0f;

inline float ArenaHeight(float x, float z) {
    return 0.8f * std::sin(0.23f * x) * std::cos(0.19f * z) +
           0.5f * std::sin(0.07f * x + 0.11f * z);
}

inline TriangleMesh Arena(int triangles) {
    TriangleMesh mesh;
    const int segments = int(2 * kArenaHalf / 4.0f);
    const int wallTriangles = 4 * segments * 2;
    const int quads =
        std::max(2, int(std::lround(std::sqrt(std::max(8, triangles - wallTriangles) / 2.0))));
    AddHeightfield(mesh, quads, -kArenaHalf, kArenaHalf, -kArenaHalf, kArenaHalf, ArenaHeight);
    Patch walls;
    const float low = -5.0f, high = 15.0f, h = kArenaHalf;
    for (int side = 0; side < 4; ++side) {
        for (int s = 0; s < segments; ++s) {
            const float a = -h + 4.0f * float(s), b = a + 4.0f;
            // The segment's two ends along the wall, and the inward direction.
            Vec3 p0, p1;
            if (side == 0) p0 = {a, 0, -h}, p1 = {b, 0, -h}; // inward +z
            if (side == 1) p0 = {b, 0, h}, p1 = {a, 0, h};   // inward -z
            if (side == 2) p0 = {-h, 0, b}, p1 = {-h, 0, a}; // inward +x
            if (side == 3) p0 = {h, 0, a}, p1 = {h, 0, b};   // inward -x
            const auto first = std::uint16_t(walls.vertices.size());
            walls.vertices.push_back({p0.x, low, p0.z});
            walls.vertices.push_back({p0.x, high, p0.z});
            walls.vertices.push_back({p1.x, high, p1.z});
            walls.vertices.push_back({p1.x, low, p1.z});
            // Bottom, top, top, bottom along the wall: clockwise seen from inside.
            walls.indices.insert(walls.indices.end(),
                                 {first, std::uint16_t(first + 2), std::uint16_t(first + 1), first,
                                  std::uint16_t(first + 3), std::uint16_t(first + 2)});
        }
    }
    mesh.patches.push_back(std::move(walls));
    return mesh;
}

// The terrain the picks and octree builds use: a heightfield over -500..500 in x and z, heights
// within about +-11, of about `triangles` triangles.
constexpr float kTerrainHalf = 500.0f;

inline float TerrainHeight(float x, float z) {
    return 8.0f * std::sin(0.013f * x) * std::cos(0.011f * z) +
           3.0f * std::sin(0.05f * x + 0.03f * z);
}

inline TriangleMesh Terrain(int triangles) {
    TriangleMesh mesh;
    const int quads = std::max(2, int(std::lround(std::sqrt(triangles / 2.0))));
    AddHeightfield(mesh, quads, -kTerrainHalf, kTerrainHalf, -kTerrainHalf, kTerrainHalf,
                   TerrainHeight);
    return mesh;
}

// ---- Movers over the arena ----

// Mover n's starting centre: within 70 units of the middle, 1.5 above the floor.
inline std::vector<Vec3> SlideStarts(int movers) {
    Random r(0x5117de);
    std::vector<Vec3> starts;
    for (int n = 0; n < movers; ++n) {
        const float x = r.Range(-70.0f, 70.0f), z = r.Range(-70.0f, 70.0f);
        starts.push_back({x, ArenaHeight(x, z) + 1.5f, z});
    }
    return starts;
}

// Mover n's move at step (from 0): 0.35 units across, turning at its own rate so that it runs
// circles some of which meet the walls, and 0.2 down, so that it keeps to the floor and slides
// over its bumps.
inline Vec3 SlideMove(int n, int step) {
    const float turn = 0.02f * float(1 + n % 7) * (n % 2 ? 1.0f : -1.0f);
    const float heading = 0.37f * float(n) + turn * float(step);
    return {0.35f * std::cos(heading), -0.2f, 0.35f * std::sin(heading)};
}

// ---- Picks into the terrain ----

// Pick n's vertical line: from 100 above the terrain's middle plane to 100 below it, at a point
// within 480 units of the middle.
inline std::vector<Vec3> PickPoints(int picks) {
    Random r(0x91c3);
    std::vector<Vec3> points;
    for (int n = 0; n < picks; ++n)
        points.push_back({r.Range(-480, 480), 100.0f, r.Range(-480, 480)});
    return points;
}
constexpr float kPickDrop = 200.0f;

// The camera of the camera picks: 500 above the terrain's middle, looking straight down (screen
// up towards +z), an 800 x 600 view whose horizontal field of view is 90 degrees, near plane 1,
// far plane 1,000.
constexpr int kScreenWidth = 800, kScreenHeight = 600;
constexpr float kCameraHeight = 500.0f, kCameraNear = 1.0f, kCameraFar = 1000.0f;

// Camera pick n's pixel (whole pixels, so that both engines take the same ones).
inline std::vector<std::pair<int, int>> PickPixels(int picks) {
    Random r(0xca3e7a);
    std::vector<std::pair<int, int>> pixels;
    for (int n = 0; n < picks; ++n)
        pixels.push_back({int(r.Range(0, kScreenWidth)), int(r.Range(0, kScreenHeight))});
    return pixels;
}

// ---- Movers among many mesh targets ----

// The boxes: `boxes` cubes 1 unit across on a square grid 3 units apart in x and z, centred on
// the origin, their centres at height 0.
constexpr float kBoxSpacing = 3.0f;
constexpr float kBoxMoverRadius = 0.4f;

inline int BoxGridSide(int boxes) {
    return std::max(1, int(std::ceil(std::sqrt(double(boxes)))));
}

inline std::vector<Vec3> BoxCentres(int boxes) {
    const int side = BoxGridSide(boxes);
    const float origin = -0.5f * kBoxSpacing * float(side - 1);
    std::vector<Vec3> centres;
    for (int n = 0; n < boxes; ++n)
        centres.push_back(
            {origin + kBoxSpacing * float(n % side), 0.0f, origin + kBoxSpacing * float(n / side)});
    return centres;
}

// Mover n's start: midway between four boxes, within a few boxes of the middle of the grid.
inline std::vector<Vec3> BoxMoverStarts(int boxes, int movers) {
    const int side = BoxGridSide(boxes);
    const float origin = -0.5f * kBoxSpacing * float(side - 1);
    Random r(0xb0c5);
    std::vector<Vec3> starts;
    for (int n = 0; n < movers; ++n) {
        const int i = int(r.Range(0.0f, float(std::min(side, 8)))) + std::max(0, side / 2 - 4);
        const int k = int(r.Range(0.0f, float(std::min(side, 8)))) + std::max(0, side / 2 - 4);
        starts.push_back({origin + kBoxSpacing * (float(i) + 0.5f), 0.0f,
                          origin + kBoxSpacing * (float(k) + 0.5f)});
    }
    return starts;
}

// Mover n's move at step: SlideMove's turn across, at the boxes' height.
inline Vec3 BoxMoverMove(int n, int step) {
    Vec3 d = SlideMove(n, step);
    d.y = 0.0f;
    return d;
}

// ---- Spheres among spheres ----

// The box the movers walk in: 125 cubic units a mover (one in a cube 5 units across), so that
// the density is the same for every count.
inline float SphereBoxSide(int movers) {
    return std::cbrt(125.0f * float(movers));
}

// The starting centres: a lattice filling the box with a little jitter, never closer than 2.
inline std::vector<Vec3> SphereStarts(int movers) {
    const float side = SphereBoxSide(movers);
    int k = 1;
    while (k * k * k < movers) ++k;
    const float cell = side / float(k);
    Random r(0x5fe7e5);
    std::vector<Vec3> starts;
    for (int n = 0; n < movers; ++n) {
        const int i = n % k, j = (n / k) % k, l = n / (k * k);
        starts.push_back({-side / 2 + cell * (float(i) + 0.5f) + r.Range(-0.4f, 0.4f),
                          -side / 2 + cell * (float(j) + 0.5f) + r.Range(-0.4f, 0.4f),
                          -side / 2 + cell * (float(l) + 0.5f) + r.Range(-0.4f, 0.4f)});
    }
    return starts;
}

// Mover n's move at pass (from 0) when it stands at `at`: 0.5 units in a direction drawn from
// the seeds alone, turned back on an axis where it would leave the box.
inline Vec3 SphereMove(int n, int pass, const Vec3& at, float side) {
    Random r(std::uint64_t(n) * 1000003ull + std::uint64_t(pass) * 7919ull + 1);
    Vec3 d{r.Range(-1, 1), r.Range(-1, 1), r.Range(-1, 1)};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float scale = length > 1e-3f ? 0.5f / length : 0.0f;
    d = {d.x * scale, d.y * scale, d.z * scale};
    const float half = side / 2 - 1.0f;
    if (std::fabs(at.x + d.x) > half) d.x = -d.x;
    if (std::fabs(at.y + d.y) > half) d.y = -d.y;
    if (std::fabs(at.z + d.z) > half) d.z = -d.z;
    return d;
}

// ---- Output ----

// The bytes the C library's allocator holds for the program: in use in its arenas plus its
// mapped blocks.
inline double HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

inline void PrintSamples(const std::vector<double>& ms) {
    std::printf("samples");
    for (double t : ms) std::printf(" %.6f", t);
    std::printf("\n");
}
inline void PrintValue(const char* name, double value) {
    std::printf("value %s %.1f\n", name, value);
}
inline void PrintPoints(const std::vector<Vec3>& points) {
    std::printf("points");
    for (const Vec3& p : points) std::printf(" %.5f %.5f %.5f", p.x, p.y, p.z);
    std::printf("\n");
}

// The heap an entity took, from the bytes in use before `count` entities were made, once they
// were, and after one update of the scene.
inline void PrintHeapPerEntity(double before, double made, double updated, int count) {
    PrintValue("made", (made - before) / double(count));
    PrintValue("updated", (updated - before) / double(count));
}

} // namespace benchgame
