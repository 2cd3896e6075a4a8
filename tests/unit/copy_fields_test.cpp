// What a copy takes, field by field, for every kind of entity and for surfaces, brushes and key
// tracks: every field of the source is given a value unlike any default, and the copy must read
// the source's value in each field it takes and must not read it in each field it leaves. The
// tables below name every per-instance field of each class; a field added to a class belongs in
// its table, with the kinds whose copies take it, and the last test, which reads the classes'
// fields from their headers, fails until it is there.
#include "engine/animation/bone.h"
#include "engine/collision/collision.h"
#include "engine/collision/octree.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/sprite.h"
#include "engine/mesh/surface.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/pivot.h"
#include "engine/texture/brush.h"
#include "engine/texture/texture.h"

#include "tests/unit/class_fields.h"

#include "bone_fixture.h"
#include "entity_fixture.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- A value unlike any default for each type of field (k keeps the fields apart), and a
// printable form of it to compare ----

void Stamp(float& v, int k) {
    v = 100.5f + float(k);
}
void Stamp(int& v, int k) {
    v = 1000 + k;
}
void Stamp(std::uint64_t& v, int k) {
    v = 5000u + std::uint64_t(k);
}
void Stamp(bool& v, int) {
    v = true;
}
void Stamp(std::string& v, int k) {
    v = "stamp" + std::to_string(k);
}
void Stamp(TMatrix& m, int k) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.grid[i][j] = float(k + 4 * i + j) + 0.25f;
}
void Stamp(TFrameTable& t, int k) {
    t.resize(3);
    for (std::size_t i = 0; i < 3; ++i) t[i] = k + int(i);
}
template <class T> void Stamp(std::vector<T>& v, int k) {
    v = {T(k), T(k + 1), T(k + 2)};
}
template <class T> void Stamp(TSharedArray<T>& v, int k) {
    v = std::vector<T>{T(k), T(k + 1)};
}
template <class T, std::size_t N> void Stamp(std::array<T, N>& a, int k) {
    for (std::size_t i = 0; i < N; ++i) a[i] = T(k + int(i));
}
template <std::size_t N, std::size_t M> void Stamp(float (&a)[N][M], int k) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < M; ++j) a[i][j] = float(k + int(i * M + j));
}
void Stamp(TAnimKey& key, int k) {
    key = TAnimKey{k, {float(k), 1, 2, 3}};
}
void Stamp(std::vector<TAnimKey>& v, int k) {
    v.resize(2);
    Stamp(v[0], k);
    Stamp(v[1], k + 1);
}
void Stamp(AnimationKeysRef& keys, int k) {
    auto made = std::make_shared<TAnimationKeys>();
    made->frames = k;
    keys = made;
}
void Stamp(std::shared_ptr<const TSkinMap>& map, int k) {
    auto made = std::make_shared<TSkinMap>();
    made->first = {0, k};
    map = made;
}
void Stamp(std::vector<std::shared_ptr<TCollisionImpact>>& impacts, int k) {
    auto hit = std::make_shared<TCollisionImpact>();
    hit->x = float(k);
    impacts = {hit};
}
void Stamp(std::array<TextureRef, TBrush::kMaxLayers>& layers, int) {
    for (auto& t : layers) t = std::make_shared<TTexture>();
}
void Stamp(std::shared_ptr<TOctree>& octree, int) {
    octree = std::make_shared<TOctree>();
}
void Stamp(BrushRef& brush, int k) {
    brush = std::make_shared<TBrush>();
    brush->red = float(k);
}

// Declared before any is defined, so each finds the others.
template <class T> std::string Show(const T& v);
std::string Show(const TMatrix& m);
std::string Show(const TFrameTable& t);
std::string Show(const TAnimKey& key);
template <class T> std::string Show(const std::vector<T>& v);
template <class T> std::string Show(const TSharedArray<T>& v);
template <class T, std::size_t N> std::string Show(const std::array<T, N>& a);
template <std::size_t N, std::size_t M> std::string Show(const float (&a)[N][M]);
template <class T> std::string Show(const std::shared_ptr<T>& p);

