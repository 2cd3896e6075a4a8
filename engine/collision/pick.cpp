#include "engine/collision/pick.h"

#include "engine/collision/octree.h"
#include "engine/collision/triangle_blocks.h"
#include "engine/collision/triangle_reader.h"
#include "engine/engine_state.h"
#include "engine/flags.h"
#include "engine/global.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/sprite.h"
#include "engine/mesh/surface.h"
#include "engine/scene/camera.h"
#include "engine/scene/entity.h"
#include "platform/display.h"
#include "platform/mathfn.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

float& TPick::picked_x = engineState.world.results.picked_x;
float& TPick::picked_y = engineState.world.results.picked_y;
float& TPick::picked_z = engineState.world.results.picked_z;
float& TPick::picked_nx = engineState.world.results.picked_nx;
float& TPick::picked_ny = engineState.world.results.picked_ny;
float& TPick::picked_nz = engineState.world.results.picked_nz;
float& TPick::picked_time = engineState.world.results.picked_time;
std::weak_ptr<TEntity>& TPick::picked_ent = engineState.world.held.picked_ent;
SurfaceRef& TPick::picked_surface = engineState.world.results.picked_surface;
int& TPick::picked_triangle = engineState.world.results.picked_triangle;

namespace {

// The point carried from source's space to dest's (null: world).
TVector tformPoint(const TVector& p, const EntityPtr& source, const EntityPtr& dest) {
    return TEntity::TransformPoint(p, source, dest);
}

TVector worldPosition(const TEntity& e) {
    return TVector{e.EntityX(1), e.EntityY(1), e.EntityZ(1)};
}

// Length of the segment a -> b, or 0 when it has none to speak of (zero or not finite).
float segmentLength(const TVector& a, const TVector& b) {
    const float len = b.Subtract(a).Length();
    return (std::isfinite(len) && len > 0.0f) ? len : 0.0f;
}

// The outward normal of the box face nearest to hit; among equally near faces the later one in
// the order -x, +x, -y, +y, -z, +z.
TVector boxFaceNormal(const TVector& min, const TVector& size, const TVector& hit) {
    static const TVector kNormals[6] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                        {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    const float dist[6] = {std::fabs(min.x - hit.x), std::fabs(min.x + size.x - hit.x),
                           std::fabs(min.y - hit.y), std::fabs(min.y + size.y - hit.y),
                           std::fabs(min.z - hit.z), std::fabs(min.z + size.z - hit.z)};
    int face = 0;
    for (int k = 1; k < 6; ++k) {
        if (dist[k] <= dist[face]) face = k;
    }
    return kNormals[face];
}

// The camera whose pick is under way (null for the other picks): sprites are tested turned
// toward it, as it draws them.
const TEntity*& pickingCamera = engineState.world.counters.picking_camera;

// Calls fn(surface, triangle index, corners) for every triangle of every surface of the mesh,
// the corners placed by place(corner).
template <class Place, class Fn> void forEachTriangle(TMesh& mesh, Place place, Fn fn) {
    const int no_surfs = mesh.CountSurfaces();
    for (int s = 1; s <= no_surfs; ++s) {
        SurfaceRef surf = mesh.GetSurface(s);
        if (!surf) continue;
        const TriangleReader reader(*surf, mesh.DrawnCoords(*surf));
        const int no_tris = reader.Count();
        TVector c[3];
        for (int tri = 0; tri < no_tris; ++tri) {
            reader.Corners(tri, c);
            TVector corner[3] = {place(c[0]), place(c[1]), place(c[2])};
            fn(surf, tri, corner);
        }
    }
}

// The world sphere around the box the walks test of the mesh's octree root.
TSphere OctreeSphere(const TMesh& mesh) {
    const AABB& box = mesh.octree->WalkBox();
    const float size[3] = {box.max[0] - box.min[0], box.max[1] - box.min[1],
                           box.max[2] - box.min[2]};
    const float radius =
        std::sqrt(size[0] * size[0] + size[1] * size[1] + size[2] * size[2]) / 2.0f;
    TSphere sphere =
        mesh.WorldSphere((box.min[0] + box.max[0]) / 2.0f, (box.min[1] + box.max[1]) / 2.0f,
                         (box.min[2] + box.max[2]) / 2.0f, radius);
    // Rounding of the centre's carry and of the radius: never lose a hit on the sphere's rim.
    sphere.radius = sphere.radius * (1.0f + 1e-5f) + 1e-5f;
    return sphere;
}

// The one-sided segment-triangle test (TPick::IntersectSegmentTriangle), here where the
// per-triangle loops can have it inline.
inline int segmentTriangle(const TVector& p, const TVector& q, const TVector& a, const TVector& b,
                           const TVector& c, float& u, float& v, float& w, float& t) {
    const TVector ab = b.Subtract(a);
    const TVector ac = c.Subtract(a);
    const TVector qp = p.Subtract(q);
    const TVector n = ab.Cross(ac);
    const float d = qp.Dot(n);
    if (!(d > 0.0f)) return 0;
    const TVector ap = p.Subtract(a);
    float tt = ap.Dot(n);
    if (tt < 0.0f || tt > d) return 0;
    const TVector e = qp.Cross(ap);
    float vv = ac.Dot(e);
    if (vv < 0.0f || vv > d) return 0;
    float ww = -ab.Dot(e);
    if (ww < 0.0f || vv + ww > d) return 0;
    t = tt / d;
    v = vv / d;
    w = ww / d;
    u = 1.0f - v - w;
    return 1;
}

// The box around the segment a -> b.
AABB segmentBox(const TVector& a, const TVector& b) {
    return AABB{{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}};
}

// All ten results, for EntityVisible to put back.
struct PickResults {
    float x, y, z, nx, ny, nz, time;
    std::weak_ptr<TEntity> ent;
    SurfaceRef surface;
    int triangle;
};

} // namespace

// ---- Intersection tests ----

int TPick::IntersectSegmentSphere(const TVector& a, const TVector& b, const TVector& centre,
                                  float radius, float& t, TVector& hit) {
    const float len = segmentLength(a, b);
    if (len == 0.0f) return 0;
    const TVector d = b.Subtract(a).Divide(len);
    const TVector m = a.Subtract(centre);
    const float p = m.Dot(d);
    const float c = m.Dot(m) - radius * radius;
    if (c > 0.0f && p > 0.0f) return 0;
    const float disc = p * p - c;
    if (disc < 0.0f) return 0;
    float tt = -p - float(Sqr(double(disc)));
    if (tt < 0.0f) tt = 0.0f;
    if (tt > len) return 0;
    hit = a.Add(d.Multiply(tt));
    t = tt / len;
    return 1;
}

int TPick::IntersectSegmentTriangle(const TVector& p, const TVector& q, const TVector& a,
                                    const TVector& b, const TVector& c, float& u, float& v,
                                    float& w, float& t) {
    return segmentTriangle(p, q, a, b, c, u, v, w, t);
}

int TPick::IntersectSegmentAABB(const TVector& a, const TVector& b, float x, float y, float z,
                                float width, float height, float depth, float& t, TVector& hit) {
    const float len = segmentLength(a, b);
    if (len == 0.0f) return 0;
    const TVector d = b.Subtract(a).Divide(len);
    const float start[3] = {a.x, a.y, a.z};
    const float dir[3] = {d.x, d.y, d.z};
    const float lo[3] = {x, y, z};
    const float hi[3] = {x + width, y + height, z + depth};
    float tmin = 0.0f;
    float tmax = len;
    for (int i = 0; i < 3; ++i) {
        if (dir[i] == 0.0f) {
            // Parallel to this slab: inside it restricts nothing, outside it misses.
            if (start[i] < lo[i] || start[i] > hi[i]) return 0;
            continue;
        }
        float t1 = (lo[i] - start[i]) / dir[i];
        float t2 = (hi[i] - start[i]) / dir[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tmin) tmin = t1;
        if (t2 < tmax) tmax = t2;
        if (tmin > tmax) return 0;
    }
    hit = a.Add(d.Multiply(tmin));
    t = tmin / len;
    return 1;
}

// ---- Picks ----

void TPick::RecordHit(const EntityPtr& ent, const TVector& hit, const TVector& normal, float t) {
    picked_x = hit.x;
    picked_y = hit.y;
    picked_z = hit.z;
    picked_nx = normal.x;
    picked_ny = normal.y;
    picked_nz = normal.z;
    picked_time = t;
    picked_ent = ent;
}

bool TPick::PickTriangle(const TVector& a, const TVector& b, const TVector& t0, const TVector& t1,
                         const TVector& t2, const MeshPtr& mesh, const SurfaceRef& surf, int tri,
                         float& best, bool ties) {
    float u = 0.0f, v = 0.0f, w = 0.0f, t = 0.0f;
    if (!segmentTriangle(a, b, t0, t1, t2, u, v, w, t) || !(ties ? t <= best : t < best))
        return false;
    best = t;
    const TVector local = t0.Multiply(u).Add(t1.Multiply(v)).Add(t2.Multiply(w));
    TVector normal;
    if (surf) {
        const TVector n = mesh->DrawnTriangleNormal(*surf, tri);
        normal = TEntity::TransformNormal(n, mesh, nullptr);
    }
    RecordHit(mesh, tformPoint(local, mesh, nullptr), normal, t);
    picked_surface = surf;
    picked_triangle = tri;
    return true;
}

void TPick::PickSprite(const TVector& a, const TVector& b, const MeshPtr& mesh, const TMatrix& m,
                       float& best) {
    // Corners go through the matrix in the stored (z-negated) form and come back to world
    // command coordinates; a mirroring matrix turns their order, which is put back so the quad
    // is picked from the side it is drawn on.
    const bool mirrored = TSprite::MirrorsWinding(m);
    const auto world = [&m](const TVector& v) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        m.ApplyToPoint(v.x, v.y, -v.z, x, y, z);
        return TVector{x, y, -z};
    };
    forEachTriangle(*mesh, world, [&](const SurfaceRef& surf, int tri, TVector c[3]) {
        if (mirrored) std::swap(c[1], c[2]);
        float u = 0.0f, v = 0.0f, w = 0.0f, t = 0.0f;
        if (!segmentTriangle(a, b, c[0], c[1], c[2], u, v, w, t) || !(t <= best)) return;
        best = t;
        TVector normal = c[1].Subtract(c[0]).Cross(c[2].Subtract(c[0]));
        normal.Normalize();
        RecordHit(mesh, c[0].Multiply(u).Add(c[1].Multiply(v)).Add(c[2].Multiply(w)), normal, t);
        picked_surface = surf;
        picked_triangle = tri;
    });
}

