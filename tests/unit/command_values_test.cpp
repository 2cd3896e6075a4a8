// What the commands keep and what they refuse: TFormedX/Y/Z read what the program's last
// TFormPoint, TFormVector or TFormNormal gave, whatever the engine carried between spaces since
// (collisions, picks); and a value that is not a finite number, given to a command that places,
// turns, scales or shapes an entity, leaves the setting as it was, so picks afterwards hit
// finite points with unit normals.
#include "engine/commands/commands.h"

#include "engine/mesh/sprite.h"

#include "view_fixture.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using ValuesTest = ViewTest;

std::array<float, 3> tformed() {
    return {TFormedX(), TFormedY(), TFormedZ()};
}

TEST_F(ValuesTest, TFormedHoldsTheProgramsLastConversionThroughCollisionsAndPicks) {
    // Targets whose spaces are not the world's: a turned, scaled and moved cube collided with in
    // its own space, one collided with through its world triangles, and both picked by polygon.
    const MeshRef own = CreateCube(nullptr);
    PositionEntity(own, 0, 0, 5, 0);
    RotateEntity(own, 10, 30, 5, 0);
    ScaleEntity(own, 2, 1, 3, 0);
    EntityType(own, 2, 0);
    const MeshRef world = CreateCube(nullptr);
    PositionEntity(world, 0, 0, -5, 0);
    TurnEntity(world, 0, 45, 0, 0);
    ScaleEntity(world, 1, 2, 1, 0);
    EntityType(world, 3, 0);
    for (const MeshRef& m : {own, world}) EntityPickMode(m, POLYGONPICK, 1);
    Collisions(1, 2, LOCALMESHCOLLISION, STOPRESPONSE);
    Collisions(1, 3, WORLDMESHCOLLISION, SLIDERESPONSE);
    const PivotRef mover = CreatePivot(nullptr);
    EntityRadius(mover, 0.5f, 0.0f, 0.0f);
    EntityType(mover, 1, 0);

    const PivotRef space = CreatePivot(nullptr);
    PositionEntity(space, 7, 8, 9, 0);
    TFormPoint(1, 2, 3, space, nullptr);
    const std::array<float, 3> kept = tformed();
    ASSERT_EQ(kept, (std::array<float, 3>{8, 10, 12}));

    // The mover runs into each target: an impact with each, and the registers stay.
    ResetEntity(mover);
    PositionEntity(mover, 0, 0, 5, 0);
    UpdateWorld(1);
    ASSERT_GE(CountCollisions(mover), 1) << "the pass collided with the target in its own space";
    EXPECT_EQ(tformed(), kept) << "after UpdateWorld";
    PositionEntity(mover, 0, 0, -5, 0);
    UpdateWorld(1);
    ASSERT_GE(CountCollisions(mover), 1) << "the pass collided with the world target";
    EXPECT_EQ(tformed(), kept) << "after UpdateWorld";

    // Picks through each transformed mesh, by a line and through a camera.
    EXPECT_EQ(LinePick(0, 0, -20, 0, 0, 40, 0), world);
    EXPECT_EQ(tformed(), kept) << "after LinePick";
    EXPECT_EQ(LinePick(0, 0, 20, 0, 0, -40, 0), own);
    EXPECT_EQ(tformed(), kept) << "after LinePick";
    const CameraRef cam = CreateCamera(nullptr);
    PositionEntity(cam, 0, 0, -20, 0);
    viewtest::loadView(*ObjectOf(cam));
    EXPECT_EQ(CameraPick(cam, 400, 300), world);
    EXPECT_EQ(tformed(), kept) << "after CameraPick";

    // The commands write them, each of the three.
    TFormVector(1, 2, 3, space, nullptr);
    EXPECT_EQ(tformed(), (std::array<float, 3>{1, 2, 3}));
    TFormNormal(0, 0, 2, space, nullptr);
    EXPECT_EQ(tformed(), (std::array<float, 3>{0, 0, 1}));
}

// Everything of an entity a placing, shaping or sprite command can change: its local values,
// matrix, collision radii and box, its mesh's vertices and its sprite settings.
std::vector<float> shape(const MeshRef& mesh, const SpriteRef& sprite) {
    std::vector<float> v;
    for (const MeshRef& m : {mesh, MeshRef(sprite)}) {
        const TEntity& e = *ObjectOf(m);
        v.insert(v.end(),
                 {e.px, e.py, e.pz, e.sx, e.sy, e.sz, e.rx, e.ry, e.rz, e.radius_x, e.radius_y,
                  e.radius_z, e.box_x, e.box_y, e.box_z, e.box_w, e.box_h, e.box_d});
        for (const auto& row : e.mat.grid) v.insert(v.end(), std::begin(row), std::end(row));
    }
    const SurfaceRef surface = GetSurface(mesh, 1);
    for (int i = 0; i < CountVertices(surface); ++i) {
        v.insert(v.end(), {VertexX(surface, i), VertexY(surface, i), VertexZ(surface, i)});
    }
    const TSprite& s = *ObjectOf(sprite);
    v.insert(v.end(), {s.angle, s.scale_x, s.scale_y, s.handle_x, s.handle_y});
    return v;
}

