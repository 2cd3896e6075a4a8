// What the collision files share of an entity's collision state and of the ellipsoid spaces:
// global and sweep-start positions, radii, per-axis arithmetic and the swept box.
#pragma once

#include "engine/math/geometry.h"
#include "engine/math/vector.h"
#include "engine/scene/entity.h"

#include <algorithm>
#include <cmath>

namespace collision_space {

inline TVector GlobalPosition(const TEntity& e) {
    return TVector{e.EntityX(1), e.EntityY(1), e.EntityZ(1)};
}

inline TVector OldPosition(const TEntity& e) {
    return TVector{e.old_x, e.old_y, e.old_z};
}

// The entity's global position becomes the start of its next sweep.
inline void KeepSweepStart(TEntity& e) {
    e.old_x = e.EntityX(1);
    e.old_y = e.EntityY(1);
    e.old_z = e.EntityZ(1);
    e.old_known = true;
}

inline bool Finite(const TVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A usable ellipsoid: every half-axis positive and finite.
inline bool UsableRadii(const TVector& r) {
    return Finite(r) && r.x > 0.0f && r.y > 0.0f && r.z > 0.0f;
}

inline TVector SourceRadii(const TEntity& e) {
    return TVector{std::fabs(e.radius_x), std::fabs(e.radius_y), std::fabs(e.radius_z)};
}

// Per-axis quotient a / b.
inline TVector DivideAxes(const TVector& a, const TVector& b) {
    return TVector{a.x / b.x, a.y / b.y, a.z / b.z};
}

inline TVector MultiplyAxes(const TVector& a, const TVector& b) {
    return TVector{a.x * b.x, a.y * b.y, a.z * b.z};
}

// True when e's global position differs from where the last pass left it.
inline bool Moved(const TEntity& e) {
    return e.EntityX(1) != e.old_x || e.EntityY(1) != e.old_y || e.EntityZ(1) != e.old_z;
}

inline AABB PaddedBox(const TVector& a, const TVector& b, const TVector& pad) {
    AABB box;
    const float lo[3] = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    const float hi[3] = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    const float p[3] = {pad.x, pad.y, pad.z};
    for (int i = 0; i < 3; ++i) {
        box.min[i] = lo[i] - p[i];
        box.max[i] = hi[i] + p[i];
    }
    return box;
}

inline float MaxAbs(const TVector& v) {
    return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

} // namespace collision_space
