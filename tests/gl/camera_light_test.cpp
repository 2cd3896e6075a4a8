// The camera pass set-up and the lights' GL state, read back from GL: viewport, scissor,
// clearing, fog, projection and view matrices, and each light's GL light after a pass,
// including passes after a 2D/3D hand-over and after lights were made or freed between passes.
#include "engine/commands/commands_2d.h"
#include "engine/commands/commands_camera.h"
#include "engine/commands/commands_entity.h"
#include "engine_fixture.h"
#include "platform/display.h"

#include "../unit/view_fixture.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {
using namespace gltest;

// Each test starts in the engine's state with empty entity, camera and light lists.
class PassTest : public EngineSceneTest {
  protected:
    // One camera pass as the renderer runs it: the camera, then every light in list order.
    static void pass(const CameraPtr& cam) {
        // The camera goes first so that the view matrix is the current model-view when each light
        // sets its position, which GL turns into eye space at the moment it is set; the light
        // tests below compare against exactly that view.
        cam->Update();
        // Lights take GL numbers in list order: the first light made is GL_LIGHT0, the next
        // GL_LIGHT1, as the light tests below expect.
        for (const LightPtr& l : *TLight::light_list) l->Update();
    }

    static std::array<float, 4> light(GLenum id, GLenum pname) {
        // Seeded with -9, which no expected value equals, so a query that writes nothing fails the
        // comparison. A parameter with fewer than four values leaves the rest at -9.
        std::array<float, 4> v{-9, -9, -9, -9};
        glGetLightfv(id, pname, v.data());
        return v;
    }
    // For parameters GL reports as a single value, such as GL_SPOT_CUTOFF or an attenuation, only
    // the first element is written.
    static float lightValue(GLenum id, GLenum pname) { return light(id, pname)[0]; }

    static void expectNear4(const std::array<float, 4>& got, const std::array<float, 4>& want,
                            float tol, const char* what) {
        // A tolerance of 0 demands the exact float, used where the engine passes a value such as
        // specular 1 straight to GL.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[std::size_t(i)], want[std::size_t(i)], tol) << what << "[" << i << "]";
    }

    // The view matrix of the camera applied to a world point or direction (command
    // coordinates, w 1 or 0): what GL holds in eye space.
    static std::array<float, 4> toEye(const CameraPtr& cam, float x, float y, float z, float w) {
        // The view is computed without GL, so the light tests check GL's eye-space values against
        // an independent matrix.
        const auto m = viewtest::expectedModelView(*cam);
        // Command z is negated to reach the frame the matrix works in: world point (2, 3, 4) goes
        // in as (2, 3, -4, 1). A w of 0 leaves out the translation, as a direction needs.
        const double in[4] = {x, y, -z, w};
        std::array<float, 4> out{};
        for (int r = 0; r < 4; ++r) {
            double s = 0;
            // The matrix is column-major as GL stores it, so row r, column k sits at index 4k + r
            // and this computes m times in.
            for (int k = 0; k < 4; ++k) s += m[std::size_t(4 * k + r)] * in[k];
            out[std::size_t(r)] = float(s);
        }
        return out;
    }
};

