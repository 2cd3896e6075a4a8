// Entity transforms: matrix build, setters and queries, the global flag, conversions between
// spaces, distances and headings.
#include "entity_fixture.h"

#include <string>
#include <vector>

namespace {

using TransformTest = SceneTest;

struct Placement {
    float x, y, z, pitch, yaw, roll, s;
};

// Creates a pivot under parent (nullptr gives a root) and applies position, rotation and uniform
// scale, each with global 0, so every value is relative to the parent.
EntityPtr placed(const EntityPtr& parent, const Placement& p) {
    EntityPtr e = ObjectOf(CreatePivot(parent));
    PositionEntity(e, p.x, p.y, p.z, 0);
    RotateEntity(e, p.pitch, p.yaw, p.roll, 0);
    ScaleEntity(e, p.s, p.s, p.s, 0);
    return e;
}

// The expected-value counterpart of placed: composes the same placement onto base, the parent's
// matrix, or the identity for a root. Tests compare an entity's matrix with it.
TMatrix localOf(const TMatrix& base, const Placement& p) {
    return composeLocal(base, p.x, p.y, p.z, p.pitch, p.yaw, p.roll, p.s, p.s, p.s);
}

// The TForm commands leave their result to be read back axis by axis. This gathers the three reads
// into one vector.
Vec3 tformed() {
    return {TFormedX(), TFormedY(), TFormedZ()};
}

// ---- Matrix build and stored values ----

TEST_F(TransformTest, MatrixIsParentTimesTranslateYawPitchRollScale) {
    // The cases are a plain translation, each single-axis rotation on its own, then mixed angles
    // with scale 2 and with scale 0.5, so an error in the order of the factors shows up.
    const std::vector<Placement> cases = {
        {1, 2, 3, 0, 0, 0, 1},  {0, 0, 0, 30, 0, 0, 1},     {0, 0, 0, 0, 45, 0, 1},
        {0, 0, 0, 0, 0, 60, 1}, {5, -1, 2, 20, 35, -70, 2}, {-3, 4, -8, -50, 170, 15, 0.5f},
    };
    // A two-level chain whose lower level is both turned and scaled by 2, so a child's matrix is
    // correct only if every ancestor is composed in order.
    EntityPtr grand = placed(nullptr, {2, 0, 1, 10, 20, 30, 1});
    EntityPtr parent = placed(grand, {0, 3, 0, -25, 80, 5, 2});
    for (const Placement& c : cases) {
        EntityPtr root = placed(nullptr, c);
        expectMatrixNear(root->mat, localOf(identityMatrix(), c), 1e-5f, "root");
        EntityPtr child = placed(parent, c);
        // Builds the chain by nesting: grand's placement on the identity, the parent's on that,
        // then the case's own.
        TMatrix expected = localOf(
            localOf(localOf(identityMatrix(), {2, 0, 1, 10, 20, 30, 1}), {0, 3, 0, -25, 80, 5, 2}),
            c);
        // The tolerance is looser than for the root because three compositions and a scale of 2
        // add rounding error.
        expectMatrixNear(child->mat, expected, 1e-4f, "grandchild of rotated, scaled parents");
    }
}

TEST_F(TransformTest, ZAndPitchAreStoredNegated) {
    EntityPtr e = ObjectOf(CreatePivot(nullptr));
    PositionEntity(e, 1, 2, 3, 0);
    // The z coordinate is stored negated, while the query returns it as it was set in both spaces.
    EXPECT_EQ(e->pz, -3.0f);
    EXPECT_EQ(EntityZ(e, 0), 3.0f);
    EXPECT_EQ(EntityZ(e, 1), 3.0f);
    // GetMatElement takes the column first. Column 3 holds the translation, and its z entry is
    // negated like pz.
    EXPECT_EQ(GetMatElement(e, 3, 0), 1.0f);
    EXPECT_EQ(GetMatElement(e, 3, 1), 2.0f);
    EXPECT_EQ(GetMatElement(e, 3, 2), -3.0f);
    EXPECT_EQ(GetMatElement(e, 3, 3), 1.0f);

    RotateEntity(e, 30, 0, 0, 0);
    // Pitch is stored negated as well, and the local query flips it back.
    EXPECT_EQ(e->rx, -30.0f);
    EXPECT_EQ(EntityPitch(e, 0), 30.0f);
    EXPECT_NEAR(EntityPitch(e, 1), 30.0f, 1e-4f);
    // The z axis (column 2) of Rx(-30) is (0, sin 30, cos 30).
    EXPECT_NEAR(GetMatElement(e, 2, 1), 0.5f, 1e-6f);
    EXPECT_NEAR(GetMatElement(e, 2, 2), 0.8660254f, 1e-6f);
    // Indices outside 0..3 read as 0 rather than failing.
    EXPECT_EQ(GetMatElement(e, 4, 0), 0.0f) << "outside the matrix";
    EXPECT_EQ(GetMatElement(e, 0, -1), 0.0f);
}

TEST_F(TransformTest, AngleQueriesOfARoot) {
    struct Case {
        float pitch, yaw, roll;
        float local_pitch, local_yaw, local_roll; // as stored, unwrapped
        float world_pitch, world_yaw, world_roll; // from the matrix
    };
    // World angles come back wrapped. Yaw 400 reads 40 and yaw -200 reads 160 (one turn added),
    // and roll 270 reads -90. Local angles keep the stored values unwrapped.
    const std::vector<Case> cases = {
        {30, 0, 0, 30, 0, 0, 30, 0, 0},
        // Tiny global angles snap to 0.
        {0.00005f, 0, 0, 0.00005f, 0, 0, 0, 0, 0},
        {0, 0.00005f, 0, 0, 0.00005f, 0, 0, 0, 0},
        {0, 0, -0.00005f, 0, 0, -0.00005f, 0, 0, 0},
        {0, 400, 0, 0, 400, 0, 0, 40, 0},
        {0, -200, 0, 0, -200, 0, 0, 160, 0},
        {0, 0, 270, 0, 0, 270, 0, 0, -90},
        {-40, 120, 35, -40, 120, 35, -40, 120, 35},
    };
    // A fresh root for each case, so its world angles come from its own matrix alone.
    for (const Case& c : cases) {
        EntityPtr e = ObjectOf(CreatePivot(nullptr));
        RotateEntity(e, c.pitch, c.yaw, c.roll, 0);
        EXPECT_EQ(EntityPitch(e, 0), c.local_pitch);
        EXPECT_EQ(EntityYaw(e, 0), c.local_yaw);
        EXPECT_EQ(EntityRoll(e, 0), c.local_roll);
        // A world angle of 0 is exact here (the matrix elements it comes from are 0 or snap).
        const auto expectAngle = [&](float actual, float expected, const char* which) {
            if (expected == 0.0f) {
                EXPECT_EQ(actual, 0.0f)
                    << which << " of " << c.pitch << "," << c.yaw << "," << c.roll;
            } else {
                EXPECT_NEAR(actual, expected, 1e-3f)
                    << which << " of " << c.pitch << "," << c.yaw << "," << c.roll;
            }
        };
        // The failure message names the case's input angles.
        expectAngle(EntityPitch(e, 1), c.world_pitch, "pitch");
        expectAngle(EntityYaw(e, 1), c.world_yaw, "yaw");
        expectAngle(EntityRoll(e, 1), c.world_roll, "roll");
    }
}

TEST_F(TransformTest, TurnEntityAddsToTheLocalAngles) {
    EntityPtr e = ObjectOf(CreatePivot(nullptr));
    TurnEntity(e, 10, 5, -3, 0);
    TurnEntity(e, 10, 5, -3, 0);
    // Two turns of (10, 5, -3) add up to (20, 10, -6), and the matrix matches one built from those
    // sums.
    EXPECT_EQ(EntityPitch(e, 0), 20.0f);
    EXPECT_EQ(EntityYaw(e, 0), 10.0f);
    EXPECT_EQ(EntityRoll(e, 0), -6.0f);
    expectMatrixNear(e->mat, localOf(identityMatrix(), {0, 0, 0, 20, 10, -6, 1}), 1e-6f, "");

    // Under a parent, global 1 turns the local angles just the same.
    EntityPtr p = placed(nullptr, {0, 0, 0, 0, 90, 0, 1});
    EntityPtr c = ObjectOf(CreatePivot(p));
    TurnEntity(c, 10, 0, 0, 1);
    // The parent's yaw of 90 does not enter: the local pitch is exactly the 10 that was added.
    EXPECT_EQ(EntityPitch(c, 0), 10.0f);
}

// ---- Moves ----

TEST_F(TransformTest, MoveEntityFollowsTheOwnRotationButNotTheOwnScale) {
    struct Case {
        Placement start;
        Vec3 move;
        Vec3 expected; // local position afterwards
    };
    // Moves run along the entity's rotated axes. In the pitch case a forward move of 2 from (1, 1,
    // 1) ends at y = 1 - 2 = -1.
    const std::vector<Case> cases = {
        {{0, 0, 0, 0, 0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
        {{0, 0, 0, 0, 90, 0, 1}, {0, 0, 1}, {-1, 0, 0}}, // yaw 90 faces -x
        {{0, 0, 0, 0, 0, 0, 2}, {0, 0, 1}, {0, 0, 1}},   // scale 2 still moves 1
        {{1, 1, 1, 90, 0, 0, 1}, {0, 0, 2}, {1, -1, 1}}, // pitch 90 faces down
        {{0, 0, 0, 0, 0, 90, 1}, {1, 0, 0}, {0, 1, 0}},  // roll 90 turns +x to +y
    };
    for (const Case& c : cases) {
        EntityPtr e = placed(nullptr, c.start);
        // MoveEntity takes no global flag. The move is always along the entity's own turned axes.
        MoveEntity(e, c.move[0], c.move[1], c.move[2]);
        expectVecNear({EntityX(e, 0), EntityY(e, 0), EntityZ(e, 0)}, c.expected, 1e-5f, "move");
    }
    // A child of a parent scaled by 2 moves 2 world units: the parent's matrix scales it.
    EntityPtr p = placed(nullptr, {0, 0, 0, 0, 0, 0, 2});
    EntityPtr c = ObjectOf(CreatePivot(p));
    MoveEntity(c, 0, 0, 1);
    // The local step of 1 is doubled by the parent's matrix into 2 world units.
    expectVecNear(worldPos(c), {0, 0, 2}, 1e-5f, "child of scaled parent");
}

TEST_F(TransformTest, PositionAndTranslateUnderAMovedOrScaledParent) {
    EntityPtr p = ObjectOf(CreatePivot(nullptr));
    PositionEntity(p, 10, 0, 0, 0);
    EntityPtr c = ObjectOf(CreatePivot(p));
    // A world position of 0 under a parent at x 10 is stored as local x = 0 - 10 = -10.
    PositionEntity(c, 0, 0, 0, 1);
    EXPECT_NEAR(EntityX(c, 0), -10.0f, 1e-6f);
    EXPECT_NEAR(EntityX(c, 1), 0.0f, 1e-6f);
    TranslateEntity(c, 1, 0, 0, 1);
    EXPECT_NEAR(EntityX(c, 1), 1.0f, 1e-6f);
    // World 15 less the parent's 10 gives a local 5.
    PositionEntity(c, 15, 0, 0, 1);
    EXPECT_NEAR(EntityX(c, 1), 15.0f, 1e-6f);
    EXPECT_NEAR(EntityX(c, 0), 5.0f, 1e-6f);

    EntityPtr s = placed(nullptr, {0, 0, 0, 0, 0, 0, 2});
    EntityPtr d = ObjectOf(CreatePivot(s));
    // World x 4 under a parent scaled by 2 is stored as 4 / 2 = 2.
    PositionEntity(d, 4, 0, 0, 1);
    EXPECT_NEAR(EntityX(d, 0), 2.0f, 1e-6f);
    EXPECT_NEAR(EntityX(d, 1), 4.0f, 1e-6f);
    // A world move is in world units: 4 world units are 2 of the parent's scaled ones.
    TranslateEntity(d, 4, 0, 0, 1);
    // Local 2 + 4 / 2 = 4, which is world 4 * 2 = 8.
    EXPECT_NEAR(EntityX(d, 0), 4.0f, 1e-6f);
    EXPECT_NEAR(EntityX(d, 1), 8.0f, 1e-5f);
    // Along the parent's axes (global 0) the parent's scale still lengthens the move.
    TranslateEntity(d, 1, 0, 0, 0);
    // A local step of 1 takes local x from 4 to 5, which is world 10.
    EXPECT_NEAR(EntityX(d, 1), 10.0f, 1e-5f);
}

TEST_F(TransformTest, ScaleEntityGlobalDividesByEveryAncestor) {
    // g scales by 3 and p by (2, 4, 0.5), so p's world scale is (6, 12, 1.5). A world scale of 12
    // then stores 12/6, 12/12 and 12/1.5, which is (2, 1, 8).
    EntityPtr g = placed(nullptr, {0, 0, 0, 0, 0, 0, 3});
    EntityPtr p = ObjectOf(CreatePivot(g));
    ScaleEntity(p, 2, 4, 0.5f, 0);
    EntityPtr c = ObjectOf(CreatePivot(p));
    ScaleEntity(c, 12, 12, 12, 1);
    EXPECT_NEAR(c->sx, 2.0f, 1e-6f);
    EXPECT_NEAR(c->sy, 1.0f, 1e-6f);
    EXPECT_NEAR(c->sz, 8.0f, 1e-6f);
    // Reading world scale multiplies the ancestors back in, which returns the 12 given.
    EXPECT_NEAR(c->EntityScaleX(1), 12.0f, 1e-5f);
    EXPECT_NEAR(c->EntityScaleY(1), 12.0f, 1e-5f);
    EXPECT_NEAR(c->EntityScaleZ(1), 12.0f, 1e-5f);
    EXPECT_EQ(c->EntityScaleX(0), 2.0f);
    // The commands read the same, each axis its own.
    EXPECT_EQ(EntityScaleX(c, 0), 2.0f);
    EXPECT_EQ(EntityScaleY(c, 0), 1.0f);
    EXPECT_EQ(EntityScaleZ(c, 0), 8.0f);
    EXPECT_NEAR(EntityScaleY(c, 1), 12.0f, 1e-5f);
    // p's world z scale is 3 * 0.5 = 1.5.
    EXPECT_NEAR(EntityScaleZ(p, 1), 1.5f, 1e-6f);

    EntityPtr two = placed(nullptr, {0, 0, 0, 0, 0, 0, 2});
    EntityPtr k = ObjectOf(CreatePivot(two));
    // World 2 under a parent of scale 2 stores 1.
    ScaleEntity(k, 2, 2, 2, 1);
    EXPECT_EQ(k->sx, 1.0f);
    EXPECT_EQ(k->EntityScaleX(1), 2.0f);
}

// ---- World values under rotated and scaled parents ----

// Parents to test the world conversions under: moved only, turned, and turned and scaled
// (uniformly) below another turned entity.
struct ParentSetup {
    std::string what;
    // Each placement becomes the child of the one before it.
    std::vector<Placement> chain; // root first
};

// Built once in a function-local static and handed out by reference, so every test walks the same
// setups.
const std::vector<ParentSetup>& parentSetups() {
    static const std::vector<ParentSetup> setups = {
        {"moved", {{10, 0, 0, 0, 0, 0, 1}}},
        {"yaw 90", {{0, 0, 0, 0, 90, 0, 1}}},
        {"turned and scaled", {{1, 2, 3, 30, -60, 20, 2}}},
        {"two levels", {{-4, 1, 2, 15, 40, -10, 1}, {0, 2, 5, -35, 100, 25, 0.5f}}},
        {"near straight up", {{2, 0, -1, 89.99f, 30, 20, 1.5f}}},
    };
    return setups;
}

// p starts empty, so the first placement becomes a root. The last, deepest entity is returned to
// serve as the parent. An empty chain would return the empty pointer.
EntityPtr buildChain(const ParentSetup& s) {
    EntityPtr p;
    for (const Placement& pl : s.chain) p = placed(p, pl);
    return p;
}

TEST_F(TransformTest, GlobalPositionRoundTripsUnderRotatedScaledParents) {
    for (const ParentSetup& s : parentSetups()) {
        EntityPtr p = buildChain(s);
        EntityPtr c = ObjectOf(CreatePivot(p));
        PositionEntity(c, 3, -7, 11, 1);
        // Read back in world space, the position is the one set, whatever the chain's turn and
        // scale.
        expectVecNear(worldPos(c), {3, -7, 11}, 1e-4f, s.what);
        // The local position it stored, composed on the parent's matrix, lands there too.
        const Vec3 world = mapPoint(p->mat, {c->px, c->py, c->pz});
        expectVecNear(world, {3, -7, -11}, 1e-4f, s.what + " (stored coordinates)");
        // The child has no turn or scale of its own, so its matrix is the parent's with just the
        // local position composed on.
        expectMatrixNear(
            c->mat,
            composeLocal(p->mat, EntityX(c, 0), EntityY(c, 0), EntityZ(c, 0), 0, 0, 0, 1, 1, 1),
            1e-5f, s.what);
    }
}

TEST_F(TransformTest, GlobalRotationGivesThatWorldOrientation) {
    const std::vector<Vec3> angles = {
        {30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {-20, 130, 35}, {50, -75, -160}};
    for (const ParentSetup& s : parentSetups()) {
        EntityPtr p = buildChain(s);
        for (const Vec3& a : angles) {
            EntityPtr c = ObjectOf(CreatePivot(p));
            // With global 1 the parents' turn and scale are taken out, so world readback gives the
            // angles set.
            RotateEntity(c, a[0], a[1], a[2], 1);
            const std::string what = s.what + " angles " + std::to_string(a[0]) + "," +
                                     std::to_string(a[1]) + "," + std::to_string(a[2]);
            EXPECT_NEAR(EntityPitch(c, 1), a[0], 2e-3f) << what;
            EXPECT_NEAR(EntityYaw(c, 1), a[1], 2e-3f) << what;
            EXPECT_NEAR(EntityRoll(c, 1), a[2], 2e-3f) << what;
            TMatrix expected = localOf(identityMatrix(), {0, 0, 0, a[0], a[1], a[2], 1});
            // Only the rotation parts are compared, since the child's whole matrix also carries
            // its parents' position.
            expectMatrixNear(rotationOf(c->mat), rotationOf(expected), 1e-5f, what);
        }
    }
}

TEST_F(TransformTest, GlobalRotationUnderATurnedParentIsNotARoll) {
    // With a parent turned 90 in yaw, a world pitch of 30 must stay a pitch.
    EntityPtr p = placed(nullptr, {0, 0, 0, 0, 90, 0, 1});
    EntityPtr c = ObjectOf(CreatePivot(p));
    RotateEntity(c, 30, 0, 0, 1);
    EXPECT_NEAR(EntityPitch(c, 1), 30.0f, 1e-3f);
    EXPECT_NEAR(EntityYaw(c, 1), 0.0f, 1e-3f);
    EXPECT_NEAR(EntityRoll(c, 1), 0.0f, 1e-3f);
    // The stored local yaw of -90 cancels the parent's 90, leaving a world yaw of 0.
    EXPECT_NEAR(EntityYaw(c, 0), -90.0f, 1e-3f);
}

// Pitched straight up or down, yaw and roll turn about one axis: the world queries read the
// whole turn as yaw with roll 0, so a global rotation under a parent keeps the orientation.
TEST_F(TransformTest, GlobalRotationPitchedStraightUpOrDownKeepsItsTurn) {
    struct Case {
        float pitch, yaw, roll, world_yaw;
    };
    // At pitch 90 the turn is yaw + roll, at pitch -90 yaw - roll.
    const std::vector<Case> cases = {
        {90, 30, 0, 30}, {-90, 30, 0, 30}, {90, 50, 20, 70}, {-90, 50, 20, 30}, {90, 0, 0, 0}};
    for (const ParentSetup& s : parentSetups()) {
        EntityPtr p = buildChain(s);
        for (const Case& c : cases) {
            const std::string what = s.what + " angles " + std::to_string(c.pitch) + "," +
                                     std::to_string(c.yaw) + "," + std::to_string(c.roll);
            // The reference is a root turned locally. Its world readback folds yaw and roll into
            // yaw, for example pitch -90, yaw 50, roll 20 reads yaw 50 - 20 = 30.
            EntityPtr root = ObjectOf(CreatePivot(nullptr));
            RotateEntity(root, c.pitch, c.yaw, c.roll, 0);
            EXPECT_NEAR(EntityPitch(root, 1), c.pitch, 2e-3f) << what;
            EXPECT_NEAR(EntityYaw(root, 1), c.world_yaw, 2e-3f) << what;
            // Exact, not near: at the poles roll is read as 0 itself.
            EXPECT_EQ(EntityRoll(root, 1), 0.0f) << what;

            EntityPtr child = ObjectOf(CreatePivot(p));
            RotateEntity(child, c.pitch, c.yaw, c.roll, 1);
            // Setting the same angles globally under any parent must give the root's orientation,
            // so the fold loses nothing.
            expectMatrixNear(rotationOf(child->mat), rotationOf(root->mat), 1e-4f, what);
        }
    }
}

TEST_F(TransformTest, GlobalRotationUnderAnUnturnedParentIsTheLocalRotation) {
    // The parent is moved and scaled by 2 but not turned, so converting to local leaves the angles
    // unchanged.
    EntityPtr p = placed(nullptr, {10, 5, 0, 0, 0, 0, 2});
    EntityPtr c = ObjectOf(CreatePivot(p));
    RotateEntity(c, 30, 40, 50, 1);
    EXPECT_NEAR(EntityPitch(c, 0), 30.0f, 1e-3f);
    EXPECT_NEAR(EntityYaw(c, 0), 40.0f, 1e-3f);
    EXPECT_NEAR(EntityRoll(c, 0), 50.0f, 1e-3f);
}

TEST_F(TransformTest, GlobalTranslationRunsAlongWorldAxes) {
    for (const ParentSetup& s : parentSetups()) {
        EntityPtr p = buildChain(s);
        EntityPtr c = ObjectOf(CreatePivot(p));
        PositionEntity(c, 1, 1, 1, 1);
        // Starting from world (1, 1, 1), this step reaches (1, 1, 3). The next adds (-1, 2, 0.5)
        // to give (0, 3, 3.5).
        TranslateEntity(c, 0, 0, 2, 1);
        // Along world +z, by world units whatever the parents' turn and scale.
        expectVecNear(worldPos(c), {1, 1, 3}, 1e-4f, s.what);
        TranslateEntity(c, -1, 2, 0.5f, 1);
        expectVecNear(worldPos(c), {0, 3, 3.5f}, 1e-4f, s.what);
    }
}

// ---- Near straight up or down ----

struct NearPole {
    // s is a uniform scale for all three axes.
    float pitch, yaw, roll, s;
};

// A few hundredths of a degree from the poles yaw and roll still mean something; at the poles
// themselves only their sum or difference does. The last rows are tiny scales, where the turn's
// elements in the matrix are as small as near a pole.
const std::vector<NearPole>& nearPoles() {
    // Rows a little off each pole, rows at the poles exactly, one at scale 40, and two with tiny
    // scales.
    static const std::vector<NearPole> cases = {
        {89.9f, 2, 0, 1},       {89.99f, 30, 20, 1},   {-89.99f, 30, 20, 1},
        {89.995f, -120, 45, 1}, {-89.9f, 170, -80, 1}, {89.5f, 0.3f, -0.2f, 1},
        {90, 30, 0, 1},         {-90, 50, 20, 1},      {89.99f, 30, 20, 40},
        {0, 5, 0, 0.0005f},     {10, -20, 3, 0.0002f},
    };
    return cases;
}

// A label for failure messages.
std::string describe(const NearPole& c) {
    return "angles " + std::to_string(c.pitch) + "," + std::to_string(c.yaw) + "," +
           std::to_string(c.roll) + " scale " + std::to_string(c.s);
}

// A matrix of the turn alone, with no translation and unit scale.
TMatrix turnOf(float pitch, float yaw, float roll) {
    return localOf(identityMatrix(), {0, 0, 0, pitch, yaw, roll, 1});
}

// Rebuilds a turn from the world angles read back. At a pole the angles are not unique, but the
// orientation they give must be.
TMatrix worldTurnRead(const EntityPtr& e) {
    return turnOf(EntityPitch(e, 1), EntityYaw(e, 1), EntityRoll(e, 1));
}

TEST_F(TransformTest, WorldAnglesNearThePolesGiveBackTheOrientation) {
    for (const NearPole& c : nearPoles()) {
        EntityPtr e = placed(nullptr, {0, 0, 0, c.pitch, c.yaw, c.roll, c.s});
        // The readback must rebuild the entity's rotation within 1e-4 in every case, including
        // scale 40 and the tiny scales.
        expectMatrixNear(worldTurnRead(e), rotationOf(e->mat), 1e-4f, describe(c));
    }
    // Near a pole but not at it, the angles are those set.
    EntityPtr e = placed(nullptr, {0, 0, 0, 89.9f, 2, 0, 1});
    EXPECT_NEAR(EntityYaw(e, 1), 2.0f, 1e-2f);
    EXPECT_NEAR(EntityRoll(e, 1), 0.0f, 1e-2f);
    RotateEntity(e, 89.99f, 30, 20, 0);
    // At 89.99 yaw and roll get much closer to trading off, so the tolerance widens from 0.01 to
    // 0.1.
    EXPECT_NEAR(EntityYaw(e, 1), 30.0f, 0.1f);
    EXPECT_NEAR(EntityRoll(e, 1), 20.0f, 0.1f);
    // Away from the poles a tiny scale no longer hides the turn.
    ScaleEntity(e, 0.0005f, 0.0005f, 0.0005f, 0);
    RotateEntity(e, 0, 5, 0, 0);
    // A pitch of 0 at scale 0.0005 must still read yaw 5.
    EXPECT_NEAR(EntityYaw(e, 1), 5.0f, 1e-3f);
}

TEST_F(TransformTest, WorldSettersAndReparentingKeepOrientationsNearThePoles) {
    for (const ParentSetup& s : parentSetups()) {
        EntityPtr p = buildChain(s);
        for (const NearPole& c : nearPoles()) {
            const std::string what = s.what + ", " + describe(c);
            EntityPtr root = placed(nullptr, {0, 0, 0, c.pitch, c.yaw, c.roll, c.s});
            // Captured before root is reparented, since EntityParent changes root's matrix.
            const TMatrix turn = rotationOf(root->mat);

            EntityPtr child = ObjectOf(CreatePivot(p));
            RotateEntity(child, c.pitch, c.yaw, c.roll, 1);
            expectMatrixNear(rotationOf(child->mat), turn, 1e-4f, what + " RotateEntity global");

            // Reparenting with global 1 must keep the world orientation, both into the chain and
            // back out to the root.
            EntityParent(root, p, 1);
            expectMatrixNear(rotationOf(root->mat), turn, 1e-4f, what + " EntityParent in");
            EntityParent(root, nullptr, 1);
            expectMatrixNear(rotationOf(root->mat), turn, 1e-4f, what + " EntityParent out");
        }
    }
}

// Scaled flat (0 on an axis), an entity's space has no extent on that axis: conversions into it
// give 0 there and the right values on the other axes, never NaN or infinity.
TEST_F(TransformTest, ConversionsIntoAFlatEntityStayFinite) {
    EntityPtr flat = ObjectOf(CreatePivot(nullptr));
    PositionEntity(flat, 5, 0, 0, 0);
    ScaleEntity(flat, 2, 0, 1, 0);
    TFormPoint(1, 2, 3, nullptr, flat);
    // Into the flat space: x is (1 - 5) / 2 = -2, y is 0 on the flat axis, and z is 3 / 1 = 3.
    expectVecNear(tformed(), {-2, 0, 3}, 1e-6f, "TFormPoint into it");
    TFormVector(1, 2, 3, nullptr, flat);
    // A vector leaves the translation out, so x is 1 / 2 = 0.5.
    expectVecNear(tformed(), {0.5f, 0, 3}, 1e-6f, "TFormVector into it");
    TFormPoint(1, 2, 3, flat, flat);
    // Out and back in gives the point again, except y, which is lost on the flat axis.
    expectVecNear(tformed(), {1, 0, 3}, 1e-6f, "TFormPoint from it into it");

    // Checks every matrix element, the stored position and scale, and the world angles.
    const auto finite = [](const EntityPtr& e) {
        for (const auto& column : e->mat.grid) {
            for (float v : column) {
                if (!std::isfinite(v)) return false;
            }
        }
        return std::isfinite(e->px) && std::isfinite(e->py) && std::isfinite(e->pz) &&
               std::isfinite(e->sx) && std::isfinite(e->sy) && std::isfinite(e->sz) &&
               std::isfinite(EntityPitch(e, 1)) && std::isfinite(EntityYaw(e, 1)) &&
               std::isfinite(EntityRoll(e, 1));
    };
    EntityPtr c = ObjectOf(CreatePivot(flat));
    PositionEntity(c, 1, 2, 3, 1);
    EXPECT_TRUE(finite(c));
    // The nearest place the flat parent can reach.
    expectVecNear(worldPos(c), {1, 0, 3}, 1e-6f, "PositionEntity global");
    TranslateEntity(c, 1, 1, 1, 1);
    EXPECT_TRUE(finite(c));
    expectVecNear(worldPos(c), {2, 0, 4}, 1e-6f, "TranslateEntity global");
    // Under the flat parent's (2, 0, 1), a world scale of 4 stores x = 4 / 2 = 2 and z = 4 / 1 =
    // 4.
    ScaleEntity(c, 4, 4, 4, 1);
    EXPECT_TRUE(finite(c));
    EXPECT_EQ(c->sx, 2.0f);
    EXPECT_EQ(c->sy, 4.0f) << "a flat axis keeps the value given";
    EXPECT_EQ(c->sz, 4.0f);
    RotateEntity(c, 10, 20, 30, 1);
    EXPECT_TRUE(finite(c));
    // Reparenting with global 1 into the flat space and back out must also stay finite.
    EntityPtr e = placed(nullptr, {1, 2, 3, 10, 20, 30, 1});
    EntityParent(e, flat, 1);
    EXPECT_TRUE(finite(e));
    EntityParent(e, nullptr, 1);
    EXPECT_TRUE(finite(e));
}

// ---- The global flag ----

TEST_F(TransformTest, SettersConvertOnlyForGlobalExactlyOne) {
    // Only 1 converts. 2 and -1 must behave exactly like 0.
    for (int global : {0, 1, 2, -1}) {
        const std::string what = "global " + std::to_string(global);
        // The parent is moved, turned and scaled, so a converted value would differ from a local
        // one.
        EntityPtr p = placed(nullptr, {10, 0, 0, 0, 90, 0, 2});
        EntityPtr c = ObjectOf(CreatePivot(p));
        PositionEntity(c, 1, 2, 3, global);
        if (global == 1) {
            expectVecNear(worldPos(c), {1, 2, 3}, 1e-5f, what);
        } else {
            // Tolerance 0: an unconverted value is stored exactly.
            expectVecNear({EntityX(c, 0), EntityY(c, 0), EntityZ(c, 0)}, {1, 2, 3}, 0.0f, what);
        }

        RotateEntity(c, 10, 20, 30, global);
        // Reads back in the space the values were set in: world for 1, local otherwise.
        const int readback = global == 1 ? 1 : 0;
        EXPECT_NEAR(EntityPitch(c, readback), 10.0f, 1e-3f) << what;
        EXPECT_NEAR(EntityYaw(c, readback), 20.0f, 1e-3f) << what;
        EXPECT_NEAR(EntityRoll(c, readback), 30.0f, 1e-3f) << what;

        ScaleEntity(c, 4, 4, 4, global);
        // With global 1 the stored value is 4 / 2 = 2. Otherwise 4 is stored as given.
        EXPECT_EQ(c->sx, global == 1 ? 2.0f : 4.0f) << what;

        // Resets to the local origin so the translation starts from a known place.
        PositionEntity(c, 0, 0, 0, 0);
        TranslateEntity(c, 1, 0, 0, global);
        if (global == 1) {
            // The local origin is the parent's x of 10, plus one world unit, giving 11.
            expectVecNear(worldPos(c), {10 + 1, 0, 0}, 1e-5f, what);
        } else {
            expectVecNear({EntityX(c, 0), EntityY(c, 0), EntityZ(c, 0)}, {1, 0, 0}, 0.0f, what);
        }
    }
}

TEST_F(TransformTest, GettersReadWorldValuesForAnyNonZeroGlobal) {
    EntityPtr p = placed(nullptr, {10, 0, 0, 0, 90, 0, 2});
    EntityPtr c = ObjectOf(CreatePivot(p));
    PositionEntity(c, 0, 0, 1, 0);
    RotateEntity(c, 0, 10, 0, 0);
    ScaleEntity(c, 3, 3, 3, 0);
    for (int global : {1, 2, -1}) {
        // Local (0, 0, 1) under yaw 90 (facing -x) and scale 2 is world (10 - 2, 0, 0).
        EXPECT_NEAR(EntityX(c, global), 8.0f, 1e-5f) << global;
        EXPECT_NEAR(EntityZ(c, global), 0.0f, 1e-5f) << global;
        // The parent's yaw of 90 plus the child's 10 gives 100.
        EXPECT_NEAR(EntityYaw(c, global), 100.0f, 1e-3f) << global;
    }
    EXPECT_EQ(EntityX(c, 0), 0.0f);
    EXPECT_EQ(EntityZ(c, 0), 1.0f);
    EXPECT_EQ(EntityYaw(c, 0), 10.0f);
    // The scale queries convert for any non-zero global as well, operation and command alike.
    EXPECT_EQ(c->EntityScaleX(1), 6.0f);
    EXPECT_EQ(c->EntityScaleX(2), 6.0f);
    EXPECT_EQ(c->EntityScaleX(-1), 6.0f);
    EXPECT_EQ(c->EntityScaleX(0), 3.0f);
    EXPECT_EQ(EntityScaleY(c, 2), 6.0f);
    EXPECT_EQ(EntityScaleZ(c, -1), 6.0f);
    EXPECT_EQ(EntityScaleZ(c, 0), 3.0f);
    EXPECT_EQ(p->EntityScaleX(1), 2.0f) << "a root's scale is its own";
}

// ---- Bones ----

TEST_F(TransformTest, RebuildCarriesBonesAndWhatHangsBelowThem) {
    // A bone's local transform is its last pose; moving what is above it carries it along like
    // any entity, and what hangs under it with it.
    EntityPtr p = ObjectOf(CreatePivot(nullptr));
    EntityPtr bone = FakeBone::Create(p);
    // The fields are written directly. The expected matrix below takes ry's 90 as the yaw, as it
    // stands.
    bone->px = 1.0f;
    bone->ry = 90.0f;
    EntityPtr below = ObjectOf(CreatePivot(bone));
    PositionEntity(below, 0, 1, 0, 0);
    EntityPtr sibling = ObjectOf(CreatePivot(p));

    // Moving and turning the parent must rebuild the bone and what hangs below it.
    PositionEntity(p, 5, 0, 0, 0);
    RotateEntity(p, 0, 30, 0, 0);
    // The parent's new matrix with the bone's position 1 and yaw 90 composed on.
    const TMatrix bone_want = composeLocal(p->mat, 1, 0, 0, 0, 90, 0, 1, 1, 1);
    expectMatrixNear(bone->mat, bone_want, 1e-6f, "bone");
    expectMatrixNear(below->mat, composeLocal(bone_want, 0, 1, 0, 0, 0, 0, 1, 1, 1), 1e-6f,
                     "below the bone");
    // Tolerance 0: a child with no transform of its own equals its parent exactly.
    expectMatrixNear(sibling->mat, p->mat, 0.0f, "non-bone sibling follows");
}

// ---- Facing ----

TEST_F(TransformTest, PointEntityFacesTheTarget) {
    struct Case {
        Vec3 target;
        float pitch, yaw;
    };
    // A target above gives pitch -45 and one below gives +45. A target at +x gives yaw -90 and one
    // at -x gives +90.
    const std::vector<Case> cases = {
        {{0, 0, 10}, 0, 0},   {{0, 10, 10}, -45, 0}, {{10, 0, 0}, 0, -90},
        {{-10, 0, 0}, 0, 90}, {{0, -10, 10}, 45, 0}, {{10, 0, 10}, 0, -45},
    };
    for (const ParentSetup& s : parentSetups()) {
        EntityPtr p = buildChain(s);
        for (const Case& c : cases) {
            EntityPtr e = ObjectOf(CreatePivot(p));
            // e sits at the world origin, so the direction to the target is the target's position.
            PositionEntity(e, 0, 0, 0, 1);
            EntityPtr t = ObjectOf(CreatePivot(nullptr));
            PositionEntity(t, c.target[0], c.target[1], c.target[2], 0);
            PointEntity(e, t, 0);
            // The world angles read elements within 0.0001 of 0 as 0 (so 180 reads 180, not
            // -180), which may cost the local angles RotateEntity stores up to 0.006 degrees.
            EXPECT_NEAR(EntityPitch(e, 1), c.pitch, 6e-3f) << s.what;
            EXPECT_NEAR(EntityYaw(e, 1), c.yaw, 6e-3f) << s.what;
            EXPECT_NEAR(EntityRoll(e, 1), 0.0f, 6e-3f) << s.what;
            // The headings from e to the target must agree with the angles PointEntity set.
            EXPECT_NEAR(DeltaYaw(e, t), c.yaw, 2e-3f) << s.what;
            EXPECT_NEAR(DeltaPitch(e, t), c.pitch, 2e-3f) << s.what;
            // Moving forward now heads for the target.
            MoveEntity(e, 0, 0, 1);
            const Vec3 w = worldPos(e);
            // Normalises the target so the expected step has unit length before scaling.
            const float len = std::sqrt(c.target[0] * c.target[0] + c.target[1] * c.target[1] +
                                        c.target[2] * c.target[2]);
            // e's own scale is never set, so this ratio is the product of its ancestors' scales,
            // and a local step of 1 covers that many world units.
            const float ls = e->EntityScaleX(1) / e->sx; // parents' scale lengthens the step
            expectVecNear(w,
                          {c.target[0] / len * ls, c.target[1] / len * ls, c.target[2] / len * ls},
                          1e-4f, s.what + " forward");
        }
    }
}

TEST_F(TransformTest, DeltaYawIgnoresTheOwnHeading) {
    EntityPtr a = placed(nullptr, {0, 0, 0, 0, 45, 0, 1});
    EntityPtr b = placed(nullptr, {5, 0, 0, 0, 0, 0, 1});
    // b lies along +x from a, which is yaw -90, the same as from an unturned entity. a's own yaw
    // of 45 does not count.
    EXPECT_NEAR(DeltaYaw(a, b), -90.0f, 1e-4f);
    EXPECT_NEAR(DeltaPitch(a, b), 0.0f, 1e-4f);
    // With no target the heading is 0.
    EXPECT_EQ(DeltaYaw(a, nullptr), 0.0f);
}

TEST_F(TransformTest, DistancesBetweenWorldPositions) {
    EntityPtr p = placed(nullptr, {1, 2, 3, 0, 0, 0, 1});
    EntityPtr a = ObjectOf(CreatePivot(p));
    EntityPtr b = placed(nullptr, {4, 6, 15, 0, 0, 0, 1});
    // a is at world (1, 2, 3) through its parent. The difference to b is (3, 4, 12), so the
    // distance is 13 and its square 169.
    EXPECT_NEAR(EntityDistance(a, b), 13.0f, 1e-5f);
    EXPECT_NEAR(a->EntityDistanceSquared(b), 169.0f, 1e-4f);
    EXPECT_NEAR(a->EntityDistanceSquared0(b), 169.0f, 1e-4f);
    EXPECT_EQ(EntityDistance(a, nullptr), 0.0f);
}

// ---- Conversions between spaces ----

TEST_F(TransformTest, TFormPointBetweenEntities) {
    TFormPoint(1, 2, 3, nullptr, nullptr);
    expectVecNear(tformed(), {1, 2, 3}, 0.0f, "world to world");
    // Reading the result does not clear it: a second read gives the same values.
    expectVecNear(tformed(), {1, 2, 3}, 0.0f, "read twice");

    for (const ParentSetup& s : parentSetups()) {
        EntityPtr pa = buildChain(s);
        // a has an unequal scale (1, 2, 3) under each chain. bb has one of (0.5, 2, 1) under a
        // turned root, so both directions of conversion are exercised.
        EntityPtr a = placed(pa, {1, -2, 4, 15, 25, 35, 1});
        ScaleEntity(a, 1, 2, 3, 0);
        EntityPtr b = placed(nullptr, {-6, 2, 1, -70, 10, 80, 1});
        EntityPtr bb = ObjectOf(CreatePivot(b));
        ScaleEntity(bb, 0.5f, 2, 1, 0);
        PositionEntity(bb, 1, 1, 1, 0);

        TFormPoint(0, 0, 0, a, nullptr);
        expectVecNear(tformed(), worldPos(a), 1e-5f, s.what + " origin to world");

        // mapPoint works on stored coordinates, so z enters negated as -4 and is negated back when
        // compared.
        const Vec3 world = mapPoint(a->mat, {2, 3, -4}); // stored coordinates
        TFormPoint(2, 3, 4, a, nullptr);
        expectVecNear(tformed(), {world[0], world[1], -world[2]}, 1e-4f, s.what + " to world");

        TFormPoint(2, 3, 4, a, bb);
        const Vec3 r = tformed();
        // The result, mapped from bb's space back to world, must land on the world point a's
        // coordinates map to.
        expectVecNear(mapPoint(bb->mat, {r[0], r[1], -r[2]}), world, 1e-4f, s.what + " a to bb");

        TFormPoint(2, 3, 4, a, a);
        // Converting from an entity into itself returns the point.
        expectVecNear(tformed(), {2, 3, 4}, 1e-4f, s.what + " a to a");
    }
}

TEST_F(TransformTest, TFormVectorLeavesTranslationOut) {
    EntityPtr moved = placed(nullptr, {5, 6, 7, 0, 0, 0, 1});
    TFormVector(1, 2, 3, moved, nullptr);
    expectVecNear(tformed(), {1, 2, 3}, 1e-6f, "translation ignored");
    TFormVector(1, 2, 3, nullptr, moved);
    expectVecNear(tformed(), {1, 2, 3}, 1e-6f, "into a moved entity");

    EntityPtr scaled = placed(nullptr, {5, 0, 0, 0, 0, 0, 2});
    TFormVector(0, 0, 1, scaled, nullptr);
    // Scale 2 doubles the vector: (0, 0, 1) becomes (0, 0, 2).
    expectVecNear(tformed(), {0, 0, 2}, 1e-6f, "scale doubles");
    TFormVector(0, 0, 2, nullptr, scaled);
    expectVecNear(tformed(), {0, 0, 1}, 1e-6f, "and halves the other way");

    EntityPtr turned = placed(nullptr, {3, 0, 0, 0, 90, 0, 1});
    TFormVector(0, 0, 1, turned, nullptr);
    expectVecNear(tformed(), {-1, 0, 0}, 1e-6f, "yaw 90 turns +z to -x");

    // The placement goes under the "two levels" chain.
    EntityPtr deep = placed(buildChain(parentSetups()[3]), {1, 2, 3, 20, 30, 40, 1});
    TFormVector(1, -1, 2, deep, turned);
    const Vec3 r = tformed();
    TMatrix a = deep->mat, b = turned->mat;
    // Column 3 is the translation. Zeroing it in both copies makes mapPoint map a direction rather
    // than a point.
    a.grid[3][0] = a.grid[3][1] = a.grid[3][2] = 0.0f;
    b.grid[3][0] = b.grid[3][1] = b.grid[3][2] = 0.0f;
    // Both sides are compared in world space, with z negated as stored.
    expectVecNear(mapPoint(b, {r[0], r[1], -r[2]}), mapPoint(a, {1, -1, -2}), 1e-4f, "deep");
}

TEST_F(TransformTest, TFormNormalHasUnitLength) {
    TFormNormal(0, 0, 2, nullptr, nullptr);
    // (0, 0, 2) comes back scaled to unit length.
    expectVecNear(tformed(), {0, 0, 1}, 0.0f, "world");
    EntityPtr e = placed(nullptr, {1, 1, 1, 10, 20, 30, 3});
    TFormNormal(1, 1, 0, e, nullptr);
    const Vec3 n = tformed();
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);
    TFormNormal(0, 0, 0, e, nullptr);
    // A zero normal gives zeros rather than dividing by its zero length.
    expectVecNear(tformed(), {0, 0, 0}, 0.0f, "a zero normal stays zero");
}

} // namespace
