/*
 * Defines the world set-up commands as plain forwards: display, anti-aliasing, wireframe and
 * ambient light go to TGlobal's static functions, whose results are dropped, and both render
 * commands go to the render module's world passes.
 */
#include "engine/commands/commands_world.h"

#include "engine/global.h"
#include "engine/render/render.h"

void Graphics3D(int width, int height, int depth, int mode, int rate) {
    TGlobal::Graphics3D(width, height, depth, mode, rate);
}

void AntiAlias(int samples) {
    TGlobal::AntiAlias(samples);
}

void Wireframe(int enable) {
    TGlobal::Wireframe(enable);
}

void AmbientLight(float red, float green, float blue) {
    TGlobal::AmbientLight(red, green, blue);
}

void RenderWorld() {
    RenderWorldPass();
}

void RenderWorldToCubeTex(const TextureRef& texture) {
    RenderWorldPassToCubeTex(texture);
}