template <class T> std::string Show(const T& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}
std::string Show(const TMatrix& m) {
    std::ostringstream out;
    for (const auto& row : m.grid)
        for (float x : row) out << x << ' ';
    return out.str();
}
std::string Show(const TFrameTable& t) {
    return Show(t.ToVector());
}
template <class T> std::string Show(const std::vector<T>& v) {
    std::ostringstream out;
    out << v.size() << ':';
    for (const T& x : v) out << ' ' << Show(x);
    return out.str();
}
template <class T> std::string Show(const TSharedArray<T>& v) {
    return Show(v.Items());
}
template <class T, std::size_t N> std::string Show(const std::array<T, N>& a) {
    return Show(std::vector<T>(a.begin(), a.end()));
}
template <std::size_t N, std::size_t M> std::string Show(const float (&a)[N][M]) {
    std::ostringstream out;
    for (const auto& row : a)
        for (float x : row) out << x << ' ';
    return out.str();
}
std::string Show(const TAnimKey& key) {
    return Show(key.frame) + "@" + Show(std::vector<float>(key.v, key.v + 4));
}
// Handles compare by the object they reach: a shared object reads the same, a copy does not.
template <class T> std::string Show(const std::shared_ptr<T>& p) {
    std::ostringstream out;
    out << static_cast<const void*>(p.get());
    return out.str();
}

// One field of class C: how to give it a value unlike its default, and how to read it.
template <class C> struct Field {
    std::string name;
    void (*stamp)(C&, int);
    std::string (*show)(const C&);
};
#define FIELD(C, f)                                                                                \
    Field<C> {                                                                                     \
#f, [](C & e, int k) { Stamp(e.f, k); }, [](const C& e) { return Show(e.f); }              \
    }

// What the copy reads in a field: the source's value, or not the source's value.
enum class Takes { kCopied, kLeft };

template <class C> void StampAll(C& src, const std::vector<Field<C>>& fields, int base) {
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i].stamp(src, base + 10 * int(i));
}

template <class C>
void ExpectTaken(const C& src, const C& copy, const Field<C>& field, Takes takes,
                 const std::string& what) {
    const std::string from = field.show(src), to = field.show(copy);
    if (takes == Takes::kCopied)
        EXPECT_EQ(to, from) << what << ": the copy takes " << field.name;
    else
        EXPECT_NE(to, from) << what << ": the copy leaves " << field.name;
}

// ---- Entities ----

enum Kind : unsigned { kPivot = 1, kCamera = 2, kLight = 4, kMesh = 8, kSprite = 16, kBone = 32 };
constexpr unsigned kAllKinds = kPivot | kCamera | kLight | kMesh | kSprite | kBone;

struct EntityRow {
    Field<TEntity> field;
    unsigned copied_by; // the kinds whose copies take the field
};

