// The render pass: the world drawn by its cameras (what the RenderWorld command does), one
// camera's pass, and the order of a pass's render list. Inside the engine only: this header is
// not installed.
#pragma once

#include "engine/handle_access.h"
#include "platform/collections.h"

// Renders every camera of the camera list that is not hidden, in list order; averaged over
// the jitter samples when anti-aliasing is in force (AntiAliasing). Outside the engine's
// 3D state (no display, or between Begin2D and End2D) it draws nothing. Returns 0.
int RenderWorldPass();
// The anti-aliased render: every visible camera once per jitter sample, each sample image
// added with weight 1 / ACSIZE to a sum of 16 bits a channel in a framebuffer object (or,
// without framebuffer objects, to the accumulation buffer where it adds exactly), the mean
// written back to the colour buffer. The sum covers the whole display, whatever scissor
// box the camera passes leave. Where neither can be had it renders once, saying so.
// Returns 0.
int RenderWorldPassAA();
// What RenderWorld followed by BackBufferToCubeTex leaves in the face cube_face of the
// cube map (the rectangle of the texture's size at the top left of the display is the
// face), drawn straight into the face where the display can draw into textures: the back
// buffer and its depth buffer are then left as they were, and passes that keep the colour
// or depth buffer draw over what the face, or the depth buffer the texture keeps for its
// faces, held. With anti-aliasing in force, on a display without framebuffer objects, or
// for a texture whose faces the display refused to draw into (TTexture::face_fbo_refused),
// it is RenderWorld and BackBufferToCubeTex. A texture
// that is not a cube map or a face outside 0..5 draws nothing; otherwise as RenderWorld.
// Returns 0.
int RenderWorldPassToCubeTex(const TextureRef& texture);
// One camera pass: the camera's Update, every light's Update, the render list of the meshes
// that are shown and pass the frustum test (auto-faded, sorted by RenderListAdd), the
// sprites turned to the camera, then each mesh drawn in list order. target_y: the GL
// window row of the display that row 0 of the drawing target stands for (0 for the display
// itself; for a cube-map face, the bottom row of the rectangle BackBufferToCubeTex would
// copy), passed to the camera's Update. Returns 0.
int RenderCamera(const CameraPtr& cam, int target_y = 0);
// fade_alpha of ent from its distance to cam: 0 up to fade_near, rising linearly to 1 at
// fade_far, 1 beyond. Returns 0.
int AutoFade(const CameraPtr& cam, const EntityPtr& ent);
// Inserts mesh into the render list at its place: positive orders first (highest first),
// then opaque meshes of order 0 (the newest first), then translucent ones far to near, then
// negative orders (highest first). Returns 0.
int RenderListAdd(const MeshPtr& mesh, TList<MeshPtr>& list);
// Builds the drawing matrix of every sprite of the list for the camera (TSprite). Returns 0.
