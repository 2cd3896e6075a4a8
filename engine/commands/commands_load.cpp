/*
 * Forwards model loading to TMesh's static loaders; the parent goes through Live, so a null one
 * still loads the model.
 */
#include "engine/commands/commands_load.h"
#include "engine/commands/handle_boundary.h"
#include "engine/mesh/mesh.h"

MeshRef LoadMesh(const std::string& file, const EntityRef& parent) {
    return TMesh::LoadMesh(file, Live(parent));
}

MeshRef LoadAnimMesh(const std::string& file, const EntityRef& parent) {
    return TMesh::LoadAnimMesh(file, Live(parent));
}