// Every per-instance field of TEntity but the scene-graph links (`child_list`, `parent`,
// `entity_link`), the matrix that placing the copy builds (`mat`, `mat_from_locals`) and the
// brush, which the tests below look at on their own.
const std::vector<EntityRow>& EntityRows() {
    constexpr unsigned kMeshKinds = kMesh | kSprite;
    constexpr unsigned kPlacementKinds = kAllKinds;
    constexpr unsigned kPickKinds = kAllKinds & ~kBone;
    constexpr unsigned kCollisionKinds = kAllKinds;
    static const std::vector<EntityRow> rows = {
        {FIELD(TEntity, px), kPlacementKinds},
        {FIELD(TEntity, py), kPlacementKinds},
        {FIELD(TEntity, pz), kPlacementKinds},
        {FIELD(TEntity, sx), kPlacementKinds},
        {FIELD(TEntity, sy), kPlacementKinds},
        {FIELD(TEntity, sz), kPlacementKinds},
        {FIELD(TEntity, rx), kPlacementKinds},
        {FIELD(TEntity, ry), kPlacementKinds},
        {FIELD(TEntity, rz), kPlacementKinds},
        {FIELD(TEntity, qw), kPlacementKinds},
        {FIELD(TEntity, qx), kPlacementKinds},
        {FIELD(TEntity, qy), kPlacementKinds},
        {FIELD(TEntity, qz), kPlacementKinds},
        {FIELD(TEntity, name), kPlacementKinds},
        {FIELD(TEntity, class_name), kPlacementKinds},
        {FIELD(TEntity, order), kPlacementKinds},
        {FIELD(TEntity, cull_radius), kPickKinds},
        {FIELD(TEntity, radius_x), kCollisionKinds},
        {FIELD(TEntity, radius_y), kCollisionKinds},
        {FIELD(TEntity, radius_z), kCollisionKinds},
        {FIELD(TEntity, box_x), kCollisionKinds},
        {FIELD(TEntity, box_y), kCollisionKinds},
        {FIELD(TEntity, box_z), kCollisionKinds},
        {FIELD(TEntity, box_w), kCollisionKinds},
        {FIELD(TEntity, box_h), kCollisionKinds},
        {FIELD(TEntity, box_d), kCollisionKinds},
        {FIELD(TEntity, pick_mode), kCollisionKinds},
        {FIELD(TEntity, obscurer), kCollisionKinds},
        {FIELD(TEntity, auto_fade), kMeshKinds},
        {FIELD(TEntity, fade_near), kMeshKinds},
        {FIELD(TEntity, fade_far), kMeshKinds},
        {FIELD(TEntity, collision_type), kCollisionKinds},
        {FIELD(TEntity, anim), kMesh},
        {FIELD(TEntity, anim_render), kMesh},
        {FIELD(TEntity, anim_mode), kMesh},
        {FIELD(TEntity, anim_time), kMesh},
        {FIELD(TEntity, anim_speed), kMesh},
        {FIELD(TEntity, anim_seq), kMesh},
        {FIELD(TEntity, anim_trans), kMesh},
        {FIELD(TEntity, anim_dir), kMesh},
        {FIELD(TEntity, anim_seqs_first), kMesh},
        {FIELD(TEntity, anim_seqs_last), kMesh},
        {FIELD(TEntity, no_seqs), kMesh},
        {FIELD(TEntity, anim_update), kMesh},
        // Shown, drawn, freed and collided afresh: state of the source's own life.
        {FIELD(TEntity, hide), 0},
        {FIELD(TEntity, alpha_order), 0},
        {FIELD(TEntity, fade_alpha), 0},
        {FIELD(TEntity, no_collisions), 0},
        {FIELD(TEntity, collision), 0},
        {FIELD(TEntity, old_x), 0},
        {FIELD(TEntity, old_y), 0},
        {FIELD(TEntity, old_z), 0},
        {FIELD(TEntity, old_known), 0},
    };
    return rows;
}

const std::vector<Field<TCamera>>& CameraCopied() {
    static const std::vector<Field<TCamera>> rows = {
        FIELD(TCamera, vx),
        FIELD(TCamera, vy),
        FIELD(TCamera, vwidth),
        FIELD(TCamera, vheight),
        FIELD(TCamera, scissored),
        FIELD(TCamera, sx),
        FIELD(TCamera, sy),
        FIELD(TCamera, swidth),
        FIELD(TCamera, sheight),
        FIELD(TCamera, viewport_set),
        FIELD(TCamera, rows_height),
        FIELD(TCamera, cls_r),
        FIELD(TCamera, cls_g),
        FIELD(TCamera, cls_b),
        FIELD(TCamera, cls_color),
        FIELD(TCamera, cls_zbuffer),
        FIELD(TCamera, range_near),
        FIELD(TCamera, range_far),
        FIELD(TCamera, zoom),
        FIELD(TCamera, fog_mode),
        FIELD(TCamera, fog_r),
        FIELD(TCamera, fog_g),
        FIELD(TCamera, fog_b),
        FIELD(TCamera, fog_range_near),
        FIELD(TCamera, fog_range_far),
    };
    return rows;
}
// What the last Update read back: the copy's own first Update fills them.
const std::vector<Field<TCamera>>& CameraLeft() {
    static const std::vector<Field<TCamera>> rows = {
        FIELD(TCamera, mod_mat), FIELD(TCamera, proj_mat),        FIELD(TCamera, viewport),
        FIELD(TCamera, frustum), FIELD(TCamera, scissor_frustum),
    };
    return rows;
}

const std::vector<Field<TLight>>& LightCopied() {
    static const std::vector<Field<TLight>> rows = {
        FIELD(TLight, light_type), FIELD(TLight, range), FIELD(TLight, red),
        FIELD(TLight, green),      FIELD(TLight, blue),  FIELD(TLight, inner_ang),
        FIELD(TLight, outer_ang),
    };
    return rows;
}

