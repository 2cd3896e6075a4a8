#include "engine/scene/camera.h"

#include "engine/colour.h"
#include "engine/engine_state.h"
#include "engine/flags.h"
#include "engine/global.h"
#include "platform/display.h"
#include "platform/gl_state.h"
#include "platform/mathfn.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

TEntity::EntityListRef& TCamera::cam_list = engineState.world.lists.cam_list;
float& TCamera::projected_x = engineState.world.results.projected_x;
float& TCamera::projected_y = engineState.world.results.projected_y;
float& TCamera::projected_z = engineState.world.results.projected_z;

namespace {

struct Bounds {
    float left, right, bottom, top;
};

// The symmetric frustum rectangle at the near plane for a vertical field of view in degrees.
Bounds perspectiveBounds(float fovy, float aspect, float near_range) {
    const double fov2 = double(fovy) / 2.0;
    const float top = float(double(near_range) / (Cos(fov2) / Sin(fov2)));
    const float right = top * aspect;
    return {-right, right, -top, top};
}

} // namespace

// ---- Creation, copies, freeing ----

CameraPtr TCamera::CreateCamera(const EntityPtr& parent) {
    CameraPtr c = Make<TCamera>();
    c->CameraViewport(0, 0, GraphicsWidth(), GraphicsHeight());
    c->viewport_set = false; // the display's, not the program's
    c->class_name = "Camera";
    c->PlaceNew(parent);
    c->EntityListAdd(cam_list);
    return c;
}

EntityPtr TCamera::CopyEntity(const EntityPtr& new_parent) {
    CameraPtr c = Make<TCamera>();
    c->CopyChildrenFrom(*this);
    c->PlaceCopy(*this, new_parent);
    c->CopyPlacementFields(*this);
    c->EntityListAdd(cam_list);
    static_cast<TCameraSettings&>(*c) = *this;
    // The read-back matrices, viewport and planes stay zero until the copy's first Update.
    c->FinishCopy();
    return c;
}

int TCamera::FreeEntity() {
    EntityPtr keep = self(); // the lists may hold the last references
    TEntity::FreeEntity();
    if (keep && cam_list) cam_list->Remove(keep);
    return 0;
}

// ---- Settings ----

// The rows of the viewport and scissor box counted against the display's height now: both move
// by the change since they were counted, so their distance from the top stays.
void TCamera::recountRows() {
    const int shift = GraphicsHeight() - rows_height;
    vy += shift;
    sy += shift;
    rows_height += shift;
}

namespace {
// Viewport and scissor rectangles are held within this many pixels of 0, far beyond any display
// and any viewport GL draws, so that every sum and difference of their values the drawing makes
// is defined whatever ints a program passes.
constexpr int kPixelLimit = 1 << 24;

// The span of `size` pixels from `at` with both ends held within the limit, so the part of it
// on any display stays where it was; a negative size (no span) stays negative.
void holdSpan(int& at, int& size) {
    const auto held = [](std::int64_t v) {
        return int(std::clamp<std::int64_t>(v, -kPixelLimit, kPixelLimit));
    };
    const std::int64_t end = std::int64_t(at) + size;
    at = held(at);
    size = size < 0 ? held(size) : held(end) - at;
}
} // namespace

int TCamera::CameraViewport(int x, int y, int width, int height) {
    recountRows();
    holdSpan(x, width);
    holdSpan(y, height);
    vx = x;
    vy = flipRows(y, height);
    vwidth = width;
    vheight = height;
    viewport_set = true;
    return 0;
}

int TCamera::CameraScissor(int x, int y, int width, int height) {
    recountRows();
    holdSpan(x, width);
    holdSpan(y, height);
    scissored = width >= 0 && height >= 0;
    sx = x;
    sy = flipRows(y, height);
    swidth = width;
    sheight = height;
    return 0;
}

void TCamera::FollowDisplay(int width, int height) {
    if (!cam_list) return;
    for (const EntityPtr& e : cam_list->ToVector()) {
        auto* cam = static_cast<TCamera*>(e.get());
        if (!cam) continue;
        cam->recountRows();
        if (!cam->viewport_set) {
            cam->CameraViewport(0, 0, width, height);
            cam->viewport_set = false;
        }
    }
}

