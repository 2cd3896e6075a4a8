// The models of bench_game, written from code with the loader tests' B3D writer.
// SixBoneModel, the heap job's animated model: a column of six boxes (72 triangles), each moved
// wholly by its own bone, the bones a chain (each hangs under the one below it), and 40 frames
// in which the column sways, a key every second frame on every bone.
// GridModel, the load job's static model: about `triangles` triangles as rolling grids of
// 50,000 triangles or fewer with normals and texture coordinates, one child node each under a
// root, each child moved, turned and scaled, all in one material.
#pragma once

#include "tests/unit/b3d_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace benchgame {

inline std::vector<std::uint8_t> SixBoneModel() {
    constexpr int kBones = 6, kFrames = 40;
    constexpr float kHeight = 0.5f, kHalf = 0.15f;
    std::vector<std::vector<float>> verts;
    std::vector<std::vector<int>> tris;
    std::vector<std::pair<int, float>> weights[kBones];
    for (int bone = 0; bone < kBones; ++bone) {
        const float lo[3] = {-kHalf, kHeight * float(bone), -kHalf};
        const float hi[3] = {kHalf, kHeight * float(bone + 1), kHalf};
        for (int axis = 0; axis < 3; ++axis)
            for (int side = 0; side < 2; ++side) {
                const int u = (axis + 1) % 3, v = (axis + 2) % 3, first = int(verts.size());
                // Corners around the face so that u x v runs along the outward normal when
                // side is 1: clockwise seen from outside then, and reversed for side 0.
                const int order[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
                for (const auto& corner : order) {
                    float p[3], n[3] = {0, 0, 0};
                    p[axis] = side ? hi[axis] : lo[axis];
                    p[u] = corner[0] ? hi[u] : lo[u];
                    p[v] = corner[1] ? hi[v] : lo[v];
                    n[axis] = side ? 1.0f : -1.0f;
                    verts.push_back({p[0], p[1], p[2], n[0], n[1], n[2]});
                    weights[bone].push_back({int(verts.size()) - 1, 1.0f});
                }
                // (0,0) (0,1) (1,1): edges along v then u, whose cross product is v x u = -w
                // along the axis; so side 1 takes the corners in this order reversed.
                if (side)
                    tris.insert(tris.end(),
                                {{first, first + 2, first + 1}, {first, first + 3, first + 2}});
                else
                    tris.insert(tris.end(),
                                {{first, first + 1, first + 2}, {first, first + 2, first + 3}});
            }
    }
    B3DWriter w;
    w.Header().Node("column").Mesh(-1).Vrts(1, 0, 0, verts).Tris(-1, tris).End();
    w.Anim(kFrames);
    for (int bone = 0; bone < kBones; ++bone) {
        // Each joint stands at the bottom of its box, relative to the bone below it.
        const float rise = bone == 0 ? 0.0f : kHeight;
        std::vector<B3DKey> keys;
        for (int frame = 0; frame <= kFrames; frame += 2) {
            B3DKey k = B3DKey::Position(frame, 0, rise, 0);
            const double degrees = 12.0 * std::sin(2.0 * M_PI * frame / kFrames + 0.6 * bone);
            const double half = degrees * M_PI / 360.0;
            k.q[0] = float(std::cos(half));
            k.q[3] = float(std::sin(half)); // about z
            keys.push_back(k);
        }
        w.Node("bone" + std::to_string(bone), {0, rise, 0}).Bone(weights[bone]).Keys(1 | 4, keys);
    }
    return w.Finish();
}

inline std::vector<std::uint8_t> GridModel(int triangles) {
    const int children = std::max(1, (triangles + 49999) / 50000);
    const int side = std::max(2, int(std::lround(std::sqrt(triangles / children / 2.0))) + 1);
    B3DWriter w;
    w.Header();
    B3DBrush brush;
    brush.name = "grid";
    w.Brus(0, {brush});
    w.Node("root");
    for (int c = 0; c < children; ++c) {
        const float turn = 0.1f * float(c);
        w.Node("part" + std::to_string(c), {float(c % 8) * 10.0f, 0.0f, float(c / 8) * 10.0f},
               {1.0f, 1.0f + 0.01f * float(c), 1.0f}, {std::cos(turn), 0.0f, std::sin(turn), 0.0f});
        std::vector<std::vector<float>> verts;
        verts.reserve(std::size_t(side * side));
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                const float x = float(i) * 0.05f, z = float(j) * 0.05f;
                verts.push_back({x, std::sin(x * 3.0f) * std::cos(z * 2.0f), z, 0.0f, 1.0f, 0.0f,
                                 float(i) / float(side), float(j) / float(side)});
            }
        std::vector<std::vector<int>> tris;
        tris.reserve(std::size_t(2 * (side - 1) * (side - 1)));
        for (int i = 0; i + 1 < side; ++i)
            for (int j = 0; j + 1 < side; ++j) {
                const int a = i * side + j, b = a + 1, d = a + side, e = d + 1;
                tris.push_back({a, b, e});
                tris.push_back({a, e, d});
            }
        w.Mesh(-1).Vrts(1, 1, 2, verts).Tris(0, tris).End();
        w.End();
    }
    return w.Finish();
}

} // namespace benchgame
