// A scene for tests that place full-bright squares through the commands: the camera sits at the
// origin looking along +z on the whole display, cleared to blue; a square of half-size 1 at
// distance 5 fills the pixels 320..480 x 220..380 (one unit is 80 pixels there).
#pragma once

#include "engine/commands/commands.h"
#include "engine_fixture.h"

namespace gltest {

class SquareSceneTest : public EngineSceneTest {
  protected:
    void SetUp() override {
        EngineSceneTest::SetUp();
        camera_ = CreateCamera(nullptr);
        CameraClsColor(camera_, 0, 0, 255);
    }

    // A full-bright square of half-size 1 in the colour under parent, at (x, y, z): in the world
    // with global 1, else relative to the parent.
    static MeshRef square(int r, int g, int b, float x, float y, float z,
                          const AnyEntityRef& parent, int global = 1) {
        MeshRef m = CreateMesh(parent);
        SurfaceRef s = CreateSurface(m, nullptr);
        AddVertex(s, -1, -1, 0, 0, 1, 0);
        AddVertex(s, -1, 1, 0, 0, 0, 0);
        AddVertex(s, 1, 1, 0, 1, 0, 0);
        AddVertex(s, 1, -1, 0, 1, 1, 0);
        AddTriangle(s, 0, 1, 2);
        AddTriangle(s, 0, 2, 3);
        EntityFX(m, 1);
        EntityColor(m, float(r), float(g), float(b));
        PositionEntity(m, x, y, z, global);
        return m;
    }

    static testseam::FrameCapture render() {
        RenderWorld();
        return testseam::CaptureFrame();
    }

    CameraRef camera_;
};

} // namespace gltest
