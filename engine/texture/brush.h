// TBrush: the engine's material record.
//
// Every entity has a brush of its own (TEntity::brush, a TEntityBrush: see below) and a surface
// may carry one. A brush holds its colour, alpha, shininess, blend mode, effect bits, one texture
// frame number shared by all its layers and eight texture layers. Textures are shared by
// reference, never copied. Brushes are plain reference-counted records: the engine keeps no list
// of them, and a brush lives as long as something holds it. Making a brush never touches OpenGL.
#pragma once

#include "engine/flags.h"
#include "engine/handle_access.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>

// What painting takes from a brush (PaintFrom): every setting but the animation frame.
struct TBrushLook {
    static constexpr int kMaxLayers = 8;

    // Number of layers in use: one more than the highest layer index ever set.
    int no_texs = 0;
    // Carried along by Copy and the painting operations; nothing compares it.
    std::string name;
    // Colour 0.0-1.0 (the commands take 0-255 and divide by 255).
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    // Opacity 0.0-1.0, stored unchanged.
    float alpha = 1.0f;
    float shine = 0.0f;
    // A brush blend mode (engine/flags.h); 0 is unset (an entity brush then takes its surface
    // brush's mode, and 0 draws like ALPHABRUSHBLEND).
    int blend = 0;
    // Effect bits (engine/flags.h: FULLBRIGHTFX ... FORCEALPHAFX).
    int fx = 0;
    // Texture layers 0..7; empty handles where no texture is set.
    std::array<TextureRef, kMaxLayers> tex{};
};

class TBrush : public TBrushLook {
  public:
    // Animation frame of the layer textures to draw.
    int tex_frame = 0;

    // A new brush with every field at its default.
    TBrush() = default;

    // A new brush with the same settings and its own layer array holding the same textures.
    BrushRef Copy() const;
    // Takes every setting of src but the animation frame, which stays as it was (painting an
    // entity or a mesh's surfaces).
    void PaintFrom(const TBrush& src);
    // Does nothing: a brush goes away when its last reference is dropped. Returns 0.
    int FreeBrush() { return 0; }

    // A brush with the colour red/255, green/255, blue/255 (white when a channel is not a finite
    // number) and every other field at its default.
    static BrushRef CreateBrush(float red, float green, float blue);

    // Colour from 0-255 channels, stored divided by 255 and unclamped. Returns 0. Colour, alpha
    // and shine given a value that is not a finite number (NaN, infinite) stay as they were.
    int BrushColor(float red, float green, float blue);
    // Stored unchanged, unclamped. Return 0.
    int BrushAlpha(float alpha);
    int BrushShininess(float shine);
    // True when the values can be a colour, alpha or shine: none is NaN or infinite.
    static bool Finite(float a, float b = 0.0f, float c = 0.0f);
    int BrushBlend(int blend);
    // Replaces all effect bits. Returns 0.
    int BrushFX(int fx);
    // Puts texture on layer index (0..7), raises no_texs to index + 1 if it is lower (it is
    // never lowered) and sets tex_frame to frame clamped to 0..texture's frame count - 1 (one
    // frame number for all layers: the last call sets it). A null texture empties the layer
    // and only the lower clamp applies. An index outside 0..7 changes nothing. Returns 0.
    int BrushTexture(const TextureRef& texture, int frame, int index);

    // A brush whose layer 0 is TTexture::LoadTexture(file, flags), kept even when that is null
    // (a file that cannot be found), with no_texs 1. The scale arguments are not used.
    static BrushRef LoadBrush(const std::string& file, int flags, float u_scale, float v_scale);

    // A copy of the entity's brush; null for a null entity or one that has been freed.
    static BrushRef GetEntityBrush(const EntityPtr& entity);
    // A copy of the surface's brush; null for a null surface or one without a brush (there is
    // nothing to copy, and FindSurface(mesh, null) finds such a surface again).
    static BrushRef GetSurfaceBrush(const SurfaceRef& surface);
    // 1 when the two brushes draw identically, else 0: both null, or both set with equal
    // no_texs, colour, alpha, shininess, blend and fx and, on each of the eight layers, either
    // no texture on both or the same texture object on both (same frame names, blend mode and
    // coordinate set). name and tex_frame take no part. One null and one set: 0.
    static int CompareBrushes(const BrushRef& brush1, const BrushRef& brush2);
};

// An entity's brush, copy-on-write. Most entities never change their brush, so a new entity
// holds one immutable default brush shared by all of them, and the first change gives it a brush
// of its own, a copy of the default. Behaves like a BrushRef:
// - Reading never copies: the const operations (`->`, `*`, Read, `if (brush)`) see the shared
//   default or the entity's own brush, and null once the entity has been freed.
// - Writing goes through the non-const operations (`->`, `*`, Own) or through a BrushRef taken
//   from it (the conversion): each first gives the entity its own brush, so a write never
//   reaches the shared default or another entity. The engine reads through the const ones, so
//   drawing an entity never makes it a brush.
// - Comparison: equal to a BrushRef holding the entity's own brush (null to null); while sharing
//   the default it equals no BrushRef but null, and the brushes of two entities are never equal.
class TEntityBrush {
  public:
    // The shared default brush.
    TEntityBrush() : ref_(Default()) {}
    // The entity's own brush is given (shared with whoever else holds it); null drops it.
    TEntityBrush& operator=(BrushRef brush) {
        ref_ = std::move(brush);
        return *this;
    }
    TEntityBrush(const TEntityBrush&) = delete;
    TEntityBrush& operator=(const TEntityBrush&) = delete;

    // Reading.
    const TBrush* Read() const { return ref_.get(); }
    const TBrush* get() const { return ref_.get(); }
    const TBrush* operator->() const { return ref_.get(); }
    const TBrush& operator*() const { return *ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    // True while the entity shares the default brush (it has not changed its brush).
    bool SharesDefault() const { return ref_ && ref_.get() == Default().get(); }

    // Writing: the entity's own brush, made on first use; null once dropped.
    TBrush* Own();
    TBrush* operator->() { return Own(); }
    TBrush& operator*() { return *Own(); }
    operator BrushRef() {
        Own();
        return ref_;
    }

    // Shares the default again (a new entity's brush).
    void ShareDefault() { ref_ = Default(); }
    // Drops the brush: the slot reads null (a freed entity).
    void reset() { ref_.reset(); }
    // What a copy of an entity takes from src: the shared default while src shares it (or has
    // none), else a copy of src's own brush.
    void CopyFrom(const TEntityBrush& src);

    friend bool operator==(const TEntityBrush& a, const TEntityBrush& b) {
        return &a == &b || (a.ref_ == b.ref_ && !a.SharesDefault());
    }
    friend bool operator==(const TEntityBrush& a, const BrushRef& b) {
        return a.ref_ == b && !a.SharesDefault();
    }
    friend bool operator==(const TEntityBrush& a, std::nullptr_t) { return !a.ref_; }

    // The one default brush every new entity shares; its fields are never written.
    static const BrushRef& Default();

  private:
    BrushRef ref_;
};
