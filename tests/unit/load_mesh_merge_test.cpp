// LoadMesh merges a model's hierarchy into one mesh: every vertex, normal, colour, texture
// coordinate and triangle as the animated load's meshes, carried by their global matrices and
// gathered by brush, give them (worked out here from that load through the commands).
#include "tests/unit/b3d_writer.h"
#include "tests/unit/temp_dir.h"

#include "engine/commands/commands.h"
#include "engine/global.h"
#include "engine/math/matrix.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/scene/entity.h"
#include "engine/texture/brush.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Each test starts and ends with a reset engine; tmp_ holds the model files written for the cases.
class LoadMeshMergeTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEngine(); }
    void TearDown() override { ResetEngine(); }
    TempDir tmp_;
};

// pos, scale and quat go to the writer's node as given, brush picks one of the two file brushes
// for the node's triangles, and children are written inside this node.
struct NodeSpec {
    std::vector<float> pos, scale, quat;
    int brush;    // index into the file's brushes
    int vertices; // 0: a node without a mesh
    std::vector<NodeSpec> children;
};

// Random vertices (position, normal, colour, two coordinate sets) and triangles over them.
void writeNode(B3DWriter& w, const NodeSpec& n, std::mt19937& rng, int& serial) {
    // Positions and normals are drawn from -3..3; colour channels, alpha and both coordinate sets
    // from 0..1.
    std::uniform_real_distribution<float> any(-3, 3), unit(0, 1);
    // serial is shared through the recursion by reference, so every node in the file gets a
    // distinct name.
    w.Node("node" + std::to_string(serial++), n.pos, n.scale, n.quat);
    if (n.vertices > 0) {
        std::vector<std::vector<float>> vs;
        // Each vertex holds 14 values in the same order as Surface::values.
        for (int v = 0; v < n.vertices; ++v)
            vs.push_back({any(rng), any(rng), any(rng), any(rng), any(rng), any(rng), unit(rng),
                          unit(rng), unit(rng), unit(rng), unit(rng), unit(rng), unit(rng),
                          unit(rng)});
        std::vector<std::vector<int>> tris;
        std::uniform_int_distribution<int> corner(0, n.vertices - 1);
        // As many triangles as vertices, each corner drawn on its own, so a triangle may repeat a
        // vertex.
        for (int t = 0; t < n.vertices; ++t)
            tris.push_back({corner(rng), corner(rng), corner(rng)});
        w.Mesh(-1).Vrts(1 | 2, 2, 2, vs).Tris(n.brush, tris).End();
    }
    // Children are written before End, which nests them inside this node.
    for (const NodeSpec& c : n.children) writeNode(w, c, rng, serial);
    w.End();
}

std::string writeModel(const TempDir& tmp, const std::string& name, const NodeSpec& root) {
    B3DWriter w;
    w.Header();
    B3DBrush red, blue;
    red.red = 0.9f;
    blue.blue = 0.8f;
    red.name = "red";
    blue.name = "blue";
    w.Brus(0, {red, blue});
    // A fixed seed makes every case write the same file on every run.
    std::mt19937 rng(55006);
    int serial = 0;
    writeNode(w, root, rng, serial);
    return tmp.write(name, w.Finish());
}

// One expected surface of the merged mesh, built by expectFrom and checked by difference.
struct Surface {
    const TBrush* brush = nullptr;
    std::vector<float> values; // 14 a vertex: x y z nx ny nz r g b a u0 v0 u1 v1
    std::vector<int> corners;
    int Vertices() const { return int(values.size() / 14); }
};

// A colour channel (0-255) after the two copies the merge used to take it through.
float twiceKept(float c) {
    // Dividing and multiplying by 255 twice in float reproduces the merge's rounding, which
    // difference compares bit for bit.
    float once = c / 255.0f;
    return float(once * 255.0f) / 255.0f * 255.0f;
}

