// The test library: the seams of platform/testing.h, over the state the platform's modules own
// and read (platform/seam_state.h). Linked by the tests and the tools, never by the program.
#include "platform/pixmap_class.h"
#include "platform/testing.h"

#include "platform/display.h"
#include "platform/gl_state.h"
#include "platform/internal.h"
#include "platform/pixmap.h"
#include "platform/seam_state.h"

#include <GL/glew.h>
#include <SDL.h>

#include <cstring>
#include <utility>

namespace testseam {
namespace {

// Fills the back buffer with magenta, as a swap that leaves it undefined may.
void spoilBackBuffer() {
    // Opaque magenta, so a frame that Flip failed to carry over shows plainly in a capture.
    const float magenta[4] = {1, 0, 1, 1};
    glstate::ClearColourBuffer(0, GL_BACK, magenta);
}

// What the display seams ask of Flip's copies; a spoilt back buffer needs them too.
struct FrameCopies {
    bool loseBackBuffer = false;
    bool always = false;
};

// Kept in one function-local static so that both setters below change the same flags before
// applyFrameCopies reads them together.
FrameCopies& frameCopies() {
    static FrameCopies c;
    return c;
}

void applyFrameCopies() {
    const FrameCopies& c = frameCopies();
    FlipExtras& extras = DisplayFlipExtras();
    // Copies are on when either flag is set, because a back buffer spoilt after the swap can only
    // be restored by Flip's own copy. For example, loseBackBuffer true and always false gives
    // copyFrame true and a spoiling afterSwap.
    extras.copyFrame = c.always || c.loseBackBuffer;
    // An empty function leaves Flip with no after-swap step once spoiling is switched off.
    extras.afterSwap = c.loseBackBuffer ? spoilBackBuffer : std::function<void()>();
}

} // namespace

void UseVirtualClock(bool on, double startMs) {
    TheVirtualClock().on = on;
    // The virtual time is set even when the clock is switched off.
    TheVirtualClock().now = startMs;
}

void AdvanceVirtualClock(double ms) {
    TheVirtualClock().now += ms;
}

void SetUnpacedFlip(bool on) {
    DisplayFlipExtras().unpaced = on;
}

void SetLoseBackBufferOnSwap(bool on) {
    frameCopies().loseBackBuffer = on;
    applyFrameCopies();
}

void SetFrameCopiesOnFlip(bool on) {
    frameCopies().always = on;
    applyFrameCopies();
}

void SetSizeWithoutDisplay(int width, int height) {
    SizeWithoutDisplay() = {width, height};
}

void SetFlipObserver(std::function<void()> observer) {
    DisplayFlipExtras().afterFlip = std::move(observer);
}

bool SwapKeepsFrame() {
    return DisplaySwapKeepsFrame();
}

void SetGLStateChecks(bool on) {
    glstate::ChecksOn() = on;
}

void SetPowerOfTwoTexturesOnly(bool on) {
    glstate::PowerOfTwoTexturesOnly() = on;
}

void SetGLCapabilities(const GLCapabilities& capabilities) {
    glstate::CapabilitiesHeld() = capabilities;
}

glstate::CallCounts GLCallsReached() {
    return glstate::CallsReached();
}

void ClearGLCallCounts() {
    // Value-initialising the counts sets every kind back to zero.
    glstate::CallsReached() = {};
}

void ForgetWarnings() {
    WarningsGiven& w = GivenWarnings();
    // Held for the whole clear, so the set of written messages is not changed under it.
    const std::lock_guard<std::mutex> hold(w.lock);
    w.messages.clear();
}

void SetExitHook(ExitHook hook) {
    EndingHook() = std::move(hook);
}

void AudioUseVirtualDevice() {
    SetAudioOutputByHand(true);
}

void AudioUseOutputDevice() {
    SetAudioOutputByHand(false);
}

std::vector<std::int16_t> AudioAdvanceFrames(int frames) {
    return MixAudioFrames(frames);
}

void ResetRandom() {
    RandomGenerator() = Pcg32::Start();
}

void PushKeyPress(int keyCode) {
    // Key code 0 queues nothing.
    if (keyCode != 0) QueuedInputEvents().push_back({QueuedInput::KeyPress, keyCode, 0, 0});
}

void PushMouseMove(int x, int y) {
    QueuedInputEvents().push_back({QueuedInput::PointerMove, 0, x, y});
}

void PushMouseClick(int button) {
    QueuedInputEvents().push_back({QueuedInput::ButtonClick, button, 0, 0});
}

void PushMouseWheel(int notches) {
    QueuedInputEvents().push_back({QueuedInput::WheelTurn, notches, 0, 0});
}

std::uint32_t FrameCapture::Pixel(int x, int y) const {
    // Out-of-range coordinates, and any pixel of an empty capture, read as 0.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    // For a frame 4 pixels wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
    // The bytes are stored R, G, B, A, and are packed as 0xAARRGGBB.
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}

FrameCapture CaptureFrame() {
    FrameCapture frame;
    // The display's context is current on this thread while it is open.
    SDL_Window* window = GraphicsOpen() ? SDL_GL_GetCurrentWindow() : nullptr;
    if (!window) return frame;
    const int w = GraphicsWidth(), h = GraphicsHeight();
    // A zero-sized display leaves the capture empty.
    if (w <= 0 || h <= 0) return frame;
    std::vector<std::uint8_t> bottomUp(std::size_t(w) * h * 4);
    {
        // saved lives only for this block, which ends right after the read and the restore of the
        // pack state.
        glstate::FramebufferCopy saved;
        glstate::BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glstate::ReadBuffer(GL_BACK);
        // The pack settings below are undone by glPopClientAttrib, so the program's own
        // pixel-store state is left as it was.
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        // Byte alignment and no row length or skips make GL write w * 4 bytes per row from the
        // buffer's start, with no padding.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        GLint packBuffer = 0;
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
        // With a pack buffer bound, glReadPixels would write into that buffer at an offset instead
        // of into bottomUp. It is unbound for the read and bound again after it.
        if (packBuffer) glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        if (packBuffer) glBindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
        glPopClientAttrib();
    }
    frame.width = w;
    frame.height = h;
    frame.rgba.resize(bottomUp.size());
    const std::size_t row = std::size_t(w) * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(&frame.rgba[y * row], &bottomUp[(h - 1 - y) * row], row);
    return frame;
}

bool CaptureFramePNG(const std::string& path) {
    const FrameCapture frame = CaptureFrame();
    // An empty capture means no display was open.
    if (frame.rgba.empty()) return false;
    PixmapRef pixmap = CreatePixmap(frame.width, frame.height, PF_RGBA8888, 1);
    if (!pixmap) return false;
    const std::size_t row = std::size_t(frame.width) * 4;
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(pixmap->pixels + std::size_t(y) * pixmap->pitch, &frame.rgba[y * row], row);
    return SavePixmapPNG(pixmap, path);
}

} // namespace testseam
