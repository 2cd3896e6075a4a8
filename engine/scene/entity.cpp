#include "engine/scene/entity.h"

#include "engine/engine_state.h"
#include "platform/mathfn.h"

#include <algorithm>
#include <cmath>

TEntity::EntityListRef& TEntity::entity_list = engineState.world.lists.entity_list;

namespace {

// Values within +-0.0001 (bounds included) read as 0 in the global angle queries.
float snapSmall(float v) {
    return (v >= -0.0001f && v <= 0.0001f) ? 0.0f : v;
}

// Two-argument arc tangent in degrees, -180..180, rounded to float.
float atan2Deg(float y, float x) {
    return float(ATan2(double(y), double(x)));
}

// 1 / s, or 0 for a scale of 0: along an axis an entity is scaled flat its space has no
// extent, and conversions into that space give 0 there instead of infinity or NaN.
float inverseScale(float s) {
    return s == 0.0f ? 0.0f : 1.0f / s;
}

// The offset (x, y, z) (stored coordinates, z negated) from world axes into the parent's axes:
// the inverse of the parent's world scale, then of its world turn (from its world angles).
void intoParentAxes(const TEntity& p, float& x, float& y, float& z) {
    const TVector s = p.GlobalScale();
    TMatrix m;
    m.LoadIdentity();
    m.Scale(inverseScale(s.x), inverseScale(s.y), inverseScale(s.z));
    m.RotateRoll(-p.EntityRoll(1));
    m.RotatePitch(p.EntityPitch(1));
    m.RotateYaw(-p.EntityYaw(1));
    m.Translate(x, y, z);
    x = m.grid[3][0];
    y = m.grid[3][1];
    z = m.grid[3][2];
}

float columnLength(const TMatrix& m, int i) {
    return std::sqrt(m.grid[i][0] * m.grid[i][0] + m.grid[i][1] * m.grid[i][1] +
                     m.grid[i][2] * m.grid[i][2]);
}

// The turn of a matrix: its upper 3x3 part with each axis brought to unit length and no
// translation. An axis scaled to 0 (a flat entity) is rebuilt from the other two, so the turn
// of a flat entity is still a turn.
TMatrix turnOf(const TMatrix& m) {
    TMatrix r = m;
    int flat = -1, flats = 0;
    for (int i = 0; i < 3; ++i) {
        const float len = columnLength(r, i);
        if (len > 0.0f) {
            for (int j = 0; j < 3; ++j) r.grid[i][j] /= len;
        } else {
            flat = i;
            ++flats;
        }
        r.grid[3][i] = 0.0f;
    }
    if (flats == 1) {
        const float(&a)[4] = r.grid[(flat + 1) % 3];
        const float(&b)[4] = r.grid[(flat + 2) % 3];
        float(&c)[4] = r.grid[flat];
        c[0] = a[1] * b[2] - a[2] * b[1];
        c[1] = a[2] * b[0] - a[0] * b[2];
        c[2] = a[0] * b[1] - a[1] * b[0];
    }
    return r;
}

struct Angles {
    float pitch, yaw, roll; // command conventions, degrees
};

// True when snapping u or v to 0 (the clean-up of the angle queries) drops more of the pair
// than it does for an unscaled entity pitched level: more than 1/10000 of the pair's length.
bool snapDropsTurn(float u, float v) {
    const float r = std::sqrt(u * u + v * v);
    const auto drops = [r](float w) { return snapSmall(w) != w && std::fabs(w) > 1e-4f * r; };
    return drops(u) || drops(v);
}

// The world angles of a matrix. Elements within +-0.0001 read as 0, so that a turn of 180 reads
// 180 and not -180 after rounding. That clean-up is only sound while the elements it looks at are
// of about unit length, and yaw and roll read apart are only as precise as the z axis is far
// from vertical: near straight up or down, under a tiny or an uneven scale, the angles are read
// from the matrix's turn instead, yaw first and the roll that completes the orientation with it.
// Pitched straight up or down, yaw and roll turn about one axis: the whole turn reads as yaw.
Angles worldAngles(const TMatrix& m) {
    const auto& g = m.grid;
    const float a = g[2][0], b = g[2][2];
    const float l0 = columnLength(m, 0), l1 = columnLength(m, 1), l2 = columnLength(m, 2);
    const float longest = std::max({l0, l1, l2});
    const bool even = longest - std::min({l0, l1, l2}) <= 1e-5f * longest;
    const bool steep = std::sqrt(a * a + b * b) < 1e-3f * l2;
    if (even && !steep && !snapDropsTurn(a, b) && !snapDropsTurn(g[0][1], g[1][1])) {
        Angles r{};
        r.pitch = snapSmall(float(ATan2(double(g[2][1]), Sqr(double(a * a + b * b)))));
        const float sa = snapSmall(a), sb = snapSmall(b);
        r.yaw = (sa == 0.0f && sb == 0.0f) ? atan2Deg(-g[0][2], g[0][0]) : atan2Deg(sa, sb);
        r.roll = atan2Deg(snapSmall(g[0][1]), snapSmall(g[1][1]));
        return r;
    }
    const TMatrix t = turnOf(m);
    const auto& u = t.grid;
    const float horizontal = std::sqrt(u[2][0] * u[2][0] + u[2][2] * u[2][2]);
    Angles r{};
    r.pitch = snapSmall(atan2Deg(u[2][1], horizontal));
    if (!(horizontal > 1e-6f)) {
        r.yaw = atan2Deg(-u[0][2], u[0][0]);
        r.roll = 0.0f;
        return r;
    }
    const auto clean = [horizontal](float w) {
        return std::fabs(w) <= 1e-4f * horizontal ? 0.0f : w;
    };
    const float ya = clean(u[2][0]), yb = clean(u[2][2]);
    r.yaw = atan2Deg(ya, yb);
    // Turning the yaw back leaves pitch x roll, whose first row is (cos roll, -sin roll, 0).
    const float len = std::sqrt(ya * ya + yb * yb);
    const float cy = yb / len, sy = ya / len;
    const float cr = cy * u[0][0] - sy * u[0][2];
    const float sr = sy * u[1][2] - cy * u[1][0];
    r.roll = atan2Deg(snapSmall(sr), snapSmall(cr));
    return r;
}

// A matrix's local values built onto m: m x T x Ry x Rx x Rz x S.
void composeLocal(TMatrix& m, const TEntity& e) {
    m.Translate(e.px, e.py, e.pz);
    m.RotateYaw(e.ry);
    m.RotatePitch(e.rx);
    m.RotateRoll(e.rz);
    m.Scale(e.sx, e.sy, e.sz);
}

// The parent given, or null when it has been freed: a freed entity counts as none.
const EntityPtr& unlessFreed(const EntityPtr& given) {
    static const EntityPtr none;
    return given && given->freed ? none : given;
}

} // namespace

