// Texture files without a display: finding, naming, sizing, filters and the reuse test.
#include "engine/commands/commands_entity.h"
#include "engine/commands/commands_texture.h"
#include "engine/scene/pivot.h"
#include "engine/texture/brush.h"
#include "engine/texture/texture.h"
#include "engine/texture/texture_filter.h"
#include "platform/error.h"
#include "platform/pixmap.h"
#include "platform/stream.h"
#include "platform/testing.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

// Runs the body in another working directory and returns to the old one.
using InDir = ScopedWorkingDir;

// Fresh texture and filter lists for a test, the program's own put back afterwards.
class TextureListsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The program's lists are held by shared pointer, so TearDown can put the very same list
        // objects back; each test starts with empty texture and filter lists, and nothing it adds
        // outlives it.
        savedTextures_ = TTexture::tex_list;
        savedFilters_ = TTextureFilter::filter_list;
        TTexture::tex_list = CreateList<TextureRef>();
        TTextureFilter::filter_list = CreateList<TextureFilterRef>();
    }
    void TearDown() override {
        TTexture::tex_list = savedTextures_;
        TTextureFilter::filter_list = savedFilters_;
    }

    // A texture as a load leaves it, put in the list without touching GL.
    static TextureRef Listed(const std::string& file_abs, int flags) {
        // Only file_abs and flags are set, the two fields the reuse test varies; ListAddLast keeps
        // insertion order, and the reuse test depends on that order because the earliest equal
        // entry is the one found.
        auto t = std::make_shared<TTexture>();
        t->file_abs = file_abs;
        t->flags = flags;
        ListAddLast(TTexture::tex_list, t);
        return t;
    }

  private:
    // The lists in place before SetUp, kept here until TearDown.
    std::shared_ptr<TList<TextureRef>> savedTextures_;
    std::shared_ptr<TList<TextureFilterRef>> savedFilters_;
};

// Every value up to 1 gives 1; other values round up to the next power of two, and exact powers
// stay as they are, e.g. 100 -> 128, 257 -> 512, 1 << 30 -> 1 << 30.
TEST(TextureSizing, Pow2SizeIsTheSmallestPowerOfTwoNotBelowN) {
    const struct {
        int n, want;
    } cases[] = {{-5, 1},    {0, 1},       {1, 1},         {2, 2},
                 {3, 4},     {64, 64},     {100, 128},     {256, 256},
                 {257, 512}, {1023, 1024}, {16385, 32768}, {1 << 30, 1 << 30}};
    for (const auto& c : cases) EXPECT_EQ(TTexture::Pow2Size(c.n), c.want) << "n " << c.n;
}

// AcceptedSize halves both sides on each try until the predicate accepts, and a side already at 1
// stays at 1; e.g. 2048 x 128 needs one halving to pass the 1024 limit and becomes 1024 x 64.
TEST(TextureSizing, SidesAreHalvedTogetherUntilTheGLAcceptsThem) {
    const auto atMost1024 = [](int w, int h) { return w <= 1024 && h <= 1024; };
    const struct {
        int w, h, wantW, wantH;
    } cases[] = {
        {2048, 128, 1024, 64}, // a 2000 x 100 image: both sides halve, keeping the shape
        {1024, 1024, 1024, 1024},
        {4096, 1, 1024, 1}, // a side at 1 stays 1
        {1, 8192, 1, 1024},
    };
    for (const auto& c : cases) {
        int w = c.w, h = c.h;
        TTexture::AcceptedSize(w, h, atMost1024);
        EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h;
    }
    // Every size tried, in order.
    std::vector<std::pair<int, int>> tried;
    // The predicate accepts only width 2. It sees 8x2, then 4x1 (the height reaches 1), then 2x1,
    // which it accepts, so the sizes are tried in order and the last one tried is written back.
    int w = 8, h = 2;
    TTexture::AcceptedSize(w, h, [&](int tw, int th) {
        tried.emplace_back(tw, th);
        return tw == 2;
    });
    EXPECT_EQ(tried, (std::vector<std::pair<int, int>>{{8, 2}, {4, 1}, {2, 1}}));
}

