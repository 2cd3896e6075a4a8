/*
 * Makes, copies, sets and compares brushes, and gives each entity a brush that shares one default
 * until its first write. TEntityBrush reads through the shared default or the entity's own brush,
 * and its writing operations call Own, which swaps in a private brush first. The setters store
 * values on TBrush, and CompareBrushes reads the same fields.
 */
#include "engine/texture/brush.h"

#include "engine/colour.h"
#include "engine/math/finite.h"
#include "engine/texture/texture.h"

#include <cmath>
#include <memory>

BrushRef TBrush::Copy() const {
    // The copy constructor copies the layer array of shared handles, so the copy points at the
    // same textures as this brush.
    return std::make_shared<TBrush>(*this);
}

const BrushRef& TEntityBrush::Default() {
    // Built once, on the first call; every entity sharing the default holds this one object.
    static const BrushRef shared = std::make_shared<TBrush>();
    return shared;
}

TBrush* TEntityBrush::Own() {
    // A fresh default-constructed brush has the same fields as the default, which is never
    // written. A null ref_ (a freed entity) is not sharing, so it stays null and null is returned.
    if (SharesDefault()) ref_ = std::make_shared<TBrush>();
    return ref_.get();
}

void TEntityBrush::CopyFrom(const TEntityBrush& src) {
    // A src with no brush, or one still on the default, gives the copy the default too, so no
    // brush is made.
    if (!src || src.SharesDefault())
        ShareDefault();
    else
        ref_ = src.Read()->Copy();
}

BrushRef TBrush::CreateBrush(float red, float green, float blue) {
    auto b = std::make_shared<TBrush>();
    b->BrushColor(red, green, blue);
    return b;
}

bool TBrush::Finite(float a, float b, float c) {
    return AllFinite(a, b, c);
}

int TBrush::BrushColor(float r, float g, float b) {
    KeepColour255(r, g, b, red, green, blue);
    return 0;
}

int TBrush::BrushAlpha(float a) {
    if (Finite(a)) alpha = a;
    return 0;
}

int TBrush::BrushShininess(float s) {
    if (Finite(s)) shine = s;
    return 0;
}

int TBrush::BrushBlend(int b) {
    blend = b;
    return 0;
}

int TBrush::BrushFX(int f) {
    fx = f;
    return 0;
}

int TBrush::BrushTexture(const TextureRef& texture, int frame, int index) {
    if (index < 0 || index >= kMaxLayers) return 0;
    tex[std::size_t(index)] = texture;
    if (index + 1 > no_texs) no_texs = index + 1;
    if (frame < 0) frame = 0;
    // With 4 frames, frame 9 becomes 3; with 0 frames it becomes -1, which the next step raises to
    // 0.
    if (texture && frame > texture->no_frames - 1) frame = texture->no_frames - 1;
    // A texture without frames (a freed one) must not leave a negative frame behind.
    tex_frame = frame < 0 ? 0 : frame;
    return 0;
}

BrushRef TBrush::LoadBrush(const std::string& file, int flags, float /*u_scale*/,
                           float /*v_scale*/) {
    auto b = std::make_shared<TBrush>();
    b->tex[0] = TTexture::LoadTexture(file, flags);
    b->no_texs = 1;
    return b;
}

int TBrush::CompareBrushes(const BrushRef& brush1, const BrushRef& brush2) {
    // Both null gives 1, exactly one null gives 0, before either brush is read.
    if (!brush1 || !brush2) return (!brush1 && !brush2) ? 1 : 0;
    const TBrush& a = *brush1;
    const TBrush& b = *brush2;
    if (a.no_texs != b.no_texs) return 0;
    if (a.red != b.red || a.green != b.green || a.blue != b.blue) return 0;
    if (a.alpha != b.alpha || a.shine != b.shine) return 0;
    if (a.blend != b.blend || a.fx != b.fx) return 0;
    for (int i = 0; i < kMaxLayers; ++i) {
        const TextureRef& ta = a.tex[std::size_t(i)];
        const TextureRef& tb = b.tex[std::size_t(i)];
        if (!ta && !tb) continue;
        if (!ta || !tb) return 0;
        // Every texture owns its frame-name array, so the same array means the same texture.
        if (&ta->gltex != &tb->gltex) return 0;
        if (ta->blend != tb->blend || ta->coords != tb->coords) return 0;
    }
    return 1;
}

void TBrush::PaintFrom(const TBrush& src) {
    // tex_frame, outside the group, stays this brush's own.
    static_cast<TBrushLook&>(*this) = src;
}
