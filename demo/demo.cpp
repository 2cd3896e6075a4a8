#include "demo/demo.h"

#include "demo/flash.h"
#include "demo/globals.h"
#include "demo/heap_warmup.h"
#include "demo/logo.h"
#include "demo/media.h"
#include "demo/sequencer.h"
#include "demo/startup_work.h"
#include "demo/tcubemap.h"
#include "demo/tcubo.h"
#include "demo/tfuegoestela.h"
#include "demo/titulo.h"
#include "demo/tparticula.h"
#include "demo/tpieza.h"
#include "demo/tpiezagigante.h"
#include "demo/tpluma.h"
#include "demo/tscroll.h"
#include "engine/commands/commands_camera.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_world.h"
#include "platform/display.h"
#include "platform/error.h"
#include "platform/image2d.h"
#include "platform/input.h"

#include <array>
#include <string>

namespace {

void Done(const StartupObserver& observer, std::string_view step) {
    if (observer) observer(step);
}

// A start-up image taken from the work, uploaded and checked, with its handle where one is
// given.
ImageRef TakeImage(StartupWork& work, const char* file, float hx = 0, float hy = 0) {
    ImageRef loaded = work.TakeImage(file);
    if (hx != 0 || hy != 0) SetImageHandle(loaded, hx, hy);
    return loaded;
}

// The songs and the images the show starts with.
void TakeStartMedia(StartupWork& work) {
    musica = tmusic::loadMain(work.TakeMainSong(), kMainSongFile);
    portada = TakeImage(work, "media/portada.png", 400, 300);
    fondo = TakeImage(work, "media/fondo.png", 400, 300);
    marco = TakeImage(work, "media/marco.png", 400, 300);
    txt_theworld = TakeImage(work, "media/txt_theuniverse.png", 400, 300);
    txt_is = TakeImage(work, "media/txt_is.png", 400, 300);
    txt_fewordered = TakeImage(work, "media/txt_fewunsorted.png", 400, 300);
    txt_blocks = TakeImage(work, "media/txt_blocks.png", 400, 300);
    lapiz = TakeImage(work, "media/lapiz.png", 16, 16);
    flare = TakeImage(work, "media/flare.png", 32, 32);
    kolumoimage = TakeImage(work, "media/kolumo.png");
    kolumomusic = MustHaveLoadedSound(work.TakeEndSong(), StartupWork::kEndSongFile);
    obel = TakeImage(work, "media/obel.png");
    varnik = TakeImage(work, "media/varnik.png");
}

// The camera (clearing only depth, with linear fog), the ambient light and the one light.
void MakeCameraAndLight(const StartupObserver& observer) {
    camara = CreateCamera(nullptr);
    CameraClsMode(camara, KEEPBUFFER, CLEARBUFFER);
    CameraClsColor(camara, 200, 200, 200);
    CameraFogMode(camara, LINEARFOG);
    CameraFogColor(camara, 165, 0, 210);
    CameraFogRange(camara, 125, 130);
    CameraRange(camara, 0.1f, 500);
    PositionEntity(camara, -15, -10, -15, 0);
    RotateEntity(camara, 5, -8, 0, 0);
    Done(observer, "camara");

    AmbientLight(100, 100, 100);
    Done(observer, "AmbientLight");
    luz = CreateLight(1, nullptr);
    RotateEntity(luz, 45, -45, 0, 0);
    Done(observer, "luz");
}

// The 3D elements: the scroller, the sky cube, the mirror sphere and the giant piece.
void MakeElements3D(StartupWork& work, const StartupObserver& observer) {
    std::array<PreparedTextureRef, tscroll::kQuads> scrollTextures;
    for (int i = 0; i < tscroll::kQuads; ++i)
        scrollTextures[std::size_t(i)] = work.TakeTexture(tscroll::archivo(i));
    scroll = tscroll::crea(0, 0, 0, scrollTextures);
    Done(observer, "scroll");
    std::array<PreparedTextureRef, tcubo::kCaras> cuboTextures;
    for (int i = 0; i < tcubo::kCaras; ++i)
        cuboTextures[std::size_t(i)] = work.TakeTexture(tcubo::archivo(i));
    cubo = tcubo::crea(camara, cuboTextures);
    Done(observer, "cubo");
    cubemap = tcubemap::crea();
    Done(observer, "cubemap");
    for (auto& row : cubopiezasang)
        for (float& angle : row) angle = 0.0f;
    Done(observer, "cubopiezasang");
    piezagigante =
        tpiezagigante::crea(20, 0, 60, 0, 0, 0, work.TakeTexture(tpiezagigante::kArchivo));
    Done(observer, "piezagigante");
}

} // namespace

void DemoStartup(const StartupObserver& observer) {
    const auto done = [&observer](std::string_view step) { Done(observer, step); };
    // The textures and images made below take about 60 MB of fresh memory on this thread: that
    // much of the heap is taken first and warmed by the start-up work while the display opens.
    HeapWarmup warm(std::size_t(64) << 20);
    CheckDemoMedia();
    done("CheckDemoMedia");

    // Songs, images and textures decoded and the heap warmed on threads of their own while the
    // display opens; taken (and checked) where they are needed.
    StartupWork work(warm);

    // The element types' collections, before the display opens.
    tpieza::lista_piezas = CreateList<tpiezaRef>();
    tscroll::textura.fill(nullptr);
    tlapiz::lista_lapiz = CreateList<tlapizRef>();
    tcubo::textura.fill(nullptr);
    tparticula::lista_particulas = CreateList<tparticulaRef>();
    tfuegoestela::lista_fuegoestela = CreateList<tfuegoestelaRef>();
    done("collections");

    Graphics3D(800, 600, 32, 1, 60);
    done("Graphics3D");
    work.ReleaseWarmHeap();
    HideMouse();
    done("HideMouse");
    // Every image file of the show decoded by now: one that does not is refused here, before
    // anything of the show is made.
    RefuseMediaProblems(work.DecodeProblems());
    done("DecodeProblems");

    TakeStartMedia(work);
    done("media");

    FillBeatTables();
    done("FillBeatTables");

    flash = tflash::crea();
    done("flash");
    logo = tlogo::crea(portada);
    done("logo");
    const ImageRef words[4] = {txt_theworld, txt_is, txt_fewordered, txt_blocks};
    titulo.fill(nullptr);
    for (int i = 0; i < 4; ++i) titulo[std::size_t(i)] = ttitulo::crea(words[i]);
    done("titulo");

    MakeCameraAndLight(observer);
    MakeElements3D(work, observer);

    ticker = TakeImage(work, "media/ticker.png");
    creditos = TakeImage(work, "media/creditos.png");
    SetImageHandle(creditos, 0, 23);
    done("creditos");
    constructorpivot = CreatePivot(nullptr);
    done("constructorpivot");
    scrollkolumo = TakeImage(work, "media/scrollkolumo.png");
    halvren = TakeImage(work, "media/halvrenstudios.png", 169, 38);
    done("halvren");

    flash->activa(1.0f, 0.1f, 0.01f);
    done("flash.activa");
    parte = 1;
    musica->Play(0, 0);
    done("musica.Play");
}

void DemoFrame() {
    ticks = musica ? musica->position() : 0.0f;
    RunPhaseFrame(DemoPhases());
    Flip(-1);
}

void DemoMain(const StartupObserver& observer) {
    DemoStartup(observer);
    while (KeyHit(Key::Escape) == 0) DemoFrame();
    End();
}
