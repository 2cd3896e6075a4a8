/*
 * Draws text through OpenGL from a bitmap glyph sheet. The sheet is turned into an RGBA font
 * texture once per graphics context and cached with that context's id. drawText keeps only the
 * cells that reach the window and sets its own state inside an attribute push. It then emits one
 * textured quad per inked glyph and pops the state back. GLTextGlyphInk reads the sheet directly
 * and needs no GL.
 */
#include "platform/gltext.h"

#include "platform/display.h"
#include "platform/for_engine.h"
#include "platform/gl_state.h"
#include "platform/image2d.h"
#include "platform/internal.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace {
#include "platform/gltext_font.inc"

constexpr int kFirstChar = 32;
constexpr int kLastChar = 126;
constexpr int kGlyphCount = kLastChar - kFirstChar + 1;
constexpr int kGlyphsPerBand = 8;
// 95 glyphs in bands of 8 give 12 bands, so 12 × 16 = 192 sheet rows.
constexpr int kSheetRows = (kGlyphCount + kGlyphsPerBand - 1) / kGlyphsPerBand * kGLTextCellHeight;
static_assert(sizeof(kGlyphSheet) / sizeof(kGlyphSheet[0]) == kSheetRows,
              "the glyph sheet has a band of 16 rows for every 8 glyphs");

// The font texture: glyphs in a grid of 16 x 6 cells, white, alpha 255 on ink and 0 elsewhere,
// in a texture whose sides are powers of two (as every GL takes), the rows below the grid clear.
constexpr int kAtlasColumns = 16;
// (95 + 15) / 16 = 6 atlas rows, so the pixel height 96 is rounded by atlasSide to 128; the width
// is 16 × 8 = 128.
constexpr int kAtlasRows = (kGlyphCount + kAtlasColumns - 1) / kAtlasColumns;
constexpr int kAtlasWidth = kAtlasColumns * kGLTextCellWidth;
// Returns the smallest power of two not below n, and 1 for n of 1 or less.
constexpr int atlasSide(int n) {
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}
constexpr int kAtlasHeight = atlasSide(kAtlasRows * kGLTextCellHeight);
static_assert(atlasSide(kAtlasWidth) == kAtlasWidth, "the font texture's width is a power of two");

void drawText(std::string_view text, int x, int y, bool colourOf2D);

// Glyphs sit 8 to a band with a one-column gap after each, hence the stride of cell width plus
// one. Glyph 10 is in band 1 at column offset 2 × 9 = 18. glyph, px and py must already be in
// range.
bool sheetInk(int glyph, int px, int py) {
    const char* row = kGlyphSheet[glyph / kGlyphsPerBand * kGLTextCellHeight + py];
    return row[(glyph % kGlyphsPerBand) * (kGLTextCellWidth + 1) + px] == '#';
}

struct FontTexture {
    GLuint id = 0;
    unsigned context = 0;
};

GLuint fontTexture() {
    static FontTexture font;
    const unsigned context = GraphicsContextId();
    // A refused texture keeps id 0 with its context recorded, so it is not rebuilt for that same
    // context.
    if (font.context == context) return font.id; // made for this display (0: GL refused it)

    // Every texel starts white and transparent, so the rows below the six glyph rows stay clear.
    std::vector<std::uint8_t> rgba(std::size_t(kAtlasWidth) * kAtlasHeight * 4, 255);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0;
    for (int glyph = 0; glyph < kGlyphCount; ++glyph) {
        const int ox = glyph % kAtlasColumns * kGLTextCellWidth;
        const int oy = glyph / kAtlasColumns * kGLTextCellHeight;
        for (int py = 0; py < kGLTextCellHeight; ++py)
            for (int px = 0; px < kGLTextCellWidth; ++px)
                rgba[(std::size_t(oy + py) * kAtlasWidth + ox + px) * 4 + 3] =
                    sheetInk(glyph, px, py) ? 255 : 0;
    }
    font.id = CreateTextureRGBA(rgba.data(), kAtlasWidth, kAtlasHeight, kAtlasWidth, false, false);
    font.context = context;
    return font.id;
}
} // namespace

bool GLTextGlyphInk(char c, int px, int py) {
    // Going through unsigned char keeps bytes of 128 and above positive, so they fall outside the
    // range rather than below it.
    const int code = static_cast<unsigned char>(c);
    if (code < kFirstChar || code > kLastChar) return false;
    if (px < 0 || py < 0 || px >= kGLTextCellWidth || py >= kGLTextCellHeight) return false;
    return sheetInk(code - kFirstChar, px, py);
}

