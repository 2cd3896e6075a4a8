/*
 * Builds and animates a large piece made of blocks hung under one hidden pivot, which cycles
 * through the shapes in tpieza::formas. crea loads the shared texture and passes it to
 * creaConTextura. actualiza is called once per frame: it shows and turns the pivot, slides the
 * blocks toward the current shape and switches shape when its countdown runs out. destruye frees
 * the pivot and the brush.
 */
#include "demo/tpiezagigante.h"

#include "demo/float_math.h"
#include "demo/media.h"
#include "demo/tpieza.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_texture.h"
#include "platform/random.h"

// Shared by every piece; each crea call loads it again and keeps the latest load.
TextureRef tpiezagigante::textura;

tpiezagiganteRef tpiezagigante::crea(float x, float y, float z, float pitch, float yaw, float roll,
                                     const PreparedTextureRef& preparada) {
    textura = MustLoadPreparedTexture(preparada, kArchivo, kTextureFlags);
    return creaConTextura(textura, x, y, z, pitch, yaw, roll);
}

tpiezagiganteRef tpiezagigante::creaConTextura(const TextureRef& tex, float x, float y, float z,
                                               float pitch, float yaw, float roll) {
    auto p = std::make_shared<tpiezagigante>();
    tpieza::coloca(*p, x, y, z, pitch, yaw, roll);
    p->pivote = CreatePivot(nullptr); // blocks and offsets start empty and at 0
    // The drawn tipo is advanced once by cambiatipo before it is used, so a draw of 2 poses shape
    // 3 and a draw of 6 poses shape 0.
    p->tipo = Rand(0, 6);
    p->cambiatipo();
    p->brocha = tpieza::brochaDeBloques(255, 255, 255, tex, 10.0f);
    for (MeshRef& cubo : p->cubos) cubo = tpieza::creaBloque(p->pivote, p->brocha);
    ScaleEntity(p->pivote, kEscala, kEscala, kEscala, 0);
    HideEntity(p->pivote);
    return p;
}

int tpiezagigante::cambiatipo() {
    // A tipo outside the table (written from outside) starts again at shape 0.
    tipo = (tipo < 0 || tipo >= 6) ? 0 : tipo + 1;
    // tipo is 0..6 here, so the index reaches 6.
    const tpieza::Forma& f = tpieza::formas[std::size_t(tipo)];
    destx = f.x;
    desty = f.y;
    return 0;
}

int tpiezagigante::actualiza() {
    ShowEntity(pivote);
    pitch = EaseF(pitch, destpitch, kSuavizado);
    // yaw is not eased: it keeps turning by 0.5 every call.
    yaw = AddF(yaw, 0.5);
    roll = EaseF(roll, destroll, kSuavizado);
    PositionEntity(pivote, x, y, z, 1);
    RotateEntity(pivote, pitch, yaw, roll, 1);
    tpieza::deslizaBloques(cubos, actx, acty, destx, desty, velocidad);
    // cuenta counts calls down and restarts from kFramesPorForma at 0, so after the first change
    // each shape holds for kFramesPorForma + 1 calls.
    if (cuenta > 0) {
        cuenta -= 1;
    } else {
        cuenta = kFramesPorForma;
        cambiatipo();
    }
    return 0;
}

int tpiezagigante::destruye() {
    FreeEntity(pivote);
    FreeBrush(brocha);
    return 0;
}