TEntity::TEntity() = default;

TEntity::TEntity(EntityKind of_kind) : kind(of_kind) {}

TEntity::~TEntity() = default;

// ---- Scene graph ----

int TEntity::FreeEntity() {
    EntityPtr keep = self(); // the list link may hold the last reference
    freed = true;
    if (TLinkRef<EntityPtr> link = entity_link.lock()) link->Remove();
    if (EntityPtr p = parent.lock()) {
        if (keep) p->child_list.Remove(keep);
    }
    parent.reset();
    mat = TMatrix{};
    mat_from_locals = false;
    brush.reset();
    entity_link.reset();
    for (const EntityPtr& c : child_list) {
        if (c) c->FreeEntity();
    }
    return 0;
}

int TEntity::EntityListAdd(const EntityListRef& list) {
    EntityPtr me = self();
    if (!list || !me) return 0;
    TLinkRef<EntityPtr> link;
    if (order > 0) {
        // From the head: before the first entry whose order is <= ours (else at the tail).
        TLinkRef<EntityPtr> l = list->FirstLink();
        while (l && !(l->Value() && l->Value()->order <= order)) l = l->NextLink();
        link = list->InsertBeforeLink(me, l);
    } else {
        // From the tail: after the first entry met whose order is >= ours (else at the head).
        TLinkRef<EntityPtr> l = list->LastLink();
        while (l && !(l->Value() && l->Value()->order >= order)) l = l->PrevLink();
        link = list->InsertAfterLink(me, l);
    }
    if (list == entity_list) entity_link = link;
    return 0;
}

bool TEntity::IsSelfOrAncestorOf(const TEntity* candidate) const {
    for (const TEntity* e = candidate; e;) {
        if (e == this) return true;
        EntityPtr up = e->parent.lock();
        e = up.get();
    }
    return false;
}

