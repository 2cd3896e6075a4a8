// The engine's mutable process-wide state, in one place: its lists, its settings, the results
// of its last queries, its counters and the working storage its passes keep from call to call.
// Inside the engine only: this header is not installed.
//
// The type-level names programs and tests use (TEntity::entity_list, TGlobal::aa,
// TPick::picked_x...) are references bound to fields here, each defined in the module that
// owns the concern; a module's private state is a field here that the module binds a reference
// of its own to (render.cpp's pass storage, inspector.cpp's in_frame). New state goes here, in
// the group whose lifetime it shares, with its start value as the default member initialiser:
// ResetEngine frees the engine's objects and then gives `world` a default-constructed World,
// so a field there cannot be missed; `kept` holds what a reset leaves alone because it mirrors
// something outside the world (the display, the GL context).
#pragma once

#include "engine/handle_access.h"
#include "platform/collections.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The state stands below every part of the engine (engine/ itself is the core the folders
// stand on), so what it holds of a part above is either a plain record defined here or, for a
// class with behaviour of its own, held through a pointer whose deleter that part defines.

// One line of text the inspector printed at window pixel (x, y) (TDebug::printed,
// inspector.cpp).
struct TDebugLine {
    int x = 0;
    int y = 0;
    std::string text;

    bool operator==(const TDebugLine&) const = default;
};

// The meshes of one camera pass in drawing order, with the storage that puts them in order
// (render.cpp, engine/render/render_order.h). The vectors keep their capacity from pass to pass:
// a pass allocates nothing once they have grown. The meshes are held by their handles elsewhere.
struct PassOrder {
    std::vector<TMesh*> shown;                    // shown and in the frustum, in entity order
    std::vector<TMesh*> drawn;                    // the render list's order, then drawing order
    std::vector<std::pair<int, TMesh*>> by_order; // positive, then negative orders
    std::vector<std::pair<float, TMesh*>> by_key; // translucent, then opaque by distance

    void Clear() {
        shown.clear();
        drawn.clear();
    }
};

class TCollision;

// The collision pass's broad phase (engine/collision/collision_broad.h), made on the pass's
// first use.
class CollisionBroadPhase;
struct CollisionBroadPhaseFree {
    void operator()(CollisionBroadPhase* broad) const;
};
// The storage a collision settle reuses from mover to mover (engine/collision/collision.h), made
// on the first settle.
struct TSettleScratch;
struct SettleScratchFree {
    void operator()(TSettleScratch* scratch) const;
};

// The bounds of plain meshes' triangles in blocks (engine/collision/triangle_blocks.h), made on
// first use.
class TriangleBlocksCache;
struct TriangleBlocksCacheFree {
    void operator()(TriangleBlocksCache* cache) const;
};

// The display-sized framebuffers of the anti-aliased render (render.cpp): GL names of the
// display's context, made on first use.
struct RenderBuffers;
struct RenderBuffersFree {
    void operator()(RenderBuffers* buffers) const;
};

struct EngineState {
    // The engine's lists; each exists from static initialisation on, empty.
    struct Lists {
        std::shared_ptr<TList<EntityPtr>> entity_list = CreateList<EntityPtr>();
        std::shared_ptr<TList<EntityPtr>> cam_list = CreateList<EntityPtr>();
        std::shared_ptr<TList<LightPtr>> light_list = CreateList<LightPtr>();
        std::shared_ptr<TList<TextureRef>> tex_list = CreateList<TextureRef>();
        std::shared_ptr<TList<TextureFilterRef>> filter_list = CreateList<TextureFilterRef>();
        std::shared_ptr<TList<std::shared_ptr<TCollision>>> collision_list =
            CreateList<std::shared_ptr<TCollision>>();
    };

    // What programs set: the world's look, anti-aliasing, the light limit, the inspector's
    // page and selection.
    struct Settings {
        float ambient_red = 0.5f, ambient_green = 0.5f, ambient_blue = 0.5f;
        int aa = 0;
        int ACSIZE = 0;
        int jitter = 0;
        float j[16][2] = {};
        int max_lights = 8;
        // GL_LIGHT0 .. GL_LIGHT7 by place.
        std::vector<unsigned> gl_light = {0x4000, 0x4001, 0x4002, 0x4003,
                                          0x4004, 0x4005, 0x4006, 0x4007};
        int debug_cno = 0;
        int debug_info = 1;
        int debug_bsphere = 0;

        bool operator==(const Settings&) const = default;
    };

    // Results of the last transform, projection and pick, read back by the query commands: only
    // the TFormPoint, TFormVector and TFormNormal commands write tformed_x/y/z.
    struct Results {
        float tformed_x = 0.0f, tformed_y = 0.0f, tformed_z = 0.0f;
        float projected_x = 0.0f, projected_y = 0.0f, projected_z = 0.0f;
        float picked_x = 0.0f, picked_y = 0.0f, picked_z = 0.0f;
        float picked_nx = 0.0f, picked_ny = 0.0f, picked_nz = 0.0f;
        float picked_time = 0.0f;
        SurfaceRef picked_surface;
        int picked_triangle = 0;
        int old_mouse_x = 0, old_mouse_y = 0;

        bool operator==(const Results&) const = default;
    };

    // Counts and flags of work under way or just done.
    struct Counters {
        int no_lights = 0;
        int light_no = 0;
        int slide_depth = 0;
        int no_polys_mesh = 0;
        int no_polys_octree = 0;
        int no_polys_active = 0;
        int draw_pass_depth = 0;                 // open MeshDrawPass scopes (mesh_draw.cpp)
        bool pass_storage_busy = false;          // a camera pass holds pass_storage (render.cpp)
        bool debug_in_frame = false;             // DebugEntity is running (inspector.cpp)
        const TEntity* picking_camera = nullptr; // the camera of a pick under way (pick.cpp)

        bool operator==(const Counters&) const = default;
    };

    // Objects held between calls, and the storage passes keep for its capacity alone.
    struct Held {
        std::weak_ptr<TEntity> picked_ent;
        MeshPtr debug_sphere;
        std::vector<TDebugLine> debug_printed;
        PassOrder pass_storage; // render.cpp
        std::unique_ptr<CollisionBroadPhase, CollisionBroadPhaseFree>
            collision_broad;                // collision.cpp
        std::vector<int> collision_targets; // collision.cpp
        std::unique_ptr<TSettleScratch, SettleScratchFree> collision_settle; // collision.cpp
        // triangle_blocks.cpp
        std::unique_ptr<TriangleBlocksCache, TriangleBlocksCacheFree> triangle_blocks;
    };

    // Everything ResetEngine returns to its start value.
    struct World {
        Lists lists;
        Settings settings;
        Results results;
        Counters counters;
        Held held;
    };

    // What outlives a reset.
    struct Kept {
        // Display settings given to Graphics3D; the next Graphics3D sets them.
        int depth = 0, mode = 0, rate = 0;
        // InitEngineModule has run.
        bool module_ready = false;
        // The display context whose GL stacks hold the 2D layer's saved state; 0 while none
        // does (global.cpp). The stacks belong to the context, not to the world.
        unsigned saved_context = 0;
        // The last revision given to a surface: revisions never repeat within a process, so a
        // surface made after a reset is never taken for an older one (surface.cpp).
        std::uint64_t surface_revision = 0;
        std::unique_ptr<RenderBuffers, RenderBuffersFree> render_buffers;
    };

    World world;
    Kept kept;
};

// The one engine state of the process.
extern EngineState engineState;

// Returns every field of the world to its start value (the objects in the lists are dropped,
// not freed: ResetEngine frees them first).
void ResetEngineWorld();
