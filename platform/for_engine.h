// What the platform gives the engine beyond the headers a program uses: the display's context
// number, the 2D layer's standing state set again, and GL text in the current colour. Not
// installed, and no installed header includes it; what the platform's modules share among
// themselves is in platform/internal.h, the state the test seams switch in
// platform/seam_state.h.
#pragma once

#include <string_view>

// ---- Display ----

// A number that changes each time a display (and with it a GL
// context) opens; 0 while none is open. GL objects are valid only with the number they were
// made under.
unsigned GraphicsContextId();

// ---- 2D layer ----

// What the 2D layer's draws rely on and do not set themselves, set again: the view Init2DState
// set (viewport, projection, model-view and texture matrices) and all colour channels written.
void Reapply2DStandingState();
// GLDrawText in the current GL colour instead of the 2D layer's (the engine's Text draws white).
void GLDrawTextInCurrentColour(std::string_view text, int x, int y);
