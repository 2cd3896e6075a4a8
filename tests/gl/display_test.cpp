// The display: its buffers, frame persistence across Flip, frame pacing and frame capture.
#include "gl_fixture.h"

#include "platform/clock.h"
#include "platform/display_connection.h"
#include "platform/error.h"
#include "platform/input.h"
#include "platform/internal.h"
#include "platform/pixmap_class.h"
#include "platform/testing.h"
#include "x_window_probe.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {
using namespace gltest;
using testseam::CaptureFrame;

class DisplayTest : public GLTest {};

TEST_F(DisplayTest, OpensTheAskedSizeWithDepthAndAccumulationBuffers) {
    EXPECT_EQ(GraphicsWidth(), kWidth);
    EXPECT_EQ(GraphicsHeight(), kHeight);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    EXPECT_GE(bits, 24);
    for (GLenum channel : {GL_ACCUM_RED_BITS, GL_ACCUM_GREEN_BITS, GL_ACCUM_BLUE_BITS}) {
        glGetIntegerv(channel, &bits);
        EXPECT_GE(bits, 16);
    }
    GLint doubleBuffered = 0;
    glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
    EXPECT_TRUE(doubleBuffered);
}

// Where the display counts an accumulation buffer it averages exactly; one whose colour buffer
// holds sRGB (Mesa's) would not, and is not counted (a process of the user's choosing may make
// it linear: see DisplayEnvironmentTest).
TEST_F(DisplayTest, AccumulationAveragesTwoFramesExactly) {
    if (!glstate::Capabilities().accumBuffer) {
        GLint bits = 0;
        glGetIntegerv(GL_ACCUM_RED_BITS, &bits);
        EXPECT_TRUE(bits == 0 || glstate::Capabilities().accumBufferEncoded);
        GTEST_SKIP() << "no accumulation buffer that averages exactly on this display";
    }
    // a and b differ in every channel; 0.5 a + 0.5 b must come back within 1/255.
    struct Pair {
        std::uint32_t a, b;
    };
    const Pair pairs[] = {{Rgb(255, 0, 100), Rgb(1, 255, 201)},
                          {Rgb(10, 20, 30), Rgb(250, 240, 230)},
                          {Rgb(128, 64, 3), Rgb(129, 66, 8)}};
    for (const Pair& p : pairs) {
        SetClsColor(p.a >> 16 & 255, p.a >> 8 & 255, p.a & 255);
        Cls();
        glAccum(GL_LOAD, 0.5f);
        SetClsColor(p.b >> 16 & 255, p.b >> 8 & 255, p.b & 255);
        Cls();
        glAccum(GL_ACCUM, 0.5f);
        glAccum(GL_RETURN, 1.0f);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const auto f = CaptureFrame();
        for (int shift : {16, 8, 0}) {
            const double want = ((p.a >> shift & 255) + (p.b >> shift & 255)) / 2.0;
            const int got = int(At(f, 400, 300) >> shift & 255);
            EXPECT_NEAR(got, want, 1.0) << Hex(p.a) << " + " << Hex(p.b) << " shift " << shift;
        }
    }
}

// Whichever way the frame is kept: by a swap that copies where the display has one, by Flip's
// own copies, and whatever the swap leaves in the back buffer (Flip copies the frame back).
TEST_F(DisplayTest, FrameContentSurvivesFlipAndTheNextFrameDrawsOverIt) {
    struct Mode {
        const char* name;
        bool loseBackBuffer, forceCopies;
    };
    const Mode modes[] = {{"as the display keeps it", false, false},
                          {"by copies", false, true},
                          {"over a spoilt back buffer", true, false}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        ResetDrawing();
        Flip(0);
        testseam::SetLoseBackBufferOnSwap(m.loseBackBuffer);
        testseam::SetFrameCopiesOnFlip(m.forceCopies);
        SetColor(200, 40, 120);
        DrawRect(100, 100, 50, 30);
        SetColor(10, 220, 30);
        DrawRect(0, 590, 800, 10); // along the bottom edge
        Flip(0);
        Flip(0);
        auto f = CaptureFrame();
        EXPECT_TRUE(RectIs(f, 100, 100, 50, 30, Rgb(200, 40, 120)));
        EXPECT_TRUE(RectIs(f, 0, 590, 800, 10, Rgb(10, 220, 30)));
        EXPECT_EQ(At(f, 99, 100), Rgb(0, 0, 0));

        // A background drawn at half alpha over the last frame, as the demo does.
        SetBlend(ALPHABLEND);
        SetAlpha(0.5f);
        SetColor(0, 0, 255);
        DrawRect(0, 0, 800, 600);
        Flip(-1);
        f = CaptureFrame();
        EXPECT_TRUE(RectIs(f, 100, 100, 50, 30, Rgb(100, 20, 188), 1));
        EXPECT_TRUE(RectIs(f, 0, 0, 50, 50, Rgb(0, 0, 128), 1));
        testseam::SetLoseBackBufferOnSwap(false);
        testseam::SetFrameCopiesOnFlip(false);
    }
}

