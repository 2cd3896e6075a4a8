/*
 * Forwards sprite commands to TSprite. Creation and loading go straight to its static functions
 * with the parent passed via Live, and the setters resolve the sprite with Receiver and return
 * quietly when it is gone.
 */
#include "engine/commands/commands_sprite.h"
#include "engine/commands/handle_boundary.h"
#include "engine/math/finite.h"
#include "engine/mesh/sprite.h"

SpriteRef CreateSprite(const EntityRef& parent) {
    return TSprite::CreateSprite(Live(parent));
}

SpriteRef LoadSprite(const std::string& file, int flags, const EntityRef& parent) {
    return TSprite::LoadSprite(file, flags, Live(parent));
}

void RotateSprite(const SpriteRef& sprite, float angle) {
    // The finite test precedes the lookup, so a NaN or infinite angle leaves the previous rotation
    // in place.
    if (!AllFinite(angle)) return;
    if (auto* live = Receiver(sprite)) live->RotateSprite(angle);
}

void ScaleSprite(const SpriteRef& sprite, float x_scale, float y_scale) {
    if (!AllFinite(x_scale, y_scale)) return;
    if (auto* live = Receiver(sprite)) live->ScaleSprite(x_scale, y_scale);
}

void HandleSprite(const SpriteRef& sprite, float handle_x, float handle_y) {
    if (!AllFinite(handle_x, handle_y)) return;
    if (auto* live = Receiver(sprite)) live->HandleSprite(handle_x, handle_y);
}

void SpriteViewMode(const SpriteRef& sprite, int mode) {
    if (auto* live = Receiver(sprite)) live->SpriteViewMode(mode);
}