TEST_F(PassTest, CameraUpdateSetsViewportScissorProjectionAndView) {
    CameraPtr cam = ObjectOf(CreateCamera(nullptr));
    CameraViewport(cam, 100, 50, 400, 300);
    CameraZoom(cam, 1.5f);
    CameraRange(cam, 0.5f, 200);
    PositionEntity(cam, 1, 2, -3, 0);
    RotateEntity(cam, 10, 20, 30, 0);
    cam->Update();

    GLint vp[4] = {}, sc[4] = {}, mode = 0;
    glGetIntegerv(GL_VIEWPORT, vp);
    glGetIntegerv(GL_SCISSOR_BOX, sc);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // GL counts rows from the bottom: a 300-high viewport 50 rows below the top of the 600-row
    // display starts at GL row 600 - 300 - 50 = 250.
    const GLint want_vp[4] = {100, 600 - 300 - 50, 400, 300};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(vp[i], want_vp[i]) << "viewport " << i;
        EXPECT_EQ(sc[i], want_vp[i]) << "scissor " << i;
        // The camera keeps the viewport in GL's bottom-up form, the same four numbers GL reports.
        EXPECT_EQ(cam->viewport[std::size_t(i)], want_vp[i]);
    }
    EXPECT_EQ(mode, GL_MODELVIEW);

    double proj[16], model[16];
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    const auto want_proj = viewtest::expectedProjection(*cam);
    const auto want_model = viewtest::expectedModelView(*cam);
    for (int i = 0; i < 16; ++i) {
        // The tolerance grows with the entry's size, since projection entries built from the near
        // and far range can be far from 1.
        EXPECT_NEAR(proj[i], want_proj[std::size_t(i)], 1e-4 * (1 + std::fabs(proj[i])))
            << "projection " << i;
        EXPECT_NEAR(model[i], want_model[std::size_t(i)], 1e-5) << "model-view " << i;
        // Exact equality: the camera's matrices must be the very values read back from GL, not a
        // recomputation.
        EXPECT_EQ(cam->proj_mat[std::size_t(i)], proj[i]) << "read back " << i;
        EXPECT_EQ(cam->mod_mat[std::size_t(i)], model[i]) << "read back " << i;
    }

    // The planes from GL agree with those of the same view computed without GL, and the
    // projection with the read-back view agrees with an independent one.
    auto twin = std::static_pointer_cast<TCamera>(ObjectOf(CopyEntity(cam, nullptr)));
    // loadView fills the copy's frustum planes without GL, giving a second source for the planes
    // the pass derived.
    viewtest::loadView(*twin);
    for (int k = 0; k < 6; ++k)
        for (int e = 0; e < 4; ++e)
            EXPECT_NEAR(cam->frustum[k][e], twin->frustum[k][e], k == 4 ? 0.1f : 1e-4f)
                << "plane " << k << " " << e;
    std::array<double, 3> want{};
    // projectPoint reports failure for a point it cannot project, so the assertion makes sure want
    // was filled before it is used.
    ASSERT_TRUE(viewtest::projectPoint(cam->mod_mat, cam->proj_mat, cam->viewport, 2, 1, 8, want));
    CameraProject(cam, 2, 1, 8);
    EXPECT_NEAR(ProjectedX(), want[0], 1e-3);
    EXPECT_NEAR(ProjectedY(), want[1], 1e-3);
    EXPECT_NEAR(ProjectedZ(), want[2], 1e-5);
}

TEST_F(PassTest, FogFollowsTheCameraFogMode) {
    CameraPtr cam = ObjectOf(CreateCamera(nullptr));
    CameraFogMode(cam, LINEARFOG);
    // Channels are scaled by 255: 255, 51, 0 becomes 1, 0.2, 0.
    CameraFogColor(cam, 255, 51, 0);
    CameraFogRange(cam, 10, 90);
    cam->Update();
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    GLint fog_mode = 0;
    glGetIntegerv(GL_FOG_MODE, &fog_mode);
    EXPECT_EQ(fog_mode, GL_LINEAR);
    GLfloat start = 0, end = 0, colour[4] = {};
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    glGetFloatv(GL_FOG_COLOR, colour);
    EXPECT_EQ(start, 10.0f);
    EXPECT_EQ(end, 90.0f);
    EXPECT_NEAR(colour[0], 1.0f, 1e-6f);
    EXPECT_NEAR(colour[1], 0.2f, 1e-6f);
    EXPECT_NEAR(colour[2], 0.0f, 1e-6f);
    // Both 0 and a negative mode turn fog off. GL fog is switched on behind the engine's back
    // first, so the pass must actually switch it off.
    for (int mode : {0, -1}) {
        glEnable(GL_FOG);
        // The engine is told its record of GL state is stale, so it cannot skip glDisable on the
        // belief that fog is already off.
        InvalidateGLState(); // a program's own GL call
        CameraFogMode(cam, mode);
        cam->Update();
        EXPECT_FALSE(glIsEnabled(GL_FOG)) << "mode " << mode;
    }
    // Only the sign matters: 7 gives fog like LINEARFOG does.
    CameraFogMode(cam, 7);
    cam->Update();
    EXPECT_TRUE(glIsEnabled(GL_FOG)) << "any positive mode is linear fog";
}

