// What the platform's modules share among themselves (and their tests read), and do not offer
// programs: this header is not installed, and no installed header includes it. What the engine
// uses is in platform/for_engine.h; the state the test seams switch is in platform/seam_state.h.
#pragma once

#include <cstdint>

// ---- Clock ----

// Frame pacing: the clock in fractional milliseconds, and a wait
// until the clock reads the given time (under the virtual clock, the virtual time is set to it;
// a time already past returns at once either way).
double ClockNowMs();
void ClockWaitUntil(double ms);

// ---- Display ----

// True when the open display's swap copies the back buffer to the screen and leaves it as it
// was, so that Flip needs no copies of its own; false while no display is open.
bool DisplaySwapKeepsFrame();

// Where the top left of the display's picture lies in the window whose coordinates the system
// gives pointer positions in: (0, 0) but where a full-screen display shows the picture in the
// middle of a larger screen.
struct PicturePlace {
    int x = 0;
    int y = 0;
};
PicturePlace DisplayPicturePlace();

// ---- 2D layer ----

// A new GL 2D texture of 8-bit RGBA pixels (rowPixels pixels from the
// start of one row to the next), clamped at its edges, sampled linearly when filtered else
// nearest, with mipmaps when asked. Texture bindings and pixel-store state are kept as they were.
// Returns the GL texture name; 0, with a warning, when GL reports an error after the upload or
// takes no texture of that size (sides not powers of two where it needs them).
unsigned CreateTextureRGBA(const std::uint8_t* rgba, int width, int height, int rowPixels,
                           bool filtered, bool mipmapped);
// Called by Graphics with the new display's size, to set the layer's
// GL state.
void Init2DState(int width, int height);

// ---- Input ----

// Drains the system event queue into the key and pointer state.
void PumpInputEvents();
// The display opened or closed; input state starts afresh.
void ResetInputState();