int TEntity::AddParent(const EntityPtr& given_parent) {
    if (freed) return 0;
    const EntityPtr& new_parent = unlessFreed(given_parent);
    if (new_parent && IsSelfOrAncestorOf(new_parent.get())) return 0;
    EntityPtr me = self();
    parent = new_parent;
    if (new_parent) {
        mat.Overwrite(new_parent->mat);
        mat_from_locals = false;
        if (me) new_parent->child_list.AddLast(me);
    }
    return 0;
}

int TEntity::EntityParent(const EntityPtr& given_parent, int global) {
    EntityPtr me = self();
    if (!me || freed) return 0;
    const EntityPtr& new_parent = unlessFreed(given_parent);
    if (new_parent && IsSelfOrAncestorOf(new_parent.get())) return 0;

    const float gx = EntityX(1), gy = EntityY(1), gz = EntityZ(1);
    const float gpitch = EntityPitch(1), gyaw = EntityYaw(1), groll = EntityRoll(1);
    const TVector gs = GlobalScale();

    if (EntityPtr old = parent.lock()) old->child_list.Remove(me);
    parent.reset();

    px = gx;
    py = gy;
    pz = -gz;
    rx = -gpitch;
    ry = gyaw;
    rz = groll;
    sx = gs.x;
    sy = gs.y;
    sz = gs.z;

    if (!new_parent) {
        UpdateMat(1);
        UpdateChildren(me);
        return 0;
    }
    AddParent(new_parent);
    if (global == 1) {
        // Each of these rebuilds the descendants too.
        PositionEntity(gx, gy, gz, 1);
        RotateEntity(gpitch, gyaw, groll, 1);
        ScaleEntity(gs.x, gs.y, gs.z, 1);
    } else {
        UpdateMat(0);
        UpdateChildren(me);
    }
    return 0;
}

EntityPtr TEntity::GetChild(int n) {
    if (n < 1 || n > child_list.Count()) return nullptr;
    return child_list.ValueAtIndex(n - 1);
}

EntityPtr TEntity::FindChild(const std::string& wanted) const {
    for (const EntityPtr& c : child_list) {
        if (!c) continue;
        if (c->EntityName() == wanted) return c;
        if (EntityPtr found = c->FindChild(wanted)) return found;
    }
    return nullptr;
}

int TEntity::CountAllChildren(const EntityPtr& entity, int count) {
    if (!entity) return count;
    for (const EntityPtr& c : entity->child_list) {
        count += 1;
        count = CountAllChildren(c, count);
    }
    return count;
}

EntityPtr TEntity::GetChildFromAll(int n, int& count, const EntityPtr& entity) {
    EntityPtr start = entity ? entity : self();
    if (!start) return nullptr;
    EntityPtr found;
    for (const EntityPtr& e : start->child_list) {
        count += 1;
        if (count == n) return e;
        if (!found && e) found = GetChildFromAll(n, count, e);
    }
    return found;
}

int TEntity::ShowEntity() {
    hide = 0;
    return 0;
}

int TEntity::HideEntity() {
    hide = 1;
    return 0;
}

int TEntity::EntityHidden() const {
    if (hide == 1) return 1;
    for (EntityPtr e = parent.lock(); e; e = e->parent.lock()) {
        if (e->hide == 1) return 1;
    }
    return 0;
}

int TEntity::NameEntity(const std::string& new_name) {
    name = new_name;
    return 0;
}

// ---- Placement of new entities and copies ----

void TEntity::PlaceNew(const EntityPtr& new_parent) {
    AddParent(new_parent);
    EntityListAdd(entity_list);
    MatFromLocals(*this);
}

void TEntity::CopyChildrenFrom(const TEntity& src) {
    EntityPtr me = self();
    for (const EntityPtr& c : src.child_list) {
        if (c) c->CopyEntity(me);
    }
}

void TEntity::PlaceCopy(const TEntity& src, const EntityPtr& new_parent) {
    AddParent(new_parent);
    EntityListAdd(entity_list);
    if (!src.IsBone()) {
        // The copy stands where its own local values put it under the new parent.
        MatFromLocals(src);
        return;
    }
    // A bone's matrix comes from the animation, not from its local values: the copy carries
    // the source's under the new parent until the animation poses it.
    if (EntityPtr p = parent.lock()) {
        mat.Overwrite(p->mat);
    } else {
        mat.LoadIdentity();
    }
    mat.Multiply(src.mat);
    mat_from_locals = false;
}