// The mesh fields that both mesh kinds' tables share; the surface lists, the animated surfaces
// and the bones are looked at below.
struct MeshRow {
    Field<TMesh> field;
    unsigned copied_by;
};
const std::vector<MeshRow>& MeshRows() {
    static const std::vector<MeshRow> rows = {
        // A sprite's box is worked out again on first use.
        {FIELD(TMesh, min_x), kMesh},
        {FIELD(TMesh, min_y), kMesh},
        {FIELD(TMesh, min_z), kMesh},
        {FIELD(TMesh, max_x), kMesh},
        {FIELD(TMesh, max_y), kMesh},
        {FIELD(TMesh, max_z), kMesh},
        // Shared by a mesh and its copies; a sprite has none.
        {FIELD(TMesh, skin_map), kMesh},
        {FIELD(TMesh, octree), kMesh},
        // The copy works out its own box.
        {FIELD(TMesh, bounds_dirty), 0},
        {FIELD(TMesh, bounds_revision), 0},
    };
    return rows;
}

const std::vector<Field<TSprite>>& SpriteCopied() {
    static const std::vector<Field<TSprite>> rows = {
        FIELD(TSprite, sprite_mat), FIELD(TSprite, angle),       FIELD(TSprite, scale_x),
        FIELD(TSprite, scale_y),    FIELD(TSprite, handle_x),    FIELD(TSprite, handle_y),
        FIELD(TSprite, view_mode),  FIELD(TSprite, drawn_pitch), FIELD(TSprite, drawn_yaw),
        FIELD(TSprite, drawn_roll), FIELD(TSprite, mirrored),
    };
    return rows;
}

// Every field of a bone's own (the key track and the vertex influences are shared, the rest
// copied), but `pose_local`'s transform, which the test reads through UpdateMat.
const std::vector<Field<TBone>>& BoneCopied() {
    static const std::vector<Field<TBone>> rows = {
        FIELD(TBone, rest_px),        FIELD(TBone, rest_py),  FIELD(TBone, rest_pz),
        FIELD(TBone, rest_sx),        FIELD(TBone, rest_sy),  FIELD(TBone, rest_sz),
        FIELD(TBone, rest_rx),        FIELD(TBone, rest_ry),  FIELD(TBone, rest_rz),
        FIELD(TBone, rest_qw),        FIELD(TBone, rest_qx),  FIELD(TBone, rest_qy),
        FIELD(TBone, rest_qz),        FIELD(TBone, no_verts), FIELD(TBone, verts_id),
        FIELD(TBone, verts_w),        FIELD(TBone, keys),     FIELD(TBone, inv_mat),
        FIELD(TBone, skin_mat),       FIELD(TBone, pose_x),   FIELD(TBone, pose_y),
        FIELD(TBone, pose_z),         FIELD(TBone, pose_sx),  FIELD(TBone, pose_sy),
        FIELD(TBone, pose_sz),        FIELD(TBone, pose_qw),  FIELD(TBone, pose_qx),
        FIELD(TBone, pose_qy),        FIELD(TBone, pose_qz),  FIELD(TBone, pose_local),
        FIELD(TBone, has_pose_local),
    };
    return rows;
}

class CopyFieldsTest : public SceneTest {
  protected:
    // The source: under a parent of its own with one child, its brush changed, and then every
    // TEntity field of the table stamped (last, as a freed entity would take no parent).
    void prepare(const EntityPtr& src) {
        src->EntityParent(old_parent, 0);
        child = TPivot::CreatePivot(src);
        src->EntityColor(10, 20, 30);
        StampAll(*src, entityFields(), 0);
    }

    // The copy of src under new_parent, made with its member as the command makes it. No
    // command copies a freed entity: the source takes its flag and its impact count back once
    // copied, so that clearing the scene frees it.
    EntityPtr copyOf(const EntityPtr& src) {
        EntityPtr copy = src->CopyEntity(new_parent);
        src->freed = false;
        src->no_collisions = int(src->collision.size());
        return copy;
    }

    // The table's fields, and the freed flag: the copy is made of a freed source (no command
    // does, but nothing of the source's end may pass to it) and the flag put back afterwards.
    static std::vector<Field<TEntity>> entityFields() {
        std::vector<Field<TEntity>> f;
        for (const EntityRow& r : EntityRows()) f.push_back(r.field);
        f.push_back(FIELD(TEntity, freed));
        return f;
    }

