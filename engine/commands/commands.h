// The engine's procedural command layer, and the one header a program needs: every command of
// the engine, the handle and flag types they take (a MeshRef, CameraRef, LightRef, PivotRef,
// SpriteRef or BoneRef is an EntityRef and passes wherever an entity is taken; AsMesh, AsCamera,
// ... narrow an EntityRef back to its kind), the 2D/3D hand-over, and the platform's
// program-facing layer beneath the engine (display and Flip, input, 2D images, text, sound,
// clock, random numbers and the trigonometry in degrees, files, errors). A program reaches the
// engine's objects through commands only: the handles hold them privately, their classes are
// the engine's own and not installed.
//
//     #include "engine/commands/commands.h"
//
//     int main() {
//         PlatformInit();
//         Graphics3D(800, 600, 0, 2, 60); // mode 2: a window
//         CameraRef camera = CreateCamera(nullptr);
//         LightRef light = CreateLight(1, nullptr);
//         MeshRef cube = CreateCube(nullptr);
//         PositionEntity(cube, 0, 0, 5, 0);
//         while (!KeyHit(Key::Escape)) {
//             TurnEntity(cube, 0.5f, 1, 0, 0);
//             RenderWorld();
//             Flip(-1);
//         }
//     }
//
// One free function per command, named after the operation it performs. Each command forwards
// its arguments unchanged to that operation on its first argument (the receiver, dispatched by
// its own kind) or to the type function of that name. Commands that act return nothing;
// commands that query return the operation's result. A null receiver makes a command a no-op
// that returns 0, 0.0, an empty string or null. An entity once freed (FreeEntity) is to every
// command what a null handle is, as receiver and as any other argument (a freed parent is none).
//
// The group headers (`engine/commands/commands_<group>.h`) name the engine's types through
// engine/handles.h only. Sin, Cos, Tan, ASin, ACos, ATan and ATan2 in degrees come with
// platform/mathfn.h, which this header includes.
#pragma once

#include "engine/commands/commands_2d.h"
#include "engine/commands/commands_anim.h"
#include "engine/commands/commands_appearance.h"
#include "engine/commands/commands_camera.h"
#include "engine/commands/commands_collision.h"
#include "engine/commands/commands_debug.h"
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_load.h"
#include "engine/commands/commands_mesh.h"
#include "engine/commands/commands_pick.h"
#include "engine/commands/commands_sprite.h"
#include "engine/commands/commands_texture.h"
#include "engine/commands/commands_world.h"
#include "engine/flags.h"
#include "engine/handles.h"

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/error.h"
#include "platform/gltext.h"
#include "platform/image2d.h"
#include "platform/input.h"
#include "platform/mathfn.h"
#include "platform/pixmap.h"
#include "platform/random.h"
#include "platform/stream.h"