int TCamera::CameraClsColor(float red, float green, float blue) {
    KeepColour255(red, green, blue, cls_r, cls_g, cls_b);
    return 0;
}

int TCamera::CameraClsMode(int color, int zbuffer) {
    cls_color = color;
    cls_zbuffer = zbuffer;
    return 0;
}

int TCamera::CameraRange(float near_range, float far_range) {
    range_near = near_range;
    range_far = far_range;
    return 0;
}

int TCamera::CameraZoom(float z) {
    zoom = z;
    return 0;
}

int TCamera::CameraFogMode(int mode) {
    fog_mode = mode;
    return 0;
}

int TCamera::CameraFogColor(float red, float green, float blue) {
    KeepColour255(red, green, blue, fog_r, fog_g, fog_b);
    return 0;
}

int TCamera::CameraFogRange(float near_range, float far_range) {
    fog_range_near = near_range;
    fog_range_far = far_range;
    return 0;
}

// ---- Projection ----

float TCamera::AspectRatio() const {
    return float(vwidth) / float(vheight);
}

float TCamera::Fovy() const {
    return float(2.0 * ATan(1.0 / double(zoom * AspectRatio())));
}

void TCamera::CurrentJitter(float& jx, float& jy) {
    jx = 0.0f;
    jy = 0.0f;
    // The table has 16 rows; an index outside them (never set by the renderer) reads as none.
    if (!TGlobal::AntiAliasing() || TGlobal::jitter < 0 || TGlobal::jitter >= 16) return;
    jx = TGlobal::j[TGlobal::jitter][0];
    jy = TGlobal::j[TGlobal::jitter][1];
}

TCamera::FrustumRect TCamera::ProjectionRect() const {
    float jx = 0.0f, jy = 0.0f;
    CurrentJitter(jx, jy);
    const Bounds b = perspectiveBounds(Fovy(), AspectRatio(), range_near);
    return JitteredRect(b.left, b.right, b.bottom, b.top, range_near, jx, jy, 0.0f, 0.0f, 1.0f);
}

TCamera::FrustumRect TCamera::JitteredRect(float left, float right, float bottom, float top,
                                           float near_range, float pixdx, float pixdy, float eyedx,
                                           float eyedy, float focus) const {
    const double xwsize = double(right) - double(left);
    const double ywsize = double(top) - double(bottom);
    const double dx =
        -(double(pixdx) * xwsize / double(vwidth) + double(eyedx) * near_range / focus);
    const double dy =
        -(double(pixdy) * ywsize / double(vheight) + double(eyedy) * near_range / focus);
    FrustumRect r;
    r.left = left + dx;
    r.right = right + dx;
    r.bottom = bottom + dy;
    r.top = top + dy;
    return r;
}

int TCamera::accPerspective(float fovy, float aspect, float near_range, float far_range,
                            float pixdx, float pixdy, float eyedx, float eyedy, float focus) {
    const Bounds b = perspectiveBounds(fovy, aspect, near_range);
    return accFrustum(b.left, b.right, b.bottom, b.top, near_range, far_range, pixdx, pixdy, eyedx,
                      eyedy, focus);
}

