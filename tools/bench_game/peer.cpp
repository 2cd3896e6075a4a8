// bench_game_peer: the cases of tools/bench_game/game_scenes.h run by the peer engine, timed and
// printed as bench_game_program prints them. It draws nothing, so it runs on the peer's null
// driver and needs no display: its camera picks take the ray through a pixel of an 800 x 600
// screen from the camera the scene describes.
#include "tools/bench_game/game_scenes.h"
#include "tools/bench_timing.h"

#include <irrlicht.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace irr;

namespace {

using benchgame::Case;
using benchgame::Vec3;
using benchtime::Clock;
using benchtime::msSince;

// The triangles as a mesh of one buffer a patch.
scene::SMesh* makeMesh(const benchgame::TriangleMesh& triangles) {
    // Each patch becomes one buffer, and its indices are copied as the patch's own 16-bit values.
    // Every vertex gets an up normal, white colour and zero texture coordinates, since nothing is
    // drawn. The mesh is returned with the reference from new, so the caller must drop it.
    auto* mesh = new scene::SMesh();
    for (const benchgame::Patch& p : triangles.patches) {
        auto* buffer = new scene::SMeshBuffer();
        buffer->Vertices.reallocate(u32(p.vertices.size()));
        for (const Vec3& v : p.vertices)
            buffer->Vertices.push_back(
                video::S3DVertex(v.x, v.y, v.z, 0, 1, 0, video::SColor(255, 255, 255, 255), 0, 0));
        buffer->Indices.reallocate(u32(p.indices.size()));
        for (std::uint16_t i : p.indices) buffer->Indices.push_back(i);
        buffer->recalculateBoundingBox();
        mesh->addMeshBuffer(buffer);
        // addMeshBuffer takes its own reference, so dropping here leaves the mesh as the buffer's
        // only owner.
        buffer->drop();
    }
    mesh->recalculateBoundingBox();
    return mesh;
}

Vec3 vec(const core::vector3df& v) {
    return {v.X, v.Y, v.Z};
}

// Handles fetched once in main. Only device is dropped at the end; the other two belong to it.
struct Peer {
    IrrlichtDevice* device = nullptr;
    scene::ISceneManager* smgr = nullptr;
    scene::ISceneCollisionManager* collisions = nullptr;
};

// The "slide" kind uses an octree selector with up to 32 triangles a node, and other slide kinds
// test against a flat selector. Each step moves every mover once and is timed as one sample.
int slide(Peer& peer, const Case& c) {
    const benchgame::TriangleMesh triangles = benchgame::Arena(c.size);
    scene::SMesh* mesh = makeMesh(triangles);
    scene::IMeshSceneNode* node = peer.smgr->addMeshSceneNode(mesh);
    scene::ITriangleSelector* selector =
        c.Is("slide") ? peer.smgr->createOctreeTriangleSelector(mesh, node, 32)
                      : peer.smgr->createTriangleSelector(mesh, node);
    std::vector<core::vector3df> movers;
    for (const Vec3& at : benchgame::SlideStarts(c.count)) movers.emplace_back(at.x, at.y, at.z);
    // A unit sphere, as all three radii are equal.
    const core::vector3df radius(1, 1, 1);
    std::vector<double> times;
    for (int step = 0; step < c.iterations; ++step) {
        const auto t0 = Clock::now();
        for (std::size_t n = 0; n < movers.size(); ++n) {
            const Vec3 d = benchgame::SlideMove(int(n), step);
            core::triangle3df triangle;
            core::vector3df hit;
            bool falling = false;
            scene::ISceneNode* touched = nullptr;
            // The result replaces the mover's position, so each step starts where the last one
            // ended and the paths build up over the iterations.
            movers[n] = peer.collisions->getCollisionResultPosition(
                selector, movers[n], radius, core::vector3df(d.x, d.y, d.z), triangle, hit, falling,
                touched);
        }
        times.push_back(msSince(t0));
    }
    std::vector<Vec3> ends;
    for (const core::vector3df& m : movers) ends.push_back(vec(m));
    benchgame::PrintValue("triangles", double(triangles.Triangles()));
    benchgame::PrintSamples(times);
    benchgame::PrintPoints(ends);
    // The node made above keeps the mesh in the scene until the device is dropped.
    selector->drop();
    mesh->drop();
    return 0;
}

// The boxes as cube nodes, each with a selector of its own, in one meta selector the movers
// slide against.
int meshes(Peer& peer, const Case& c) {
    scene::IMetaTriangleSelector* meta = peer.smgr->createMetaTriangleSelector();
    for (const Vec3& at : benchgame::BoxCentres(c.size)) {
        scene::IMeshSceneNode* box =
            peer.smgr->addCubeSceneNode(1.0f, nullptr, -1, core::vector3df(at.x, at.y, at.z));
        // Brings the box's absolute transform up to date before its selector is built from it,
        // because no frame runs to do that here.
        box->updateAbsolutePosition();
        scene::ITriangleSelector* own = peer.smgr->createTriangleSelector(box->getMesh(), box);
        meta->addTriangleSelector(own);
        // The meta selector holds its own reference to each box selector, so this drop leaves it
        // the only owner.
        own->drop();
    }
    std::vector<core::vector3df> movers;
    for (const Vec3& at : benchgame::BoxMoverStarts(c.size, c.count))
        movers.emplace_back(at.x, at.y, at.z);
    const float r = benchgame::kBoxMoverRadius;
    const core::vector3df radius(r, r, r);
    std::vector<double> times;
    for (int step = 0; step < c.iterations; ++step) {
        const auto t0 = Clock::now();
        for (std::size_t n = 0; n < movers.size(); ++n) {
            const Vec3 d = benchgame::BoxMoverMove(int(n), step);
            core::triangle3df triangle;
            core::vector3df hit;
            bool falling = false;
            scene::ISceneNode* touched = nullptr;
            // Sliding speed and zero gravity are passed explicitly, so a mover moves only by its
            // own step and never falls.
            movers[n] = peer.collisions->getCollisionResultPosition(
                meta, movers[n], radius, core::vector3df(d.x, d.y, d.z), triangle, hit, falling,
                touched, 0.0005f, core::vector3df(0, 0, 0));
        }
        times.push_back(msSince(t0));
    }
    std::vector<Vec3> ends;
    for (const core::vector3df& m : movers) ends.push_back(vec(m));
    benchgame::PrintSamples(times);
    benchgame::PrintPoints(ends);
    // The cube nodes stay in the scene until the device is dropped.
    meta->drop();
    return 0;
}

// "camerapick" casts the ray through a pixel from the camera. Other pick kinds drop a line
// kPickDrop straight down from each pick point. Only "linepick-flat" uses the flat selector; every
// other pick kind uses an octree of 32.
int picks(Peer& peer, const Case& c) {
    const bool camera = c.Is("camerapick");
    const benchgame::TriangleMesh triangles = benchgame::Terrain(c.size);
    scene::SMesh* mesh = makeMesh(triangles);
    scene::IMeshSceneNode* node = peer.smgr->addMeshSceneNode(mesh);
    scene::ITriangleSelector* selector =
        c.Is("linepick-flat") ? peer.smgr->createTriangleSelector(mesh, node)
                              : peer.smgr->createOctreeTriangleSelector(mesh, node, 32);
    scene::ICameraSceneNode* eye = nullptr;
    if (camera) {
        // The engine's camera: a 90-degree horizontal field of view on a 4:3 screen.
        const float aspect = float(benchgame::kScreenWidth) / float(benchgame::kScreenHeight);
        eye = peer.smgr->addCameraSceneNode(
            nullptr, core::vector3df(0, benchgame::kCameraHeight, 0), core::vector3df(0, 0, 0));
        // The camera looks straight down the y axis from above the origin, so the default y-up
        // vector would be parallel to the view; z is used instead.
        eye->setUpVector(core::vector3df(0, 0, 1));
        eye->setAspectRatio(aspect);
        // The engine's FOV is vertical. With aspect 800/600 = 1.333, atan(0.75) = 0.6435, giving a
        // vertical FOV of 1.287 rad. The horizontal half-angle then has tan = 1.333 x 0.75 = 1, so
        // the horizontal view is 90 degrees.
        eye->setFOV(2.0f * std::atan(1.0f / aspect));
        eye->setNearValue(benchgame::kCameraNear);
        eye->setFarValue(benchgame::kCameraFar);
        eye->updateAbsolutePosition();
        eye->render(); // works out its view area, which the screen ray is taken from
    }
    const std::vector<Vec3> lines = benchgame::PickPoints(c.count);
    const auto pixels = benchgame::PickPixels(c.count);
    std::vector<double> times;
    std::vector<Vec3> hits;
    // Each pick is timed on its own, giving iterations x count samples. Hits are kept only in
    // round 0, since later rounds repeat the same rays.
    for (int round = 0; round < c.iterations; ++round) {
        for (int n = 0; n < c.count; ++n) {
            const auto t0 = Clock::now();
            core::line3df ray;
            if (camera) {
                const auto& pixel = pixels[std::size_t(n)];
                ray = peer.collisions->getRayFromScreenCoordinates(
                    core::position2di(pixel.first, pixel.second), eye);
            } else {
                const Vec3& at = lines[std::size_t(n)];
                ray = core::line3df(at.x, at.y, at.z, at.x, at.y - benchgame::kPickDrop, at.z);
            }
            core::vector3df point;
            core::triangle3df triangle;
            scene::ISceneNode* touched = nullptr;
            const bool hit =
                peer.collisions->getCollisionPoint(ray, selector, point, triangle, touched);
            times.push_back(msSince(t0));
            // A miss is recorded as (0, 1e6, 0), so the list keeps one entry per pick, in order.
            if (round == 0) hits.push_back(hit ? vec(point) : Vec3{0, 1e6f, 0});
        }
    }
    benchgame::PrintValue("triangles", double(triangles.Triangles()));
    benchgame::PrintSamples(times);
    benchgame::PrintPoints(hits);
    selector->drop();
    mesh->drop();
    return 0;
}

// Only building the octree selector is timed. Heap growth is read once, on the first build.
int build(Peer& peer, const Case& c) {
    const benchgame::TriangleMesh triangles = benchgame::Terrain(c.size);
    scene::SMesh* mesh = makeMesh(triangles);
    scene::IMeshSceneNode* node = peer.smgr->addMeshSceneNode(mesh);
    std::vector<double> times;
    double heap = 0;
    for (int n = 0; n < c.iterations; ++n) {
        const double before = benchgame::HeapInUse();
        const auto t0 = Clock::now();
        scene::ITriangleSelector* selector =
            peer.smgr->createOctreeTriangleSelector(mesh, node, 32);
        times.push_back(msSince(t0));
        // Read before the drop, so the figure counts the live selector's memory.
        if (n == 0) heap = benchgame::HeapInUse() - before;
        selector->drop();
    }
    benchgame::PrintValue("triangles", double(triangles.Triangles()));
    benchgame::PrintValue("heap", heap);
    benchgame::PrintSamples(times);
    mesh->drop();
    return 0;
}

// For "heap-anim" the model file is loaded before the baseline reading, so loading is not counted
// against the entities.
int heap(Peer& peer, const Case& c) {
    scene::IAnimatedMesh* model = nullptr;
    if (c.Is("heap-anim")) {
        model = peer.smgr->getMesh(c.file.c_str());
        if (!model) {
            std::fprintf(stderr, "bench_game_peer: %s cannot be read\n", c.file.c_str());
            return 1;
        }
    }
    // Three readings: before adding, after adding, and after one frame. They are printed together
    // per entity.
    const double before = benchgame::HeapInUse();
    for (int n = 0; n < c.count; ++n) {
        if (c.Is("heap-pivot"))
            peer.smgr->addEmptySceneNode();
        else if (c.Is("heap-cube"))
            peer.smgr->addCubeSceneNode(2.0f);
        else
            peer.smgr->addAnimatedMeshSceneNode(model)->setAnimationSpeed(30.0f);
    }
    const double made = benchgame::HeapInUse();
    // One frame's animation and drawing (the null driver draws nothing).
    peer.device->run();
    peer.smgr->drawAll();
    const double updated = benchgame::HeapInUse();
    benchgame::PrintHeapPerEntity(before, made, updated, c.count);
    return 0;
}

// The holder is turned and scaled. Odd-numbered nodes hang under it and even-numbered ones sit at
// the root, so absolute positions go through both kinds of parent.
int positions(Peer& peer, const Case& c) {
    scene::ISceneNode* holder = peer.smgr->addEmptySceneNode();
    holder->setRotation(core::vector3df(10, 30, 5));
    holder->setScale(core::vector3df(2, 2, 2));
    holder->updateAbsolutePosition();
    std::vector<scene::ISceneNode*> nodes;
    for (int n = 0; n < c.size; ++n) {
        scene::ISceneNode* e = peer.smgr->addEmptySceneNode(n % 2 ? holder : nullptr);
        e->setRotation(core::vector3df(float(n % 7) * 10.0f, float(n % 11) * 20.0f, 0));
        e->updateAbsolutePosition();
        nodes.push_back(e);
    }
    std::vector<double> times;
    // n runs on across rounds, so each round takes the next calls in the PositionCallOf sequence
    // instead of repeating the first ones.
    int n = 0;
    for (int round = 0; round < c.iterations; ++round) {
        const auto t0 = Clock::now();
        for (int k = 0; k < c.count; ++k, ++n) {
            const benchgame::PositionCall p = benchgame::PositionCallOf(n, c.size);
            scene::ISceneNode* e = nodes[std::size_t(p.entity)];
            core::vector3df to(p.x, p.y, p.z);
            // Call 0 sets the position outright. Call 1 moves along the node's own rotated axes.
            // Any other call adds the offset as it stands to the current position.
            if (p.call == 1) {
                // Along the node's own turned axes.
                core::matrix4 turn;
                turn.setRotationDegrees(e->getRotation());
                turn.rotateVect(to);
            }
            if (p.call != 0) to += e->getPosition();
            e->setPosition(to);
            // Updated after every move, so the absolute positions printed at the end reflect the
            // last call on each node.
            e->updateAbsolutePosition();
        }
        times.push_back(msSince(t0));
    }
    benchgame::PrintSamples(times);
    std::vector<Vec3> ends;
    for (scene::ISceneNode* e : nodes) ends.push_back(vec(e->getAbsolutePosition()));
    benchgame::PrintPoints(ends);
    return 0;
}

// Each iteration times one getMesh. The mesh is removed from the cache afterwards, so every
// iteration reads the file again; without that, later calls would return the cached mesh.
int loadMesh(Peer& peer, const Case& c) {
    std::vector<double> times;
    for (int n = 0; n < c.iterations; ++n) {
        const auto t0 = Clock::now();
        scene::IAnimatedMesh* mesh = peer.smgr->getMesh(c.file.c_str());
        times.push_back(msSince(t0));
        if (!mesh) {
            std::fprintf(stderr, "bench_game_peer: %s cannot be read\n", c.file.c_str());
            return 1;
        }
        if (n == 0) {
            double triangles = 0;
            // Triangles are counted from frame 0 as each buffer's index count divided by 3, using
            // integer division per buffer.
            scene::IMesh* frame = mesh->getMesh(0);
            for (u32 b = 0; b < frame->getMeshBufferCount(); ++b)
                triangles += frame->getMeshBuffer(b)->getIndexCount() / 3;
            benchgame::PrintValue("triangles", triangles);
        }
        // Drops the cache's reference, which makes the next getMesh load the file again.
        peer.smgr->getMeshCache()->removeMesh(mesh);
    }
    benchgame::PrintSamples(times);
    return 0;
}

} // namespace

