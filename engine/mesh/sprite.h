// TSprite: a mesh of one flat 2x2 quad that is turned toward the camera each time a camera
// renders it.
//
// A sprite adds to its mesh a rotation about the view axis, a 2D scale, a handle and a view
// mode. For every camera pass the renderer calls UpdateSprites, which builds each sprite's
// drawing matrix (`sprite_mat`) from the camera's global angles; mesh drawing uses it in
// place of the entity matrix. The sprite's own global matrix (`mat`) stays the ordinary entity
// matrix for the hierarchy and collisions; polygon picks test the quad as it is drawn
// (PickMatrix).
//
// View modes: 1 (the default) faces the camera with its pitch and yaw; 2 keeps the sprite's own
// orientation (its entity matrix); 3 takes the camera's pitch, yaw and roll; 4 its yaw and roll.
// Any other mode sets no angles: the sprite takes those left by the sprite handled before it in
// the same pass (0 for the first).
//
// What each mode takes from the entity and its parents: every mode stands the quad at the
// sprite's global position (so parents move it). Modes other than 2 turn it by the camera's
// angles alone and size it by ScaleSprite alone: the turns and scales of the sprite's entity and
// of its parents do not shape it, so under any parent it stays the square (or rectangle) it is
// at the top level. Mode 2 draws the quad under the entity's global matrix: the entity's and
// its parents' turns and scales all shape it, and ScaleSprite, RotateSprite and HandleSprite do
// not.
//
// A negative ScaleSprite factor (one or the other) mirrors the picture; the mirrored quad is
// drawn and picked from the camera's side as the plain one is.
#pragma once

#include "engine/flags.h"
#include "engine/handle_access.h"
#include "engine/math/vector.h"
#include "engine/mesh/mesh.h"
#include "platform/collections.h"

#include <span>
#include <string>

// A sprite's own settings and its drawing state: a sprite's copy takes them whole.
struct TSpriteSettings {
    // The matrix the sprite is drawn with; all elements 0 until set.
    TMatrix sprite_mat;
    // Rotation in degrees about the view axis, added to the roll.
    float angle = 0.0f;
    // Width and height scale of the quad.
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    // The quad point (in quad units, -1..1 spans it) placed at the sprite's position.
    float handle_x = 0.0f;
    float handle_y = 0.0f;
    int view_mode = FACINGSPRITE;
    // The angles the last UpdateSpriteMat drew with (0 before the first), and whether that
    // drawing matrix mirrors the quad (its winding then turns, and drawing takes the other face
    // as the front).
    float drawn_pitch = 0.0f, drawn_yaw = 0.0f, drawn_roll = 0.0f;
    bool mirrored = false;
};

class TSprite : public TMesh, public TSpriteSettings {
  public:
    // A new sprite (class "Sprite") under parent (null: at the top level): one surface without
    // a brush holding the quad from (-1, -1) to (1, 1) at z 0 as two triangles, full-bright.
    static SpritePtr CreateSprite(const EntityPtr& parent);
    // CreateSprite, then the texture LoadTexture(file, flags) on layer 0 at frame 0 and, when
    // flags lack bit 2 (alpha), additive blending (3). A sprite is returned also when the
    // texture cannot be loaded.
    static SpritePtr LoadSprite(const std::string& file, int flags, const EntityPtr& parent);

    // A copy of the sprite and its descendants under parent: shares the surfaces, copies the
    // brush, placement, fade, collision and pick settings, the drawing matrix and the sprite
    // settings; its bounds are recomputed on first use. The copy is shown.
    EntityPtr CopyEntity(const EntityPtr& parent) override;
    const TMatrix& DrawMatrix() const override { return sprite_mat; }
    bool DrawMirrored() const override { return mirrored; }
    TSprite* AsSprite() override { return this; }

    // Setters; each returns 0 and takes effect at the next camera pass.
    int RotateSprite(float angle);
    int ScaleSprite(float x, float y);
    int HandleSprite(float x, float y);
    // Any integer is stored (see the header comment).
    int SpriteViewMode(int mode);

    // Builds sprite_mat for the camera. pitch, yaw and roll are the angles of the pass: a
    // sprite of mode 1, 3 or 4 sets them from the camera, one of another mode uses them as
    // they are; mode 2 takes the entity matrix. A null camera changes nothing. Returns 0.
    int UpdateSpriteMat(const EntityPtr& cam, float& pitch, float& yaw, float& roll);
    // The angles a sprite of the view mode takes from a camera whose global angles are
    // (cam_pitch, cam_yaw, cam_roll): modes 1, 3 and 4 set pitch, yaw and roll as the header
    // says; other modes leave them as they are.
    static void ViewAngles(int mode, float cam_pitch, float cam_yaw, float cam_roll, float& pitch,
                           float& yaw, float& roll);
    // The drawing matrix of the modes other than 2 for the view angles: at the sprite's global
    // position, turned by yaw, pitch and roll + angle, scaled by ScaleSprite, the handle on the
    // position.
    TMatrix FacingMatrix(float pitch, float yaw, float roll) const;
    // True when the matrix's upper 3x3 part turns the handedness (a negative determinant).
    static bool MirrorsWinding(const TMatrix& m);
    // The matrix a polygon pick from `from` to `to` (world, command coordinates) tests the quad
    // under, as it is drawn: mode 2 the entity matrix; modes 1, 3 and 4 facing cam (a camera
    // pick: the camera's global angles now) or, for a line pick (cam null), facing a camera at
    // `from` that looks along the line with no roll; other modes with the angles they were last
    // drawn with. Always at the sprite's present position.
    TMatrix PickMatrix(const TEntity* cam, const TVector& from, const TVector& to) const;
    // The renderer's per-camera step: UpdateSpriteMat for every sprite of the render list, in
    // order, with angles that start at 0 for the pass. Other meshes are passed over. Returns 0.
    static int UpdateSprites(const EntityPtr& cam, const TList<MeshPtr>& list);
    static int UpdateSprites(const EntityPtr& cam, std::span<TMesh* const> meshes);

    // The sphere around what UpdateSpriteMat draws, for every camera direction: centred on the
    // sprite's global position, reaching the box corner farthest from the handle after the
    // sprite scale. Mode 2, which draws with the entity matrix, and a fixed cull radius take the
    // mesh's sphere.
    TSphere CullSphere() const override;

  protected:
    TSprite() : TMesh(kSpriteKind) {}

  private:
    // A camera's global pitch, yaw and roll.
    struct CameraAngles {
        float pitch, yaw, roll;
    };
    static CameraAngles cameraAngles(const TEntity& cam);
    // UpdateSpriteMat with the camera's angles already read.
    void faceCamera(const CameraAngles& cam, float& pitch, float& yaw, float& roll);
};
