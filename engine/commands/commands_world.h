// World set-up commands: forward to the engine-wide functions of the same names.
#pragma once

#include "engine/handles.h"

// Opens the display, width x height pixels: full screen at depth bits per pixel for mode 1
// (with a non-zero depth), a window otherwise; rate is the refresh rate in hertz asked of a
// full-screen mode and the frame rate Flip holds to. A display that cannot be opened ends the
// program with the cause. Called again, at another size say, it keeps the window and its GL
// context (the textures stay), and the process's memory stays where it was.
void Graphics3D(int width, int height, int depth, int mode, int rate);
// Anti-aliasing with 2 (for 1 or 2), 3, 4, 5, 6, 8, 9, 12 or 16 jitter samples per frame;
// 0 or any other value switches it off. RenderWorld then draws every camera once per sample,
// each shifted by a fraction of a pixel, and leaves the average of the samples in the frame
// (within 1 of 255 per channel), summed off-screen with 16 bits a channel; on a GL without
// framebuffer objects it uses the display's accumulation buffer where that adds exactly. A
// display with neither draws frames without anti-aliasing, and AntiAlias says so once on the
// error stream. Each sample costs a full pass of every camera plus one full-screen copy and
// draw. Each sample draws over the frame as it stood
// when RenderWorld began (a background drawn before it and kept by CameraClsMode(cam, 0, 1)
// included), so translucent surfaces blend over it once, as in a plain frame; after RenderWorld
// the cameras' projections (CameraProject, CameraPick, EntityInView) are those of a plain frame,
// without the last sample's shift.
void AntiAlias(int samples);
// Non-zero draws polygons as lines, 0 filled; takes effect at once. Without a display it does
// nothing.
void Wireframe(int enable);
// The ambient light colour, 0-255 per channel (127.5 each at start).
void AmbientLight(float red, float green, float blue);
// Renders every camera that is not hidden (once per sample, averaged, while anti-aliasing is
// on: see AntiAlias). Outside the engine's 3D state (no display, or between Begin2D and
// End2D) it draws nothing.
void RenderWorld();
// What RenderWorld and then BackBufferToCubeTex leave in the cube map's chosen face, drawn
// straight into the face where the display can (the back buffer is then left as it was). A
// texture that is not a cube map, or a face outside 0..5,
// draws nothing.
void RenderWorldToCubeTex(const TextureRef& texture);
