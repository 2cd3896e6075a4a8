/*
 * Forwards the camera and light commands to TCamera and TLight. Each receiver handle is resolved
 * first; when it yields nothing, actions are skipped and queries return 0 or 0.0. New cameras and
 * lights come from the classes' static factories, with the parent resolved through Live. Projected
 * coordinates are kept in TCamera statics shared by all cameras, so ProjectedX, ProjectedY and
 * ProjectedZ report whichever CameraProject ran last. EntityInView turns the camera's float
 * frustum value into an int with a saturating truncation.
 */
#include "engine/commands/commands_camera.h"
#include "engine/commands/handle_boundary.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"

#include <algorithm>
#include <climits>

namespace {

// Float to Int toward zero; values beyond the Int range saturate and a non-number gives 0, where
// a plain conversion would be undefined.
int truncateToInt(float v) {
    // NaN is the only value that compares unequal to itself, so only NaN returns 0 here.
    if (!(v == v)) return 0;
    // 2^31 is exact as a float. The largest float below it, 2147483520, still fits an int, so
    // every value that passes this test converts safely, for example 3e9 gives INT_MAX.
    if (v >= 2147483648.0f) return INT_MAX;
    // -2^31 equals INT_MIN, so returning INT_MIN at equality gives what the plain conversion
    // would.
    if (v <= -2147483648.0f) return INT_MIN;
    // Conversion drops the fraction toward zero: 7.9 gives 7 and -7.9 gives -7.
    return int(v);
}

} // namespace

// The parent handle is resolved with Live before it reaches the factory, so a freed parent arrives
// as a null parent would.
CameraRef CreateCamera(const EntityRef& parent) {
    return TCamera::CreateCamera(Live(parent));
}

void CameraViewport(const CameraRef& camera, int x, int y, int width, int height) {
    if (auto* live = Receiver(camera)) live->CameraViewport(x, y, width, height);
}

void CameraScissor(const CameraRef& camera, int x, int y, int width, int height) {
    if (auto* live = Receiver(camera)) live->CameraScissor(x, y, width, height);
}

// The viewport getters, zoom and range getters share one pattern: resolve once, then 0 for no
// camera.
int GetCameraViewportX(const CameraRef& camera) {
    auto* live = Receiver(camera);
    return live ? live->GetCameraViewportX() : 0;
}

int GetCameraViewportY(const CameraRef& camera) {
    auto* live = Receiver(camera);
    return live ? live->GetCameraViewportY() : 0;
}

int GetCameraViewportWidth(const CameraRef& camera) {
    auto* live = Receiver(camera);
    return live ? live->GetCameraViewportWidth() : 0;
}

int GetCameraViewportHeight(const CameraRef& camera) {
    auto* live = Receiver(camera);
    return live ? live->GetCameraViewportHeight() : 0;
}

float GetCameraZoom(const CameraRef& camera) {
    auto* live = Receiver(camera);
    return live ? live->GetCameraZoom() : 0.0f;
}

float GetCameraRangeNear(const CameraRef& camera) {
    auto* live = Receiver(camera);
    return live ? live->GetCameraRangeNear() : 0.0f;
}

float GetCameraRangeFar(const CameraRef& camera) {
    auto* live = Receiver(camera);
    return live ? live->GetCameraRangeFar() : 0.0f;
}

void CameraClsColor(const CameraRef& camera, float red, float green, float blue) {
    if (auto* live = Receiver(camera)) live->CameraClsColor(red, green, blue);
}

void CameraClsMode(const CameraRef& camera, int cls_color, int cls_zbuffer) {
    if (auto* live = Receiver(camera)) live->CameraClsMode(cls_color, cls_zbuffer);
}

void CameraRange(const CameraRef& camera, float near_range, float far_range) {
    if (auto* live = Receiver(camera)) live->CameraRange(near_range, far_range);
}

void CameraZoom(const CameraRef& camera, float zoom) {
    if (auto* live = Receiver(camera)) live->CameraZoom(zoom);
}

void CameraFogMode(const CameraRef& camera, int mode) {
    if (auto* live = Receiver(camera)) live->CameraFogMode(mode);
}

void CameraFogColor(const CameraRef& camera, float red, float green, float blue) {
    if (auto* live = Receiver(camera)) live->CameraFogColor(red, green, blue);
}

void CameraFogRange(const CameraRef& camera, float near_range, float far_range) {
    if (auto* live = Receiver(camera)) live->CameraFogRange(near_range, far_range);
}

void CameraProject(const CameraRef& camera, float x, float y, float z) {
    if (auto* live = Receiver(camera)) live->CameraProject(x, y, z);
}

// These read statics, not a camera, so they need no handle and return whatever the last projection
// on any camera stored.
float ProjectedX() {
    return TCamera::projected_x;
}

float ProjectedY() {
    return TCamera::projected_y;
}

float ProjectedZ() {
    return TCamera::projected_z;
}

int EntityInView(const EntityRef& entity, const CameraRef& camera) {
    auto* live = Receiver(camera);
    // A missing camera gives 0 before the entity is looked at.
    if (!live) return 0;
    // Truncated, but an entity partly inside (a value between 0 and 1) still counts as seen.
    const float value = live->EntityInView(Live(entity));
    // A value of 0.4 gives max(0, 1) = 1, 2.7 gives 2, and 0 or NaN fails the > 0 test and gives
    // 0. A value above 2^31 saturates to INT_MAX.
    return value > 0.0f ? std::max(truncateToInt(value), 1) : 0;
}

// The type goes to the factory unchanged; the mapping of other type values and the eight-light
// limit are the factory's.
LightRef CreateLight(int light_type, const EntityRef& parent) {
    return TLight::CreateLight(light_type, Live(parent));
}

void LightRange(const LightRef& light, float range) {
    if (auto* live = Receiver(light)) live->LightRange(range);
}

void LightColor(const LightRef& light, float red, float green, float blue) {
    if (auto* live = Receiver(light)) live->LightColor(red, green, blue);
}

void LightConeAngles(const LightRef& light, float inner_angle, float outer_angle) {
    if (auto* live = Receiver(light)) live->LightConeAngles(inner_angle, outer_angle);
}

// Every parameter is unnamed and ignored, so the result is 0 whatever mesh or light values are
// passed.
int LightMesh(const MeshRef& /*mesh*/, float /*red*/, float /*green*/, float /*blue*/,
              float /*range*/, float /*light_x*/, float /*light_y*/, float /*light_z*/) {
    return 0;
}

// The camera is not resolved or read; the result is 0 for any camera.
int CameraProjMode(const CameraRef& /*camera*/) {
    return 0;
}
