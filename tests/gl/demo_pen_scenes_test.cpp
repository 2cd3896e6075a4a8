// One frame of phases 4, 6 and 8 at a set clock, with their beats and the random draws they
// make, in order; and the hand-overs into phases 5, 7 and 9.
#include "tests/unit/handle_objects.h"
#include "../unit/temp_dir.h"
#include "demo/dibujo.h"
#include "demo/flash.h"
#include "demo/media.h"
#include "demo/phases.h"
#include "demo/phases_opening.h"
#include "demo/phases_steps.h"
#include "demo/sequencer.h"
#include "demo/tcubemap.h"
#include "demo/tcubo.h"
#include "demo/tpiezagigante.h"
#include "demo/tpluma.h"
#include "demo/tscroll.h"
#include "element_fixture.h"
#include "engine/global.h"
#include "engine/mesh/mesh.h"
#include "engine/scene/camera.h"
#include "engine/scene/pivot.h"
#include "platform/image2d.h"
#include "platform/random.h"
#include "platform/stream_class.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using elementgl::Exited;

// The globals the three phases draw with, made as start-up makes them (stand-in backgrounds),
// a fresh dot list and the beat tables filled.
class PenScenesTest : public elementgl::DemoElementTest {
  protected:
    // Each test starts with an empty dot list of its own; the global one is kept aside and
    // restored in TearDown, so dots made by the phases never reach the list other tests see. The
    // two backgrounds are plain 16 by 16 images of one colour each, and the generator is reset
    // last so that set-up work does not shift the first draw a test predicts.
    void SetUp() override {
        DemoElementTest::SetUp();
        savedDots_ = tlapiz::lista_lapiz;
        tlapiz::lista_lapiz = CreateList<tlapizRef>();
        const auto image = [](std::uint32_t argb) {
            return LoadImage(gltest::SolidPixmap(16, 16, argb), 1);
        };
        fondo = image(gltest::Rgb(90, 90, 90));
        marco = image(gltest::Rgb(10, 20, 30));
        lapiz = MustLoadImage("media/lapiz.png", 1);
        flare = MustLoadImage("media/flare.png", 1);
        ticker = MustLoadImage("media/ticker.png", 1);
        creditos = MustLoadAnimImage("media/creditos.png", 1, 36, 0, 2600, 1);
        flash = tflash::crea();
        camara = ObjectOf(CreateCamera(nullptr));
        CameraClsMode(camara, KEEPBUFFER, CLEARBUFFER);
        luz = ObjectOf(CreateLight(1, nullptr));
        FillBeatTables();
        testseam::ResetRandom();
    }
    // The null checks are needed because each test builds only the objects its phase uses. The
    // pieces, giant piece, room, cube map, scroller and light are freed before the saved dot list
    // goes back.
    void TearDown() override {
        tpieza::destruyetodo();
        if (piezagigante) piezagigante->destruye();
        if (cubemap) cubemap->destruye();
        if (cubo) cubo->destruye();
        if (scroll) scroll->destruye();
        FreeEntity(luz);
        tlapiz::lista_lapiz = savedDots_;
        DemoElementTest::TearDown();
    }

    // The clock is set, not advanced, so calling this repeatedly with one tick runs several frames
    // at the same moment of the music, e.g. three calls at 715.5 give three frames before any
    // beat.
    static void frame(void (*phase)(), float at) {
        ticks = at;
        phase();
    }
    // Puts every beat table of a phase past its last entry.
    static void noBeats(const std::vector<int>& table, int& pos) { pos = int(table.size()) - 1; }
    static TCamera& cam() { return *ObjectOf(camara); }

  private:
    // The dot list that was global before SetUp, put back in TearDown.
    std::shared_ptr<TList<tlapizRef>> savedDots_;
};

// ---- Phase 4 ----