    // The copy: the fields of the table as the kind's copy takes them, links of its own, and
    // the brush as its kind copies it.
    void expectEntityCopy(const EntityPtr& src, const EntityPtr& copy, Kind kind,
                          const std::string& what) {
        ASSERT_TRUE(copy) << what;
        for (const EntityRow& r : EntityRows()) {
            ExpectTaken<TEntity>(*src, *copy, r.field,
                                 (r.copied_by & kind) ? Takes::kCopied : Takes::kLeft, what);
        }
        // The fields a copy starts afresh.
        EXPECT_EQ(copy->hide, 0) << what;
        EXPECT_FALSE(copy->freed) << what;
        EXPECT_EQ(copy->no_collisions, 0) << what;
        EXPECT_TRUE(copy->collision.empty()) << what;
        EXPECT_FALSE(copy->old_known) << what;
        // Its own place in the graph and in the entity list.
        EXPECT_EQ(copy->GetParent(), new_parent) << what;
        EXPECT_EQ(new_parent->GetChild(new_parent->CountChildren()), copy) << what;
        EXPECT_EQ(src->GetParent(), old_parent) << what;
        EXPECT_EQ(old_parent->CountChildren(), 1) << what;
        ASSERT_EQ(copy->CountChildren(), 1) << what;
        EXPECT_NE(copy->GetChild(1), child) << what;
        EXPECT_EQ(copy->GetChild(1)->GetParent(), copy) << what;
        EXPECT_EQ(src->GetChild(1), child) << what;
        EXPECT_EQ(src->CountChildren(), 1) << what;
        EXPECT_TRUE(inList(copy)) << what;
        EXPECT_FALSE(copy->entity_link.expired()) << what;
        EXPECT_NE(copy->entity_link.lock(), src->entity_link.lock()) << what;
        // Mesh kinds take their own copy of a changed brush; the others share the default.
        if (kind == kMesh || kind == kSprite) {
            EXPECT_NE(copy->brush.Read(), src->brush.Read()) << what;
            EXPECT_EQ(TBrush::CompareBrushes(copy->brush.Read()->Copy(), src->brush.Read()->Copy()),
                      1)
                << what;
        } else {
            EXPECT_TRUE(copy->brush.SharesDefault()) << what;
        }
    }

    PivotPtr old_parent = TPivot::CreatePivot(nullptr);
    PivotPtr new_parent = TPivot::CreatePivot(nullptr);
    PivotPtr child;
};

TEST_F(CopyFieldsTest, PivotsTakeThePlacementAndPickSettings) {
    PivotPtr src = TPivot::CreatePivot(nullptr);
    prepare(src);
    expectEntityCopy(src, copyOf(src), kPivot, "pivot");
}

TEST_F(CopyFieldsTest, CamerasTakeTheirSettingsButNotTheReadBackView) {
    CameraPtr src = TCamera::CreateCamera(nullptr);
    prepare(src);
    StampAll(*src, CameraCopied(), 7);
    StampAll(*src, CameraLeft(), 9);
    auto copy = std::dynamic_pointer_cast<TCamera>(copyOf(src));
    expectEntityCopy(src, copy, kCamera, "camera");
    ASSERT_TRUE(copy);
    for (const auto& f : CameraCopied()) ExpectTaken(*src, *copy, f, Takes::kCopied, "camera");
    for (const auto& f : CameraLeft()) ExpectTaken(*src, *copy, f, Takes::kLeft, "camera");
    EXPECT_TRUE(TCamera::cam_list->Contains(copy));
}

TEST_F(CopyFieldsTest, LightsTakeTheirSettingsAndAPlaceOfTheirOwn) {
    LightPtr src = TLight::CreateLight(2, nullptr);
    prepare(src);
    StampAll(*src, LightCopied(), 7);
    auto copy = std::dynamic_pointer_cast<TLight>(copyOf(src));
    expectEntityCopy(src, copy, kLight, "light");
    ASSERT_TRUE(copy);
    for (const auto& f : LightCopied()) ExpectTaken(*src, *copy, f, Takes::kCopied, "light");
    EXPECT_EQ(copy->ListPlace(), 2);
    EXPECT_EQ(TLight::no_lights, 2);
}

// A mesh and a sprite: the mesh table, and the lists each copy holds of its own.
template <class M> void expectMeshLists(const M& src, const M& copy, const std::string& what) {
    EXPECT_NE(copy.surf_list, src.surf_list) << what;
    EXPECT_EQ(copy.surf_list->ToVector(), src.surf_list->ToVector()) << what;
    EXPECT_EQ(copy.no_surfs, src.no_surfs) << what;
}

