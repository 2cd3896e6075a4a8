/*
 * Exposes textures and brushes as free functions over TTexture and TBrush. Creation, loading and
 * lookup go to static functions. Per-texture and per-brush setters call through the handle only
 * when it is non-null, and queries otherwise return 0, an empty string, nullptr or an empty array.
 * Loading can be split in two: PrepareTexture yields a prepared object whose pixmap can be read
 * before LoadPreparedTexture turns it into a texture. Mesh, camera and entity handles are passed
 * via Live.
 */
#include "engine/commands/commands_texture.h"
#include "engine/commands/handle_boundary.h"

#include "engine/mesh/mesh.h"
#include "engine/scene/camera.h"
#include "engine/texture/brush.h"
#include "engine/texture/texture.h"

TextureRef CreateTexture(int width, int height, int flags, int frames) {
    return TTexture::CreateTexture(width, height, flags, frames);
}

TextureRef LoadTexture(const std::string& file, int flags) {
    return TTexture::LoadTexture(file, flags);
}

// This is the first step of the split load; the result is later handed to LoadPreparedTexture, and
// PreparedTexturePixmap can inspect it in between.
PreparedTextureRef PrepareTexture(const std::string& file, int flags) {
    return TTexture::PrepareTexture(file, flags);
}

TextureRef LoadPreparedTexture(const PreparedTextureRef& prepared) {
    return TTexture::LoadPreparedTexture(prepared);
}

ConstPixmapRef PreparedTexturePixmap(const PreparedTextureRef& prepared) {
    // This reads the prepared object's pixmap field directly and returns nullptr for a null one
    // without calling into TTexture.
    return prepared ? prepared->pixmap : nullptr;
}

TextureRef LoadAnimTexture(const std::string& file, int flags, int frame_width, int frame_height,
                           int first_frame, int frame_count) {
    return TTexture::LoadAnimTexture(file, flags, frame_width, frame_height, first_frame,
                                     frame_count);
}

void FreeTexture(const TextureRef& texture) {
    if (texture) texture->FreeTexture();
}

void TextureBlend(const TextureRef& texture, int blend) {
    if (texture) texture->TextureBlend(blend);
}

void TextureCoords(const TextureRef& texture, int coord_set) {
    if (texture) texture->TextureCoords(coord_set);
}

void ScaleTexture(const TextureRef& texture, float u_scale, float v_scale) {
    if (texture) texture->ScaleTexture(u_scale, v_scale);
}

void PositionTexture(const TextureRef& texture, float u_position, float v_position) {
    if (texture) texture->PositionTexture(u_position, v_position);
}

void RotateTexture(const TextureRef& texture, float angle) {
    if (texture) texture->RotateTexture(angle);
}

int TextureWidth(const TextureRef& texture) {
    return texture ? texture->TextureWidth() : 0;
}

int TextureHeight(const TextureRef& texture) {
    return texture ? texture->TextureHeight() : 0;
}

ConstPixmapRef TexturePixmap(const TextureRef& texture) {
    return texture ? texture->TexturePixmap() : nullptr;
}

std::string TextureName(const TextureRef& texture) {
    // A null texture yields a default-constructed std::string.
    return texture ? texture->TextureName() : std::string();
}

TextureRef GetBrushTexture(const BrushRef& brush, int index) {
    // brush and index go to TTexture unchecked, so any null or range handling is its own.
    return TTexture::GetBrushTexture(brush, index);
}

void TextureFilter(const std::string& match_text, int flags) {
    TTexture::TextureFilter(match_text, flags);
}

void ClearTextureFilters() {
    TTexture::ClearTextureFilters();
}

void SetCubeFace(const TextureRef& texture, int face) {
    if (texture) texture->SetCubeFace(face);
}

void SetCubeMode(const TextureRef& texture, int mode) {
    if (texture) texture->SetCubeMode(mode);
}

CubeFace GetCubeFace(int face) {
    return TTexture::GetCubeFace(face);
}

std::array<CubeFaceTexels, 6> CubeMapTexelsRead(const TextureRef& texture, const MeshRef& mesh,
                                                const CameraRef& camera) {
    // A null texture returns a value-initialised array of six CubeFaceTexels without resolving
    // mesh or camera.
    if (!texture) return {};
    return texture->CubeMapTexelsRead(Live(mesh), Live(camera));
}

void BackBufferToTex(const TextureRef& texture) {
    // Both trailing arguments are passed as 0; DepthBufferToTex below does the same, and
    // BackBufferToCubeTex passes a single 0.
    if (texture) texture->BackBufferToTex(0, 0);
}

void DepthBufferToTex(const TextureRef& texture) {
    if (texture) texture->DepthBufferToTex(0, 0);
}

void BackBufferToCubeTex(const TextureRef& texture) {
    if (texture) texture->BackBufferToCubeTex(0);
}

BrushRef CreateBrush(float red, float green, float blue) {
    // Colour values pass unchanged to TBrush::CreateBrush; nothing here clamps them.
    return TBrush::CreateBrush(red, green, blue);
}

BrushRef LoadBrush(const std::string& file, int flags, float u_scale, float v_scale) {
    return TBrush::LoadBrush(file, flags, u_scale, v_scale);
}

void FreeBrush(const BrushRef& brush) {
    if (brush) brush->FreeBrush();
}

void BrushColor(const BrushRef& brush, float red, float green, float blue) {
    if (brush) brush->BrushColor(red, green, blue);
}

void BrushAlpha(const BrushRef& brush, float alpha) {
    if (brush) brush->BrushAlpha(alpha);
}

void BrushShininess(const BrushRef& brush, float shininess) {
    if (brush) brush->BrushShininess(shininess);
}

void BrushTexture(const BrushRef& brush, const TextureRef& texture, int frame) {
    // The third argument is fixed at 0, and this command offers no way to pass another value.
    if (brush) brush->BrushTexture(texture, frame, 0);
}

void BrushBlend(const BrushRef& brush, int blend) {
    if (brush) brush->BrushBlend(blend);
}

void BrushFX(const BrushRef& brush, int fx) {
    if (brush) brush->BrushFX(fx);
}

BrushRef GetEntityBrush(const EntityRef& entity) {
    // The entity goes through Live, while GetSurfaceBrush below hands the surface handle over as
    // it is, matching the mesh commands where surfaces skip Receiver.
    return TBrush::GetEntityBrush(Live(entity));
}

BrushRef GetSurfaceBrush(const SurfaceRef& surface) {
    return TBrush::GetSurfaceBrush(surface);
}
