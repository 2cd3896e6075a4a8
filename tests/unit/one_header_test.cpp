// A program needs one header: engine/commands/commands.h alone takes every kind of handle wherever
// an entity is taken, and names the platform's program-facing commands and the 2D hand-over. This
// file includes nothing else on purpose.
#include "engine/commands/commands.h"

#include <gtest/gtest.h>

namespace {

// The header gives handles only: the classes behind them stay incomplete, so a program can
// reach an object through the commands and never write one of its fields.
template <class T>
concept Complete = requires {
    sizeof(T);
};
static_assert(!Complete<TEntity> && !Complete<TPivot> && !Complete<TCamera> && !Complete<TLight> &&
                  !Complete<TMesh> && !Complete<TSprite> && !Complete<TBone> &&
                  !Complete<TSurface> && !Complete<TBrush> && !Complete<TTexture> &&
                  !Complete<TTextureFilter> && !Complete<TAnimationKeys> &&
                  !Complete<PreparedTexture>,
              "engine/commands/commands.h defines one of the engine's classes");
static_assert(!Complete<TImage> && !Complete<TPixmap> && !Complete<TAudioSample> &&
                  !Complete<TSound> && !Complete<TChannel> && !Complete<TStream>,
              "engine/commands/commands.h defines one of the platform's classes");

TEST(OneHeaderTest, EveryEntityKindPassesWhereAnEntityIsTaken) {
    MeshRef mesh = CreateCube(nullptr);
    PivotRef pivot = CreatePivot(nullptr);
    CameraRef camera = CreateCamera(pivot);
    LightRef light = CreateLight(1, pivot);
    SpriteRef sprite = CreateSprite(mesh);
    ASSERT_TRUE(mesh && pivot && camera && light && sprite);

    PositionEntity(mesh, 1, 2, 3, 0);
    PositionEntity(pivot, -4, 0, 0, 0);
    EXPECT_FLOAT_EQ(EntityX(mesh, 1), 1);
    EXPECT_FLOAT_EQ(EntityX(camera, 1), -4) << "a camera follows its pivot parent";
    EXPECT_FLOAT_EQ(EntityX(light, 1), -4);
    EXPECT_FLOAT_EQ(EntityY(sprite, 1), 2) << "a sprite follows its mesh parent";
    EXPECT_EQ(GetParent(sprite), AnyEntityRef(mesh));
    EXPECT_EQ(CountChildren(pivot), 2);
    // Handles of different kinds compare as entities.
    EXPECT_NE(AnyEntityRef(pivot), AnyEntityRef(mesh));
    EXPECT_EQ(AnyEntityRef(MeshRef()), nullptr);

    BoneRef bone; // the null handle of every kind converts too, and is a no-op
    PositionEntity(bone, 1, 1, 1, 0);
    EXPECT_FLOAT_EQ(EntityX(bone, 1), 0);

    for (const EntityRef& e : {AnyEntityRef(sprite), AnyEntityRef(light), AnyEntityRef(camera),
                               AnyEntityRef(mesh), AnyEntityRef(pivot)})
        FreeEntity(e);
}

TEST(OneHeaderTest, PlatformCommandsAndTheHandOverNeedNoOtherHeader) {
    // Without a display these are safe no-ops; what matters here is that they are declared.
    Begin2D();
    End2D();
    EXPECT_FALSE(GraphicsOpen());
    EXPECT_EQ(KeyHit(Key::Escape), 0);
    EXPECT_EQ(MouseHit(MouseButton::Left), 0);
    EXPECT_EQ(MouseZ(), 0);
    EXPECT_GE(Millisecs(), 0);
    const int r = Rand(1, 6);
    EXPECT_TRUE(r >= 1 && r <= 6);
}
} // namespace
