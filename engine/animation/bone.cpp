#include "engine/animation/bone.h"

#include "engine/mesh/mesh.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

void TAnimationKeys::SetKey(Track& track, int frame, float a, float b, float c, float d) {
    const TAnimKey key{frame, {a, b, c, d}};
    if (track.empty() || track.back().frame < frame) {
        track.push_back(key);
        return;
    }
    auto at = std::lower_bound(track.begin(), track.end(), frame,
                               [](const TAnimKey& k, int f) { return k.frame < f; });
    if (at != track.end() && at->frame == frame) {
        *at = key;
    } else {
        track.insert(at, key);
    }
}

void TAnimationKeys::SortKeys() {
    for (Track* track : {&position, &scale, &rotation}) {
        const auto later = [](const TAnimKey& x, const TAnimKey& y) { return x.frame >= y.frame; };
        // Files nearly always give keys in frame order, once each.
        if (std::adjacent_find(track->begin(), track->end(), later) == track->end()) continue;
        std::stable_sort(track->begin(), track->end(),
                         [](const TAnimKey& x, const TAnimKey& y) { return x.frame < y.frame; });
        // Of equal frames the last one (in append order) stays.
        Track kept;
        kept.reserve(track->size());
        for (const TAnimKey& k : *track) {
            if (!kept.empty() && kept.back().frame == k.frame) {
                kept.back() = k;
            } else {
                kept.push_back(k);
            }
        }
        *track = std::move(kept);
    }
}

int TAnimationKeys::LastKeyFrame() const {
    int last = -1;
    for (const Track* track : {&position, &scale, &rotation}) {
        if (!track->empty()) last = std::max(last, track->back().frame);
    }
    return last;
}

std::shared_ptr<TAnimationKeys> TAnimationKeys::Copy() const {
    return std::make_shared<TAnimationKeys>(*this);
}

BonePtr TBone::New() {
    return Make<TBone>();
}

TAnimationKeys& TBone::OwnKeys() {
    if (!keys) {
        auto made = std::make_shared<TAnimationKeys>();
        keys = made;
        return *made;
    }
    if (keys.use_count() > 1) {
        auto own = keys->Copy();
        keys = own;
        return *own;
    }
    // The only holder: the track was made mutable (by the loader or by Copy) and is changed in
    // place.
    return const_cast<TAnimationKeys&>(*keys);
}

void TBone::HoldPoseLocal(const TMatrix& local) {
    pose_local = local;
    has_pose_local = true;
    const float now[9] = {px, py, pz, rx, ry, rz, sx, sy, sz};
    std::copy(std::begin(now), std::end(now), std::begin(pose_local_of_));
}

bool TBone::PoseLocalHolds() const {
    if (!has_pose_local) return false;
    const float now[9] = {px, py, pz, rx, ry, rz, sx, sy, sz};
    return std::equal(std::begin(now), std::end(now), std::begin(pose_local_of_));
}

int TBone::UpdateMat(int load_identity) {
    if (!PoseLocalHolds()) return TEntity::UpdateMat(load_identity);
    if (load_identity == 1) {
        mat = pose_local;
    } else {
        mat.Multiply(pose_local);
    }
    return 0;
}

EntityPtr TBone::CopyEntity(const EntityPtr& new_parent) {
    BonePtr c = New();
    // Children first, under the new bone.
    c->CopyChildrenFrom(*this);
    // Parent and entity list; the matrices follow once the local transform is copied.
    c->PlaceCopy(*this, new_parent);

    // A bone takes its collision and pick settings, and no culling, fade or animation
    // settings: those keep their defaults.
    static_cast<TEntityPlacement&>(*c) = *this;
    static_cast<TEntityCollisionSettings&>(*c) = *this;
    // A copy is shown.
    c->hide = 0;
    static_cast<TBoneRest&>(*c) = *this;
    // The influences and the key track are shared until either bone changes them.
    static_cast<TBoneSkin&>(*c) = *this;
    static_cast<TBonePose&>(*c) = *this;
    // The copy's global matrix from its parent's and its local transform, then its descendants'.
    c->Rebuild();
    return c;
}

namespace {

// Removes entity and every bone below it from list.
void dropBones(const EntityPtr& entity, TMesh::BoneList& list) {
    if (!entity) return;
    if (BonePtr b = std::dynamic_pointer_cast<TBone>(entity)) list.Remove(b);
    for (const EntityPtr& c : entity->child_list) dropBones(c, list);
}

} // namespace

int TBone::FreeEntity() {
    EntityPtr me = self();
    for (EntityPtr up = parent.lock(); up; up = up->parent.lock()) {
        if (auto mesh = std::dynamic_pointer_cast<TMesh>(up)) dropBones(me, mesh->bones);
    }
    return TEntity::FreeEntity();
}

int TMesh::CopyBonesList(const EntityPtr& entity, BoneList& list) {
    if (!entity) return 0;
    for (const EntityPtr& c : entity->child_list) {
        if (!c) continue;
        if (BonePtr b = std::dynamic_pointer_cast<TBone>(c)) list.AddLast(b);
        CopyBonesList(c, list);
    }
    return 0;
}
