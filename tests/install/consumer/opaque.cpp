// A program sees the engine's and the platform's objects through handles only: with every
// installed header included, none of their classes is complete, so no field of one can be read or written
// and no type-level list reached. Compiled, never run: a failure is a compile error naming the
// class.
#include "engine/commands/commands.h"

class TAnimationKeys;
class TAudioSample;
class TChannel;
class TImage;
class TPixmap;
class TSound;
class TStream;
class TBone;
class TBrush;
class TCamera;
class TCollision;
class TEntity;
class TGlobal;
class TLight;
class TMesh;
class TOctree;
class TPick;
class TPivot;
class TQuendor2D;
class TSprite;
class TSurface;
class TTexture;
class TTextureFilter;
struct PreparedTexture;

namespace {

template <class T>
concept Complete = requires {
    sizeof(T);
};

#define LAPIZ_OPAQUE(T) static_assert(!Complete<T>, #T " is defined in an installed header")
LAPIZ_OPAQUE(TAnimationKeys);
LAPIZ_OPAQUE(TAudioSample);
LAPIZ_OPAQUE(TChannel);
LAPIZ_OPAQUE(TImage);
LAPIZ_OPAQUE(TPixmap);
LAPIZ_OPAQUE(TSound);
LAPIZ_OPAQUE(TStream);
LAPIZ_OPAQUE(TBone);
LAPIZ_OPAQUE(TBrush);
LAPIZ_OPAQUE(TCamera);
LAPIZ_OPAQUE(TCollision);
LAPIZ_OPAQUE(TEntity);
LAPIZ_OPAQUE(TGlobal);
LAPIZ_OPAQUE(TLight);
LAPIZ_OPAQUE(TMesh);
LAPIZ_OPAQUE(TOctree);
LAPIZ_OPAQUE(TPick);
LAPIZ_OPAQUE(TPivot);
LAPIZ_OPAQUE(TQuendor2D);
LAPIZ_OPAQUE(TSprite);
LAPIZ_OPAQUE(TSurface);
LAPIZ_OPAQUE(TTexture);
LAPIZ_OPAQUE(TTextureFilter);
LAPIZ_OPAQUE(PreparedTexture);
#undef LAPIZ_OPAQUE

// Every kind of handle still passes where an entity is taken, and handles of different kinds
// compare as the same entity.
[[maybe_unused]] bool SameEntity(const MeshRef& mesh, const EntityRef& entity) {
    PositionEntity(mesh, 0, 0, 0, 0);
    PositionEntity(CameraRef(), 0, 0, 0, 0);
    PositionEntity(nullptr, 0, 0, 0, 0);
    return AnyEntityRef(mesh) == entity;
}

} // namespace
