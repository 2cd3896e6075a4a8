// The position setters store only translations: over random mixed calls on a random hierarchy,
// every entity's matrix stays bit for bit what a whole rebuild from the local values gives.
#include "entity_fixture.h"
#include "tests/unit/b3d_writer.h"
#include "tests/unit/temp_dir.h"

#include "engine/commands/commands_load.h"
#include "engine/mesh/mesh.h"

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using PositionTest = SceneTest;

// The whole rebuild from the local values, top down: T x Ry x Rx x Rz x S onto the parent's
// matrix as rebuilt here, or alone at the top level.
TMatrix rebuilt(const TEntity& e) {
    TMatrix m;
    if (EntityPtr p = e.GetParent()) {
        m = rebuilt(*p);
        m.Translate(e.px, e.py, e.pz);
        m.RotateYaw(e.ry);
        m.RotatePitch(e.rx);
        m.RotateRoll(e.rz);
        m.Scale(e.sx, e.sy, e.sz);
    } else {
        m.TForm(e.px, e.py, e.pz, e.rx, e.ry, e.rz, e.sx, e.sy, e.sz);
    }
    return m;
}

// The first element of e's matrix whose bits differ from the rebuild's, as "row,col", or "".
std::string firstDifference(const TEntity& e) {
    const TMatrix want = rebuilt(e);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::bit_cast<std::uint32_t>(e.mat.grid[i][j]) !=
                std::bit_cast<std::uint32_t>(want.grid[i][j]))
                return std::to_string(i) + "," + std::to_string(j) + ": " +
                       std::to_string(e.mat.grid[i][j]) + " against " +
                       std::to_string(want.grid[i][j]);
    return "";
}

TEST_F(PositionTest, RandomMixedCallsKeepEveryMatrixAsAWholeRebuildGivesIt) {
    std::mt19937 rng(55005);
    const auto real = [&rng](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

    // A random forest: each entity under none or one made before it; every fifth a bone kind
    // (whose matrix a setter rebuilds whole), the rest pivots.
    std::vector<EntityPtr> all;
    for (int n = 0; n < 24; ++n) {
        EntityPtr parent = n > 0 && pick(4) != 0 ? all[std::size_t(pick(n))] : nullptr;
        all.push_back(n % 5 == 4 ? EntityPtr(FakeBone::Create(parent))
                                 : ObjectOf(CreatePivot(parent)));
    }
    int calls = 0, moves = 0;
    for (; calls < 2000; ++calls) {
        const EntityPtr& e = all[std::size_t(pick(int(all.size())))];
        const float x = real(-20, 20), y = real(-20, 20), z = real(-20, 20);
        const int global = pick(3); // 0, 1, and 2 (which converts nothing)
        std::string what;
        switch (pick(8)) {
        case 0:
        case 1:
            e->PositionEntity(x, y, z, global);
            what = "position";
            ++moves;
            break;
        case 2:
            e->MoveEntity(x, y, z);
            what = "move";
            ++moves;
            break;
        case 3:
            e->TranslateEntity(x, y, z, global);
            what = "translate";
            ++moves;
            break;
        case 4:
            e->RotateEntity(x * 9, y * 9, z * 9, global);
            what = "rotate";
            break;
        case 5:
            e->TurnEntity(x, y, z, global);
            what = "turn";
            break;
        case 6: {
            const float s = pick(10) == 0 ? -1.0f : 1.0f;
            e->ScaleEntity(s * real(0.25f, 3), real(0.25f, 3), real(0.25f, 3), global);
            what = "scale";
            break;
        }
        default: {
            // Now and then under another parent (refused where it would make a cycle).
            const EntityPtr& to = all[std::size_t(pick(int(all.size())))];
            e->EntityParent(pick(4) == 0 ? nullptr : to, pick(2));
            what = "parent";
            break;
        }
        }
        for (std::size_t n = 0; n < all.size(); ++n) {
            const std::string diff = firstDifference(*all[n]);
            ASSERT_EQ(diff, "") << "entity " << n << " after call " << calls << " (" << what << ")";
        }
    }
    EXPECT_GT(moves, 800);
}

// A loaded model's node matrices come from its quaternions; moving the model rebuilds what
// hangs below it from the local values, as every transform setter does.
TEST_F(PositionTest, MovingALoadedModelRebuildsItsNodesFromTheirLocalValues) {
    TempDir tmp;
    const float half = 0.38268343f, whole = 0.92387953f; // 45 degrees about y, then about x
    B3DWriter w;
    w.Header().Node("root", {1, 2, 3}, {1, 1, 1}, {whole, 0, half, 0});
    w.Node("arm", {0, 4, 0}, {2, 1, 1}, {whole, half, 0, 0}).Mesh(-1);
    w.Vrts(0, 0, 0, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}).Tris(-1, {{0, 1, 2}}).End();
    w.Node("hand", {1, 0, 2}).End();
    MeshRef model = LoadAnimMesh(tmp.write("model.b3d", w.Finish()), nullptr);
    ASSERT_TRUE(model);
    EntityPtr root = ObjectOf(model);
    std::vector<EntityPtr> nodes{root};
    for (int n = 1; n <= CountChildren(model); ++n) {
        nodes.push_back(ObjectOf(GetChild(model, n)));
        for (int k = 1; k <= nodes.back()->CountChildren(); ++k)
            nodes.push_back(nodes.back()->GetChild(k));
    }
    for (const auto& [dx, dy] : std::vector<std::pair<float, float>>{{0, 0}, {3, -1}}) {
        PositionEntity(model, 5 + dx, 6 + dy, 7, 0);
        for (std::size_t n = 0; n < nodes.size(); ++n)
            EXPECT_EQ(firstDifference(*nodes[n]), "") << "node " << n;
        if (nodes.size() > 1) TranslateEntity(nodes[1], 1, 2, 3, 0);
    }
}

} // namespace
