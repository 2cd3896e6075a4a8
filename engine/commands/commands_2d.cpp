/*
 * Forwards Begin2D, End2D and Text unchanged to the engine's global and text-drawing functions.
 */
#include "engine/commands/commands_2d.h"

#include "engine/global.h"
#include "engine/render/text2d.h"

void Begin2D() {
    TGlobal::Begin2D();
}

void End2D() {
    TGlobal::End2D();
}

void Text(int x, int y, const std::string& text) {
    TQuendor2D::Text(x, y, text);
}