TEST_F(DisplayTest, FlipHoldsFramesToDeadlinesOnTheVirtualClock) {
    // Far beyond any deadline left from opening the display, so the first paced Flip re-bases.
    constexpr double kStart = 1.0e6;
    testseam::SetUnpacedFlip(false);
    testseam::UseVirtualClock(true, kStart);
    Flip(0); // no wait at all
    EXPECT_EQ(Millisecs(), 1000000);

    // Behind by more than a frame: the deadline is re-based on the present, no wait.
    Flip(-1);
    EXPECT_EQ(ClockNowMs(), kStart);
    // Then one frame period of 1000/60 ms after the previous deadline, however quick the frame.
    for (int frame = 1; frame <= 60; ++frame) {
        testseam::AdvanceVirtualClock(3.0);
        Flip(-1);
        EXPECT_NEAR(ClockNowMs(), kStart + frame * 1000.0 / 60, 1e-6) << "frame " << frame;
    }
    EXPECT_EQ(Millisecs(), 1001000);
    // A slow frame that still ends within its period keeps the rhythm.
    testseam::AdvanceVirtualClock(16.0);
    Flip(1); // a positive sync paces like -1
    EXPECT_NEAR(ClockNowMs(), kStart + 1000.0 + 1000.0 / 60, 1e-6);
    // A frame that ends late, but by less than a period, is shown at once; the next deadline
    // still counts from the missed one, so the rhythm catches up.
    testseam::AdvanceVirtualClock(16.6667 + 10.0);
    const double missed = kStart + 1000.0 + 2 * 1000.0 / 60;
    const double lateBy10 = ClockNowMs();
    Flip(-1);
    EXPECT_EQ(ClockNowMs(), lateBy10);
    Flip(-1);
    EXPECT_NEAR(ClockNowMs(), missed + 1000.0 / 60, 1e-6);
    // A frame late by more than a period re-bases: no wait, the next deadline counts from now.
    testseam::AdvanceVirtualClock(100.0);
    const double late = ClockNowMs();
    Flip(-1);
    EXPECT_EQ(ClockNowMs(), late);
    Flip(-1);
    EXPECT_NEAR(ClockNowMs(), late + 1000.0 / 60, 1e-6);
    // Delay moves the virtual time instead of sleeping.
    Delay(250);
    EXPECT_NEAR(ClockNowMs(), late + 1000.0 / 60 + 250, 1e-6);

    testseam::UseVirtualClock(false);
    testseam::SetUnpacedFlip(true);
}

TEST_F(DisplayTest, CaptureGivesTheTopRowFirstAndWritesAPng) {
    SetColor(255, 0, 0);
    DrawRect(0, 0, 1, 1);
    SetColor(0, 0, 255);
    DrawRect(799, 599, 1, 1);
    const auto f = CaptureFrame();
    ASSERT_EQ(f.width, kWidth);
    ASSERT_EQ(f.height, kHeight);
    ASSERT_EQ(f.rgba.size(), std::size_t(kWidth) * kHeight * 4);
    EXPECT_EQ(f.rgba[0], 255);
    EXPECT_EQ(f.rgba[2], 0);
    EXPECT_EQ(At(f, 799, 599), Rgb(0, 0, 255));

    const auto path = std::filesystem::temp_directory_path() / "display_test_capture.png";
    ASSERT_TRUE(testseam::CaptureFramePNG(path.string()));
    PixmapRef back = LoadPixmap(path.string());
    std::filesystem::remove(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, kWidth);
    EXPECT_EQ(back->height, kHeight);
    EXPECT_EQ(back->ReadPixel(0, 0) | 0xff000000u, Rgb(255, 0, 0));
    EXPECT_EQ(back->ReadPixel(799, 599) | 0xff000000u, Rgb(0, 0, 255));
    EXPECT_EQ(back->ReadPixel(400, 300) | 0xff000000u, Rgb(0, 0, 0));
}

