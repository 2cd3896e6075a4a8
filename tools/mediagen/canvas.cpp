/*
 * Rasterises antialiased shapes, given as signed distance functions, into float coverage masks and
 * float RGBA canvases, and writes canvases out as PNG files. FillMask and Canvas::paint turn the
 * distance d at a pixel centre into coverage clamp(0.5 - d, 0, 1), so edges get a ramp about one
 * pixel wide. Each mask operation (dilate, blur, shift, subtract) returns a new mask, and
 * Canvas::paint composites a mask over the canvas with "over" blending. bleedTransparent and
 * avoidPureBlack adjust pixels in place, and save writes only pictures whose file name and size
 * match an entry BuscaImagen finds. Hash2, ValueNoise and Fbm give repeatable noise in [0, 1) for
 * shading.
 */
#include "platform/pixmap_class.h"
#include "tools/mediagen/canvas.h"

#include "demo/imagenes.h"

#include "platform/pixmap.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace mediagen {

// Interpolates each channel, alpha included: t = 0 gives x and t = 1 gives y. t is not clamped, so
// values outside 0..1 extrapolate.
Rgba Mix(const Rgba& x, const Rgba& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

// ---------------------------------------------------------------------------------------------
// Mask

void Mask::add(int x, int y, float c) {
    // Points off the mask are ignored, and coverage keeps the maximum, so overlapping shapes form
    // a union instead of summing past 1.
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float& v = ref(x, y);
    v = std::max(v, std::clamp(c, 0.0f, 1.0f));
}

// Each output pixel takes the largest input value weighted by a disc of radius r with a soft
// one-pixel rim. For r = 1.2 the tap weights are 1 at d = 0, 0.7 at d = 1, about 0.29 at d =
// 1.414, and d = 2 is dropped. A weight is above zero only when d < r + 0.5, so reach = ceil(r) +
// 1 holds every tap.
Mask Mask::dilated(float r) const {
    Mask out(w_, h_);
    const int reach = int(std::ceil(r)) + 1;
    struct Tap {
        int dx, dy;
        float weight;
    };
    std::vector<Tap> taps;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const float d = std::sqrt(float(dx * dx + dy * dy));
            const float w = std::clamp(r + 0.5f - d, 0.0f, 1.0f);
            if (w > 0) taps.push_back({dx, dy, w});
        }
    // A summed-area table of covered pixels lets the search skip pixels with nothing in reach.
    std::vector<int> sat(std::size_t(w_ + 1) * (h_ + 1), 0);
    auto S = [&](int x, int y) -> int& { return sat[std::size_t(y) * (w_ + 1) + x]; };
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
            S(x + 1, y + 1) = S(x, y + 1) + S(x + 1, y) - S(x, y) + (at(x, y) > 0 ? 1 : 0);
    // Counts covered pixels in a half-open rectangle by inclusion-exclusion, after clamping it to
    // the mask.
    auto anyIn = [&](int x0, int y0, int x1, int y1) {
        x0 = std::clamp(x0, 0, w_), x1 = std::clamp(x1, 0, w_);
        y0 = std::clamp(y0, 0, h_), y1 = std::clamp(y1, 0, h_);
        return S(x1, y1) - S(x0, y1) - S(x1, y0) + S(x0, y0) > 0;
    };
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            // The window spans x - reach to x + reach inclusive, as the taps do. A pixel with
            // nothing in reach keeps the 0 that out was built with.
            if (!anyIn(x - reach, y - reach, x + reach + 1, y + reach + 1)) continue;
            float best = 0;
            for (const Tap& t : taps) {
                const float v = at(x + t.dx, y + t.dy) * t.weight;
                if (v > best) best = v;
            }
            out.ref(x, y) = best;
        }
    return out;
}