TEST_F(CopyFieldsTest, MeshesShareSurfacesAndTakeTheirSettingsAnimationAndBox) {
    MeshPtr src = TMesh::CreateCube(nullptr);
    prepare(src);
    std::vector<Field<TMesh>> mesh_fields;
    for (const MeshRow& r : MeshRows()) mesh_fields.push_back(r.field);
    StampAll(*src, mesh_fields, 7);
    auto posed = std::make_shared<TSurface>();
    posed->vert_coords = {1, 2, 3};
    posed->no_verts = 1;
    src->anim_surf_list.AddLast(posed);
    BonePtr bone = placedBone(child, "hip");
    src->bones.AddLast(bone);

    auto copy = std::dynamic_pointer_cast<TMesh>(copyOf(src));
    expectEntityCopy(src, copy, kMesh, "mesh");
    ASSERT_TRUE(copy);
    for (const MeshRow& r : MeshRows()) {
        ExpectTaken(*src, *copy, r.field, (r.copied_by & kMesh) ? Takes::kCopied : Takes::kLeft,
                    "mesh");
    }
    EXPECT_EQ(copy->bounds_dirty, 1);
    expectMeshLists(*src, *copy, "mesh");
    // Posed positions of its own, and its own copies of the bones below it.
    ASSERT_EQ(copy->anim_surf_list.Count(), 1);
    EXPECT_NE(copy->anim_surf_list.First(), posed);
    EXPECT_EQ(copy->anim_surf_list.First()->vert_coords, posed->vert_coords);
    ASSERT_EQ(copy->bones.Count(), 1);
    EXPECT_NE(copy->bones.First(), bone);
    EXPECT_EQ(copy->bones.First()->GetParent(), copy->GetChild(1));
}

TEST_F(CopyFieldsTest, SpritesShareTheQuadAndTakeTheirSpriteSettings) {
    SpritePtr src = TSprite::CreateSprite(nullptr);
    prepare(src);
    std::vector<Field<TMesh>> mesh_fields;
    for (const MeshRow& r : MeshRows()) mesh_fields.push_back(r.field);
    StampAll<TMesh>(*src, mesh_fields, 7);
    StampAll(*src, SpriteCopied(), 9);

    auto copy = std::dynamic_pointer_cast<TSprite>(copyOf(src));
    expectEntityCopy(src, copy, kSprite, "sprite");
    ASSERT_TRUE(copy);
    for (const MeshRow& r : MeshRows()) {
        ExpectTaken<TMesh>(*src, *copy, r.field,
                           (r.copied_by & kSprite) ? Takes::kCopied : Takes::kLeft, "sprite");
    }
    for (const auto& f : SpriteCopied()) ExpectTaken(*src, *copy, f, Takes::kCopied, "sprite");
    EXPECT_EQ(copy->octree, nullptr);
    EXPECT_EQ(copy->skin_map, nullptr);
    expectMeshLists(*src, *copy, "sprite");
}

TEST_F(CopyFieldsTest, BonesTakeTheirPoseRestAndSkinAndShareKeysAndInfluences) {
    BonePtr src = placedBone(nullptr, "hip");
    prepare(src);
    StampAll(*src, BoneCopied(), 7);
    // The local matrix of the last pose, unlike what the angles build, held for the local
    // transform as it stands: the copy's UpdateMat takes it only if it holds for the copy too.
    TMatrix pose;
    Stamp(pose, 3);
    src->HoldPoseLocal(pose);

    auto copy = std::dynamic_pointer_cast<TBone>(copyOf(src));
    expectEntityCopy(src, copy, kBone, "bone");
    ASSERT_TRUE(copy);
    for (const auto& f : BoneCopied()) ExpectTaken(*src, *copy, f, Takes::kCopied, "bone");
    EXPECT_EQ(copy->keys, src->keys) << "shared until one of them changes it";
    EXPECT_EQ(copy->verts_id.data(), src->verts_id.data()) << "shared until one changes them";
    copy->UpdateMat(1);
    EXPECT_EQ(Show(copy->mat), Show(pose));
}

// ---- Surfaces, brushes, key tracks ----

