#include "engine/loader/b3d.h"
#include "engine/mesh/mesh.h"
#include "platform/error.h"
#include "platform/stream.h"

#include <string>

MeshPtr TMesh::New() {
    return Make<TMesh>();
}

MeshPtr TMesh::LoadAnimMesh(const std::string& file, const EntityPtr& parent) {
    // Only B3D is read: a ".3ds" name stands for the ".b3d" file beside it.
    std::string name = file;
    const std::string from = ".3ds";
    const std::string to = ".b3d";
    if (name.size() >= from.size() &&
        name.compare(name.size() - from.size(), from.size(), from) == 0) {
        for (std::size_t at = name.find(from); at != std::string::npos;
             at = name.find(from, at + to.size())) {
            name.replace(at, from.size(), to);
        }
    }
    // Nothing to read there: a cube stands in, so the program goes on with something to place.
    switch (FileType(name)) {
    case 0:
        Warning("File not found: " + name + " (a cube stands in for the model)");
        return CreateCube(nullptr);
    case 2:
        Warning("Not a model file: " + name + " is a folder (a cube stands in for the model)");
        return CreateCube(nullptr);
    default:
        break;
    }
    return TModel::LoadAnimB3D(name, parent);
}

MeshPtr TMesh::LoadMesh(const std::string& file, const EntityPtr& parent) {
    MeshPtr root = LoadAnimMesh(file, nullptr);
    if (!root) return nullptr;
    MeshPtr mesh = root->CollapseAnimMesh(nullptr);
    root->FreeEntity();
    mesh->class_name = "Mesh";
    mesh->PlaceNew(parent);
    return mesh;
}
