// bench_game's floors: the textbook ways of doing what the engine's game-side steps do, written
// plainly in the benchmark's own process, for the engine to be measured against.
#pragma once

#include "tools/bench_game/game_scenes.h"

#include <vector>

namespace benchfloor {

using benchgame::Vec3;

// Collide-and-slide of a sphere of radius 1 over one-sided triangles (the swept-sphere test and
// the sliding plane of Fauerby's "Improved Collision detection and Response"): candidate
// triangles from a uniform grid of 2 x 2-unit columns over x and z, or every triangle when
// made without it.
class SlideFloor {
  public:
    SlideFloor(const benchgame::TriangleMesh& mesh, bool grid);
    ~SlideFloor();
    SlideFloor(const SlideFloor&) = delete;
    SlideFloor& operator=(const SlideFloor&) = delete;
    // Where a sphere at `from` moved by `move` comes to rest.
    Vec3 Move(const Vec3& from, const Vec3& move);

  private:
    struct Data;
    Data* data_;
};

// The nearest front-facing triangle along a line, every triangle tested in turn.
class RayFloor {
  public:
    explicit RayFloor(const benchgame::TriangleMesh& mesh);
    // True with the hit point when the line from `from` by `line` meets a triangle.
    bool Pick(const Vec3& from, const Vec3& line, Vec3& hit) const;

  private:
    std::vector<float> corners_; // nine a triangle
};

// One pass of spheres of radius 1 among each other: each in turn sweeps its move against the
// others where they stand, found through a uniform grid, and slides along the first it meets.
void SpherePass(std::vector<Vec3>& centres, const std::vector<Vec3>& moves, float side);

} // namespace benchfloor
