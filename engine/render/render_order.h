// The order a camera pass draws its meshes in, worked out without building a render list.
// Inside the engine only: this header is not installed.
#pragma once

#include <span>
#include <utility>
#include <vector>

class TMesh;

// The order TGlobal::RenderListAdd gives the meshes when they are added one by one in the order
// given (what a camera pass draws in, before its opaque meshes are put nearest first). The
// meshes are held by their handles elsewhere.
std::vector<TMesh*> RenderListOrder(std::span<TMesh* const> meshes);

// The meshes of one camera pass in drawing order, with the storage that puts them in order. The
// vectors keep their capacity from pass to pass: a pass allocates nothing once they have grown.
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
