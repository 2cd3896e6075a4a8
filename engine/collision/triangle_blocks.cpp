/*
 * Keeps bounding boxes for each surface over runs of kBlock triangles. The boxes are built on
 * first request and rebuilt whenever the stored stamp stops matching the surface. Of finds or
 * inserts the entry, checks it with Current and refills it with Build. From time to time it sweeps
 * out entries whose surface is gone. The cache lives in the engine state and is made on first use.
 */
#include "engine/collision/triangle_blocks.h"

#include "engine/collision/triangle_reader.h"
#include "engine/engine_state.h"
#include "engine/mesh/surface.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TriangleBlocksCacheFree::operator()(TriangleBlocksCache* cache) const {
    delete cache;
}

namespace {

bool Current(const TriangleBlocks& b, const SurfaceRef& surf) {
    // The weak reference must lock to surf itself. A new surface at a freed one's address
    // therefore gets the stale entry rebuilt, and a fresh default entry never matches.
    return b.surface.lock() == surf && b.revision == surf->revision &&
           b.no_verts == surf->no_verts && b.no_tris == surf->no_tris &&
           b.coords == surf->vert_coords.data() && b.coords_size == surf->vert_coords.size() &&
           b.tris == surf->tris.data() && b.tris_size == surf->tris.size();
}

void Build(TriangleBlocks& b, const SurfaceRef& surf) {
    b.surface = surf;
    b.revision = surf->revision;
    b.no_verts = surf->no_verts;
    b.no_tris = surf->no_tris;
    b.coords = surf->vert_coords.data();
    b.coords_size = surf->vert_coords.size();
    b.tris = surf->tris.data();
    b.tris_size = surf->tris.size();
    const TriangleReader reader(*surf, surf->vert_coords);
    const int n = reader.Count();
    // One box per started block: 70 triangles give 3 boxes, and triangle 65 falls in box 2.
    b.boxes.assign(std::size_t((n + TriangleBlocks::kBlock - 1) / TriangleBlocks::kBlock), AABB{});
    TVector c[3];
    for (int t = 0; t < n; ++t) {
        AABB& box = b.boxes[std::size_t(t / TriangleBlocks::kBlock)];
        const bool first = t % TriangleBlocks::kBlock == 0;
        reader.Corners(t, c);
        for (int j = 0; j < 3; ++j) {
            const float v[3] = {c[j].x, c[j].y, c[j].z};
            for (int k = 0; k < 3; ++k) {
                // A NaN corner makes its block reach everywhere: nothing in it is passed over.
                if (std::isnan(v[k])) {
                    box.min[k] = -std::numeric_limits<float>::infinity();
                    box.max[k] = std::numeric_limits<float>::infinity();
                } else if (first && j == 0) {
                    // The first corner of a block's first triangle starts its box, and every later
                    // corner widens it.
                    box.min[k] = box.max[k] = v[k];
                } else {
                    box.min[k] = std::min(box.min[k], v[k]);
                    box.max[k] = std::max(box.max[k], v[k]);
                }
            }
        }
    }
}

} // namespace

const TriangleBlocks& TriangleBlocksCache::Of(const SurfaceRef& surf) {
    auto& held = engineState.world.held.triangle_blocks;
    if (!held) held.reset(new TriangleBlocksCache());
    TriangleBlocksCache& cache = *held;
    TriangleBlocks& b = cache.blocks_[surf.get()];
    if (!Current(b, surf)) Build(b, surf);
    if (cache.blocks_.size() >= cache.sweep_at_) {
        // Entries of surfaces that are gone.
        std::erase_if(cache.blocks_,
                      [](const auto& entry) { return entry.second.surface.expired(); });
        // The next sweep waits until the entries double, with a floor of 64. If 50 stay live it is
        // set at 100; if 10 stay live, at 64.
        cache.sweep_at_ = std::max<std::size_t>(64, 2 * cache.blocks_.size());
    }
    // Erasing other entries leaves this one where it is.
    return b;
}