TEST(TextureSizing, NoAcceptedSizeIsFatal) {
    struct Fatal {
        int status;
        std::string message;
    };
    // The fatal exit is turned into a throw so that it unwinds back into this test instead of
    // ending the process.
    testseam::SetExitHook([](int status, std::string_view message) {
        throw Fatal{status, std::string(message)};
    });
    int w = 16, h = 4, calls = 0;
    try {
        TTexture::AcceptedSize(w, h, [&](int, int) {
            ++calls;
            return false;
        });
        ADD_FAILURE() << "returned";
    } catch (const Fatal& f) {
        EXPECT_EQ(f.status, -1);
        EXPECT_EQ(f.message, "Unable to calculate tex size");
    }
    // The hook is cleared before the count is checked, so later tests do not inherit the throwing
    // hook.
    testseam::SetExitHook(nullptr);
    // 16x4 halves four times to reach 1x1; that last size is refused too, and the fatal exit
    // follows after five tries in all.
    EXPECT_EQ(calls, 5); // 16x4, 8x2, 4x1, 2x1, 1x1
}

// FileFind tries the name as given, then the part after the last '/' or '\\', and rewrites the
// name to the first one that exists; it returns 1 when one is found.
TEST(TextureFiles, FileFindFallsBackToTheBareName) {
    TempDir tmp;
    tmp.write("wood.png", {1});
    tmp.write("c.png", {1});
    std::filesystem::create_directories(tmp.dir() / "sub");
    tmp.write("sub/deep.png", {1});
    // Relative names now resolve inside the temporary folder.
    InDir in(tmp.dir().string());

    const struct {
        std::string name, found;
    } cases[] = {
        {"wood.png", "wood.png"},           // as named
        {"sub/deep.png", "sub/deep.png"},   // as named, with its folder
        {"textures\\wood.png", "wood.png"}, // bare name after the backslash
        {"a\\b/c.png", "c.png"},            // after the last of either separator
        {"a/b\\c.png", "c.png"},
        {"/no/such/place/wood.png", "wood.png"},
    };
    for (const auto& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(TTexture::FileFind(name), 1) << c.name;
        EXPECT_EQ(name, c.found) << c.name;
    }
}