TEST_F(DisplayTest, AnImpossibleDisplayIsAFatalErrorNamingTheCauseAndLeavesTheOpenOne) {
    struct Fatal {
        std::string message;
    };
    testseam::SetExitHook([](int, std::string_view message) { throw Fatal{std::string(message)}; });
    try {
        Graphics(0, 600, 0, 60, 2);
        ADD_FAILURE() << "Graphics returned";
    } catch (const Fatal& e) {
        EXPECT_EQ(e.message, "Unable to open the display: bad size 0x600");
    }
    testseam::SetExitHook(nullptr);
    EXPECT_TRUE(GraphicsOpen());
    EXPECT_EQ(GraphicsWidth(), kWidth);
}
TEST_F(DisplayTest, ADisplayTheSystemRefusesIsAFatalErrorWithTheSystemsReason) {
    struct Fatal {
        std::string message;
    };
    testseam::SetExitHook([](int, std::string_view message) { throw Fatal{std::string(message)}; });
    setenv("SDL_VIDEODRIVER", "no-such-video-driver", 1);
    try {
        Graphics(kWidth, kHeight, 0, 60, 2);
        ADD_FAILURE() << "Graphics returned";
    } catch (const Fatal& e) {
        EXPECT_EQ(e.message.rfind("Unable to open the display: ", 0), 0u) << e.message;
        EXPECT_GT(e.message.size(), std::string("Unable to open the display: ").size());
    }
    unsetenv("SDL_VIDEODRIVER");
    testseam::SetExitHook(nullptr);
    EXPECT_FALSE(GraphicsOpen());
    EXPECT_EQ(GraphicsWidth(), 0);
    // Drawing without a display does nothing, and a display opens again afterwards.
    DrawRect(0, 0, 10, 10);
    Cls();
    Flip(-1);
    EXPECT_TRUE(CaptureFrame().rgba.empty());
    EnsureDisplay();
    EXPECT_TRUE(GraphicsOpen());
}

// The video layer's drivers that draw off-screen are refused by name, so that the program never
// runs on with nothing on screen; the display opens again afterwards.
TEST_F(DisplayTest, AnOffScreenVideoDriverIsRefusedWithAMessage) {
    struct Fatal {
        std::string message;
    };
    for (const char* driver : {"offscreen", "dummy"}) {
        EndGraphics();
        testseam::SetExitHook(
            [](int, std::string_view message) { throw Fatal{std::string(message)}; });
        setenv("SDL_VIDEODRIVER", driver, 1);
        try {
            Graphics(kWidth, kHeight, 0, 60, 2);
            ADD_FAILURE() << driver << ": Graphics returned";
        } catch (const Fatal& e) {
            EXPECT_EQ(e.message, std::string("Unable to open the display: the '") + driver +
                                     "' video driver shows nothing on screen");
        }
        unsetenv("SDL_VIDEODRIVER");
        testseam::SetExitHook(nullptr);
        EXPECT_FALSE(GraphicsOpen()) << driver;
        EXPECT_FALSE(SDL_WasInit(SDL_INIT_VIDEO)) << driver << ": the video layer is left closed";
    }
    EnsureDisplay();
    EXPECT_TRUE(GraphicsOpen());
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
}

