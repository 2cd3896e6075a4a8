// What opening a display leaves of the process: the environment as the user set it (children
// inherit it as it was), the GL version the driver offers, and an accumulation buffer that is
// counted only where it averages exactly, whatever GL driver variables the user has set. Each
// case opens its display in a process of its own, since the GL driver reads its variables once,
// when it loads.
#include "platform/display.h"
#include "platform/gl_state.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr const char* kOverride = "MESA_EXTENSION_OVERRIDE";

// What a child saw: whether the display counts an accumulation buffer (and whether it has one
// whose colour buffer holds sRGB), the colour returned from the accumulation buffer, the GL
// version, and the override variable after the display opened ("-" for none).
struct Seen {
    int counted = -1, encoded = -1;
    int r = -1, g = -1, b = -1;
    std::string version;
    std::string overrideAfter;
};

// In the child: the user's override (or none), a display with an accumulation buffer, two colours
// added at half weight each and returned; what came back is written to `out`.
[[noreturn]] void accumulate(const std::optional<std::string>& userOverride, int out) {
    if (userOverride)
        setenv(kOverride, userOverride->c_str(), 1);
    else
        unsetenv(kOverride);
    Graphics(64, 64, 0, 60, GRAPHICS_BACKBUFFER | GRAPHICS_ACCUMBUFFER);
    glClearColor(100 / 255.0f, 128 / 255.0f, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glAccum(GL_LOAD, 0.5f);
    glClearColor(156 / 255.0f, 128 / 255.0f, 64 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glAccum(GL_ACCUM, 0.5f);
    glAccum(GL_RETURN, 1.0f);
    unsigned char rgb[3] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(32, 32, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* after = std::getenv(kOverride);
    const GLCapabilities& caps = glstate::Capabilities();
    const std::string line =
        std::to_string(int(caps.accumBuffer)) + " " + std::to_string(int(caps.accumBufferEncoded)) +
        " " + std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]) +
        "\n" + (version ? version : "") + "\n" + (after ? after : "-") + "\n";
    const ssize_t written = write(out, line.data(), line.size());
    std::_Exit(written == ssize_t(line.size()) ? 0 : 3);
}

std::optional<Seen> inChild(const std::optional<std::string>& userOverride) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        accumulate(userOverride, fds[1]);
    }
    close(fds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::istringstream lines(text);
    Seen seen;
    lines >> seen.counted >> seen.encoded >> seen.r >> seen.g >> seen.b;
    lines.ignore();
    std::getline(lines, seen.version);
    std::getline(lines, seen.overrideAfter);
    return seen;
}

TEST(DisplayEnvironmentTest, AccumulationIsCountedOnlyWhereExactAndTheEnvironmentIsUntouched) {
    const char* before = std::getenv(kOverride);
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;
    struct Case {
        const char* what;
        std::optional<std::string> userOverride;
        bool driversVersion; // the override leaves the driver's GL version as it is
    };
    const Case cases[] = {
        {"no override", std::nullopt, true},
        {"an override that changes nothing", "+GL_ARB_multitexture", true},
        {"an override of something else", "-GL_EXT_texture_compression_s3tc", true},
        // The user's own choice: without sRGB framebuffers the colour buffer is linear again.
        {"an override without sRGB framebuffers",
         "-GL_EXT_framebuffer_sRGB -GL_ARB_framebuffer_sRGB", false},
    };
    std::optional<std::string> driversVersion;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Seen> seen = inChild(c.userOverride);
        ASSERT_TRUE(seen) << "the child did not report";
        std::printf("[ %s ] accumulation %s, returned %d %d %d, GL %s\n", c.what,
                    seen->counted   ? "counted"
                    : seen->encoded ? "refused (sRGB colour buffer)"
                                    : "none",
                    seen->r, seen->g, seen->b, seen->version.c_str());
        EXPECT_EQ(seen->overrideAfter, c.userOverride.value_or("-")) << "as the user left it";
        // Counted, or had and refused for its sRGB colour buffer: one or the other.
        EXPECT_NE(seen->counted, seen->encoded);
        if (seen->counted) {
            // (100 + 156) / 2, (128 + 128) / 2, (0 + 64) / 2, within one step of rounding.
            EXPECT_NEAR(seen->r, 128, 1);
            EXPECT_NEAR(seen->g, 128, 1);
            EXPECT_NEAR(seen->b, 32, 1);
        }
        if (!c.driversVersion) {
            EXPECT_EQ(seen->counted, 1) << "a linear colour buffer: the buffer is counted";
            continue;
        }
        if (!driversVersion) driversVersion = seen->version;
        EXPECT_EQ(seen->version, *driversVersion) << "the version the driver offers";
    }
    if (saved)
        setenv(kOverride, saved->c_str(), 1);
    else
        unsetenv(kOverride);
}

} // namespace