TEST(TextureFiles, FileFindOfAMissingFileNamesItAsAskedAndWhereItLooked) {
    TempDir tmp;
    InDir in(tmp.dir().string());
    std::string name = "maps/none.png";
    // Warnings are reset before each capture because the captured log is compared exactly.
    testseam::ForgetWarnings();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(TTexture::FileFind(name), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Even on failure the name is left as the bare name.
    EXPECT_EQ(name, "none.png");
    EXPECT_EQ(log,
              "Cannot find texture: maps/none.png (looked for maps/none.png, then none.png)\n");
}

// A name that is there but is no file to read is not missing, and is said to be what it is; a
// regular file of the bare name is still found past it.
TEST(TextureFiles, FileFindOfANodeThatIsNoFileSaysSo) {
    // A directory, or a device such as /dev/zero, makes FileFind return 0 with a message saying
    // what the node is, not that it is missing.
    TempDir tmp;
    std::filesystem::create_directories(tmp.dir() / "maps" / "wall.png");
    InDir in(tmp.dir().string());
    const struct {
        std::string name, said;
    } cases[] = {
        {"maps/wall.png", "Texture is not a regular file: maps/wall.png (maps/wall.png is a "
                          "directory)\n"},
        {"maps", "Texture is not a regular file: maps (maps is a directory)\n"},
        {"/dev/zero", "Texture is not a regular file: /dev/zero (/dev/zero is not a file)\n"},
    };
    for (const auto& c : cases) {
        std::string name = c.name;
        testseam::ForgetWarnings();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(TTexture::FileFind(name), 0) << c.name;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
    }
    // A regular file with the bare name now exists, so the lookup moves past the directory
    // maps/wall.png and finds it.
    tmp.write("wall.png", {1});
    std::string name = "maps/wall.png";
    EXPECT_EQ(TTexture::FileFind(name), 1);
    EXPECT_EQ(name, "wall.png");
}

// Backslashes become '/'. Names that start with '/' or a drive letter are kept; all others get the
// working directory and '/' in front. "./" is not collapsed.
TEST(TextureFiles, FileAbsPrefixesRelativeNamesOnly) {
    TempDir tmp;
    InDir in(tmp.dir().string());
    const std::string cwd = CurrentDir();
    const struct {
        std::string name, want;
    } cases[] = {
        {"media/x.png", cwd + "/media/x.png"},
        {"media\\x.png", cwd + "/media/x.png"},
        {"D:\\tex\\x.png", "D:/tex/x.png"},
        {"/abs/x.png", "/abs/x.png"}, // already absolute: no prefix
        {"./a.png", cwd + "/./a.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(TTexture::FileAbs(c.name), c.want) << c.name;
}

// Each filter ORs its flags into a texture whose file name contains the pattern, and the empty
// pattern matches every name. For example, "media/Sky_alpha.png" gets 9 from "", 2 from "_alpha"
// (the duplicate ORs the same bit again) and 16 from "Sky", giving 27.
TEST_F(TextureListsTest, FiltersOrTheirFlagsIntoMatchingNames) {
    TTexture::TextureFilter("", COLORTEXTURE | MIPMAPPEDTEXTURE);
    TTexture::TextureFilter("_alpha", ALPHATEXTURE);
    TTexture::TextureFilter("_alpha", ALPHATEXTURE); // duplicates are kept and change nothing
    TTexture::TextureFilter("Sky", CLAMPUTEXTURE);
    EXPECT_EQ(CountList(TTextureFilter::filter_list), 4);

    const struct {
        std::string file;
        int flags, want;
    } cases[] = {
        {"tree_alpha.png", 0, 11},
        {"media/sky.png", 4, 13}, // case-sensitive
        {"media/Sky_alpha.png", 0, 27},
        {"", 0, 9}, // a created texture: only the empty pattern matches
        {"plain.png", 128, 137},
    };
    for (const auto& c : cases) {
        TTexture t;
        t.file = c.file;
        t.flags = c.flags;
        // FilterFlags returns 0 and changes flags in place.
        EXPECT_EQ(t.FilterFlags(), 0);
        EXPECT_EQ(t.flags, c.want) << "'" << c.file << "'";
    }

    // Once the list is cleared, no pattern adds anything, so the flags stay at 0.
    TTexture::ClearTextureFilters();
    EXPECT_EQ(CountList(TTextureFilter::filter_list), 0);
    TTexture t;
    t.file = "tree_alpha.png";
    t.FilterFlags();
    EXPECT_EQ(t.flags, 0);
}

TEST_F(TextureListsTest, ReuseNeedsTheSameAbsoluteFileAndTheSameFlags) {
    const TextureRef a9 = Listed("/data/media/a.png", 9);
    const TextureRef a11 = Listed("/data/media/a.png", 11);
    Listed("/data/other/a.png", 9);
    // This entry matches the first case too, but a9 is returned because the search takes the
    // earliest equal entry in list order.
    Listed("/data/media/a.png", 9); // a later equal entry is never the one found

    const struct {
        std::string file_abs;
        int flags;
        TextureRef want;
    } cases[] = {
        {"/data/media/a.png", 9, a9},
        {"/data/media/a.png", 11, a11},
        {"/data/media/a.png", 1, nullptr},
        {"/data/media/A.png", 9, nullptr},     // exact comparison
        {"/data/elsewhere/a.png", 9, nullptr}, // same bare name, another folder
        {"/data/./media/a.png", 9, nullptr},   // another way of writing the path
    };
    for (const auto& c : cases) {
        // The probe's file is the same bare name in every case, so whether it matches turns only
        // on the exact file_abs string and the flags.
        TTexture probe;
        probe.file = "a.png";
        probe.file_abs = c.file_abs;
        probe.flags = c.flags;
        EXPECT_EQ(probe.TexInList(), c.want) << c.file_abs << " " << c.flags;
    }
}

TEST_F(TextureListsTest, FreeTextureLeavesTheListAndDropsItsData) {
    const TextureRef a = Listed("/x/a.png", 9);
    const TextureRef b = Listed("/x/b.png", 9);
    a->pixmap = CreatePixmap(2, 2, PF_RGBA8888);
    // FreeTexture unlinks the texture from the list and drops its pixmap and GL names, so a later
    // load of the same file and flags cannot reuse it.
    EXPECT_EQ(a->FreeTexture(), 0);
    EXPECT_EQ(TTexture::tex_list->ToVector(), std::vector<TextureRef>{b});
    EXPECT_FALSE(a->pixmap);
    EXPECT_TRUE(a->gltex.empty());
    TTexture probe;
    probe.file_abs = "/x/a.png";
    probe.flags = 9;
    EXPECT_FALSE(probe.TexInList());
    // Freeing twice, and the copies on an emptied texture, do nothing.
    EXPECT_EQ(a->FreeTexture(), 0);
    EXPECT_EQ(a->BackBufferToTex(0, 0), 0);
    EXPECT_EQ(a->DepthBufferToTex(0, 0), 0);
    EXPECT_EQ(CountList(TTexture::tex_list), 1);
}

TEST_F(TextureListsTest, AMissingFileGivesNullAndAddsNothing) {
    TempDir tmp;
    InDir in(tmp.dir().string());
    TTexture::TextureFilter("", COLORTEXTURE | MIPMAPPEDTEXTURE);
    testseam::ForgetWarnings();
    ::testing::internal::CaptureStderr();
    // Three loads are tried but the log holds only two lines: "gone.png" is asked for twice and
    // warned about once. The cube-map load also goes through the same search.
    EXPECT_FALSE(TTexture::LoadTexture("textures\\gone.png", 0));
    EXPECT_FALSE(TTexture::LoadAnimTexture("gone.png", ALPHATEXTURE, 8, 8, 0, 2));
    EXPECT_FALSE(TTexture::LoadTexture("gone.png", CUBEMAPTEXTURE)); // the cube-map path
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountList(TTexture::tex_list), 0);
    EXPECT_EQ(log, "Cannot find texture: textures\\gone.png (looked for textures\\gone.png, then "
                   "gone.png)\nCannot find texture: gone.png (looked for gone.png)\n")
        << "said once for each name asked for";
}

TEST_F(TextureListsTest, WithoutADisplayNothingIsMade) {
    TempDir tmp;
    InDir in(tmp.dir().string());
    // A file does exist here, so these failures come from there being no display, not from the
    // search.
    tmp.write("a.png", {0x89, 'P', 'N', 'G'});
    EXPECT_FALSE(TTexture::LoadTexture("a.png", 0));
    EXPECT_FALSE(TTexture::CreateTexture(8, 8, 0, 1));
    EXPECT_FALSE(TTexture::CreateTexture(8, 8, CUBEMAPTEXTURE, 1));
    EXPECT_EQ(CountList(TTexture::tex_list), 0);
}

TEST(TextureAccessors, SettersStoreAsTheDrawingCodeReadsThem) {
    TTexture t;
    // The defaults here are blend 2, cube mode 1, one frame and a single GL name of 0.
    EXPECT_EQ(t.blend, 2);
    EXPECT_EQ(t.cube_mode, 1);
    EXPECT_EQ(t.no_frames, 1);
    EXPECT_EQ(t.gltex, std::vector<unsigned>{0});
    t.ScaleTexture(2, 4);
    // ScaleTexture stores reciprocals and PositionTexture stores negated values: 2, 4 -> 0.5,
    // 0.25, and 0.25, -1 -> -0.25, 1. A zero scale gives an infinite reciprocal.
    EXPECT_FLOAT_EQ(t.u_scale, 0.5f);
    EXPECT_FLOAT_EQ(t.v_scale, 0.25f);
    t.PositionTexture(0.25f, -1);
    EXPECT_FLOAT_EQ(t.u_pos, -0.25f);
    EXPECT_FLOAT_EQ(t.v_pos, 1.0f);
    t.RotateTexture(-30);
    EXPECT_FLOAT_EQ(t.angle, -30.0f);
    t.TextureBlend(ADDTEXTUREBLEND);
    t.TextureCoords(1);
    t.SetCubeFace(4);
    t.SetCubeMode(2);
    EXPECT_EQ(t.blend, 3);
    EXPECT_EQ(t.coords, 1);
    EXPECT_EQ(t.cube_face, 4);
    EXPECT_EQ(t.cube_mode, 2);
    t.ScaleTexture(0, 1);
    EXPECT_TRUE(std::isinf(t.u_scale));

    t.width = 256;
    t.height = 64;
    t.no_mipmaps = 8;
    const struct {
        int level, w, h;
    } levels[] = {{-1, 0, 0}, {0, 256, 64}, {2, 64, 16}, {6, 4, 1}, {8, 1, 1}, {9, 0, 0}};
    for (const auto& l : levels) {
        EXPECT_EQ(t.MipmapWidth(l.level), l.w) << "level " << l.level;
        EXPECT_EQ(t.MipmapHeight(l.level), l.h) << "level " << l.level;
    }
}

TEST(TextureAccessors, GetBrushTextureReadsALayer) {
    auto brush = std::make_shared<TBrush>();
    auto t = std::make_shared<TTexture>();
    brush->tex[2] = t;
    EXPECT_EQ(TTexture::GetBrushTexture(brush, 2), t);
    // An empty layer, an index of 8 or -1, and a null brush all give null.
    EXPECT_FALSE(TTexture::GetBrushTexture(brush, 0));
    EXPECT_FALSE(TTexture::GetBrushTexture(brush, 8));
    EXPECT_FALSE(TTexture::GetBrushTexture(brush, -1));
    EXPECT_FALSE(TTexture::GetBrushTexture(nullptr, 2));
}

} // namespace

namespace {

TEST(BrushCommands, ForwardToTheBrushAndIgnoreNullBrushes) {
    BrushRef b = CreateBrush(255, 128, 0);
    ASSERT_TRUE(b);
    // CreateBrush divides 0 .. 255 colours by 255, and BrushColor does the same with no clamp: 510
    // -> 2.0 and 51 -> 0.2.
    EXPECT_FLOAT_EQ(b->green, 128.0f / 255.0f);
    BrushColor(b, 510, 0, 51);
    BrushAlpha(b, 0.5f);
    BrushShininess(b, 0.25f);
    BrushBlend(b, ADDBRUSHBLEND);
    BrushFX(b, FULLBRIGHTFX | NOCULLFX);
    // b still holds the brush, so its fields can still be read after FreeBrush.
    FreeBrush(b); // no effect
    EXPECT_FLOAT_EQ(b->red, 2.0f);
    EXPECT_FLOAT_EQ(b->blue, 0.2f);
    EXPECT_FLOAT_EQ(b->alpha, 0.5f);
    EXPECT_FLOAT_EQ(b->shine, 0.25f);
    EXPECT_EQ(b->blend, 3);
    EXPECT_EQ(b->fx, 17);

    // BrushTexture always fills layer 0 and clamps the frame to the texture's frames.
    auto t = std::make_shared<TTexture>();
    t->no_frames = 4;
    BrushTexture(b, t, 5);
    EXPECT_EQ(GetBrushTexture(b, 0), t);
    EXPECT_EQ(b->no_texs, 1);
    // The frame is clamped to 0 .. no_frames - 1, so 5 with 4 frames gives 3 and -1 gives 0.
    EXPECT_EQ(b->tex_frame, 3);
    BrushTexture(b, t, -1);
    EXPECT_EQ(b->tex_frame, 0);

    // The entity's brush is copied, not shared.
    PivotPtr p = ObjectOf(CreatePivot(nullptr));
    // GetEntityBrush returns a new brush, so recolouring it leaves the pivot's brush at red 1.0.
    BrushRef copy = GetEntityBrush(p);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, p->brush);
    BrushColor(copy, 0, 0, 0);
    EXPECT_FLOAT_EQ(p->brush->red, 1.0f);
    FreeEntity(p);

    const BrushRef none;
    // Each command given a null brush returns without doing anything.
    BrushColor(none, 1, 2, 3);
    BrushAlpha(none, 1);
    BrushShininess(none, 1);
    BrushBlend(none, ALPHABRUSHBLEND);
    BrushFX(none, FULLBRIGHTFX);
    BrushTexture(none, t, 0);
    FreeBrush(none);
    EXPECT_FALSE(GetEntityBrush(nullptr));
}

TEST(BrushCommands, LoadBrushKeepsAMissingTextureAsAnEmptyLayer) {
    TempDir tmp;
    InDir in(tmp.dir().string());
    ::testing::internal::CaptureStderr();
    // The missing-file warning is captured and thrown away to keep it out of the test output.
    BrushRef b = LoadBrush("nothing.png", 0, 2, 2);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(b);
    // The layer still counts as one texture even though it holds null, and the colour stays at the
    // default white.
    EXPECT_EQ(b->no_texs, 1);
    EXPECT_FALSE(GetBrushTexture(b, 0));
    EXPECT_FLOAT_EQ(b->red, 1.0f);
}

} // namespace
