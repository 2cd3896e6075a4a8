/*
 * Builds a cube of kCaras alpha-blended, full-bright textured quads under one pivot, hidden until
 * activa shows it. The face brushes and the opaca flag are type-level and are reset by every crea.
 * TapaLaVista uses them to tell whether the cube, seen from its own centre, fills the whole
 * screen.
 */
#include "demo/tcubo.h"

#include "demo/media.h"
#include "demo/tscroll.h"
#include "engine/commands/commands_appearance.h"
#include "engine/commands/commands_camera.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_mesh.h"
#include "engine/commands/commands_texture.h"
#include "platform/display.h"
#include "platform/pixmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

std::array<BrushRef, tcubo::kCaras> tcubo::textura{};
bool tcubo::opaca = false;

namespace {

// Whether the brush's first texture holds only fully opaque texels.
bool TexturaOpaca(const BrushRef& brocha) {
    // Alpha is the top byte of each RGBA8888 texel. Any other format counts as not opaque, and an
    // empty pixmap counts as opaque.
    const ConstPixmapRef p = TexturePixmap(GetBrushTexture(brocha, 0));
    if (PixmapFormat(p) != PF_RGBA8888) return false;
    for (int y = 0; y < PixmapHeight(p); ++y) {
        for (int x = 0; x < PixmapWidth(p); ++x)
            if (ReadPixel(p, x, y) >> 24 != 255) return false;
    }
    return true;
}

} // namespace

std::string tcubo::archivo(int i) {
    // Example: i = 2 gives "media/cubo0002b.png".
    return "media/cubo000" + std::to_string(i) + "b.png";
}

tcuboRef tcubo::crea(const CameraRef& /*camara*/,
                     const std::array<PreparedTextureRef, kCaras>& texturas) {
    auto c = std::make_shared<tcubo>();
    c->pivote = CreatePivot(nullptr);
    for (int i = 0; i < kCaras; ++i) {
        // These brushes are shared by every cube, and each crea loads them again.
        textura[std::size_t(i)] =
            MustLoadPreparedBrush(texturas[std::size_t(i)], archivo(i), kTextureFlags);
    }
    // This is recomputed on each crea, and TapaLaVista reads it for every cube.
    opaca = std::all_of(textura.begin(), textura.end(), TexturaOpaca);
    for (std::size_t i = 0; i < kCaras; ++i) {
        c->caras[i] = CreateMesh(c->pivote);
        c->superficies[i] = CreateSurface(c->caras[i], nullptr);
        AddQuad(c->superficies[i]);
        PaintMesh(c->caras[i], textura[i]);
        EntityBlend(c->caras[i], ALPHABRUSHBLEND);
        EntityFX(c->caras[i], FULLBRIGHTFX);
    }
    for (std::size_t i = 0; i < kCaras; ++i) {
        // kCaraCubo maps each quad to the cube face whose position and turn it takes.
        const CubeFace f = GetCubeFace(kCaraCubo[i]);
        PositionEntity(c->caras[i], f.x, f.y, f.z, 0);
    }
    for (std::size_t i = 0; i < kCaras; ++i) {
        const CubeFace f = GetCubeFace(kCaraCubo[i]);
        RotateEntity(c->caras[i], f.pitch, f.yaw, f.roll, 0);
    }
    // TapaLaVista requires exactly this scale.
    ScaleEntity(c->pivote, kRadio, kRadio, kRadio, 0);
    HideEntity(c->pivote);
    return c;
}

int tcubo::destruye() {
    FreeEntity(pivote);
    return 0;
}

int tcubo::activa() {
    ShowEntity(pivote);
    return 0;
}

bool tcubo::TapaLaVista(const CameraRef& vista) const {
    if (!opaca || !vista || !pivote || EntityHidden(pivote)) return false;
    for (const MeshRef& cara : caras)
        if (!cara || EntityHidden(cara)) return false;
    // World positions are compared exactly, so the camera must stand at the cube's centre.
    if (EntityX(pivote, 1) != EntityX(vista, 1) || EntityY(pivote, 1) != EntityY(vista, 1) ||
        EntityZ(pivote, 1) != EntityZ(vista, 1))
        return false;
    const int ancho = GetCameraViewportWidth(vista), alto = GetCameraViewportHeight(vista);
    const float zoom = GetCameraZoom(vista);
    // The viewport must be the whole screen at its origin, with a positive zoom.
    if (GetCameraViewportX(vista) != 0 || GetCameraViewportY(vista) != 0 ||
        ancho != GraphicsWidth() || alto != GraphicsHeight() || !(zoom > 0))
        return false;
    // Every point of the cube lies from kRadio to kRadio * sqrt(3) from its centre; seen
    // within the view, at a depth of at least kRadio over the view's widest slope.
    const double tanX = 1.0 / zoom, tanY = tanX / (float(ancho) / float(alto));
    // With those slopes the nearest visible depth is kRadio / sqrt(2.5625), about kRadio / 1.6.
    const double menorProfundidad = kRadio / std::sqrt(1 + tanX * tanX + tanY * tanY);
    // The near plane must lie in front of every visible point, and the far plane beyond the
    // farthest corner, at kRadio * sqrt(3).
    return EntityScaleX(pivote, 0) == kRadio && EntityScaleY(pivote, 0) == kRadio &&
           EntityScaleZ(pivote, 0) == kRadio && GetCameraRangeNear(vista) < menorProfundidad &&
           GetCameraRangeFar(vista) > kRadio * std::sqrt(3.0);
}
