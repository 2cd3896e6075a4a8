/*
 * Forwards the pointer-speed queries unchanged to TQuendor2D's static functions.
 */
#include "engine/commands/commands_debug.h"

#include "engine/render/text2d.h"

int MouseXSpeed() {
    return TQuendor2D::MouseXSpeed();
}

int MouseYSpeed() {
    return TQuendor2D::MouseYSpeed();
}