TEST_F(PenScenesTest, PhaseFourCreepsWithoutBeatsAndKicksZoomsAndSpinsOnThem) {
    BuildScrollerRow();
    dibujo = MustOpenFile("media/verde.lap");
    // Puts the data cursor on the phase-4 zoom list, which is read one value per ScrollPow beat.
    RestoreData(DataLabel::Phase4Zoom);
    // Before the first beat: 0.02 per frame from the first frame, zoom 1, no random draw while
    // the reader waits.
    testseam::ResetRandom();
    // One draw after a reset gives the value the next draw must have if the frames below draw
    // nothing; the second reset rewinds the generator for the run itself.
    const std::uint32_t first = RandomBits();
    testseam::ResetRandom();
    const float pitch0 = pieces()[0]->pitch;
    // The camera moves 0.02 along x per frame, so after frame f it stands at 0.02 × f, e.g. 0.06
    // after the third.
    for (int f = 1; f <= 3; ++f) {
        frame(parte4, 715.5f);
        EXPECT_FLOAT_EQ(EntityX(camara, 1), 0.02f * float(f));
        EXPECT_EQ(EntityZ(camara, 1), -45.0f);
    }
    EXPECT_FLOAT_EQ(cam().zoom, 1.0f);
    // An unchanged next draw shows the three waiting frames drew no random number.
    EXPECT_EQ(RandomBits(), first);
    EXPECT_EQ(scrollpausa, 57);
    const std::vector<tpiezaRef> row = pieces();
    // Half a degree of pitch per frame: 3 × 0.5 = 1.5.
    EXPECT_FLOAT_EQ(row[0]->pitch, pitch0 - 1.5f) << "turned three times";
    const float roll0 = row[0]->roll;

    // Two ScrollPow beats close together fire on consecutive frames, each kicking the pan and
    // reading the next zoom (1, then 2).
    noBeats(sincScrollflash, sincScrollflash_pos);
    noBeats(sincScrollclap, sincScrollclap_pos);
    const float pos = scrollcampos;
    ASSERT_EQ(sincScrollPow_pos, 0);
    // Both frames run at the tick of beat 1, so beat 0 fires in the first and beat 1 in the
    // second: at most one beat per frame even when two are due.
    frame(parte4, float(sincScrollPow[1]));
    // The first kick sets the speed to 1.32 and the same frame moves the pan by it; the zoom read
    // is 1, so nothing changes yet.
    EXPECT_FLOAT_EQ(scrollcamvel, 1.32f);
    EXPECT_FLOAT_EQ(scrollcampos, pos + 1.32f);
    EXPECT_FLOAT_EQ(cam().zoom, 1.0f);
    frame(parte4, float(sincScrollPow[1]));
    // The second kick gives 2.62 and reads the next zoom value, 2.
    EXPECT_FLOAT_EQ(scrollcamvel, 2.62f);
    EXPECT_FLOAT_EQ(cam().zoom, 2.0f);
    EXPECT_EQ(sincScrollPow_pos, 2);
    EXPECT_EQ(row[0]->roll, roll0 + 2);

    // A clap flashes and sets (not adds) a new spin per piece: pitch first, then yaw.
    for (const tpiezaRef& p : row) p->velpitch = p->velyaw = 100;
    sincScrollclap_pos = 0;
    noBeats(sincScrollPow, sincScrollPow_pos);
    // With the reader paused, the clap's draws are the only random ones in the frame.
    scrollpausa = 10; // the reader draws nothing
    testseam::ResetRandom();
    std::vector<std::pair<float, float>> spins;
    for (std::size_t i = 0; i < row.size(); ++i) {
        // Drawn into a variable first so the pitch value is taken before the yaw value, in the
        // same order the phase draws them.
        const float p = Rnd(-15, 15);
        spins.emplace_back(p, Rnd(-15, 15));
    }
    const std::uint32_t next = RandomBits();
    testseam::ResetRandom();
    frame(parte4, float(sincScrollclap[0]));
    // A matching next draw proves the clap drew exactly two numbers per piece.
    EXPECT_EQ(RandomBits(), next);
    for (std::size_t i = 0; i < row.size(); ++i) {
        // The same frame's update has turned by it and damped it once.
        EXPECT_FLOAT_EQ(row[i]->velpitch, float(spins[i].first * 0.9)) << i;
        EXPECT_FLOAT_EQ(row[i]->velyaw, float(spins[i].second * 0.9)) << i;
    }
    EXPECT_EQ(flash->estado, 1);
    EXPECT_FLOAT_EQ(flash->maximo, 0.3f);

    // From tick 1670 the flash is restarted every frame.
    for (int f = 0; f < 4; ++f) frame(parte4, 1670);
    EXPECT_EQ(flash->estado, 1);
    EXPECT_FLOAT_EQ(flash->bajada, 0.625f);
}

