// 2D on the screen: the hand-over between the 2D layer (platform/image2d.h, platform/gltext.h)
// and the engine, and text drawn over the rendered frame.
//
// After Graphics3D the GL state is the engine's. A frame that draws 2D images or text under or
// over the 3D world brackets that drawing between Begin2D and End2D:
//
//     Begin2D();  DrawImage(background, 0, 0, 0);  End2D();
//     RenderWorld();
//     Begin2D();  Text(10, 10, "score");  End2D();
//     Flip(-1);
//
// The two alternate, starting with Begin2D; RenderWorld and every other engine drawing command
// run outside a bracket (RenderWorld draws nothing inside one).
#pragma once

#include <string>

// Hands the GL state to the 2D layer: restores the 2D state saved by Graphics3D or End2D. A
// second Begin2D without an End2D between them, or one before Graphics3D, does nothing.
void Begin2D();
// Takes the GL state back for the engine: saves the 2D state and applies the engine's (lighting,
// depth test, fog, culling on; texturing off). Without a Begin2D before it, it does nothing.
void End2D();

// Draws the text in white with the built-in 8x16 font, the top left of its first cell at
// window pixel (x, y) counted from the top left, over the rendered frame, straight through
// OpenGL; afterwards the matrix mode is GL_TEXTURE, texture unit 0 is active, blending and 2D
// texturing are off and lighting is on. Any x and y are safe: text wholly outside the window
// draws nothing. Without a display it does nothing.
void Text(int x, int y, const std::string& text);