int TCamera::accFrustum(float left, float right, float bottom, float top, float near_range,
                        float far_range, float pixdx, float pixdy, float eyedx, float eyedy,
                        float focus) {
    if (!GraphicsOpen()) return 0;
    const FrustumRect r =
        JitteredRect(left, right, bottom, top, near_range, pixdx, pixdy, eyedx, eyedy, focus);
    glstate::MatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A frustum GL refuses (an empty or non-finite rectangle, a range that is not positive or
    // has no depth), as a zero viewport size, zoom or near range gives, leaves the identity.
    const bool usable = std::isfinite(r.left) && std::isfinite(r.right) &&
                        std::isfinite(r.bottom) && std::isfinite(r.top) && r.left != r.right &&
                        r.bottom != r.top && near_range > 0.0f && far_range > 0.0f &&
                        near_range != far_range && std::isfinite(far_range);
    if (usable) glFrustum(r.left, r.right, r.bottom, r.top, near_range, far_range);
    glstate::MatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(-eyedx, -eyedy, 0.0f);
    return 0;
}

int TCamera::Update() {
    return Update(0);
}

bool TCamera::FogReachesView() const {
    if (fog_mode <= NOFOG) return false;
    // Everything drawn lies within the far plane, so linear fog that starts beyond it leaves
    // every fragment as it is (its factor clamps to 1): it is not switched on, which spares the
    // driver the per-fragment work. A little margin, since distances interpolated along a
    // clipped edge can pass the plane by rounding; NaN ranges keep the fog on.
    const bool frustum_set =
        range_near > 0.0f && range_far > range_near && std::isfinite(range_far);
    return !(frustum_set && fog_range_near > range_far * 1.001f);
}

int TCamera::Update(int target_y) {
    if (!GraphicsOpen()) return 0;
    // GL refuses negative sizes; such a viewport draws nothing.
    const int w = std::max(vwidth, 0), h = std::max(vheight, 0);
    glViewport(vx, vy - target_y, w, h);
    if (scissored) {
        // The viewport's part inside the rectangle (empty where they do not meet).
        const int x0 = std::max(vx, sx), y0 = std::max(vy, sy);
        const int x1 = std::min(vx + w, sx + swidth), y1 = std::min(vy + h, sy + sheight);
        glScissor(x0, y0 - target_y, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
    } else {
        glScissor(vx, vy - target_y, w, h);
    }
    glClearColor(cls_r, cls_g, cls_b, 1.0f);
    // Mesh drawing switches depth writes off for translucent and ordered meshes: switch them
    // on before every depth clear.
    if (cls_color == CLEARBUFFER && cls_zbuffer == CLEARBUFFER) {
        glstate::DepthMask(true);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cls_color == CLEARBUFFER) {
        glClear(GL_COLOR_BUFFER_BIT);
    } else if (cls_zbuffer == CLEARBUFFER) {
        glstate::DepthMask(true);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    const bool fog = FogReachesView();
    glstate::Enable(GL_FOG, fog);
    if (fog) {
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, fog_range_near);
        glFogf(GL_FOG_END, fog_range_far);
        const float colour[4] = {fog_r, fog_g, fog_b, 1.0f};
        glFogfv(GL_FOG_COLOR, colour);
    }
    float jx = 0.0f, jy = 0.0f;
    CurrentJitter(jx, jy);
    LoadView(target_y, jx, jy);
    return 0;
}

void TCamera::LoadView(int target_y, float jx, float jy) {
    const float ratio = AspectRatio();
    accPerspective(Fovy(), ratio, range_near, range_far, jx, jy, 0.0f, 0.0f, 1.0f);
    const TMatrix view = mat.Inverse();
    glLoadMatrixf(view.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, mod_mat.data());
    glGetDoublev(GL_PROJECTION_MATRIX, proj_mat.data());
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    viewport[1] += target_y; // kept in the display's window rows
    ExtractFrustum();
}

int TCamera::SettleView(int target_y) {
    if (!GraphicsOpen()) return 0;
    glViewport(vx, vy - target_y, std::max(vwidth, 0), std::max(vheight, 0));
    LoadView(target_y, 0.0f, 0.0f);
    return 0;
}

// ---- Frustum ----

int TCamera::ExtractFrustum() {
    if (!GraphicsOpen()) return 0;
    float projection[16];
    float modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    ExtractFrustumFrom(projection, modelview);
    return 0;
}

namespace {

// The combined matrix (projection x model-view), column-major.
void clipMatrix(const float P[16], const float M[16], float (&clip)[16]) {
    for (int i = 0; i < 16; ++i) {
        const int c = 4 * (i / 4);
        const int r = i % 4;
        clip[i] =
            M[c + 0] * P[r + 0] + M[c + 1] * P[r + 4] + M[c + 2] * P[r + 8] + M[c + 3] * P[r + 12];
    }
}

// The plane where sign x row `row` + w x row 3 of the combined matrix is 0, with its normal
// made a unit one (positive on the side where that sum is).
void planeOf(const float (&clip)[16], int row, float sign, float w, float (&plane)[4]) {
    for (int e = 0; e < 4; ++e) plane[e] = w * clip[4 * e + 3] + sign * clip[4 * e + row];
    const float len = float(std::sqrt(double(plane[0]) * plane[0] + double(plane[1]) * plane[1] +
                                      double(plane[2]) * plane[2]));
    for (float& e : plane) e /= len;
}

} // namespace

void TCamera::ExtractFrustumFrom(const float P[16], const float M[16]) {
    float clip[16];
    clipMatrix(P, M, clip);
    // Row 3 of the combined matrix plus or minus row 0 (x), 1 (y) or 2 (z).
    static constexpr struct {
        int row;
        float sign;
    } kPlanes[6] = {{0, -1.0f}, {0, 1.0f}, {1, 1.0f}, {1, -1.0f}, {2, -1.0f}, {2, 1.0f}};
    for (int k = 0; k < 6; ++k) planeOf(clip, kPlanes[k].row, kPlanes[k].sign, 1.0f, frustum[k]);
    if (!scissored || vwidth <= 0 || vheight <= 0) return;
    // The scissor box in normalised device coordinates of the viewport, a pixel wider on every
    // side than the pixel centres it holds, so that no rounding of the rasteriser can put a
    // fragment inside from a point outside.
    const auto ndc = [](int at, int origin, int size) {
        return 2.0f * float(at - origin) / float(size) - 1.0f;
    };
    const float left = ndc(sx - 1, vx, vwidth), right = ndc(sx + swidth + 1, vx, vwidth);
    const float bottom = ndc(sy - 1, vy, vheight), top = ndc(sy + sheight + 1, vy, vheight);
    // x >= left w, x <= right w, y >= bottom w, y <= top w in clip coordinates.
    planeOf(clip, 0, 1.0f, -left, scissor_frustum[0]);
    planeOf(clip, 0, -1.0f, right, scissor_frustum[1]);
    planeOf(clip, 1, 1.0f, -bottom, scissor_frustum[2]);
    planeOf(clip, 1, -1.0f, top, scissor_frustum[3]);
}

float TCamera::EntityInFrustum(const EntityPtr& entity) const {
    if (!entity) return 0.0f;
    const TSphere sphere = entity->CullSphere();
    const float x = sphere.centre.x, y = sphere.centre.y, z = sphere.centre.z;
    const float radius = sphere.radius;
    float d = 0.0f;
    for (int k = 0; k < 6; ++k) {
        d = frustum[k][0] * x + frustum[k][1] * y + frustum[k][2] * -z + frustum[k][3];
        if (d <= -radius) return 0.0f;
    }
    return d + radius;
}

bool TCamera::SphereInScissor(const TSphere& sphere) const {
    if (!scissored) return true;
    // A box or viewport of no width or height lets nothing through.
    if (swidth <= 0 || sheight <= 0 || vwidth <= 0 || vheight <= 0) return false;
    const float x = sphere.centre.x, y = sphere.centre.y, z = sphere.centre.z;
    for (const float(&plane)[4] : scissor_frustum) {
        const float d = plane[0] * x + plane[1] * y + plane[2] * -z + plane[3];
        if (d <= -sphere.radius) return false;
    }
    return true;
}

float TCamera::EntityInView(const EntityPtr& entity) {
    if (!entity) return 0.0f;
    entity->RefreshBounds();
    return EntityInFrustum(entity);
}

int TCamera::CameraProject(float x, float y, float z) {
    GLdouble wx = 0.0, wy = 0.0, wz = 0.0;
    if (gluProject(x, y, -double(z), mod_mat.data(), proj_mat.data(), viewport.data(), &wx, &wy,
                   &wz) != GL_TRUE) {
        wx = wy = wz = 0.0;
    }
    projected_x = float(wx);
    projected_y = float(wy);
    projected_z = float(wz);
    return 0;
}