// Three passes of a separable box filter of width 2r + 1 approximate a Gaussian. Each pass filters
// rows from a into b, then columns from b back into a. r <= 0 returns an unchanged copy.
Mask Mask::blurred(int r) const {
    if (r <= 0) return *this;
    Mask a = *this, b(w_, h_);
    const float inv = 1.0f / float(2 * r + 1);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                float s = 0;
                for (int k = -r; k <= r; ++k) s += a.at(x + k, y);
                b.ref(x, y) = s * inv;
            }
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                float s = 0;
                for (int k = -r; k <= r; ++k) s += b.at(x, y + k);
                a.ref(x, y) = s * inv;
            }
    }
    return a;
}

// out(x, y) = in(x - dx, y - dy), so the content moves by +dx and +dy: with dx = 2, what was in
// column 0 lands in column 2.
Mask Mask::shifted(int dx, int dy) const {
    Mask out(w_, h_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) out.ref(x, y) = at(x - dx, y - dy);
    return out;
}

// Scales by the complement of b: a = 1 with b = 0.25 gives 0.75, and b = 1 erases.
Mask Mask::minus(const Mask& b) const {
    Mask out(w_, h_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) out.ref(x, y) = at(x, y) * (1.0f - b.at(x, y));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Shapes

Sdf Circle(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

// The half-extents are shrunk by radius and radius is then subtracted, which rounds the corners
// while keeping the sides at x0..x1 and y0..y1. For 0..10 with radius 2, hx = 3, and the point
// (10, 5) gives qx = 2 and qy = -3, then 2 + 0 - 2 = 0: on the edge.
Sdf Box(float x0, float y0, float x1, float y1, float radius) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    return [=](float x, float y) {
        const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

// Gives a capsule: the point is projected onto the segment with t clamped to the ends. A
// zero-length segment becomes a circle around (x0, y0).
Sdf Segment(float x0, float y0, float x1, float y1, float halfWidth) {
    return [=](float x, float y) {
        const float dx = x1 - x0, dy = y1 - y0;
        const float len2 = dx * dx + dy * dy;
        float t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - halfWidth;
    };
}

// Gives an annulus centred on radius r, 2 * halfWidth thick.
Sdf Ring(float cx, float cy, float r, float halfWidth) {
    return [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - halfWidth; };
}

// xy is a flat list x0, y0, x1, y1, and so on. The distance is to the nearest edge, and the sign
// comes from an even-odd crossing test. Starting j at n - 1 closes the polygon, and an empty list
// gives 1e30, which is outside everywhere.
Sdf Polygon(std::vector<float> xy) {
    return [p = std::move(xy)](float x, float y) {
        const std::size_t n = p.size() / 2;
        float best = 1e30f;
        bool inside = false;
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const float xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
            const float ex = xj - xi, ey = yj - yi;
            const float len2 = ex * ex + ey * ey;
            float t = len2 > 0 ? ((x - xi) * ex + (y - yi) * ey) / len2 : 0.0f;
            t = std::clamp(t, 0.0f, 1.0f);
            best = std::min(best, std::hypot(x - (xi + t * ex), y - (yi + t * ey)));
            // Toggles when the edge straddles the horizontal line through y and crosses it to the
            // right of x.
            if ((yi > y) != (yj > y) && x < xi + (y - yi) / (yj - yi) * (xj - xi)) inside = !inside;
        }
        return inside ? -best : best;
    };
}

// Works only inside the box clipped to the mask. d = -0.5 gives coverage 1, d = 0 gives 0.5 and d
// = 0.5 gives 0, and add then keeps the maximum.
void FillMask(Mask& m, const Sdf& shape, int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, m.width()), y1 = std::min(y1, m.height());
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            m.add(x, y, std::clamp(0.5f - shape(float(x) + 0.5f, float(y) + 0.5f), 0.0f, 1.0f));
}

// ---------------------------------------------------------------------------------------------
// Canvas

void Canvas::blend(int x, int y, const Rgba& c, float coverage) {
    if (!inside(x, y)) return;
    // Composites "over" with unpremultiplied colours: the new alpha is a + dA(1 - a), and the
    // colour is the weighted mix divided by it. Half-alpha red over opaque blue gives alpha 1 with
    // r = b = 0.5. Over a transparent pixel, keep is 0, so the result takes c's colour.
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0) return;
    Rgba& d = at(x, y);
    const float outA = a + d.a * (1 - a);
    if (outA <= 0) return;
    const float keep = d.a * (1 - a);
    d.r = (c.r * a + d.r * keep) / outA;
    d.g = (c.g * a + d.g * keep) / outA;
    d.b = (c.b * a + d.b * keep) / outA;
    d.a = outA;
}

