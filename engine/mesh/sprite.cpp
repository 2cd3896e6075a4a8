/*
 * Builds sprites and turns them toward the camera. CreateSprite makes the quad mesh, and the
 * setters only store settings. For each camera pass, UpdateSprites reads the camera's global
 * angles once and hands them to faceCamera for every sprite. faceCamera picks the angles with
 * ViewAngles, builds sprite_mat with FacingMatrix and records whether that matrix mirrors the
 * quad. The pitch, yaw and roll outputs are shared by reference across the whole pass. PickMatrix
 * and CullSphere rebuild the same drawn geometry for picks and culling.
 */
#include "engine/mesh/sprite.h"

#include "engine/flags.h"
#include "engine/mesh/surface.h"
#include "engine/texture/texture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

SpritePtr TSprite::CreateSprite(const EntityPtr& parent) {
    SpritePtr s = Make<TSprite>();
    s->class_name = "Sprite";
    s->PlaceNew(parent);
    SurfaceRef surf = s->CreateSurface(nullptr);
    // Texture v is 1 at y = -1 and 0 at y = 1, so the picture stands upright. The two triangles
    // share the diagonal from vertex 0 to vertex 2.
    surf->AddVertex(-1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    surf->AddVertex(-1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    surf->AddVertex(1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    surf->AddVertex(1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    surf->AddTriangle(0, 1, 2);
    surf->AddTriangle(0, 2, 3);
    s->EntityFX(1);
    return s;
}

SpritePtr TSprite::LoadSprite(const std::string& file, int flags, const EntityPtr& parent) {
    SpritePtr s = CreateSprite(parent);
    TextureRef texture = TTexture::LoadTexture(file, flags);
    s->EntityTexture(texture, 0, 0);
    // Without the alpha flag the texture is blended additively; with it, the sprite keeps its
    // default blend.
    if ((flags & ALPHATEXTURE) == 0) s->EntityBlend(ADDBRUSHBLEND);
    return s;
}

EntityPtr TSprite::CopyEntity(const EntityPtr& new_parent) {
    SpritePtr c = Make<TSprite>();
    c->CopyChildrenFrom(*this);
    c->PlaceCopy(*this, new_parent);
    c->CopyPlacementFields(*this);
    c->CopyMeshSettingsFrom(*this);
    // Assigning through the TSpriteSettings base copies only the sprite fields, including
    // sprite_mat, the drawn angles and mirrored. The copy therefore draws like the original until
    // the next camera pass.
    static_cast<TSpriteSettings&>(*c) = *this;
    // The box (TMeshBox) is worked out again from the shared quad when first asked.
    c->FinishCopy();
    return c;
}

int TSprite::RotateSprite(float a) {
    angle = a;
    return 0;
}

int TSprite::ScaleSprite(float x, float y) {
    scale_x = x;
    scale_y = y;
    return 0;
}

int TSprite::HandleSprite(float x, float y) {
    handle_x = x;
    handle_y = y;
    return 0;
}

int TSprite::SpriteViewMode(int mode) {
    view_mode = mode;
    return 0;
}

void TSprite::ViewAngles(int mode, float cam_pitch, float cam_yaw, float cam_roll, float& pitch,
                         float& yaw, float& roll) {
    switch (mode) {
    case FACINGSPRITE:
        pitch = cam_pitch;
        yaw = cam_yaw;
        roll = 0.0f;
        break;
    case ROLLINGSPRITE:
        pitch = cam_pitch;
        yaw = cam_yaw;
        roll = cam_roll;
        break;
    case UPRIGHTSPRITE:
        pitch = 0.0f;
        yaw = cam_yaw;
        roll = cam_roll;
        break;
    default:
        break; // the angles as they are
    }
}

// The steps apply to a quad point from last to first. Example: with handle (1, 0) and scale (2,
// 1), corner (1, 1) becomes (0, 1), then (0, 1), and is then rolled, pitched, yawed and moved to
// the position.
TMatrix TSprite::FacingMatrix(float pitch, float yaw, float roll) const {
    TMatrix m;
    m.LoadIdentity();
    if (parent.lock()) {
        // Placed where the hierarchy puts it; turned and sized in the world, so neither the
        // parents' turns nor their scales shape the quad.
        m.Translate(mat.grid[3][0], mat.grid[3][1], mat.grid[3][2]);
    } else {
        // At the top level the local position is also the global one.
        m.Translate(px, py, pz);
    }
    m.RotateYaw(yaw);
    m.RotatePitch(-pitch);
    m.RotateRoll(roll + angle);
    m.Scale(scale_x, scale_y, 1.0f);
    m.Translate(-handle_x, -handle_y, 0.0f);
    return m;
}

int TSprite::UpdateSpriteMat(const EntityPtr& cam, float& pitch, float& yaw, float& roll) {
    if (!cam) return 0;
    faceCamera(cameraAngles(*cam), pitch, yaw, roll);
    return 0;
}

TSprite::CameraAngles TSprite::cameraAngles(const TEntity& cam) {
    return {cam.EntityPitch(1), cam.EntityYaw(1), cam.EntityRoll(1)};
}

void TSprite::faceCamera(const CameraAngles& cam, float& pitch, float& yaw, float& roll) {
    if (view_mode == FREESPRITE) {
        sprite_mat = mat;
    } else {
        ViewAngles(view_mode, cam.pitch, cam.yaw, cam.roll, pitch, yaw, roll);
        drawn_pitch = pitch;
        drawn_yaw = yaw;
        drawn_roll = roll;
        sprite_mat = FacingMatrix(pitch, yaw, roll);
    }
    // This runs for mode 2 as well, so an entity matrix with a negative determinant also flips the
    // front face.
    mirrored = MirrorsWinding(sprite_mat);
}

bool TSprite::MirrorsWinding(const TMatrix& m) {
    return m.Determinant3() < 0.0;
}

TMatrix TSprite::PickMatrix(const TEntity* cam, const TVector& from, const TVector& to) const {
    if (view_mode == FREESPRITE) return mat;
    // Starting from the drawn angles means a mode that ViewAngles leaves untouched is picked
    // exactly as it was last drawn.
    float pitch = drawn_pitch, yaw = drawn_yaw, roll = drawn_roll;
    if (cam) {
        const CameraAngles c = cameraAngles(*cam);
        ViewAngles(view_mode, c.pitch, c.yaw, c.roll, pitch, yaw, roll);
    } else {
        // A camera at the line's start looking along it.
        const TVector d = to.Subtract(from);
        ViewAngles(view_mode, TVector::VectorPitch(d.x, d.y, d.z),
                   TVector::VectorYaw(d.x, d.y, d.z), 0.0f, pitch, yaw, roll);
    }
    return FacingMatrix(pitch, yaw, roll);
}

int TSprite::UpdateSprites(const EntityPtr& cam, const TList<MeshPtr>& list) {
    std::vector<TMesh*> meshes;
    meshes.reserve(std::size_t(list.Count()));
    list.ForEachWhileUnchanged([&meshes](const MeshPtr& m) { meshes.push_back(m.get()); });
    return UpdateSprites(cam, meshes);
}

int TSprite::UpdateSprites(const EntityPtr& cam, std::span<TMesh* const> meshes) {
    if (!cam) return 0;
    // The camera's global angles are read once for the pass, not once a sprite.
    const CameraAngles angles = cameraAngles(*cam);
    // These angles are shared across the loop, so a sprite of an unlisted mode inherits the
    // previous sprite's angles, or 0 for the first sprite.
    float pitch = 0.0f, yaw = 0.0f, roll = 0.0f;
    for (TMesh* m : meshes) {
        if (TSprite* s = m ? m->AsSprite() : nullptr) s->faceCamera(angles, pitch, yaw, roll);
    }
    return 0;
}

TSphere TSprite::CullSphere() const {
    // A non-negative cull_radius, the fixed radius, goes to the mesh sphere; only a negative or
    // NaN cull_radius reaches the computation below.
    if (view_mode == FREESPRITE || !(cull_radius >= 0.0f)) return TMesh::CullSphere();
    // The drawing matrix is position x rotation x Scale(scale_x, scale_y, 1) x Translate(-handle):
    // a box point v lands at the sprite's global position plus a rotation of
    // ((v.x - handle_x) scale_x, (v.y - handle_y) scale_y, v.z).
    const float dx = std::max(std::fabs(min_x - handle_x), std::fabs(max_x - handle_x)) * scale_x;
    // Example: a box with x from -1 to 1, handle_x 0.5 and scale_x 2 gives dx = max(1.5, 0.5) * 2
    // = 3.
    const float dy = std::max(std::fabs(min_y - handle_y), std::fabs(max_y - handle_y)) * scale_y;
    // z is neither shifted by the handle nor scaled, since Scale's z factor is 1.
    const float dz = std::max(std::fabs(min_z), std::fabs(max_z));
    TSphere sphere;
    sphere.centre.x = EntityX(1);
    sphere.centre.y = EntityY(1);
    sphere.centre.z = EntityZ(1);
    // Rotation keeps lengths, so this radius bounds the quad for every camera direction.
    sphere.radius = float(std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz));
    return sphere;
}
