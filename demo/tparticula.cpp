/*
 * Spawns flare sprites that fly upward, fall under gravity of their own and fade out. Every live
 * particle sits in the type-level list: actualiza moves them all each frame and unlinks the faded
 * ones, and destruye frees every sprite and empties the list.
 */
#include "demo/tparticula.h"

#include "demo/media.h"
#include "engine/commands/commands_appearance.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_sprite.h"
#include "platform/random.h"

std::shared_ptr<TList<tparticulaRef>> tparticula::lista_particulas = CreateList<tparticulaRef>();

namespace {
constexpr const char* kFlare = "media/flare.png";
constexpr int kFlareFlags = COLORTEXTURE | ALPHATEXTURE | MIPMAPPEDTEXTURE;
} // namespace

int tparticula::crea(float x, float y, float z) {
    auto p = std::make_shared<tparticula>();
    // Checked first, so a missing flare ends the program; the engine then hands the sprite the
    // texture it has just loaded, once for every particle.
    MustLoadTexture(kFlare, kFlareFlags);
    p->sprite = LoadSprite(kFlare, kFlareFlags, nullptr);
    p->x = x;
    p->y = y;
    p->z = z;
    // Each particle starts mostly upward, with vy from 0.05 to 0.25 and a sideways drift of up to
    // 0.125 on x and z.
    p->vx = Rnd(-0.125f, 0.125f);
    p->vy = Rnd(0.05f, 0.25f);
    p->vz = Rnd(-0.125f, 0.125f);
    p->gravedad = Rnd(0.001f, 0.01f);
    p->alfa = 1.0f;
    const float s = Rnd(0.5f, 1.75f);
    ScaleSprite(p->sprite, s, s);
    EntityFX(p->sprite, FULLBRIGHTFX);
    EntityBlend(p->sprite, ADDBRUSHBLEND);
    ListAddLast(lista_particulas, p);
    return 0;
}

int tparticula::actualiza() {
    // A null list means there is nothing to update.
    if (!lista_particulas) return 0;
    for (auto it = lista_particulas->begin(); it != lista_particulas->end(); ++it) {
        const tparticulaRef p = *it;
        if (!p) continue;
        // The position moves with this frame's vy, before gravity.
        p->x += p->vx;
        p->y += p->vy;
        p->z += p->vz;
        p->vy -= p->gravedad;
        // alfa starts at 1, so a particle lasts about 1 / kDesvanece frames. Once alfa drops below
        // zero, its sprite is freed and it is unlinked.
        p->alfa -= kDesvanece;
        if (p->alfa >= 0.0f) {
            EntityAlpha(p->sprite, p->alfa);
            PositionEntity(p->sprite, p->x, p->y, p->z, 0);
        } else {
            FreeEntity(p->sprite);
            it.link()->Remove();
        }
    }
    return 0;
}

int tparticula::destruye() {
    if (!lista_particulas) return 0;
    // The sprites are freed before the list is cleared, because clearing alone would leave them in
    // the world.
    for (const tparticulaRef& p : *lista_particulas) {
        if (p) FreeEntity(p->sprite);
    }
    ClearList(lista_particulas);
    return 0;
}