// Fog that starts beyond the far plane can change nothing drawn: the pass leaves GL fog off.
TEST_F(PassTest, FogStartingBeyondTheFarPlaneIsLeftOff) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float near_range, far_range, fog_start;
        bool fog_on;
    } cases[] = {
        {"fog from 999, far plane at 500", 0.1f, 500, 999, false},
        {"fog from 499, far plane at 500", 0.1f, 500, 499, true},
        {"fog from just past the far plane, within rounding", 0.1f, 500, 500.2f, true},
        {"fog from the far plane itself", 0.1f, 500, 500, true},
        {"NaN fog start", 0.1f, 500, nan, true},
        {"no usable frustum (near 0)", 0.0f, 500, 999, true},
        {"infinite far plane", 0.1f, std::numeric_limits<float>::infinity(), 999, true},
    };
    CameraPtr cam = ObjectOf(CreateCamera(nullptr));
    CameraFogMode(cam, LINEARFOG);
    for (const Case& c : cases) {
        CameraRange(cam, c.near_range, c.far_range);
        // The fog end stays at 2000 in every case, so only the start and the camera range decide.
        CameraFogRange(cam, c.fog_start, 2000);
        cam->Update();
        EXPECT_EQ(bool(glIsEnabled(GL_FOG)), c.fog_on) << c.what;
        // The camera's own answer must match what it did to GL.
        EXPECT_EQ(cam->FogReachesView(), c.fog_on) << c.what;
    }
}

TEST_F(PassTest, UnusableViewportsAndRangesRaiseNoGLError) {
    CameraPtr cam = ObjectOf(CreateCamera(nullptr));
    CameraViewport(cam, 0, 0, 0, 100);
    cam->Update();
    // GLErrors returns an empty string when GL has no error pending.
    EXPECT_EQ(GLErrors(), "") << "zero width";
    CameraViewport(cam, 0, 0, -10, -10);
    cam->Update();
    EXPECT_EQ(GLErrors(), "") << "negative size";
    CameraViewport(cam, 0, 0, 100, 100);
    CameraZoom(cam, 0);
    cam->Update();
    EXPECT_EQ(GLErrors(), "") << "zoom 0";
    CameraZoom(cam, 1);
    CameraRange(cam, 0, 10);
    cam->Update();
    EXPECT_EQ(GLErrors(), "") << "near 0";
    CameraRange(cam, 5, 5);
    cam->Update();
    EXPECT_EQ(GLErrors(), "") << "no depth";
}

// Fills the whole back buffer with blue and depth 0.5.
void fillFrame() {
    // Camera passes leave the scissor box on their viewport; it is switched off so the clear
    // covers the whole back buffer.
    glDisable(GL_SCISSOR_TEST);
    // With depth writes masked, glClear would leave depth untouched.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 1, 1);
    glClearDepth(0.5);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear depth goes back to 1.0, the value the clearing tests expect a camera's depth clear
    // to leave.
    glClearDepth(1.0);
    glEnable(GL_SCISSOR_TEST);
    // These GL calls bypassed the engine, so its cached state is marked stale.
    InvalidateGLState();
}