const std::vector<Field<TSurface>>& SurfaceCopied() {
    static const std::vector<Field<TSurface>> rows = {
        FIELD(TSurface, no_verts),
        FIELD(TSurface, no_tris),
        FIELD(TSurface, tris),
        FIELD(TSurface, vert_coords),
        FIELD(TSurface, vert_tex_coords0),
        FIELD(TSurface, vert_tex_coords1),
        FIELD(TSurface, vert_norm),
        FIELD(TSurface, vert_col),
        FIELD(TSurface, vert_capacity),
        FIELD(TSurface, tri_capacity),
        FIELD(TSurface, vmin),
        FIELD(TSurface, vmax),
    };
    return rows;
}
const std::vector<Field<TSurface>>& SurfaceLeft() {
    // Its own brush (a copy), no change pending, and a stamp of its own.
    static const std::vector<Field<TSurface>> rows = {
        FIELD(TSurface, brush),
        FIELD(TSurface, changed),
        FIELD(TSurface, revision),
    };
    return rows;
}

TEST(CopyFieldsOfParts, SurfaceCopyTakesGeometryAndAFreshBrushAndStamp) {
    TSurface src;
    StampAll(src, SurfaceCopied(), 0);
    StampAll(src, SurfaceLeft(), 5);
    SurfaceRef copy = src.Copy();
    for (const auto& f : SurfaceCopied()) ExpectTaken(src, *copy, f, Takes::kCopied, "surface");
    for (const auto& f : SurfaceLeft()) ExpectTaken(src, *copy, f, Takes::kLeft, "surface");
    EXPECT_EQ(copy->changed, 0);
    ASSERT_TRUE(copy->brush);
    EXPECT_EQ(copy->brush->red, src.brush->red);

    src.brush = nullptr;
    EXPECT_EQ(src.Copy()->brush, nullptr);
}

const std::vector<Field<TBrush>>& BrushPainted() {
    static const std::vector<Field<TBrush>> rows = {
        FIELD(TBrush, no_texs), FIELD(TBrush, name),  FIELD(TBrush, red),   FIELD(TBrush, green),
        FIELD(TBrush, blue),    FIELD(TBrush, alpha), FIELD(TBrush, shine), FIELD(TBrush, blend),
        FIELD(TBrush, fx),      FIELD(TBrush, tex),
    };
    return rows;
}
const Field<TBrush> kBrushFrame = FIELD(TBrush, tex_frame);

TEST(CopyFieldsOfParts, BrushCopyTakesEverythingAndPaintingAllButTheFrame) {
    TBrush src;
    StampAll(src, BrushPainted(), 0);
    kBrushFrame.stamp(src, 7);

    BrushRef copy = src.Copy();
    for (const auto& f : BrushPainted()) ExpectTaken(src, *copy, f, Takes::kCopied, "copy");
    ExpectTaken(src, *copy, kBrushFrame, Takes::kCopied, "copy");

    TBrush painted;
    painted.PaintFrom(src);
    for (const auto& f : BrushPainted()) ExpectTaken(src, painted, f, Takes::kCopied, "paint");
    ExpectTaken(src, painted, kBrushFrame, Takes::kLeft, "paint");
}

const std::vector<Field<TAnimationKeys>>& KeyRows() {
    static const std::vector<Field<TAnimationKeys>> rows = {
        FIELD(TAnimationKeys, frames),
        FIELD(TAnimationKeys, position),
        FIELD(TAnimationKeys, scale),
        FIELD(TAnimationKeys, rotation),
    };
    return rows;
}

TEST(CopyFieldsOfParts, KeyTrackCopyTakesEveryTrackDeeply) {
    const std::vector<Field<TAnimationKeys>>& rows = KeyRows();
    TAnimationKeys src;
    StampAll(src, rows, 0);
    auto copy = src.Copy();
    for (const auto& f : rows) ExpectTaken(src, *copy, f, Takes::kCopied, "keys");
    EXPECT_NE(copy->position.data(), src.position.data());
}

// ---- Every field in a table ----

// A class whose copies take fields in groups, the fields its tables above read and those the
// tests look at on their own.
struct ClassTable {
    std::string header; // under the source tree
    std::string name;
    std::vector<std::string> tabled;
    std::vector<std::string> apart = {};
};

