// The objects behind a range of handles (an element's array of meshes, say), as the engine holds
// them, for tests that look inside.
#pragma once

#include "engine/handle_access.h"

#include <vector>

template <class Range> auto ObjectsOf(const Range& handles) {
    std::vector<decltype(ObjectOf(*std::begin(handles)))> objects;
    for (const auto& handle : handles) objects.push_back(ObjectOf(handle));
    return objects;
}