// GL window coordinates count rows from the bottom; alpha is dropped.
std::uint32_t pixelAt(int x, int y) { // GL window coordinates
    std::uint8_t p[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return Rgb(p[0], p[1], p[2]);
}

float depthAt(int x, int y) {
    // Depth lies in 0 to 1, so -1 shows a read that wrote nothing.
    float d = -1;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
    return d;
}

TEST_F(PassTest, ClearingFollowsTheClearModeWithinTheViewport) {
    CameraPtr cam = ObjectOf(CreateCamera(nullptr));
    // 600 - 100 - 100 = 400, so rows 400 to 499 and columns 100 to 299: (150, 450) lies inside,
    // (50, 450) left of it, (150, 350) below it and (350, 450) right of it.
    CameraViewport(cam, 100, 100, 200, 100); // GL rows 400..499
    CameraClsColor(cam, 255, 0, 0);
    struct Case {
        int colour, depth;
        bool colour_cleared, depth_cleared;
    };
    const Case cases[] = {
        {1, 1, true, true}, {1, 0, true, false}, {0, 1, false, true}, {2, 2, false, false}};
    for (const Case& k : cases) {
        fillFrame();
        // Depth writes are left off here, so a depth clear to 1.0 shows that the camera turns them
        // back on before clearing.
        glDepthMask(GL_FALSE); // as translucent drawing leaves it
        InvalidateGLState();
        CameraClsMode(cam, k.colour, k.depth);
        cam->Update();
        const char* what = k.colour == 1 ? (k.depth == 1 ? "1,1" : "1,0") : (k.depth ? "0/2" : "");
        EXPECT_EQ(Hex(pixelAt(150, 450)), Hex(k.colour_cleared ? Rgb(255, 0, 0) : Rgb(0, 0, 255)))
            << what << " " << k.colour << "," << k.depth;
        EXPECT_NEAR(depthAt(150, 450), k.depth_cleared ? 1.0f : 0.5f, 1e-3f)
            << k.colour << "," << k.depth;
        // Outside the viewport nothing is touched.
        EXPECT_EQ(Hex(pixelAt(50, 450)), Hex(Rgb(0, 0, 255)));
        EXPECT_EQ(Hex(pixelAt(150, 350)), Hex(Rgb(0, 0, 255)));
        EXPECT_NEAR(depthAt(350, 450), 0.5f, 1e-3f);
    }
}

// Viewports and scissor boxes anywhere in the int range: the camera clears exactly the part of
// the rectangle asked for that lies on the display (nothing for a negative size), and no sum or
// difference of the values overflows on the way.
TEST_F(PassTest, ViewportsAndScissorsAtTheIntLimitsClearExactlyTheirPartOnTheDisplay) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    struct Rect {
        int x, y, width, height;
    };
    const struct Case {
        Rect viewport;
        std::optional<Rect> scissor;
    } cases[] = {
        {{0, 0, 100, kMin}, {}},
        {{0, 0, kMin, 100}, {}},
        {{kMin, kMin, kMin, kMin}, {}},
        {{kMax, kMax, kMax, kMax}, {}},
        {{0, kMax, 100, 100}, {}},
        {{0, kMin, 100, 100}, {}},
        {{kMin, 0, kMax, 100}, {}},
        {{-100, 10, kMax, 50}, {}},
        {{30, -50, 40, kMax}, {}},
        {{-(1 << 30), -(1 << 30), (1 << 30) + 120, (1 << 30) + 90}, {}},
        {{kMin, kMin, kMax, kMax}, {}},
        {{10, 20, 300, 200}, Rect{kMin, kMin, kMax, kMax}},
        {{10, 20, 300, 200}, Rect{kMax, kMax, kMax, kMax}},
        {{10, 20, 300, 200}, Rect{100, 50, kMax, kMin}}, // below 0: no limit
        {{-(1 << 30), -(1 << 30), kMax, kMax}, Rect{-(1 << 29), 40, (1 << 29) + 60, kMax}},
    };
    // Whether window pixel (px, py), rows from the top, lies in the rectangle.
    const auto inside = [](const Rect& r, int px, int py) {
        // Ends are summed in 64 bits, since x kMax plus width kMax would overflow an int.
        return r.width > 0 && r.height > 0 && px >= r.x && py >= r.y &&
               px < std::int64_t(r.x) + r.width && py < std::int64_t(r.y) + r.height;
    };
    CameraPtr cam = ObjectOf(CreateCamera(nullptr));
    CameraClsColor(cam, 255, 0, 0);
    CameraClsMode(cam, 1, 1);
    std::vector<std::uint8_t> frame(std::size_t(kWidth) * kHeight * 4);
    for (const Case& c : cases) {
        const Rect& v = c.viewport;
        SCOPED_TRACE("viewport " + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " +
                     std::to_string(v.width) + ", " + std::to_string(v.height) +
                     (c.scissor ? " scissored" : ""));
        fillFrame();
        CameraViewport(cam, v.x, v.y, v.width, v.height);
        // A case without a scissor gets size -1, which the rule below reads as no limit.
        const Rect s = c.scissor.value_or(Rect{0, 0, -1, -1});
        CameraScissor(cam, s.x, s.y, s.width, s.height);
        cam->Update();
        EXPECT_EQ(GLErrors(), "");
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        int wrong = 0, cleared = 0;
        for (int py = 0; py < kHeight; ++py)
            for (int px = 0; px < kWidth; ++px) {
                const bool want =
                    inside(v, px, py) && (s.width < 0 || s.height < 0 || inside(s, px, py));
                cleared += want;
                // glReadPixels fills rows from the bottom, so the row py counted from the top is
                // at kHeight - 1 - py.
                const std::uint8_t* p = &frame[(std::size_t(kHeight - 1 - py) * kWidth + px) * 4];
                // The fill is pure blue, so red 255 with blue 0 marks a cleared pixel.
                const bool red = p[0] == 255 && p[2] == 0;
                // Only the first five wrong pixels are reported, keeping a failure to a few lines
                // while wrong still counts them all.
                if (red != want && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << px << ", " << py << ") "
                                  << (red ? "cleared" : "not cleared");
            }
        EXPECT_EQ(wrong, 0) << cleared << " pixels to clear";
    }
}

TEST_F(PassTest, CreateLightSetsUpItsGLLightAtOnce) {
    LightPtr dir = ObjectOf(CreateLight(1, nullptr));
    // The light is switched on and set up when it is made, before any pass.
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    expectNear4(light(GL_LIGHT0, GL_SPECULAR), {1, 1, 1, 1}, 0, "specular");
    // 1 is GL's default constant attenuation, so a directional light leaves it as it is.
    EXPECT_EQ(lightValue(GL_LIGHT0, GL_CONSTANT_ATTENUATION), 1.0f) << "directional: untouched";
    LightPtr spot = ObjectOf(CreateLight(3, nullptr));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    expectNear4(light(GL_LIGHT1, GL_SPECULAR), {1, 1, 1, 1}, 0, "specular");
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_CONSTANT_ATTENUATION), 0.0f);
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_SPOT_EXPONENT), 10.0f);
}

