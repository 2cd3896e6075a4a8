// JPEG files, read through libjpeg.
#include "platform/pixmap_class.h"
#include "platform/pixmap_formats.h"

// jpeglib.h needs size_t and FILE declared before it, and jerror.h comes after it.
#include <cstdio>

#include <jpeglib.h>

#include <jerror.h>

#include <csetjmp>
#include <cstring>

namespace imagefile {
namespace {

// Errors longjmp out of the library, as libpng's do; warnings are silent, except
// a premature end of data, which would otherwise give a grey-filled image, and a progressive
// scan that repeats or comes out of order: each such scan costs the decoder a pass over the
// whole image for a few bytes of file, so a small file could keep it busy for minutes. Those
// fail, and so does a file of more scans than kMostScans (a scan that repeats a first pass at
// full precision draws no warning).

// Scans a file may hold. Encoders write 1 to 3 for a sequential image and about 10 for a
// progressive one.
constexpr int kMostScans = 100;

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool cutShort = false;
    const char* refusal = nullptr; // why the file is refused, where not damage
    int scans = 0;
    char problem[JMSG_LENGTH_MAX] = {};
};

void jpegFail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    err->mgr.format_message(cinfo, err->problem);
    std::longjmp(err->jump, 1);
}

// Sees every warning and trace message (level -1 and 0 up).
void jpegMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    const int code = err->mgr.msg_code;
    if (level < 0 && code == JWRN_JPEG_EOF) {
        err->cutShort = true;
        jpegFail(cinfo);
    }
    if (level < 0 && code == JWRN_BOGUS_PROGRESSION) {
        err->refusal = "has progressive scans that repeat or come out of order";
        jpegFail(cinfo);
    }
    if (code == JTRC_SOS && ++err->scans > kMostScans) {
        err->refusal = "has too many scans";
        std::snprintf(err->problem, sizeof err->problem, "more than %d", kMostScans);
        std::longjmp(err->jump, 1);
    }
}

void jpegQuiet(j_common_ptr) {}

// The most pixels the file's coded data can stand for. Huffman coding: every block of 8 x 8
// samples a scan covers costs at least one bit of coded data (its first coefficient's code),
// and with the sampling factors at their extremes (4 x 1 and 1 x 4) two components hold one
// block per 128 pixels between them: no byte of the file stands for more than 1,024 pixels.
// Arithmetic coding has no such floor: a decision the coder all but expects costs a tiny
// fraction of a bit, and once the coded data meets a marker the decoder goes on with zeros
// until the scan is done, as the format says it must, so a flat picture of any size may take
// a few dozen bytes. Its images are bound by the limits alone.
std::uint64_t mostPixels(const jpeg_decompress_struct& cinfo, std::size_t size) {
    return cinfo.arith_code ? std::uint64_t(kMaxPixmapPixels) : std::uint64_t(size) * 1024;
}

// Whether the file holds the marker that ends an image after its first scan's header: a file
// that does not was cut short. Coded data never holds that marker (a 0xFF byte there is
// followed by 0 or a restart number), and the segments before the scan are walked by their
// lengths, so a thumbnail inside one is not taken for the end.
bool endsWhole(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 2; // past the start marker
    while (at + 4 <= size && data[at] == 0xFF) {
        const unsigned marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        at += 2 + (std::size_t(data[at + 2]) << 8 | data[at + 3]);
        if (marker != 0xDA) continue; // the first scan's header
        for (; at + 2 <= size; ++at)
            if (data[at] == 0xFF && data[at + 1] == 0xD9) return true;
        return false;
    }
    return false;
}

// Null, or why the image is refused.
const char* jpegReadHeader(jpeg_decompress_struct* cinfo, JpegError* err, const std::uint8_t* data,
                           std::size_t size) {
    if (setjmp(err->jump)) return "is not a readable JPEG image";
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return "is not a readable JPEG image";
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) {
        return "is a CMYK JPEG image, which is not supported";
    }
    cinfo->out_color_space = cinfo->num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_calc_output_dimensions(cinfo);
    const std::uint64_t pixels = std::uint64_t(cinfo->output_width) * cinfo->output_height;
    if (const char* refused =
            impossibleSize(cinfo->output_width, cinfo->output_height, pixels,
                           mostPixels(*cinfo, size), [&] { return endsWhole(data, size); }))
        return refused;
    return cinfo->output_components == (cinfo->out_color_space == JCS_GRAYSCALE ? 1 : 3)
               ? nullptr
               : "is not a readable JPEG image";
}

bool jpegReadRows(jpeg_decompress_struct* cinfo, JpegError* err, const TPixmap* pm) {
    if (setjmp(err->jump)) return false;
    jpeg_start_decompress(cinfo);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pm->PixelPtr(0, int(cinfo->output_scanline));
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
    }
    return true;
}

PixmapRef loadJpeg(const std::uint8_t* data, std::size_t size, std::string& why) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegMessage;
    err.mgr.output_message = jpegQuiet;
    PixmapRef pm;
    if (const char* refused = jpegReadHeader(&cinfo, &err, data, size)) {
        why = refused;
    } else {
        const int format = cinfo.output_components == 1 ? PF_I8 : PF_RGB888;
        pm = CreatePixmap(int(cinfo.output_width), int(cinfo.output_height), format, 4);
        if (pm && !jpegReadRows(&cinfo, &err, pm.get())) {
            pm.reset();
            why = "has damaged image data";
        }
    }
    jpeg_destroy_decompress(&cinfo);
    if (err.cutShort) {
        why = kCutShort;
    } else if (err.refusal) {
        why = err.refusal;
        if (err.problem[0]) why += std::string(" (") + err.problem + ")";
    } else if (!pm && err.problem[0]) {
        why += std::string(" (") + err.problem + ")";
    }
    return pm;
}

bool isJpeg(const std::uint8_t* data, std::size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

} // namespace

const ImageFormat kJpeg = {"JPEG", isJpeg, loadJpeg, nullptr};

} // namespace imagefile
