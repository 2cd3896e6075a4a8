// Copies of entities that hang under a parent, as a program sees them through the commands: the
// copy is drawn where its world position reads, at once, and stays there at the next transform
// call.
#include "square_scene.h"

#include <cmath>
#include <string>

namespace {
using namespace gltest;

constexpr std::uint32_t kBlue = Rgb(0, 0, 255);
constexpr std::uint32_t kRed = Rgb(255, 0, 0);

class EntityCopyTest : public SquareSceneTest {
  protected:
    // The window pixel (from the top) where the entity's world position projects.
    struct Pixel {
        int x, y;
    };
    Pixel projected(const EntityRef& e) const {
        CameraProject(camera_, EntityX(e, 1), EntityY(e, 1), EntityZ(e, 1));
        return {int(std::lround(ProjectedX())), kHeight - int(std::lround(ProjectedY()))};
    }
};

TEST_F(EntityCopyTest, CopiedChildIsDrawnWhereItsWorldPositionReads) {
    struct Case {
        std::string what;
        float source_parent_scale; // the source's parent at (10, 0, 5), out of view
        float x, y;                // the source's local place
        float wx, wy;              // where the copy under the pivot at (-3, 0, 5) stands
    };
    const Case cases[] = {
        {"child of a moved pivot", 1, 1, 0, -2, 0},
        {"child of a scaled pivot", 2, 1, -1, -2, -1},
    };
    PivotRef holder = CreatePivot(nullptr);
    PositionEntity(holder, -3, 0, 5, 0);
    for (const Case& c : cases) {
        PivotRef source_parent = CreatePivot(nullptr);
        PositionEntity(source_parent, 10, 0, 5, 0);
        ScaleEntity(source_parent, c.source_parent_scale, c.source_parent_scale,
                    c.source_parent_scale, 0);
        MeshRef source = square(255, 0, 0, c.x, c.y, 0, source_parent, 0);
        EntityRef copy = CopyEntity(source, holder);
        EXPECT_EQ(EntityX(copy, 0), c.x) << c.what;
        EXPECT_NEAR(EntityX(copy, 1), c.wx, 1e-5f) << c.what;
        EXPECT_NEAR(EntityY(copy, 1), c.wy, 1e-5f) << c.what;
        EXPECT_NEAR(EntityZ(copy, 1), 5.0f, 1e-5f) << c.what;

        testseam::FrameCapture f = render();
        // Projected once the camera has drawn a frame, which sets its view.
        const Pixel at = projected(copy);
        EXPECT_EQ(at.x, 400 + int(c.wx * 80)) << c.what;
        EXPECT_EQ(at.y, 300 - int(c.wy * 80)) << c.what;
        // The whole square around the place it reads, and nothing beside it.
        EXPECT_TRUE(RectIs(f, at.x - 70, at.y - 70, 140, 140, kRed)) << c.what;
        EXPECT_TRUE(RectIs(f, at.x + 90, at.y - 70, 30, 140, kBlue)) << c.what;
        EXPECT_TRUE(RectIs(f, at.x - 70, at.y - 120, 140, 30, kBlue)) << c.what;

        // A transform call that changes nothing leaves it where it was drawn.
        TurnEntity(copy, 0, 0, 0, 0);
        testseam::FrameCapture again = render();
        EXPECT_TRUE(RectIs(again, at.x - 70, at.y - 70, 140, 140, kRed)) << c.what;
        FreeEntity(copy);
        FreeEntity(source_parent);
    }
}

TEST_F(EntityCopyTest, CopiesDrawTheirOwnBrushesAndDrawingLeavesTheDefaultShared) {
    // A red square, and a copy of it given its own colour: each draws its own.
    MeshRef red = square(255, 0, 0, -2, 0, 5, nullptr);
    EntityRef copy = CopyEntity(red, nullptr);
    PositionEntity(copy, 2, 0, 5, 0);
    EntityColor(copy, 0, 255, 0);
    // A cube whose brush was never changed: it shares the default, and drawing it reads the
    // default without giving it a brush of its own.
    MeshRef plain = CreateCube(nullptr);
    PositionEntity(plain, 0, 2.5f, 5, 0);
    ASSERT_TRUE(ObjectOf(plain)->brush.SharesDefault());

    testseam::FrameCapture f = render();
    EXPECT_TRUE(RectIs(f, 160 + 10, 220 + 10, 140, 140, kRed));
    EXPECT_TRUE(RectIs(f, 480 + 10, 220 + 10, 140, 140, Rgb(0, 255, 0)));
    EXPECT_FALSE(RectIs(f, 330, 10, 140, 100, kBlue)) << "the plain cube is drawn";
    EXPECT_TRUE(ObjectOf(plain)->brush.SharesDefault());
    EXPECT_EQ(ObjectOf(red)->brush.Read()->green, 0.0f) << "the source keeps its colour";

    // Freed, the copy draws nothing and the others are as they were.
    FreeEntity(copy);
    f = render();
    EXPECT_TRUE(RectIs(f, 480 + 10, 220 + 10, 140, 140, kBlue));
    EXPECT_TRUE(RectIs(f, 160 + 10, 220 + 10, 140, 140, kRed));
}

} // namespace
