// Lines a program must not get past the compiler. Built once as it is, where each case holds
// the line a program writes instead (so the file itself compiles), then once for each case with
// LAPIZ_REFUSED=<case>, which must fail: install_test.cmake does both, with each compiler.
#include "engine/commands/commands.h"

void Refused() {
    MeshRef cube = CreateCube(nullptr);
    SpriteRef sprite = CreateSprite(nullptr);
    EntityRef picked = PickedEntity();
    ImageRef image = LoadImage("missing.png", 0);
    PixmapRef pixmap = CreatePixmap(4, 4, PF_RGBA8888);
    SoundRef sound = LoadSound("missing.ogg", 0);
    ChannelRef channel = PlaySound(sound);
#if LAPIZ_REFUSED == 1 // a mesh where a camera is taken
    CameraZoom(cube, 2);
#elif LAPIZ_REFUSED == 2 // a sprite where a camera is kept
    CameraRef camera = sprite;
#elif LAPIZ_REFUSED == 3 // an entity narrowed without asking
    MeshRef mesh = picked;
#elif LAPIZ_REFUSED == 4 // a mesh narrowed to a sprite without asking
    SpriteRef narrowed = cube;
#elif LAPIZ_REFUSED == 5 // into an engine object
    picked->EntityName();
#elif LAPIZ_REFUSED == 6 // the object behind a handle
    auto& object = *cube;
#elif LAPIZ_REFUSED == 7 // a surface's fields
    auto count = GetSurface(cube, 1)->no_verts;
#elif LAPIZ_REFUSED == 8 // an image's frames
    image->frames[0].texture = 7;
#elif LAPIZ_REFUSED == 9 // an image's size, written
    image->width = 3;
#elif LAPIZ_REFUSED == 10 // a pixmap's pixels, written
    pixmap->pixels[0] = 0;
#elif LAPIZ_REFUSED == 11 // a sound's samples
    auto samples = sound->samples;
#elif LAPIZ_REFUSED == 12 // a channel's state
    auto playing = channel->playing;
#elif LAPIZ_REFUSED == 13 // a camera assigned to a mesh handle
    cube = CreateCamera(nullptr);
#elif LAPIZ_REFUSED == 14 // an entity assigned to a mesh handle without asking
    cube = picked;
#else
    CameraZoom(AsCamera(cube), 2);
    CameraRef camera = AsCamera(sprite);
    MeshRef mesh = AsMesh(picked);
    SpriteRef narrowed = AsSprite(cube);
    EntityName(picked);
    const int frames = ImageFrames(image) + ImageWidth(image) + PixmapWidth(pixmap);
    const int count = CountVertices(GetSurface(cube, 1));
    cube = AsMesh(CreateCamera(nullptr));
    cube = AsMesh(picked);
    (void)camera, (void)mesh, (void)narrowed, (void)frames, (void)count, (void)channel;
#endif
}