TEST_F(PassTest, APassPlacesEachLightInEyeSpaceWithItsSettings) {
    CameraPtr cam = ObjectOf(CreateCamera(nullptr));
    PositionEntity(cam, 0, 1, -5, 0);
    RotateEntity(cam, 0, 30, 0, 0);
    LightPtr sun = ObjectOf(CreateLight(1, nullptr));
    RotateEntity(sun, 0, 90, 0, 0); // shines along +x... its forward axis turned by the yaw
    LightColor(sun, 255, 128, 0);
    LightPtr spot = ObjectOf(CreateLight(3, nullptr));
    PositionEntity(spot, 2, 3, 4, 0);
    RotateEntity(spot, 45, 0, 0, 0);
    LightColor(spot, 0, 255, 51);
    // Linear attenuation is one over the range: range 50 gives 0.02 here, range 4 gives the bulb
    // 0.25.
    LightRange(spot, 50);
    // GL's cutoff is half the outer angle: 60 gives 30.
    LightConeAngles(spot, 10, 60);
    LightPtr bulb = ObjectOf(CreateLight(2, nullptr));
    PositionEntity(bulb, -1, 0, 2, 0);
    LightRange(bulb, 4);
    pass(cam);

    // Directional: (0, 0, 1, 0) of the light's own frame, through the light and the view.
    const Vec3 fwd = mapPoint(sun->mat, {0, 0, 1});
    const Vec3 org = mapPoint(sun->mat, {0, 0, 0});
    expectNear4(light(GL_LIGHT0, GL_POSITION),
                toEye(cam, fwd[0] - org[0], fwd[1] - org[1], -(fwd[2] - org[2]), 0), 1e-5f,
                "directional position");
    // 128 / 255 is about 0.502.
    expectNear4(light(GL_LIGHT0, GL_DIFFUSE), {1, 128 / 255.0f, 0, 1}, 1e-6f, "diffuse");
    expectNear4(light(GL_LIGHT0, GL_SPECULAR), {1, 1, 1, 1}, 0, "specular");
    // A cutoff of 180 is GL's value for a light with no cone.
    EXPECT_EQ(lightValue(GL_LIGHT0, GL_SPOT_CUTOFF), 180.0f);

    expectNear4(light(GL_LIGHT1, GL_POSITION), toEye(cam, 2, 3, 4, 1), 1e-4f, "spot position");
    // 51 / 255 = 0.2.
    expectNear4(light(GL_LIGHT1, GL_DIFFUSE), {0, 1, 0.2f, 1}, 1e-6f, "diffuse");
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_CONSTANT_ATTENUATION), 0.0f);
    EXPECT_FLOAT_EQ(lightValue(GL_LIGHT1, GL_LINEAR_ATTENUATION), 0.02f);
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_SPOT_CUTOFF), 30.0f);
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_SPOT_EXPONENT), 10.0f);
    // The spot points along its forward axis: pitched 45 degrees down from +z.
    const auto dir = light(GL_LIGHT1, GL_SPOT_DIRECTION);
    // Pitch 45 turns +z to (0, -sqrt 0.5, sqrt 0.5); w 0 keeps the camera's translation out of the
    // direction.
    const auto want = toEye(cam, 0, -std::sqrt(0.5f), std::sqrt(0.5f), 0);
    // GL_SPOT_DIRECTION has three values; the fourth element still holds the seed -9.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(dir[std::size_t(i)], want[std::size_t(i)], 1e-5f);

    expectNear4(light(GL_LIGHT2, GL_POSITION), toEye(cam, -1, 0, 2, 1), 1e-4f, "point position");
    EXPECT_FLOAT_EQ(lightValue(GL_LIGHT2, GL_LINEAR_ATTENUATION), 0.25f);
    EXPECT_EQ(lightValue(GL_LIGHT2, GL_SPOT_CUTOFF), 180.0f);
    for (GLenum id : {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2}) EXPECT_TRUE(glIsEnabled(id));
    // Three lights were made, so GL_LIGHT3 stays off.
    EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
}