TEST_F(PenScenesTest, TheHandOverIntoPhaseFiveClearsTheScrollerAndSetsUpTheRoom) {
    scroll = tscroll::crea(0, 0, 0);
    scroll->activa();
    cubo = tcubo::crea(camara);
    BuildScrollerRow();
    const std::vector<tpiezaRef> row = pieces();
    // Five dots, so the hand-over's emptying of the list is seen.
    for (int i = 0; i < 5; ++i) tlapiz::crea(i, i, lapiz, 0, 0, 0);
    // The camera is moved and turned away from where phase 5 puts it, so the reset to x 0, z -20
    // and pitch 0 is seen.
    PositionEntity(camara, 33, 0, -45, 0);
    RotateEntity(camara, 5, -8, 0, 0);
    testseam::ResetRandom();
    int shapes[15];
    // The hand-over's fifteen shape draws, each between 0 and 6, predicted in order; an unchanged
    // next draw afterwards shows it made no others.
    for (int& s : shapes) s = Rand(0, 6);
    const std::uint32_t next = RandomBits();
    testseam::ResetRandom();
    parte = 5;
    entra_parte5();
    EXPECT_EQ(RandomBits(), next);

    EXPECT_EQ(ObjectOf(cubo->pivote)->hide, 0) << "the room is shown";
    EXPECT_TRUE(tlapiz::lista_lapiz->IsEmpty());
    EXPECT_FLOAT_EQ(cam().zoom, 0.5f);
    EXPECT_EQ(EntityX(camara, 1), 0.0f);
    EXPECT_EQ(EntityZ(camara, 1), -20.0f);
    EXPECT_NEAR(EntityPitch(camara, 1), 0.0f, 1e-5);
    // The scroller row's pivots and the scroller's meshes are no longer listed as entities.
    for (const tpiezaRef& p : row) EXPECT_FALSE(listed(p->pivote));
    for (const MeshPtr& m : ObjectsOf(scroll->mallas)) EXPECT_FALSE(listed(m));
    const std::vector<tpiezaRef> orbit = pieces();
    ASSERT_EQ(orbit.size(), 15u);
    for (std::size_t i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(orbit[i]->tipo, shapes[i]);
        // Piece i sits at x = 2i + 5 with roll 22.5i and angles (45.5i, 22.5i, 0), e.g. piece 2 at
        // x 9, roll 45, angles (91, 45, 0).
        EXPECT_EQ(orbit[i]->x, float(2 * i + 5));
        EXPECT_EQ(orbit[i]->roll, 22.5f * float(i));
        EXPECT_EQ(orbit[i]->modo, 0);
        EXPECT_NE(orbit[i]->contornos[0], nullptr);
        EXPECT_EQ(cubopiezasang[i][0], 45.5f * float(i));
        EXPECT_EQ(cubopiezasang[i][1], 22.5f * float(i));
        EXPECT_EQ(cubopiezasang[i][2], 0.0f);
    }
    // The next value read, 1.5, shows the cursor was moved to the phase-5 zoom list.
    EXPECT_EQ(ReadDataFloat(), 1.5f) << "the cursor is on the phase-5 zoom list";
    EXPECT_EQ(parte, 5);
}