int TPick::PickTriangles(const TVector& a, const TVector& b, const TOctree& tree,
                         std::span<const int> tris, const MeshPtr& mesh, float& best, int& order) {
    int result = 0;
    const AABB reach = segmentBox(a, b);
    for (int i : tris) {
        const OctreeTriangles::Triangle& t = tree.TriangleAt(i);
        const std::array<TVector, 3>& c = t.corners;
        // A hit as near as the best so far wins when it comes later in mesh order, as it does
        // on the plain mesh, where the triangles are tested in that order.
        if (MayMeetBox(reach, c[0], c[1], c[2]) &&
            PickTriangle(a, b, c[0], c[1], c[2], mesh, tree.SurfaceOf(t), t.tri, best, i > order)) {
            order = i;
            result = 1;
        }
    }
    return result;
}

EntityPtr TPick::Pick(float ax, float ay, float az, float bx, float by, float bz, float radius) {
    (void)radius;
    picked_ent.reset();
    picked_time = 1.0f;
    float best = 1.0f;
    const TVector a{ax, ay, az};
    const TVector b{bx, by, bz};
    if (!TEntity::entity_list) return nullptr;
    // Where each vertex of a posed mesh lies against the pick's box.
    std::vector<int> sides;

    for (const EntityPtr& ent : *TEntity::entity_list) {
        if (!ent || ent->pick_mode == NOPICK || ent->EntityHidden() != 0) continue;
        float t = 0.0f;
        TVector hit;

        if (ent->pick_mode == SPHEREPICK) {
            const TVector centre = worldPosition(*ent);
            if (IntersectSegmentSphere(a, b, centre, ent->radius_x, t, hit) && t <= best) {
                best = t;
                TVector n = hit.Subtract(centre);
                n.Normalize(); // a hit at the centre itself keeps a zero normal
                RecordHit(ent, hit, n, t);
            }
        } else if (ent->pick_mode == POLYGONPICK) {
            MeshPtr mesh = std::dynamic_pointer_cast<TMesh>(ent);
            if (!mesh) continue;
            if (const TSprite* sprite = mesh->AsSprite();
                sprite && sprite->view_mode != FREESPRITE) {
                PickSprite(a, b, mesh, sprite->PickMatrix(pickingCamera, a, b), best);
                continue;
            }
            // The octree holds the rest pose: a mesh drawn posed is picked on its posed
            // triangles instead.
            const bool tree = mesh->octree && !mesh->DrawsPosed();
            // The pre-test: around what the pick meets, the mesh as it is now (and as drawn),
            // not as last culled, or the geometry its octree was built from.
            const TSphere sphere = tree ? OctreeSphere(*mesh) : mesh->HitSphere();
            if (!IntersectSegmentSphere(a, b, sphere.centre, sphere.radius, t, hit)) continue;
            const TVector la = tformPoint(a, nullptr, mesh);
            const TVector lb = tformPoint(b, nullptr, mesh);
            if (tree) {
                float box_t = 1.0f;
                mesh->octree->OctPick(la, lb, mesh, best, box_t);
                continue;
            }
            const AABB reach = segmentBox(la, lb);
            ForMeshTrianglesNear(*mesh, reach, sides,
                                 [&](const SurfaceRef& surf, int tri, const TVector(&c)[3], int) {
                                     PickTriangle(la, lb, c[0], c[1], c[2], mesh, surf, tri, best,
                                                  true);
                                 });
        } else if (ent->pick_mode == BOXPICK) {
            const TVector pos = worldPosition(*ent);
            const TVector min{ent->box_x + pos.x, ent->box_y + pos.y, ent->box_z + pos.z};
            const TVector size{ent->box_w, ent->box_h, ent->box_d};
            if (IntersectSegmentAABB(a, b, min.x, min.y, min.z, size.x, size.y, size.z, t, hit) &&
                t <= best) {
                best = t;
                RecordHit(ent, hit, boxFaceNormal(min, size, hit), t);
            }
        }
    }
    return picked_ent.lock();
}