// The merged surfaces as the animated load's meshes give them through the commands.
void expectFrom(const EntityRef& e, std::vector<Surface>& out) {
    // Entities that are not meshes add nothing themselves, but their children are still visited.
    if (MeshRef m = AsMesh(e)) {
        const TMatrix& mat = ObjectOf(m)->mat;
        // A negative determinant means the matrix mirrors, so the winding of this mesh's triangles
        // is reversed below.
        const bool mirrors = mat.Determinant3() < 0.0;
        for (int k = 1; k <= CountSurfaces(m); ++k) {
            SurfaceRef s = GetSurface(m, k);
            const TBrush* brush = s->brush.get();
            // Partners by brush (the brushes of these models differ in red or blue), the
            // first with room for all the vertices, else a new surface.
            Surface* target = nullptr;
            // A surface is placed whole: the first partner with the same brush and room for all of
            // its vertices takes it, else a new surface starts.
            for (Surface& o : out) {
                const bool same =
                    (o.brush == nullptr) == (brush == nullptr) &&
                    (!brush || (o.brush->red == brush->red && o.brush->blue == brush->blue));
                // With three 30000-vertex meshes in one brush, this check decides which later
                // meshes open new surfaces.
                if (same && o.Vertices() + CountVertices(s) <= TSurface::kMaxVertices) {
                    target = &o;
                    break;
                }
            }
            if (!target) {
                out.push_back({brush, {}, {}});
                target = &out.back();
            }
            // Triangle corners are shifted by the vertices already in the target, so they keep
            // pointing at this surface's vertices.
            const int offset = target->Vertices();
            for (int v = 0; v < CountVertices(s); ++v) {
                // A null destination carries the point into global space; TFormedX/Y/Z read the
                // result.
                TFormPoint(VertexX(s, v), VertexY(s, v), VertexZ(s, v), m, nullptr);
                // The normal's z is flipped on the way into the matrix and back on the way out,
                // the same convention as the negated z of the stored translation.
                double n[3] = {VertexNX(s, v), VertexNY(s, v), -double(VertexNZ(s, v))};
                const double len_in = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                mat.CarryNormal(n[0], n[1], n[2]);
                const double len_out = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                // The carried normal is rescaled to its original length, so scaling does not
                // stretch it; a normal that comes out zero stays zero.
                const double f = len_out > 0.0 ? len_in / len_out : 0.0;
                target->values.insert(
                    target->values.end(),
                    {TFormedX(), TFormedY(), TFormedZ(), float(n[0] * f), float(n[1] * f),
                     -float(n[2] * f), twiceKept(VertexRed(s, v)), twiceKept(VertexGreen(s, v)),
                     twiceKept(VertexBlue(s, v)), VertexAlpha(s, v), VertexU(s, v, 0),
                     VertexV(s, v, 0), VertexU(s, v, 1), VertexV(s, v, 1)});
            }
            for (int t = 0; t < CountTriangles(s); ++t) {
                for (int c = 0; c < 3; ++c)
                    target->corners.push_back(offset + TriangleVertex(s, t, mirrors ? 2 - c : c));
            }
        }
    }
    // Children are visited depth first in their order, which is the order in which surfaces are
    // expected to appear.
    for (int k = 1; k <= CountChildren(e); ++k) expectFrom(GetChild(e, k), out);
}