// A usage error exits with 2. A failed device or an unreadable file exits with 1.
int main(int argc, char** argv) {
    Case c;
    if (!benchgame::ParseCase(argc, argv, c) || c.Is("spheres")) {
        std::fprintf(stderr, "usage: bench_game_peer KIND SIZE COUNT ITERATIONS [FILE] (see "
                             "tools/bench_game/game_scenes.h; the peer has no spheres step)\n");
        return 2;
    }
    Peer peer;
    peer.device = createDevice(
        video::EDT_NULL, core::dimension2d<u32>(benchgame::kScreenWidth, benchgame::kScreenHeight));
    if (!peer.device) return 1;
    // Silences the engine's log so its messages do not appear among the printed results.
    peer.device->getLogger()->setLogLevel(ELL_NONE);
    peer.smgr = peer.device->getSceneManager();
    peer.collisions = peer.smgr->getSceneCollisionManager();
    int status = 0;
    // The order matters: the Slide, Pick and Meshes groups and the named kinds are tried first,
    // and every kind left over goes to heap.
    if (c.Slide())
        status = slide(peer, c);
    else if (c.Pick())
        status = picks(peer, c);
    else if (c.Is("build"))
        status = build(peer, c);
    else if (c.Is("position"))
        status = positions(peer, c);
    else if (c.Is("loadmesh"))
        status = loadMesh(peer, c);
    else if (c.Meshes())
        status = meshes(peer, c);
    else
        status = heap(peer, c);
    // Dropping the device releases the scene manager and every node the cases added.
    peer.device->drop();
    return status;
}