EntityPtr TPick::CameraPick(const CameraPtr& camera, float x, float y) {
    if (!camera) return nullptr;
    const double wy = double(GraphicsHeight()) - double(y);
    GLdouble nx = 0.0, ny = 0.0, nz = 0.0, fx = 0.0, fy = 0.0, fz = 0.0;
    const bool ok = gluUnProject(x, wy, 0.0, camera->mod_mat.data(), camera->proj_mat.data(),
                                 camera->viewport.data(), &nx, &ny, &nz) == GL_TRUE &&
                    gluUnProject(x, wy, 1.0, camera->mod_mat.data(), camera->proj_mat.data(),
                                 camera->viewport.data(), &fx, &fy, &fz) == GL_TRUE;
    if (!ok) {
        // Nothing to cast a ray from: the outcome of a pick that hits nothing.
        picked_ent.reset();
        picked_time = 1.0f;
        return nullptr;
    }
    pickingCamera = camera.get();
    EntityPtr picked =
        Pick(float(nx), float(ny), float(-nz), float(fx), float(fy), float(-fz), 0.0f);
    pickingCamera = nullptr;
    return picked;
}

EntityPtr TPick::EntityPick(const EntityPtr& entity, float range) {
    if (!entity) return nullptr;
    const TVector a = tformPoint(TVector{0.0f, 0.0f, 0.0f}, entity, nullptr);
    const TVector b = tformPoint(TVector{0.0f, 0.0f, range}, entity, nullptr);
    return Pick(a.x, a.y, a.z, b.x, b.y, b.z, 0.0f);
}

