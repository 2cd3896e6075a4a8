// The 2D image's class: its frames and their GL textures, for the platform's image layer.
// Programs hold images through ImageRef and ask their size and frames through the queries of
// platform/image2d.h.
#pragma once

#include "platform/image2d.h"
#include "platform/pixmap.h"

#include <vector>

// An image of one or more frames (cells) of the same size.
class TImage {
  public:
    // Inside the layer: a GL texture (a page holding one or more frames) and where a frame lies
    // in its page.
    struct Texture {
        PixmapRef pixels;     // the page's pixels until uploaded; dropped afterwards
        unsigned id = 0;      // GL texture name
        unsigned context = 0; // GraphicsContextId of the display it was made under
        int width = 0;
        int height = 0;
        // The part of the GL texture the page fills, where it was padded to sides that are
        // powers of two: the frames' texture coordinates are multiplied by these.
        float uScale = 1.0f;
        float vScale = 1.0f;
    };
    // A rectangle of a frame, in fractions of the frame's width and height.
    struct Span {
        float x0, y0, x1, y1;
    };
    struct Frame {
        int texture = 0;
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        // Found when the image is made: whether the frame has texels that are fully
        // transparent over whole tiles, and then the rectangles (runs of tiles along a row)
        // outside which every texel, and every texel that linear sampling reaches from there,
        // is fully transparent. Blend modes that leave the screen as it was under a fully
        // transparent texel draw only these.
        bool sparse = false;
        std::vector<Span> visible;
    };

    TImage() = default;
    ~TImage();
    TImage(const TImage&) = delete;
    TImage& operator=(const TImage&) = delete;

    int width = 0; // size of one frame in pixels
    int height = 0;
    int flags = 0;
    float handle_x = 0.0f;
    float handle_y = 0.0f;

    int FrameCount() const { return int(frames.size()); }

    std::vector<Texture> textures;
    std::vector<Frame> frames;
};