// ---- Phase 6 ----

TEST_F(PenScenesTest, PhaseSixJoltsEverythingOnItsBeatAndLeavesTheCameraOnTheLastSideView) {
    piezagigante = tpiezagigante::crea(20, 0, 60, 0, 0, 0);
    dibujo = MustOpenFile("media/estela.lap");
    dibujo2 = MustOpenFile("media/estela2.lap");
    // With the clap table parked only the HamPow jolt can fire.
    noBeats(sincHamClap, sinchamclap_pos);
    const float pitch0 = piezagigante->destpitch;

    // A first frame at 2160 leaves the camera on the last side view: its bottom edge, counted up
    // from the bottom of the 600-pixel screen, is 120 + 5 × 120 = 720.
    frame(parte6, 2160);
    EXPECT_EQ(tamcreditos, 0.0f);
    EXPECT_EQ(cam().vx, 10);
    EXPECT_EQ(cam().vwidth, 160);
    EXPECT_EQ(cam().vheight, 119);
    EXPECT_EQ(600 - cam().vy - cam().vheight, 120 + 5 * 120) << "side view 5, drawn at 120";
    EXPECT_EQ(rendersscroll, 119.0f);
    EXPECT_EQ(EntityX(camara, 1), 20.0f);
    // Each pen stamps one dot per frame.
    EXPECT_EQ(CountList(tlapiz::lista_lapiz), 2) << "one dot from each pen";

    frame(parte6, float(sincHamPow[0]));
    // The jolt value -24 is set after the wave drawn this frame, yet the views are already moved:
    // 119 + 600 + 24 = 743.
    EXPECT_EQ(tamcreditos, -24.0f) << "set after this frame's wave";
    EXPECT_EQ(piezagigante->destpitch, pitch0 + 45);
    EXPECT_EQ(600 - cam().vy - cam().vheight, 119 + 600 + 24) << "the views jolt at once";
    frame(parte6, float(sincHamPow[0]));
    // The next frame has -22.8, 0.95 of -24, and the views at int(118 + 600 + 22.8) = 740.
    EXPECT_FLOAT_EQ(tamcreditos, -22.8f);
    EXPECT_EQ(600 - cam().vy - cam().vheight, int(118 + 600 + 22.8f));

    // From tick 2630 the flash is restarted every frame.
    for (int f = 0; f < 5; ++f) {
        // The flash rises 0.5 per frame up to 1: frames one to five give 0.5, 1, 1, 1, 1.
        frame(parte6, 2631);
        EXPECT_FLOAT_EQ(flash->alfa, std::min(1.0f, 0.5f * float(f + 1))) << f;
    }
}