void GLDrawText(std::string_view text, int x, int y) {
    drawText(text, x, y, true);
}

void GLDrawTextInCurrentColour(std::string_view text, int x, int y) {
    drawText(text, x, y, false);
}

namespace {
void drawText(std::string_view text, int x, int y, bool colourOf2D) {
    if (!GraphicsContextId() || text.empty()) return;
    const int width = GraphicsWidth();
    const int height = GraphicsHeight();
    // The cells that reach the window, counted in 64 bits: a position anywhere in the int range
    // is placed exactly, and a line wholly outside the window draws nothing.
    const std::int64_t left = x, count = std::int64_t(text.size());
    if (std::int64_t(y) + kGLTextCellHeight <= 0 || y >= height) return;
    // Cell i spans left + 8i to left + 8i + 8. For x = -20, -(-20) / 8 = 2, so cells 0 and 1
    // (ending at -4) are skipped and cell 2 (-4 to 4) is drawn.
    const std::int64_t first = std::max<std::int64_t>(0, -left / kGLTextCellWidth);
    // For width 640 and x = 630, (640 - 630 - 1) / 8 + 1 = 2 cells: 630 to 638 and the partly
    // visible 638 to 646.
    const std::int64_t end =
        left >= width ? 0 : std::min(count, (width - left - 1) / kGLTextCellWidth + 1);
    if (first >= end) return;
    const GLuint font = fontTexture();
    if (!font) return; // named when it was refused; blank quads would hide the frame

    // Everything set here directly is put back by the pops at the end, so the GL state record
    // stays right (nothing between goes through it).
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_TRANSFORM_BIT | GL_VIEWPORT_BIT |
                 GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
    if (colourOf2D) {
        int r = 255, g = 255, b = 255;
        GetColor(r, g, b);
        glColor3ub(GLubyte(r), GLubyte(g), GLubyte(b));
    }
    const int units = glstate::Capabilities().textureUnits;
    // Units above 0 are switched off so only the font texture on unit 0 shapes the fragments.
    for (int unit = units - 1; unit >= 1; --unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_CUBE_MAP);
    }
    glActiveTexture(GL_TEXTURE0);
    std::optional<glstate::IdentityMatrices> matrices(std::in_place);
    glMatrixMode(GL_PROJECTION);
    // glOrtho multiplies the current matrix, so this maps window pixels with y down only when the
    // projection matrix is the identity at this point.
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, width, height);

    for (GLenum cap : {GL_LIGHTING, GL_FOG, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST,
                       GL_CULL_FACE, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                       GL_TEXTURE_GEN_Q, GL_TEXTURE_CUBE_MAP})
        glDisable(cap);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, font);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_ALPHA_TEST); // only ink reaches the frame, whatever the blending
    // Under GL_MODULATE the fragment alpha is the current colour's alpha times 0 or 1. glColor3ub
    // sets alpha to 1. In current-colour mode, ink shows only while the current alpha is above
    // 0.5.
    glAlphaFunc(GL_GREATER, 0.5f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    const float du = float(kGLTextCellWidth) / kAtlasWidth;
    const float dv = float(kGLTextCellHeight) / kAtlasHeight;
    glBegin(GL_QUADS);
    const float top = float(y), bottom = float(std::int64_t(y) + kGLTextCellHeight);
    for (std::int64_t i = first; i < end; ++i) {
        const int code = static_cast<unsigned char>(text[std::size_t(i)]);
        // Space (32) has no ink, so like bytes outside the range it emits no quad and only
        // advances the position.
        if (code > kFirstChar && code <= kLastChar) {
            const int glyph = code - kFirstChar;
            const float u = float(glyph % kAtlasColumns) * du;
            const float v = float(glyph / kAtlasColumns) * dv;
            // Since i is at least first, cx is never more than one cell left of the window, so the
            // float stays near window coordinates.
            const float cx = float(left + i * kGLTextCellWidth);
            const float right = cx + kGLTextCellWidth;
            glTexCoord2f(u, v);
            glVertex2f(cx, top);
            glTexCoord2f(u + du, v);
            glVertex2f(right, top);
            glTexCoord2f(u + du, v + dv);
            glVertex2f(right, bottom);
            glTexCoord2f(u, v + dv);
            glVertex2f(cx, bottom);
        }
    }
    glEnd();

    // The matrices are released before the pop, while the matrix mode set above is still the one
    // in force.
    matrices.reset();
    glPopAttrib();
}
} // namespace