template <class C> std::vector<std::string> Names(const std::vector<Field<C>>& fields) {
    std::vector<std::string> names;
    for (const Field<C>& f : fields) names.push_back(f.name);
    return names;
}
template <class Row> std::vector<std::string> RowNames(const std::vector<Row>& rows) {
    std::vector<std::string> names;
    for (const Row& r : rows) names.push_back(r.field.name);
    return names;
}
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<ClassTable> ClassTables() {
    return {
        // The links, the matrix that placing builds and the brush: the entity tests above; the
        // kind, which each class's constructor sets: the handle tests (a copy is of its kind).
        {"engine/scene/entity.h",
         "TEntity",
         Joined(RowNames(EntityRows()), {"freed"}),
         {"child_list", "parent", "entity_link", "mat", "mat_from_locals", "brush", "kind"}},
        {"engine/scene/camera.h", "TCamera", Joined(Names(CameraCopied()), Names(CameraLeft()))},
        {"engine/scene/light.h", "TLight", Names(LightCopied())},
        // The surface lists, their count and the bones: the mesh tests above.
        {"engine/mesh/mesh.h",
         "TMesh",
         RowNames(MeshRows()),
         {"no_surfs", "surf_list", "anim_surf_list", "bones"}},
        {"engine/mesh/sprite.h", "TSprite", Names(SpriteCopied())},
        // The transform pose_local stands for is the group's own (protected): read through
        // UpdateMat.
        {"engine/animation/bone.h", "TBone", Names(BoneCopied()), {"pose_local_of_"}},
        {"engine/mesh/surface.h", "TSurface", Joined(Names(SurfaceCopied()), Names(SurfaceLeft()))},
        {"engine/texture/brush.h", "TBrush", Joined(Names(BrushPainted()), {kBrushFrame.name})},
        {"engine/animation/bone.h", "TAnimationKeys", Names(KeyRows())},
    };
}

// Each class's fields, read from its header with those of the groups it takes as bases,
// against the names its tables hold: a field of a class or group that no table names fails
// here, whatever its size, until its table says whether the copies take it (and the tests above
// then hold the copy to that).
TEST(CopyFieldsOfParts, EveryFieldOfACopiedClassIsInItsTable) {
    const std::filesystem::path root = LAPIZ_SOURCE_DIR;
    std::map<std::string, classfields::ClassFields> classes;
    for (const ClassTable& t : ClassTables()) {
        for (auto& [name, fields] :
             classfields::ClassesOf(commandheaders::ReadFile(root / t.header)))
            classes.emplace(name, fields);
    }
    std::set<std::string> listed;
    for (const ClassTable& t : ClassTables()) listed.insert(t.name);

    for (const ClassTable& t : ClassTables()) {
        ASSERT_TRUE(classes.contains(t.name)) << t.name << " not found in " << t.header;
        std::multiset<std::string> declared;
        std::string from = t.name;
        for (const std::string& f : classes[t.name].fields) declared.insert(f);
        EXPECT_TRUE(classes[t.name].unreadable.empty())
            << t.header << ": statements of " << t.name << " not read as fields or as anything "
            << "else: " << ::testing::PrintToString(classes[t.name].unreadable);
        for (const std::string& base : classes[t.name].bases) {
            // A class of the list has its own row; the library's bases hold no copied fields.
            if (listed.contains(base) || base.starts_with("std::")) continue;
            ASSERT_TRUE(classes.contains(base))
                << "the group " << base << " of " << t.name << " is not in the headers read";
            from += ", " + base;
            EXPECT_TRUE(classes[base].unreadable.empty())
                << "statements of " << base << " not read as fields or as anything else: "
                << ::testing::PrintToString(classes[base].unreadable);
            for (const std::string& f : classes[base].fields) declared.insert(f);
        }
        const std::multiset<std::string> named = [&] {
            std::multiset<std::string> n(t.tabled.begin(), t.tabled.end());
            n.insert(t.apart.begin(), t.apart.end());
            return n;
        }();
        for (const std::string& f : declared) {
            EXPECT_EQ(named.count(f), 1u)
                << t.name << "::" << f << " (declared in " << from << ") is in no table of "
                << "tests/unit/copy_fields_test.cpp: decide whether the copies take it (in a "
                   "group the copy assigns whole) or leave it (in the class itself), then add "
                   "it to the table with the kinds whose copies take it";
        }
        for (const std::string& f : named) {
            EXPECT_EQ(declared.count(f), 1u)
                << t.name << "::" << f << " is in a table but no field of " << from;
        }
    }
}

} // namespace
