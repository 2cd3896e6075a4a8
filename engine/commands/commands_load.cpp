#include "engine/commands/commands_load.h"
#include "engine/mesh/mesh.h"

MeshRef LoadMesh(const std::string& file, const AnyEntityRef& parent) {
    return TMesh::LoadMesh(file, Live(parent));
}

MeshRef LoadAnimMesh(const std::string& file, const AnyEntityRef& parent) {
    return TMesh::LoadAnimMesh(file, Live(parent));
}