EntityPtr TPick::LinePick(float x, float y, float z, float dx, float dy, float dz, float radius) {
    return Pick(x, y, z, x + dx, y + dy, z + dz, radius);
}

int TPick::EntityVisible(const EntityPtr& src_entity, const EntityPtr& dest_entity) {
    if (!src_entity || !dest_entity) return 0;
    const PickResults saved{picked_x,  picked_y,    picked_z,   picked_nx,      picked_ny,
                            picked_nz, picked_time, picked_ent, picked_surface, picked_triangle};
    const TVector a = worldPosition(*src_entity);
    const TVector b = worldPosition(*dest_entity);
    const EntityPtr blocker = Pick(a.x, a.y, a.z, b.x, b.y, b.z, 0.0f);
    picked_x = saved.x;
    picked_y = saved.y;
    picked_z = saved.z;
    picked_nx = saved.nx;
    picked_ny = saved.ny;
    picked_nz = saved.nz;
    picked_time = saved.time;
    picked_ent = saved.ent;
    picked_surface = saved.surface;
    picked_triangle = saved.triangle;
    return blocker ? 0 : 1;
}

// ---- The pick mode of entities, and the camera method that forwards here ----

int EntityPickMode(TEntity& e, int mode, int obscurer_flag) {
    e.pick_mode = mode;
    e.obscurer = obscurer_flag;
    return 0;
}

EntityPtr TCamera::CameraPick(float x, float y) {
    return TPick::CameraPick(std::static_pointer_cast<TCamera>(self()), x, y);
}
