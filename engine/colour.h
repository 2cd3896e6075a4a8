// Colours: the commands take them at 0-255 per channel; the engine keeps them divided by 255
// (0.0-1.0), as GL takes them.
#pragma once

#include "engine/math/finite.h"

// Keeps the colour (red, green, blue) given at 0-255 per channel in r, g and b at 0.0-1.0. A
// colour with a channel that is not a finite number (NaN, infinite) is no colour: r, g and b
// stay as they were.
inline void KeepColour255(float red, float green, float blue, float& r, float& g, float& b) {
    if (!AllFinite(red, green, blue)) return;
    r = red / 255.0f;
    g = green / 255.0f;
    b = blue / 255.0f;
}
