// The pixmap's class: its pixels and their layout, for the platform and the engine. Programs
// hold pixmaps through PixmapRef and read them through the queries of platform/pixmap.h.
#pragma once

#include "platform/pixmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A rectangle of pixels. A window (see Window) shares the pixel store and the row pitch of
// the pixmap it was cut from; writes through either are seen by both.
class TPixmap {
  public:
    int width = 0;
    int height = 0;
    int pitch = 0; // bytes per row
    int format = PF_RGBA8888;
    std::uint8_t* pixels = nullptr; // first byte of the first row

    // Sub-rectangle sharing pixels and pitch; the rectangle is clipped to the pixmap, and
    // an empty intersection yields null.
    PixmapRef Window(int x, int y, int w, int h) const;
    // A new pixmap with the same pixels in another format (a copy even when the format
    // is already the one asked for), rows aligned to 4 bytes. Null for an unknown format.
    // Conversions: to intensity by luma (0.299 R + 0.587 G + 0.114 B), to alpha-only by the
    // alpha; from intensity to grey, opaque; from alpha-only to white with that alpha; from
    // formats without alpha to alpha 255.
    PixmapRef Convert(int format) const;
    // A new pixmap holding a tight copy of these pixels (pitch = width * bytes per pixel).
    PixmapRef Copy() const;

    std::uint8_t* PixelPtr(int x, int y) const {
        return pixels + std::ptrdiff_t(y) * pitch + std::ptrdiff_t(x) * BytesPerPixel(format);
    }
    // Reads and writes a pixel as 0xAARRGGBB whatever the format; out-of-range is a no-op / 0.
    std::uint32_t ReadPixel(int x, int y) const;
    void WritePixel(int x, int y, std::uint32_t argb);

    std::shared_ptr<std::vector<std::uint8_t>> store; // owner of the pixel memory
};
