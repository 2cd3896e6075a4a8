// The lines a game writes with handles, on the installed headers alone: every kind kept as an
// entity, in standard containers keyed and ordered by handles, in braced lists of mixed kinds
// and in a struct copied around; a pick compared with the mesh it hit; a loaded model's part
// and a copied camera narrowed back to their kinds. Run by main once the display is open.
#include "engine/commands/commands.h"

#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

void hideAll(const std::vector<EntityRef>& entities) {
    for (const EntityRef& entity : entities) HideEntity(entity);
}

void place(const EntityRef& entity, float x) {
    PositionEntity(entity, x, 0, 0, 0);
}

// What a game keeps of its player.
struct Player {
    PivotRef body;
    CameraRef eye;
    MeshRef look;
    EntityRef target;
};

} // namespace

bool HandlesWork() {
    bool ok = true;
    PivotRef pivot = CreatePivot(nullptr);
    MeshRef cube = CreateCube(nullptr);
    SpriteRef sprite = CreateSprite(nullptr);
    CameraRef camera = CreateCamera(pivot);

    EntityRef e = CreateCube(nullptr); // any kind kept as an entity
    std::vector<EntityRef> v;
    v.push_back(CreateCube(nullptr));
    v.push_back(sprite);
    std::map<EntityRef, int> m;
    m[CreateCube(nullptr)] = 1;
    m[cube] = 2;
    m[pivot] = 3;
    std::set<EntityRef> s{cube, sprite, pivot, camera, cube};
    std::unordered_map<EntityRef, int> hits;
    hits[cube] += 1;
    hits[EntityRef(cube)] += 1;
    std::unordered_set<MeshRef> meshes{cube, sprite};
    ok = ok && m.size() == 3 && s.size() == 4 && hits.size() == 1 && hits[cube] == 2 &&
         meshes.size() == 2 && e != cube && v[1] == sprite;

    hideAll({CreateCube(nullptr), CreateSprite(nullptr), pivot});
    ok = ok && EntityHidden(pivot) == 1;
    ShowEntity(pivot);
    place(pivot, 1.0f);
    place(sprite, 2.0f);
    ok = ok && EntityX(pivot, 0) == 1.0f && EntityX(sprite, 0) == 2.0f;

    // A struct of handles copied: the copies share the objects.
    Player player{pivot, camera, cube, nullptr};
    Player saved = player;
    player.target = sprite;
    ok = ok && saved.eye == camera && saved.look == player.look && !saved.target &&
         player.target == sprite;

    // A model's named part narrowed to a mesh, painted and its surfaces counted; a copied
    // camera narrowed to a camera and zoomed; a camera is no mesh.
    MeshRef model = CreateMesh(nullptr);
    MeshRef part = CreateCube(model);
    NameEntity(part, "body");
    MeshRef body = AsMesh(FindChild(model, "body"));
    EntityColor(body, 255, 0, 0);
    ok = ok && body == part && CountSurfaces(body) == 1 && GetSurface(AsMesh(GetChild(model, 1)), 1);
    CameraRef copied = AsCamera(CopyEntity(camera, nullptr));
    CameraZoom(copied, 2.0f);
    ok = ok && copied && copied != camera && GetCameraZoom(copied) == 2.0f && !AsMesh(camera);
    ok = ok && AsSprite(EntityRef(sprite)) == sprite && AsMesh(sprite) == sprite && !AsSprite(cube);
    HideEntity(copied);

    // A pick compared with the mesh it hit, both ways round.
    EntityPickMode(cube, 2, 1);
    PositionEntity(cube, 0, 0, 5, 0);
    HideEntity(sprite);
    EntityRef picked = LinePick(0, 0, 0, 0, 0, 10, 0);
    ok = ok && picked == cube && cube == picked && AsMesh(picked) == cube;
    const std::strong_ordering order = cube <=> picked;
    ok = ok && order == 0 && (EntityRef() < cube || cube < EntityRef());

    // Freed is null to every command, and to the narrowing too.
    FreeEntity(part);
    ok = ok && !AsMesh(FindChild(model, "body")) && !AsMesh(part) && bool(part);
    return ok;
}