// Replaces every pixel; nothing is blended.
void Canvas::fill(const Rgba& c) {
    std::fill(px_.begin(), px_.end(), c);
}

// Overwrites each pixel with f evaluated at the pixel centre.
void Canvas::shade(const std::function<Rgba(float, float)>& f) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) at(x, y) = f(float(x) + 0.5f, float(y) + 0.5f);
}

// Mask pixel (x, y) lands on canvas pixel (x + ox, y + oy), and blend drops whatever falls off the
// canvas.
void Canvas::paint(const Mask& m, const Rgba& c, int ox, int oy) {
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) {
            const float v = m.at(x, y);
            if (v > 0) blend(x + ox, y + oy, c, v);
        }
}

void Canvas::paint(const Mask& m, const std::function<Rgba(float, float)>& f, int ox, int oy) {
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) {
            const float v = m.at(x, y);
            // f is sampled at canvas coordinates, not mask coordinates, so a gradient stays put
            // however the mask is offset.
            if (v > 0) blend(x + ox, y + oy, f(float(x + ox) + 0.5f, float(y + oy) + 0.5f), v);
        }
}

// Uses the same coverage rule as FillMask but blends straight onto the canvas, clipped to the
// half-open box.
void Canvas::paint(const Sdf& shape, const Rgba& c, int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, w_), y1 = std::min(y1, h_);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float cov =
                std::clamp(0.5f - shape(float(x) + 0.5f, float(y) + 0.5f), 0.0f, 1.0f);
            if (cov > 0) blend(x, y, c, cov);
        }
}

void Canvas::fillRect(int x0, int y0, int x1, int y1, const Rgba& c) {
    // Blends over a half-open rectangle clipped to the canvas instead of replacing it.
    for (int y = std::max(y0, 0); y < std::min(y1, h_); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, w_); ++x) blend(x, y, c);
}

// Composites src over this canvas, each source pixel weighted by its own alpha.
void Canvas::draw(const Canvas& src, int ox, int oy) {
    for (int y = 0; y < src.h_; ++y)
        for (int x = 0; x < src.w_; ++x) blend(x + ox, y + oy, src.at(x, y));
}

Canvas Canvas::crop(int x, int y, int w, int h) const {
    Canvas out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (inside(x + i, y + j)) out.at(i, j) = at(x + i, y + j);
    return out;
}

// Gives transparent pixels the colours of nearby visible ones while leaving their alpha at 0. A
// canvas with no visible pixel is left unchanged.
void Canvas::bleedTransparent() {
    // Grow the visible colours outward ring by ring; what is still unreached after that takes
    // the average visible colour.
    std::vector<char> known(px_.size());
    double sr = 0, sg = 0, sb = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < px_.size(); ++i)
        if (px_[i].a > 0) {
            known[i] = 1;
            sr += px_[i].r, sg += px_[i].g, sb += px_[i].b, ++count;
        }
    if (count == 0) return;
    for (int ring = 0; ring < 8; ++ring) {
        // Reads only pixels known before this ring, so each ring grows the colour by exactly one
        // pixel in the 8-neighbourhood, for at most 8 rings.
        std::vector<char> next = known;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const std::size_t i = std::size_t(y) * w_ + x;
                if (known[i]) continue;
                float r = 0, g = 0, b = 0;
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (!inside(x + dx, y + dy)) continue;
                        const std::size_t j = std::size_t(y + dy) * w_ + (x + dx);
                        if (!known[j]) continue;
                        r += px_[j].r, g += px_[j].g, b += px_[j].b, ++n;
                    }
                if (n) {
                    px_[i] = {r / float(n), g / float(n), b / float(n), 0.0f};
                    next[i] = 1;
                }
            }
        known.swap(next);
    }
    // Plain mean of the pixels that were visible at the start, not weighted by alpha.
    const Rgba avg{float(sr / double(count)), float(sg / double(count)), float(sb / double(count)),
                   0.0f};
    for (std::size_t i = 0; i < px_.size(); ++i)
        if (!known[i]) px_[i] = avg;
}