TEST_F(PenScenesTest, TheHandOverIntoPhaseSevenRestoresTheRoomAndKeepsTheTrailDots) {
    piezagigante = tpiezagigante::crea(20, 0, 60, 0, 0, 0);
    cubo = tcubo::crea(camara);
    cubemap = tcubemap::crea();
    HideEntity(cubo->pivote);
    HideEntity(cubemap->pivote);
    dibujo = MustOpenFile("media/estela.lap");
    dibujo2 = MustOpenFile("media/estela2.lap");
    // The streams are kept so their closing can be checked after the hand-over replaces them.
    const StreamRef a = dibujo, b = dibujo2;
    for (int i = 0; i < 3; ++i) tlapiz::crea(i, i, lapiz, 0, 0, 0);
    // A side-view viewport, so the reset to the full 800 by 600 screen is seen.
    CameraViewport(camara, 10, 300, 160, 119);
    PositionEntity(camara, 20, 0, 0, 0);
    const PivotPtr giant = ObjectOf(piezagigante->pivote);
    testseam::ResetRandom();
    // Fifteen shape draws come first; the sixteenth draw is the emitter angle, which must land in
    // cubopiezasang[30][0].
    for (int i = 0; i < 15; ++i) Rand(0, 6);
    const float emitter = Rnd(0, 360);
    testseam::ResetRandom();
    parte = 7;
    entra_parte7();
    EXPECT_FALSE(listed(giant));
    EXPECT_NEAR(EntityPitch(luz, 1), 45.0f, 1e-4);
    EXPECT_NEAR(EntityYaw(luz, 1), -45.0f, 1e-4);
    EXPECT_EQ(EntityZ(camara, 1), -20.0f);
    EXPECT_EQ(EntityX(camara, 1), 0.0f);
    EXPECT_EQ(std::tuple(cam().vx, cam().vy, cam().vwidth, cam().vheight),
              std::tuple(0, 0, 800, 600));
    EXPECT_FLOAT_EQ(cam().zoom, 0.75f);
    EXPECT_EQ(ObjectOf(cubo->pivote)->hide, 0);
    EXPECT_EQ(ObjectOf(cubemap->pivote)->hide, 0);
    EXPECT_FALSE(a->IsOpen());
    EXPECT_FALSE(b->IsOpen());
    EXPECT_EQ(CountList(tlapiz::lista_lapiz), 3);
    EXPECT_EQ(pieces().size(), 15u);
    EXPECT_EQ(cubopiezasang[30][0], emitter);
    EXPECT_EQ(cubovelx, 2.0f);
    EXPECT_EQ(ReadDataFloat(), 2.5f);
}

// ---- Phase 8 ----

TEST_F(PenScenesTest, PhaseEightDriftsOnOneBeatAndSwitchesTheGreetingOnTheOther) {
    // Three pieces at x 0, 11 and 22; a drift of 0.25 moves the second to 11.25 in one frame.
    for (int i = 0; i < 3; ++i) tpieza::crea(i, float(11 * i), 0, 0, 0, 0, 0, 1, 0, nullptr);
    dibujo = MustOpenFile("media/saludo0.lap");
    saludosvelx = 0.25f;
    noBeats(sincSaludosPow, sincSaludosPow_pos);
    noBeats(sincSaludosClap, sincSaludosClap_pos);
    frame(parte8, 3000);
    const long first = CountList(tlapiz::lista_lapiz);
    EXPECT_GT(first, 10) << "greeting 0 read whole in the first frame";
    EXPECT_FLOAT_EQ(pieces()[1]->x, 11.25f);
    // A second frame adds no dot, because the greeting was read whole in the first.
    frame(parte8, 3000);
    EXPECT_EQ(CountList(tlapiz::lista_lapiz), first);

    // A drift beat and a greeting beat in one frame: drift x, drift y, then the spins, then
    // the greeting's file is read, then the dots draw.
    sincSaludosPow_pos = 0;
    sincSaludosClap_pos = 0;
    // Both tables restart at beat 0 and the frame runs at the later of their first ticks, so both
    // beats fire together.
    const float at = float(std::max(sincSaludosPow[0], sincSaludosClap[0]));
    ASSERT_LE(at, 3240.0f);
    testseam::ResetRandom();
    // The predicted draws: drift x, drift y, then pitch and yaw per piece in list order.
    const float vx = Rnd(-0.5f, 0.5f), vy = Rnd(-0.5f, 0.5f);
    float spins[3][2];
    for (auto& s : spins) {
        s[0] = Rnd(-25, 25);
        s[1] = Rnd(-25, 25);
    }
    testseam::ResetRandom();
    const StreamRef old = dibujo;
    frame(parte8, at);
    EXPECT_EQ(saludosvelx, vx);
    EXPECT_EQ(saludosvely, vy);
    const std::vector<tpiezaRef> ps = pieces();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(ps[i]->velpitch, float(spins[i][0] * 0.9)) << i;
        EXPECT_FLOAT_EQ(ps[i]->velyaw, float(spins[i][1] * 0.9)) << i;
    }
    EXPECT_FALSE(old->IsOpen());
    EXPECT_TRUE(Eof(dibujo)) << "greeting 1 read whole in the frame that opened it";
    EXPECT_EQ(saludosnumero, 2);
    EXPECT_FLOAT_EQ(flash->maximo, 0.45f) << "up to tick 3240 at half strength";
    long burst = 0, stamped = 0;
    for (const tlapizRef& d : *tlapiz::lista_lapiz) {
        burst += d->estado == tlapiz::kVuelo;
        stamped += d->estado == tlapiz::kEstampado;
    }
    // Every dot of greeting 0 has burst, and the new greeting's dots are stamped.
    EXPECT_EQ(burst, first);
    EXPECT_GT(stamped, 10);

    // Past tick 3240 the greeting flash is at full strength.
    sincSaludosClap_pos = 1;
    ASSERT_LE(sincSaludosClap[1], 3241);
    // Clap beat 1 fires at tick 3241, past 3240, so the flash reaches full strength 0.9 instead of
    // 0.45.
    frame(parte8, 3241);
    EXPECT_FLOAT_EQ(flash->maximo, 0.9f);
}