void TEntity::CopyPlacementFields(const TEntity& src) {
    static_cast<TEntityPlacement&>(*this) = src;
    static_cast<TEntityPickSettings&>(*this) = src;
    static_cast<TEntityCollisionSettings&>(*this) = src;
    // Hidden or not is the source's own state: a copy is shown.
    hide = 0;
}

void TEntity::FinishCopy() {
    UpdateChildren(self());
}

// ---- Matrix build ----

int TEntity::UpdateMat(int load_identity) {
    if (load_identity == 1) {
        mat.TForm(px, py, pz, rx, ry, rz, sx, sy, sz);
    } else {
        composeLocal(mat, *this);
    }
    mat_from_locals = true;
    return 0;
}

void TEntity::MatFromLocals(const TEntity& locals) {
    if (EntityPtr p = parent.lock()) {
        mat.Overwrite(p->mat);
        composeLocal(mat, locals);
    } else {
        const TEntity& l = locals;
        mat.TForm(l.px, l.py, l.pz, l.rx, l.ry, l.rz, l.sx, l.sy, l.sz);
    }
    mat_from_locals = true;
}

int TEntity::UpdateChildren(const EntityPtr& entity) {
    if (!entity) return 0;
    for (const EntityPtr& c : entity->child_list) {
        if (!c) continue;
        c->mat.Overwrite(entity->mat);
        c->UpdateMat(0);
        UpdateChildren(c);
    }
    return 0;
}

void TEntity::Rebuild() {
    MatFromLocals(*this);
    if (!child_list.IsEmpty()) UpdateChildren(self());
}

namespace {

// The translation columns of the descendants of e after e's translation column changed: the
// first three columns of their matrices do not depend on it. A child whose matrix was not built
// from its local values, or a bone, is rebuilt whole with its descendants.
void retranslateChildren(const TEntity& e) {
    for (const EntityPtr& c : e.child_list) {
        if (!c) continue;
        if (c->mat_from_locals && !c->IsBone()) {
            float(&t)[4] = c->mat.grid[3];
            e.mat.ApplyToPoint(c->px, c->py, c->pz, t[0], t[1], t[2]);
            retranslateChildren(*c);
        } else {
            c->mat.Overwrite(e.mat);
            c->UpdateMat(0);
            TEntity::UpdateChildren(c);
        }
    }
}

} // namespace

void TEntity::Retranslate() {
    if (!mat_from_locals || IsBone()) {
        Rebuild();
        return;
    }
    // What MatFromLocals stores in the translation column: the parent's matrix applied to the
    // local position (Translate), or the local position itself at the top level (TForm).
    float(&t)[4] = mat.grid[3];
    if (EntityPtr p = parent.lock()) {
        p->mat.ApplyToPoint(px, py, pz, t[0], t[1], t[2]);
    } else {
        t[0] = px;
        t[1] = py;
        t[2] = pz;
    }
    retranslateChildren(*this);
}

// ---- Transform setters ----

int TEntity::PositionEntity(float x, float y, float z, int global) {
    px = x;
    py = y;
    pz = -z;
    EntityPtr p = parent.lock();
    if (global == 1 && p) {
        px = x - p->EntityX(1);
        py = y - p->EntityY(1);
        pz = -(z - p->EntityZ(1));
        intoParentAxes(*p, px, py, pz);
    }
    Retranslate();
    return 0;
}

int TEntity::MoveEntity(float x, float y, float z) {
    TMatrix m;
    m.LoadIdentity();
    m.Rotate(rx, ry, rz);
    m.Translate(x, y, -z);
    px += m.grid[3][0];
    py += m.grid[3][1];
    pz += m.grid[3][2];
    Retranslate();
    return 0;
}

int TEntity::TranslateEntity(float x, float y, float z, int global) {
    float vx = x, vy = y, vz = -z;
    EntityPtr p = parent.lock();
    if (global == 1 && p) intoParentAxes(*p, vx, vy, vz);
    px += vx;
    py += vy;
    pz += vz;
    Retranslate();
    return 0;
}