TEST_F(PassTest, SettingsMadeAtCreationSurviveTheHandOverTo2D) {
    CameraPtr cam = ObjectOf(CreateCamera(nullptr));
    LightPtr dir = ObjectOf(CreateLight(1, nullptr));
    LightPtr spot = ObjectOf(CreateLight(3, nullptr));
    // The 2D layer gets its own lighting state back and hands the engine's state over again
    // without the lights' settings.
    TGlobal::Begin2D();
    TGlobal::End2D();
    pass(cam);
    for (GLenum id : {GL_LIGHT0, GL_LIGHT1}) {
        EXPECT_TRUE(glIsEnabled(id));
        expectNear4(light(id, GL_SPECULAR), {1, 1, 1, 1}, 0, "specular");
    }
    // The spot's attenuation and exponent must still be set after End2D, with no light made again.
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_CONSTANT_ATTENUATION), 0.0f);
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_SPOT_EXPONENT), 10.0f);
}

TEST_F(PassTest, ALightMadeAfterRenderingStartedTakesItsOwnNumber) {
    CameraPtr cam = ObjectOf(CreateCamera(nullptr));
    LightPtr red = ObjectOf(CreateLight(2, nullptr));
    LightColor(red, 255, 0, 0);
    // The green light is made after a pass has run, when GL_LIGHT0 is already in use.
    pass(cam);
    LightPtr green = ObjectOf(CreateLight(2, nullptr));
    LightColor(green, 0, 255, 0);
    // Three passes in a row check that neither light's number moves from frame to frame.
    for (int frame = 0; frame < 3; ++frame) {
        pass(cam);
        expectNear4(light(GL_LIGHT0, GL_DIFFUSE), {1, 0, 0, 1}, 0, "first light");
        expectNear4(light(GL_LIGHT1, GL_DIFFUSE), {0, 1, 0, 1}, 0, "second light");
    }
    // A second camera in the same frame sets the same lights on the same numbers.
    CameraPtr other = ObjectOf(CreateCamera(nullptr));
    pass(other);
    expectNear4(light(GL_LIGHT0, GL_DIFFUSE), {1, 0, 0, 1}, 0, "second camera");
}

