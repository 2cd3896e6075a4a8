/*
 * Draws white text straight through OpenGL over the frame, reports pointer movement since the
 * previous call from positions kept in the shared engine state, and eases a value toward a target;
 * Text leaves a fixed GL state behind.
 */
#include "engine/render/text2d.h"

#include "engine/engine_state.h"
#include "platform/display.h"
#include "platform/for_engine.h"
#include "platform/gl_state.h"
#include "platform/gltext.h"
#include "platform/image2d.h"
#include "platform/input.h"

#include <GL/glew.h>

// Bound to fields of the shared engine results, so the speed functions read and write the
// positions there.
int& TQuendor2D::old_mouse_x = engineState.world.results.old_mouse_x;
int& TQuendor2D::old_mouse_y = engineState.world.results.old_mouse_y;

void TQuendor2D::Text(int x, int y, const std::string& text) {
    if (!GraphicsOpen()) return;

    glstate::TextureMatrixIdentity();
    glstate::ActiveTexture(0);
    glstate::TextureEnable(GL_TEXTURE_2D, true);
    glstate::Enable(GL_LIGHTING, false);
    glColor3f(1.0f, 1.0f, 1.0f);
    glstate::Enable(GL_BLEND, true);

    GLDrawTextInCurrentColour(text, x, y);

    glstate::Enable(GL_BLEND, false);
    glstate::Enable(GL_LIGHTING, true);
    glstate::TextureEnable(GL_TEXTURE_2D, false);
    glstate::MatrixMode(GL_TEXTURE); // the mode Text leaves (text2d.h)
}

int TQuendor2D::MouseXSpeed() {
    // Pointer at x 130 after a previous read of 100 gives 30.
    const int speed = MouseX() - old_mouse_x;
    old_mouse_x = MouseX();
    return speed;
}

int TQuendor2D::MouseYSpeed() {
    const int speed = MouseY() - old_mouse_y;
    old_mouse_y = MouseY();
    return speed;
}

float TUtility::UpdateValue(float current, float target, float rate) {
    // For example, current 10, target 20, rate 0.5 gives 15.
    return current + (target - current) * rate;
}