void Canvas::avoidPureBlack() {
    // A visible pixel whose channels would all round to byte 0 in save is raised to 1/255, so it
    // is written as byte 1. The 0.5 / 255 threshold matches save's rounding.
    const float lift = 1.0f / 255.0f;
    for (Rgba& p : px_)
        if (p.a > 0 && p.r < 0.5f / 255 && p.g < 0.5f / 255 && p.b < 0.5f / 255)
            p.r = p.g = p.b = lift;
}

void Canvas::save(const std::string& path) const {
    // Every picture written is one of the show's images, at the size the show draws it.
    const std::string name = "media/" + std::filesystem::path(path).filename().string();
    const ImagenDelShow* shown = BuscaImagen(name);
    if (!shown)
        throw std::runtime_error(name + " is not one of the show's images (demo/imagenes.h)");
    if (shown->ancho != w_ || shown->alto != h_)
        throw std::runtime_error(name + ": made " + std::to_string(w_) + " x " +
                                 std::to_string(h_) + ", the show draws it " +
                                 std::to_string(shown->ancho) + " x " +
                                 std::to_string(shown->alto) + " (demo/imagenes.h)");
    PixmapRef pm = CreatePixmap(w_, h_, PF_RGBA8888, 4);
    if (!pm) throw std::runtime_error("cannot make a pixmap for " + path);
    // Clamps to 0..1, scales and rounds half away from zero, so 0.5 becomes 128.
    auto byte = [](float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    for (int y = 0; y < h_; ++y) {
        std::uint8_t* row = pm->PixelPtr(0, y);
        for (int x = 0; x < w_; ++x) {
            const Rgba& p = at(x, y);
            row[4 * x + 0] = byte(p.r);
            row[4 * x + 1] = byte(p.g);
            row[4 * x + 2] = byte(p.b);
            row[4 * x + 3] = byte(p.a);
        }
    }
    if (!SavePixmapPNG(pm, path)) throw std::runtime_error("cannot write " + path);
}

// ---------------------------------------------------------------------------------------------
// Noise

float Hash2(int x, int y, std::uint32_t seed) {
    // Mixes the coordinates and seed, then keeps the top 24 bits, which a float holds exactly,
    // scaled into [0, 1).
    std::uint32_t h =
        std::uint32_t(x) * 0x8da6b343u ^ std::uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h >> 8) * (1.0f / 16777216.0f);
}

// Hashes the lattice values at the cell corners and blends them with smoothstep weights 3t² - 2t³.
// A positive periodX wraps the lattice x index, so the noise repeats every periodX cells. The
// double modulo handles negative indices: i = -1 with period 4 gives 3.
float ValueNoise(float x, float y, float cell, std::uint32_t seed, int periodX) {
    const float fx = x / cell, fy = y / cell;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const float tx = fx - float(ix), ty = fy - float(iy);
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    auto h = [&](int i, int j) {
        if (periodX > 0) i = ((i % periodX) + periodX) % periodX;
        return Hash2(i, j, seed);
    };
    const float a = h(ix, iy), b = h(ix + 1, iy), c = h(ix, iy + 1), d = h(ix + 1, iy + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Each octave halves the cell and the amplitude, doubles periodX so the repeat stays the same
// number of pixels wide, and offsets the seed. Dividing by norm (0.875 for three octaves) keeps
// the result within [0, 1).
float Fbm(float x, float y, float cell, int octaves, std::uint32_t seed, int periodX) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * ValueNoise(x, y, cell, seed + std::uint32_t(o) * 101u, periodX);
        norm += amp;
        amp *= 0.5f;
        cell *= 0.5f;
        periodX *= 2;
    }
    return sum / norm;
}

} // namespace mediagen
