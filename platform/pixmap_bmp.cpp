// BMP files: the header is checked here, the pixels decoded by SDL2_image.
#include "platform/pixmap_surface.h"

namespace imagefile {
namespace {

// Said of a run-length file refused for ending its rows or the image early, which leaves more
// pixels undrawn than a file may.
constexpr const char* kUndrawn =
    "leaves pixels undrawn: its run-length codes end rows or the image early, and its size is "
    "more than its runs could draw";

// Whether the run-length codes from `at` on end the image: with the code that ends it, or by
// reaching its last row. Each code takes two bytes at least, so the walk ends within the
// file's length.
bool rleEnds(const Bytes& f, std::size_t at, bool fourBits, std::int64_t rows) {
    for (std::int64_t y = 0; y < rows; at += 2) {
        if (!f.has(at, 2)) return false;
        const unsigned count = f.u8(at), code = f.u8(at + 1);
        if (count > 0) continue; // a run
        if (code == 0) {         // the row ends
            ++y;
        } else if (code == 1) { // the image ends
            return true;
        } else if (code == 2) { // a jump right and up
            if (!f.has(at + 2, 2)) return false;
            y += f.u8(at + 3);
            at += 2;
        } else { // that many pixels as they are, in whole 16-bit words
            const std::size_t bytes = fourBits ? (code + 1) / 2 : code;
            at += bytes + (bytes & 1);
        }
    }
    return true;
}

// "" when the library may read the file, else why not.
std::string checkBmpHeader(const Bytes& f) {
    if (!f.has(0, 26)) return kCutShort;
    const std::uint32_t offBits = f.u32(10), hdr = f.u32(14);
    std::int64_t w, h;
    unsigned bpp, compression = 0;
    if (hdr == 12) { // OS/2 core header
        w = f.u16(18);
        h = std::int16_t(f.u16(20));
        bpp = f.u16(24);
    } else if (hdr >= 40 && hdr <= 256) {
        if (!f.has(0, 14 + std::size_t(hdr))) return kCutShort;
        w = f.i32(18);
        h = f.i32(22);
        bpp = f.u16(28);
        compression = f.u32(30);
    } else {
        return "has a BMP header of an unknown kind";
    }
    if (h < 0) h = -h; // rows top-down
    if (!sizeAllowed(w, h)) return kTooLarge;
    // 0: plain pixels; 1 and 2: run-length coded, 8 and 4 bits; 3: pixels with bit fields.
    if (compression > 3) return "uses a BMP compression that is not supported";
    if (offBits > f.size) return kCutShort;
    const std::uint64_t coded = f.size - offBits, pixels = std::uint64_t(w) * std::uint64_t(h);
    if (compression == 1 || compression == 2) {
        // Run-length data has no set length, but no two of its bytes draw more than 255 pixels
        // (a count and the index, or pair of indices, repeated); the codes that end a row or the
        // image early or jump ahead draw nothing and leave index 0 behind. An image larger than
        // its runs could draw, 127.5 pixels a byte, is refused: such a file is valid, but it
        // leaves most of its pixels undrawn, and it is said so. One whose codes stop before the
        // image is done is cut short.
        if (!rleEnds(f, offBits, compression == 2, h)) return kCutShort;
        return impossibleSize(w, h, 2 * pixels, 255 * coded) ? kUndrawn : "";
    }
    const std::uint64_t stride = ((std::uint64_t(w) * bpp + 31) / 32) * 4;
    return stride * std::uint64_t(h) > coded ? kCutShort : "";
}

PixmapRef loadBmp(const std::uint8_t* data, std::size_t size, std::string& why) {
    why = checkBmpHeader({data, size});
    if (!why.empty()) return nullptr;
    const Surface s = readSurface(data, size, false);
    if (!s) {
        why = libraryProblem("BMP");
        return nullptr;
    }
    const PixmapRef pm = surfacePixels(*s, "BMP", 0, {}, why);
    return pm ? settleAlpha(pm, s->format->Amask != 0) : nullptr;
}

bool isBmp(const std::uint8_t* data, std::size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

} // namespace

const ImageFormat kBmp = {"BMP", isBmp, loadBmp, nullptr};

} // namespace imagefile