int TEntity::ScaleEntity(float x, float y, float z, int global) {
    sx = x;
    sy = y;
    sz = z;
    if (global == 1) {
        for (EntityPtr e = parent.lock(); e; e = e->parent.lock()) {
            sx /= e->sx;
            sy /= e->sy;
            sz /= e->sz;
        }
        // Under an ancestor scaled flat no local value gives the world one: the axis keeps the
        // value given.
        if (!std::isfinite(sx)) sx = x;
        if (!std::isfinite(sy)) sy = y;
        if (!std::isfinite(sz)) sz = z;
    }
    Rebuild();
    return 0;
}

int TEntity::RotateEntity(float pitch, float yaw, float roll, int global) {
    rx = -pitch;
    ry = yaw;
    rz = roll;
    EntityPtr p = parent.lock();
    if (global == 1 && p) {
        // Local rotation = (parent's world rotation)^-1 x wanted world rotation. The parent's
        // rotation is its matrix with the translation dropped and each axis brought to unit
        // length, so its scale does not bend the result; its inverse is then the transpose.
        mat = turnOf(p->mat).Inverse();
        mat.Rotate(rx, ry, rz);
        const Angles local = worldAngles(mat);
        rx = -local.pitch;
        ry = local.yaw;
        rz = local.roll;
    }
    Rebuild();
    return 0;
}

int TEntity::TurnEntity(float pitch, float yaw, float roll, int /*global*/) {
    rx += -pitch;
    ry += yaw;
    rz += roll;
    Rebuild();
    return 0;
}

int TEntity::PointEntity(const EntityPtr& target, float roll) {
    if (!target) return 0;
    const float dx = EntityX(1) - target->EntityX(1);
    const float dy = EntityY(1) - target->EntityY(1);
    const float dz = EntityZ(1) - target->EntityZ(1);
    const float pitch = float(ATan2(double(dy), Sqr(double(dx * dx + dz * dz))));
    const float yaw = atan2Deg(dx, -dz);
    RotateEntity(pitch, yaw, roll, 1);
    return 0;
}

// ---- Transform queries ----

float TEntity::EntityX(int global) const {
    return global == 0 ? px : mat.grid[3][0];
}

float TEntity::EntityY(int global) const {
    return global == 0 ? py : mat.grid[3][1];
}

float TEntity::EntityZ(int global) const {
    return global == 0 ? -pz : -mat.grid[3][2];
}

void TEntity::AnglesOf(const TMatrix& m, float& pitch, float& yaw, float& roll) {
    const Angles a = worldAngles(m);
    pitch = a.pitch;
    yaw = a.yaw;
    roll = a.roll;
}

float TEntity::EntityPitch(int global) const {
    return global == 0 ? -rx : worldAngles(mat).pitch;
}

float TEntity::EntityYaw(int global) const {
    return global == 0 ? ry : worldAngles(mat).yaw;
}

float TEntity::EntityRoll(int global) const {
    return global == 0 ? rz : worldAngles(mat).roll;
}

TVector TEntity::GlobalScale() const {
    TVector s{sx, sy, sz};
    for (EntityPtr e = parent.lock(); e; e = e->parent.lock()) {
        s.x *= e->sx;
        s.y *= e->sy;
        s.z *= e->sz;
    }
    return s;
}

float TEntity::EntityScaleX(int global) const {
    float s = sx;
    if (global != 0) {
        for (EntityPtr e = parent.lock(); e; e = e->parent.lock()) s *= e->sx;
    }
    return s;
}

float TEntity::EntityScaleY(int global) const {
    float s = sy;
    if (global != 0) {
        for (EntityPtr e = parent.lock(); e; e = e->parent.lock()) s *= e->sy;
    }
    return s;
}

float TEntity::EntityScaleZ(int global) const {
    float s = sz;
    if (global != 0) {
        for (EntityPtr e = parent.lock(); e; e = e->parent.lock()) s *= e->sz;
    }
    return s;
}

// ---- Conversions between spaces ----