// The first difference between the merged mesh and the expectation, or "".
std::string difference(const MeshRef& merged, const std::vector<Surface>& want) {
    // Counts are checked first, then every vertex value, then every triangle corner; the first
    // mismatch is returned as text.
    if (CountSurfaces(merged) != int(want.size()))
        return "surfaces " + std::to_string(CountSurfaces(merged));
    for (int k = 0; k < int(want.size()); ++k) {
        SurfaceRef s = GetSurface(merged, k + 1);
        const Surface& w = want[std::size_t(k)];
        if (CountVertices(s) != w.Vertices() || CountTriangles(s) * 3 != int(w.corners.size()))
            return "counts of surface " + std::to_string(k);
        for (int v = 0; v < w.Vertices(); ++v) {
            const float got[14] = {VertexX(s, v),     VertexY(s, v),     VertexZ(s, v),
                                   VertexNX(s, v),    VertexNY(s, v),    VertexNZ(s, v),
                                   VertexRed(s, v),   VertexGreen(s, v), VertexBlue(s, v),
                                   VertexAlpha(s, v), VertexU(s, v, 0),  VertexV(s, v, 0),
                                   VertexU(s, v, 1),  VertexV(s, v, 1)};
            // Comparing bit patterns demands exact equality: 0 and -0 differ, and no tolerance is
            // allowed.
            for (int i = 0; i < 14; ++i)
                if (std::bit_cast<std::uint32_t>(got[i]) !=
                    std::bit_cast<std::uint32_t>(w.values[std::size_t(v * 14 + i)]))
                    return "surface " + std::to_string(k) + " vertex " + std::to_string(v) +
                           " value " + std::to_string(i) + ": " + std::to_string(got[i]) +
                           " against " + std::to_string(w.values[std::size_t(v * 14 + i)]);
        }
        for (int t = 0; t < CountTriangles(s); ++t)
            for (int c = 0; c < 3; ++c)
                if (TriangleVertex(s, t, c) != w.corners[std::size_t(t * 3 + c)])
                    return "surface " + std::to_string(k) + " triangle " + std::to_string(t);
    }
    return "";
}

TEST_F(LoadMeshMergeTest, MergedMeshIsTheHierarchyCarriedAndGatheredByBrush) {
    // still is the quaternion that does not turn, and o and one are the neutral position and
    // scale.
    const std::vector<float> o{0, 0, 0}, one{1, 1, 1}, still{1, 0, 0, 0};
    const float c = 0.8660254f, s = 0.5f; // 60 degrees
    const struct {
        const char* name;
        NodeSpec root;
    } cases[] = {
        {"one mesh", {{1, 2, 3}, {2, 2, 2}, {c, 0, s, 0}, 0, 40, {}}},
        {"turned, scaled and mirrored children in two brushes",
         {{1, -2, 3},
          {1, 2, 1},
          {c, s, 0, 0},
          0,
          30,
          {{{0, 4, 0},
            {0.5f, 1, 3},
            {c, 0, 0, s},
            1,
            25,
            {{{2, 0, -1}, {-1, 1, 1}, still, 0, 20, {}}}},
           {o, one, still, 1, 0, {{{5, 5, 5}, {1, -2, 1}, {c, 0, s, 0}, 0, 15, {}}}},
           {{-3, 0, 2}, one, {s, 0, c, 0}, 1, 10, {}}}}},
        {"partners filled past the vertex limit",
         {o,
          one,
          still,
          0,
          30000,
          {{{1, 0, 0}, one, {c, s, 0, 0}, 0, 30000, {}}, {{0, 1, 0}, one, still, 0, 30000, {}}}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The first three letters of each case's name make its file name distinct.
        const std::string file =
            writeModel(tmp_, std::string(k.name).substr(0, 3) + ".b3d", k.root);
        // The animated load keeps the hierarchy, which is what the expectation is worked out from.
        MeshRef animated = LoadAnimMesh(file, nullptr);
        ASSERT_TRUE(animated);
        std::vector<Surface> want;
        expectFrom(animated, want);
        ASSERT_FALSE(want.empty());
        // Loading the same file with LoadMesh gives the merged mesh that is checked against the
        // expectation.
        MeshRef merged = LoadMesh(file, nullptr);
        ASSERT_TRUE(merged);
        // An empty string means every surface, vertex and corner matched.
        EXPECT_EQ(difference(merged, want), "");
        // Both loads are freed before the next case loads its own file.
        FreeEntity(animated);
        FreeEntity(merged);
    }
}

} // namespace