TEST_F(PassTest, AfterAFreeTheLightsLeftAreRenumberedWithTheirOwnSettings) {
    CameraPtr cam = ObjectOf(CreateCamera(nullptr));
    LightPtr spot = ObjectOf(CreateLight(3, nullptr));
    LightConeAngles(spot, 20, 40);
    LightPtr bulb = ObjectOf(CreateLight(2, nullptr));
    LightColor(bulb, 0, 0, 255);
    LightRange(bulb, 10);
    LightPtr sun = ObjectOf(CreateLight(1, nullptr));
    pass(cam);
    // The spot was made first and held GL_LIGHT0; the three lights left keep two numbers, so the
    // top one is switched off on the free itself, before any pass.
    FreeEntity(spot);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2)) << "the highest number in use goes out";
    pass(cam);
    // The bulb moves down to GL_LIGHT0 with its own colour and range, and nothing of the spot's
    // cone remains on that number.
    expectNear4(light(GL_LIGHT0, GL_DIFFUSE), {0, 0, 1, 1}, 0, "the point light");
    EXPECT_EQ(lightValue(GL_LIGHT0, GL_SPOT_CUTOFF), 180.0f) << "no cone left from the spot";
    EXPECT_EQ(lightValue(GL_LIGHT0, GL_CONSTANT_ATTENUATION), 0.0f);
    EXPECT_FLOAT_EQ(lightValue(GL_LIGHT0, GL_LINEAR_ATTENUATION), 0.1f);
    EXPECT_EQ(lightValue(GL_LIGHT1, GL_SPOT_CUTOFF), 180.0f) << "the sun, no cone either";
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
}

TEST_F(PassTest, AHiddenLightIsSwitchedOffAndKeepsItsNumber) {
    CameraPtr cam = ObjectOf(CreateCamera(nullptr));
    PivotPtr holder = ObjectOf(CreatePivot(nullptr));
    LightPtr hidden = ObjectOf(CreateLight(2, holder));
    LightPtr shown = ObjectOf(CreateLight(2, nullptr));
    LightColor(shown, 0, 255, 0);
    // Hiding the parent hides the light under it: it keeps GL_LIGHT0 but is switched off, and the
    // shown light stays on GL_LIGHT1.
    HideEntity(holder);
    pass(cam);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    expectNear4(light(GL_LIGHT1, GL_DIFFUSE), {0, 1, 0, 1}, 0, "the shown light");
    ShowEntity(holder);
    pass(cam);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
}

} // namespace