namespace {

// Into dest's space: the inverse of dest's global transform built from the local values of
// dest and each ancestor, dest first. Directions leave the translations out.
TMatrix inverseFromLocals(const EntityPtr& dest, bool with_translation) {
    TMatrix m;
    m.LoadIdentity();
    for (EntityPtr e = dest; e; e = e->parent.lock()) {
        m.Scale(inverseScale(e->sx), inverseScale(e->sy), inverseScale(e->sz));
        m.RotateRoll(-e->rz);
        m.RotatePitch(-e->rx);
        m.RotateYaw(-e->ry);
        if (with_translation) m.Translate(-e->px, -e->py, -e->pz);
    }
    return m;
}

TVector tform(TVector p, const EntityPtr& source, const EntityPtr& dest, bool point) {
    if (source) {
        TMatrix m = source->mat;
        if (!point) {
            m.grid[3][0] = m.grid[3][1] = m.grid[3][2] = 0.0f;
            m.grid[3][3] = 1.0f;
            m.grid[0][3] = m.grid[1][3] = m.grid[2][3] = 0.0f;
        }
        m.Translate(p.x, p.y, -p.z);
        p = TVector{m.grid[3][0], m.grid[3][1], -m.grid[3][2]};
    }
    if (dest) {
        TMatrix m = inverseFromLocals(dest, point);
        m.Translate(p.x, p.y, -p.z);
        p = TVector{m.grid[3][0], m.grid[3][1], -m.grid[3][2]};
    }
    return p;
}

} // namespace

TVector TEntity::TransformPoint(const TVector& p, const EntityPtr& source, const EntityPtr& dest) {
    return tform(p, source, dest, true);
}

TVector TEntity::TransformVector(const TVector& v, const EntityPtr& source, const EntityPtr& dest) {
    return tform(v, source, dest, false);
}

TVector TEntity::TransformNormal(const TVector& normal, const EntityPtr& source,
                                 const EntityPtr& dest) {
    // A normal goes through the inverse transpose of what carries the points: source's matrix
    // into the world, then the inverse of dest's matrix, whose inverse transpose is dest's
    // matrix transposed. Worked in the matrices' form (z negated) and double precision.
    double n[3] = {normal.x, normal.y, -double(normal.z)};
    if (source) source->mat.CarryNormal(n[0], n[1], n[2]);
    if (dest) {
        const auto& g = dest->mat.grid;
        const double in[3] = {n[0], n[1], n[2]};
        for (int i = 0; i < 3; ++i) n[i] = g[i][0] * in[0] + g[i][1] * in[1] + g[i][2] * in[2];
    }
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // No direction left (a zero normal, or one flattened away) or none to speak of: (0, 0, 0).
    if (!(len > 0.0 && std::isfinite(len))) return TVector{0.0f, 0.0f, 0.0f};
    return TVector{float(n[0] / len), float(n[1] / len), float(-n[2] / len)};
}

// ---- Distances and headings ----

float TEntity::EntityDistanceSquared(const EntityPtr& other) const {
    return other ? EntityDistanceSquared(*other) : 0.0f;
}

float TEntity::EntityDistanceSquared(const TEntity& other) const {
    const float dx = other.mat.grid[3][0] - mat.grid[3][0];
    const float dy = other.mat.grid[3][1] - mat.grid[3][1];
    const float dz = mat.grid[3][2] - other.mat.grid[3][2];
    return dx * dx + dy * dy + dz * dz;
}

float TEntity::EntityDistanceSquared0(const EntityPtr& other) const {
    if (!other) return 0.0f;
    const float dx = other->EntityX(1) - EntityX(1);
    const float dy = other->EntityY(1) - EntityY(1);
    const float dz = EntityZ(1) - other->EntityZ(1);
    return dx * dx + dy * dy + dz * dz;
}

float TEntity::EntityDistance(const EntityPtr& other) const {
    if (!other) return 0.0f;
    return float(Sqr(double(EntityDistanceSquared(other))));
}

float TEntity::DeltaYaw(const EntityPtr& other) const {
    if (!other) return 0.0f;
    return -atan2Deg(other->EntityX(1) - EntityX(1), other->EntityZ(1) - EntityZ(1));
}

float TEntity::DeltaPitch(const EntityPtr& other) const {
    if (!other) return 0.0f;
    const float dx = other->EntityX(1) - EntityX(1);
    const float dy = other->EntityY(1) - EntityY(1);
    const float dz = other->EntityZ(1) - EntityZ(1);
    return -float(ATan2(double(dy), Sqr(double(dx * dx + dz * dz))));
}

float TEntity::GetMatElement(int row, int col) const {
    if (row < 0 || row > 3 || col < 0 || col > 3) return 0.0f;
    return mat.grid[row][col];
}