TEST_F(ValuesTest, ValuesThatAreNotFiniteNumbersLeaveWhatTheyWereForAsItWas) {
    const MeshRef cube = CreateCube(nullptr);
    PositionEntity(cube, 1, 0, 10, 0);
    RotateEntity(cube, 5, 20, 0, 0);
    ScaleEntity(cube, 2, 2, 2, 0);
    EntityRadius(cube, 1, 2, 3);
    EntityBox(cube, -1, -1, -1, 2, 2, 2);
    EntityPickMode(cube, POLYGONPICK, 1);
    const SpriteRef sprite = CreateSprite(nullptr);
    PositionEntity(sprite, 30, 0, 0, 0);
    const PivotRef target = CreatePivot(nullptr);
    PositionEntity(target, 5, 5, 5, 0);

    struct Case {
        const char* command;
        std::function<void(float)> give; // the value in each of the command's float places
    };
    const std::vector<Case> cases = {
        {"PositionEntity", [&](float v) { PositionEntity(cube, v, 0, 0, 0); }},
        {"PositionEntity", [&](float v) { PositionEntity(cube, 0, 0, v, 1); }},
        {"MoveEntity", [&](float v) { MoveEntity(cube, 0, v, 0); }},
        {"TranslateEntity", [&](float v) { TranslateEntity(cube, v, 0, 0, 1); }},
        {"ScaleEntity", [&](float v) { ScaleEntity(cube, v, 1, 1, 0); }},
        {"ScaleEntity", [&](float v) { ScaleEntity(cube, 1, 1, v, 1); }},
        {"RotateEntity", [&](float v) { RotateEntity(cube, 0, v, 0, 0); }},
        {"TurnEntity", [&](float v) { TurnEntity(cube, v, 0, 0, 0); }},
        {"PointEntity", [&](float v) { PointEntity(cube, target, v); }},
        {"EntityRadius", [&](float v) { EntityRadius(cube, v, 0, 0); }},
        {"EntityRadius", [&](float v) { EntityRadius(cube, 1, 1, v); }},
        {"EntityBox", [&](float v) { EntityBox(cube, 0, 0, 0, v, 1, 1); }},
        {"EntityBox", [&](float v) { EntityBox(cube, v, 0, 0, 1, 1, 1); }},
        {"FitMesh", [&](float v) { FitMesh(cube, 0, 0, 0, v, 1, 1, 0); }},
        {"ScaleMesh", [&](float v) { ScaleMesh(cube, 1, v, 1); }},
        {"RotateMesh", [&](float v) { RotateMesh(cube, 0, 0, v); }},
        {"PositionMesh", [&](float v) { PositionMesh(cube, v, 0, 0); }},
        {"RotateSprite", [&](float v) { RotateSprite(sprite, v); }},
        {"ScaleSprite", [&](float v) { ScaleSprite(sprite, v, 1); }},
        {"HandleSprite", [&](float v) { HandleSprite(sprite, 0, v); }},
    };
    const float values[] = {std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    const std::vector<float> before = shape(cube, sprite);
    for (const float v : values) {
        for (const Case& c : cases) {
            c.give(v);
            EXPECT_EQ(shape(cube, sprite), before) << c.command << " given " << v;
        }
    }

    // Picks hit the cube where it stands, at finite points with unit normals.
    const auto expectFiniteHit = [](const std::string& what) {
        const float p[] = {PickedX(), PickedY(), PickedZ()};
        for (const float c : p) EXPECT_TRUE(std::isfinite(c)) << what;
        EXPECT_NEAR(std::hypot(PickedNX(), PickedNY(), PickedNZ()), 1.0f, 1e-5f) << what;
    };
    EXPECT_EQ(LinePick(1, 0, -10, 0, 0, 40, 0), cube);
    expectFiniteHit("LinePick");
    EXPECT_GT(PickedZ(), 7.0f) << "on the cube's near side, as placed before the table";
    EXPECT_LT(PickedZ(), 9.0f);
    const CameraRef cam = CreateCamera(nullptr);
    PositionEntity(cam, 1, 0, -10, 0);
    viewtest::loadView(*ObjectOf(cam));
    EXPECT_EQ(CameraPick(cam, 400, 300), cube);
    expectFiniteHit("CameraPick");
}

} // namespace