// The test screen is 800x600 and has that one mode. 800x600 full screen is that mode; 640x480 is
// the whole screen, black, with the picture at its size in its middle; 1024x768 is larger than
// the screen and opens a window of its own size. Whichever, the program draws on a display of the
// size it asked for: its size, its frames read back, the pointer's position within it. Each way
// but the exact mode is said in one line.
TEST_F(DisplayTest, FullScreenIsTheExactModeOrThePictureInTheMiddleOfTheWholeScreen) {
    const char* name = std::getenv("DISPLAY");
    struct Case {
        int width, height;
        bool fullScreen;
        const char* message;
    };
    const Case cases[] = {
        {800, 600, true, ""},
        {640, 480, true,
         "Full screen: this screen of 800x600 has no mode of 640x480; the picture is shown at "
         "its size in the middle of the screen, black around it\n"},
        {1024, 768, false,
         "Full screen: this screen of 800x600 is smaller than the picture of 1024x768 and has no "
         "mode of that size; the picture is shown in a window, cut off at the screen's edges\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        testseam::ForgetWarnings();
        ::testing::internal::CaptureStderr();
        Graphics(c.width, c.height, 32, 60, 2 | 8);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        ASSERT_TRUE(window);
        // Full screen is the system's full-screen request where a window manager runs, and a
        // window without borders over the whole screen where none does (as under Xvfb).
        const Uint32 flags = SDL_GetWindowFlags(window);
        SDL_Rect bounds{}, placed{};
        ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds), 0);
        SDL_GetWindowPosition(window, &placed.x, &placed.y);
        SDL_GetWindowSize(window, &placed.w, &placed.h);
        const bool coversScreen =
            (flags & SDL_WINDOW_BORDERLESS) && SDL_RectEquals(&placed, &bounds);
        EXPECT_EQ((flags & SDL_WINDOW_FULLSCREEN) != 0 || coversScreen, c.fullScreen);
        EXPECT_FALSE((flags & SDL_WINDOW_FULLSCREEN) && (flags & SDL_WINDOW_BORDERLESS));
        if (!c.fullScreen) {
            EXPECT_FALSE(flags & SDL_WINDOW_BORDERLESS) << "a window again has its borders";
        }
        EXPECT_EQ(GraphicsDepth(), c.fullScreen ? 32 : 0);
        EXPECT_EQ(GraphicsWidth(), c.width);
        EXPECT_EQ(GraphicsHeight(), c.height);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], c.width);
        EXPECT_EQ(viewport[3], c.height);
        ResetDrawing(0, 0, 0);
        SetColor(0, 255, 0);
        DrawRect(float(c.width - 2), float(c.height - 2), 2, 2);
        SetColor(255, 0, 0);
        DrawRect(0, 0, 1, 1);
        const auto f = CaptureFrame();
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
        EXPECT_EQ(At(f, c.width - 1, c.height - 1), Rgb(0, 255, 0));
        EXPECT_EQ(At(f, 1, 1), Rgb(0, 0, 0));
        Flip(0);
        if (!name || !VideoOnX11() || !c.fullScreen) continue;
        // As the screen shows it: the picture in the middle, black around it.
        const int left = (bounds.w - c.width) / 2, top = (bounds.h - c.height) / 2;
        const std::optional<ScreenView> screen = LookAtScreen(name);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->Pixel(left, top), 0xff0000u);
        EXPECT_EQ(screen->Pixel(left + c.width - 1, top + c.height - 1), 0x00ff00u);
        if (left > 0) {
            EXPECT_EQ(screen->Pixel(left - 1, top), 0u);
            EXPECT_EQ(screen->Pixel(left + c.width, top + c.height - 1), 0u);
            EXPECT_EQ(screen->Pixel(0, 0), 0u);
            EXPECT_EQ(screen->Pixel(left, top - 1), 0u);
        }
        // The pointer, moved on the screen, is where it lies over the picture.
        ASSERT_TRUE(MovePointerOnScreen(name, left + 100, top + 50));
        for (int i = 0; i < 100 && (MouseX() != 100 || MouseY() != 50); ++i) Flip(0);
        EXPECT_EQ(MouseX(), 100);
        EXPECT_EQ(MouseY(), 50);
    }
    EndGraphics();
    EnsureDisplay();
}

// As a window manager, a task bar or `wmctrl` see it: the window carries the program's name.
TEST_F(DisplayTest, TheWindowIsTitledWithTheProgramsName) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !VideoOnX11()) GTEST_SKIP() << "not on an X server";
    const std::string program = std::filesystem::canonical("/proc/self/exe").filename().string();
    ASSERT_FALSE(program.empty());
    const std::vector<std::string> titles = ShownWindowTitles(name);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), program), 1)
        << "titles: " << testing::PrintToString(titles);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), ""), 0);
}

// A window manager is found by the mark it leaves on the root window; a mark naming a window
// that is gone counts as none.
TEST_F(DisplayTest, FindsWhetherAWindowManagerRuns) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_TRUE(window);
    const char* name = std::getenv("DISPLAY");
    if (!name || !VideoOnX11()) GTEST_SKIP() << "not on an X server";
    const struct {
        const char* what;
        WindowManagerMark mark;
        bool without;
    } cases[] = {
        {"no mark", WindowManagerMark::Absent, true},
        {"a live mark", WindowManagerMark::Live, false},
        {"a stale mark", WindowManagerMark::Stale, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindowManager wm(name, c.mark);
        if (!wm.placed()) GTEST_SKIP() << "a window manager runs on this server";
        EXPECT_EQ(X11WithoutWindowManager(window), c.without);
    }
    EXPECT_FALSE(X11WithoutWindowManager(nullptr));
}

TEST(PlatformStartTest, ChangeToExecutableDirEntersTheProgramsFolder) {
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    ASSERT_TRUE(ChangeToExecutableDir());
    EXPECT_EQ(std::filesystem::current_path(),
              std::filesystem::canonical("/proc/self/exe").parent_path());
    std::filesystem::current_path(before);
}
} // namespace