TEST_F(PenScenesTest, TheHandOverIntoPhaseNineOpensTheSceneAndTrailsAndDropsEveryDot) {
    for (int i = 0; i < 3; ++i) tpieza::crea(i, 0, 0, 0, 0, 0, 0, 1, 0, nullptr);
    for (int i = 0; i < 4; ++i) tlapiz::crea(i, i, flare, 255, 255, 255);
    dibujo = MustOpenFile("media/saludo16.lap");
    // A weak reference lets the test see the stream freed without keeping it alive.
    const std::weak_ptr<TStream> greeting = dibujo;
    // Zoom 2, so the reset to 1 is seen.
    CameraZoom(camara, 2.0f);
    parte = 9;
    entra_parte9();
    EXPECT_TRUE(tpieza::lista_piezas->IsEmpty());
    EXPECT_TRUE(tlapiz::lista_lapiz->IsEmpty());
    EXPECT_FLOAT_EQ(cam().zoom, 1.0f);
    ASSERT_NE(escenario, nullptr);
    EXPECT_EQ(StreamPos(escenario), 0);
    EXPECT_EQ(cam().fog_mode, 1);
    EXPECT_FLOAT_EQ(cam().fog_range_near, 10.0f);
    EXPECT_FLOAT_EQ(cam().fog_range_far, 80.0f);
    EXPECT_FLOAT_EQ(cam().fog_r, 245.0f / 255.0f);
    ASSERT_NE(dibujo, nullptr);
    ASSERT_NE(dibujo2, nullptr);
    // Both pens are reopened on the trail files, at their start.
    EXPECT_EQ(StreamSize(dibujo), long(std::filesystem::file_size("media/estela.lap")));
    EXPECT_EQ(StreamSize(dibujo2), long(std::filesystem::file_size("media/estela2.lap")));
    EXPECT_EQ(StreamPos(dibujo), 0);
    EXPECT_TRUE(greeting.expired()) << "the last greeting's stream is released";
}

// Runs in an empty temporary directory holding only an empty media folder, so the scene file
// cannot be found; the fixture turns the exit into an Exited exception carrying status and
// message.
TEST_F(PenScenesTest, AMissingSceneFileEndsTheHandOverIntoPhaseNineNamingIt) {
    TempDir tmp;
    std::filesystem::create_directories(tmp.dir() / "media");
    const std::string before = CurrentDir();
    ASSERT_TRUE(ChangeDir(tmp.dir().string()));
    try {
        entra_parte9();
        ADD_FAILURE() << "the hand-over went on without media/escenario1.esc";
    } catch (const Exited& e) {
        EXPECT_NE(e.status, 0);
        EXPECT_NE(e.message.find("media/escenario1.esc"), std::string::npos) << e.message;
    }
    // The working directory must be restored so later tests find media again.
    ChangeDir(before);
}

} // namespace
