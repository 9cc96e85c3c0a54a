// CMeshFrame::Animate and CMesh::Deform: rest poses along the parent chain, the key-frame path
// with its interpolation rules, and vertices moved rigidly with their nodes.
#include "SceneFixture.h"

#include "anim/KeyFrame.h"
#include "anim/KnxBuilder.h"
#include "math/Math.h"
#include "scene/Mesh.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

const float pi = 3.14159265358979f;

Quaternion AboutZ(float degrees) {
    float half = degrees * pi / 360.0f;
    return Quaternion{0.0f, 0.0f, std::sin(half), std::cos(half)};
}

// A scene of the given nodes and one mesh with one vertex per node, each at its node's origin
// (its drawn position is then its node's translation).
MesScene NodesScene(const std::vector<MesNode>& nodes) {
    MesScene scene;
    scene.nodes = nodes;
    MesMesh mesh;
    mesh.name = "points";
    for (size_t i = 0; i < nodes.size(); ++i) {
        mesh.vertices.push_back(MeshVertex{0.25f, 0.75f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
        mesh.vertexNodes.push_back(static_cast<int32_t>(i));
    }
    scene.meshes = {mesh};
    return scene;
}

// Key k at position (k, 2k, -k), turned 40k degrees about z (far enough apart for a true slerp).
KnxTrack CountingTrack(int32_t parent, uint32_t frames = 10) {
    KnxTrack track{"track", parent, {}};
    for (uint32_t k = 0; k < frames; ++k) {
        float f = static_cast<float>(k);
        track.keys.push_back(PoseKey{{f, 2 * f, -f}, AboutZ(40 * f)});
    }
    return track;
}

class AnimateTest : public SceneTest {
protected:
    bool LoadAnimation(const std::vector<KnxTrack>& tracks, uint32_t frames) {
        WriteFile("anim.KNX", BuildKnx(tracks, frames));
        return animation.Load("anim.KNX");
    }
    // The local matrix of a key, as Animate must build it for t = 0.
    static Matrix34 KeyMatrix(const PoseKey& key) {
        Matrix34 m{};
        QuaternionToMatrix(&key.rotation, &m);
        m.m[3] = key.position.x, m.m[7] = key.position.y, m.m[11] = key.position.z;
        return m;
    }
    static bool Same(const Matrix34& a, const Matrix34& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }

    CKeyFrame  animation;
    CMeshFrame frame;
};

TEST_F(AnimateTest, KeysAreBlendedAroundTheClockPosition) {
    ASSERT_TRUE(Load(BuildMes(NodesScene({{"root"}})).bytes, &frame));
    KnxTrack track = CountingTrack(-1);
    ASSERT_TRUE(LoadAnimation({track}, 10));
    ASSERT_TRUE(frame.SetKeyFrame(&animation));
    EXPECT_EQ(frame.keyFrame, &animation);
    const Matrix34& world = frame.nodeMatrices[0];

    // Between keys 2 and 3: positions 0.75 and 0.25 of each, the rotation a quarter of the way
    // from 80 to 120 degrees.
    animation.currentFrame = 2.25f;
    frame.Animate();
    EXPECT_FLOAT_EQ(world.m[3], 2.25f);
    EXPECT_FLOAT_EQ(world.m[7], 4.5f);
    EXPECT_FLOAT_EQ(world.m[11], -2.25f);
    EXPECT_NEAR(world.m[0], 0.0f, 1e-5);
    EXPECT_NEAR(world.m[1], -1.0f, 1e-5);
    EXPECT_NEAR(world.m[4], 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(frame.meshes[0].vertices[0].x, 2.25f);
    EXPECT_FLOAT_EQ(frame.meshes[0].vertices[0].y, 4.5f);

    // Exactly on key 3, and past the last interval (key 9 alone), the key is taken unchanged.
    struct Case {
        float  frame;
        size_t key;
    } exact[] = {{3.0f, 3},  {9.5f, 9},  {0.0f, 0},
                 {12.0f, 9}, {-1.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : exact) {
        animation.currentFrame = c.frame;
        frame.Animate();
        EXPECT_TRUE(Same(world, KeyMatrix(track.keys[c.key]))) << c.frame;
    }
}

TEST_F(AnimateTest, ASingleKeyIsTakenUnblended) {
    ASSERT_TRUE(Load(BuildMes(NodesScene({{"root"}})).bytes, &frame));
    KnxTrack track = CountingTrack(-1, 1);
    track.keys[0] = PoseKey{{4, 5, 6}, AboutZ(30)};
    ASSERT_TRUE(LoadAnimation({track}, 1));
    ASSERT_TRUE(frame.SetKeyFrame(&animation));
    animation.Advance(0.05f); // the clock of a single key stays at 0
    frame.Animate();
    EXPECT_TRUE(Same(frame.nodeMatrices[0], KeyMatrix(track.keys[0])));
}

// With a key frame, a track's own parent is used: here the scene's nodes are both roots but the
// second track hangs under the first.
TEST_F(AnimateTest, TracksComposeUnderTheirOwnParents) {
    ASSERT_TRUE(Load(BuildMes(NodesScene({{"a"}, {"b"}})).bytes, &frame));
    KnxTrack parent{"a", -1, {PoseKey{{1, 0, 0}, AboutZ(90)}}};
    KnxTrack child{"b", 0, {PoseKey{{1, 0, 0}, AboutZ(0)}}};
    ASSERT_TRUE(LoadAnimation({parent, child}, 1));
    ASSERT_TRUE(frame.SetKeyFrame(&animation));
    frame.Animate();
    Matrix34 a = KeyMatrix(parent.keys[0]), b = KeyMatrix(child.keys[0]), expected;
    MatrixMultiply(&a, &b, &expected);
    EXPECT_TRUE(Same(frame.nodeMatrices[1], expected));
    EXPECT_NEAR(frame.nodeMatrices[1].m[3], 1.0f, 1e-6);
    EXPECT_NEAR(frame.nodeMatrices[1].m[7], 1.0f, 1e-6);
}

TEST_F(AnimateTest, OnlyAnAnimationWithOneTrackPerNodeAttaches) {
    ASSERT_TRUE(Load(BuildMes(NodesScene({{"a"}, {"b", 0}})).bytes, &frame));
    ASSERT_TRUE(LoadAnimation({CountingTrack(-1)}, 10));
    EXPECT_FALSE(frame.SetKeyFrame(&animation));
    EXPECT_EQ(frame.keyFrame, nullptr);

    CKeyFrame noKeys;
    WriteFile("none.KNX", BuildKnx({{"a", -1, {}}, {"b", 0, {}}}, 0));
    ASSERT_TRUE(noKeys.Load("none.KNX"));
    EXPECT_FALSE(frame.SetKeyFrame(&noKeys));

    CKeyFrame fits;
    WriteFile("fits.KNX", BuildKnx({CountingTrack(-1), CountingTrack(0)}, 10));
    ASSERT_TRUE(fits.Load("fits.KNX"));
    EXPECT_TRUE(frame.SetKeyFrame(&fits));
    EXPECT_TRUE(frame.SetKeyFrame(nullptr));
    EXPECT_EQ(frame.keyFrame, nullptr);
}

// Without a key frame: a root's world matrix is its rest pose, a child's is the parent's world
// matrix times its own; vertices follow, normals and texture coordinates stay as loaded.
TEST_F(AnimateTest, RestPosesComposeAlongTheParentChain) {
    MesScene scene = NodesScene({{"root", -1, {{1, 0, 0}, AboutZ(90)}},
                                 {"child", 0, {{1, 0, 0}, AboutZ(0)}},
                                 {"still", -1}});
    scene.meshes[0].vertices[1].x = 1.0f; // on the child, one unit along its x
    scene.meshes[0].vertices[2] = MeshVertex{0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 7.0f, -8.0f, 9.5f};
    ASSERT_TRUE(Load(BuildMes(scene).bytes, &frame));
    const CMesh& mesh = frame.meshes[0];
    frame.Animate();

    Matrix34 root = KeyMatrix(scene.nodes[0].pose), child = KeyMatrix(scene.nodes[1].pose);
    Matrix34 expected;
    MatrixMultiply(&root, &child, &expected);
    EXPECT_TRUE(Same(frame.nodeMatrices[0], root));
    EXPECT_TRUE(Same(frame.nodeMatrices[1], expected));

    // Child at (1, 1, 0), turned 90 degrees: its x axis points along y.
    EXPECT_NEAR(mesh.vertices[1].x, 1.0f, 1e-6);
    EXPECT_NEAR(mesh.vertices[1].y, 2.0f, 1e-6);
    EXPECT_NEAR(mesh.vertices[1].z, 0.0f, 1e-6);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mesh.vertices[i].nx, 1.0f) << i; // the normal is never turned
        EXPECT_EQ(mesh.vertices[i].ny, 0.0f) << i;
        EXPECT_EQ(mesh.vertices[i].s, 0.25f) << i;
        EXPECT_EQ(mesh.vertices[i].t, 0.75f) << i;
    }
    // A vertex of a root with the identity rest pose stays exactly where it was loaded.
    EXPECT_EQ(std::memcmp(&mesh.vertices[2], &scene.meshes[0].vertices[2], sizeof(MeshVertex)), 0);
    EXPECT_EQ(mesh.restPositions[1].x, 1.0f); // the rest positions are never rewritten
}

// With turned normals each normal follows its node's rotation, from the loaded copy every time (so
// nothing accumulates over frames), positions are the same as without; turning it off puts the
// loaded normals back.
TEST_F(AnimateTest, TurnedNormalsFollowTheirNodesFromTheRestCopy) {
    MesScene scene = NodesScene({{"root", -1, {{1, 0, 0}, AboutZ(90)}},
                                 {"child", 0, {{1, 0, 0}, AboutZ(90)}},
                                 {"still", -1}});
    scene.meshes[0].vertices[1].x = 1.0f;
    ASSERT_TRUE(Load(BuildMes(scene).bytes, &frame));
    const CMesh& mesh = frame.meshes[0];
    frame.Animate();
    std::vector<MeshVertex> unlit(mesh.vertices, mesh.vertices + mesh.vertexCount);

    frame.SetTurnNormals(true);
    frame.Animate();
    frame.Animate();
    const float expected[3][3] = {{0, 1, 0}, {-1, 0, 0}, {1, 0, 0}}; // 90, 180 and 0 degrees
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(mesh.vertices[i].nx, expected[i][0], 1e-6) << i;
        EXPECT_NEAR(mesh.vertices[i].ny, expected[i][1], 1e-6) << i;
        EXPECT_NEAR(mesh.vertices[i].nz, expected[i][2], 1e-6) << i;
        EXPECT_EQ(mesh.vertices[i].x, unlit[i].x) << i;
        EXPECT_EQ(mesh.vertices[i].y, unlit[i].y) << i;
        EXPECT_EQ(mesh.vertices[i].z, unlit[i].z) << i;
    }
    frame.SetTurnNormals(false);
    EXPECT_EQ(std::memcmp(unlit.data(), mesh.vertices, unlit.size() * sizeof(MeshVertex)), 0);
    frame.Animate();
    EXPECT_EQ(std::memcmp(unlit.data(), mesh.vertices, unlit.size() * sizeof(MeshVertex)), 0);
}

TEST_F(AnimateTest, RestPoseAnimationIsIdempotent) {
    WriteTexture("wood");
    ASSERT_TRUE(Load(BuildMes(SmallScene()).bytes, &frame));
    const CMesh& body = frame.meshes[0];
    frame.Animate();
    std::vector<Matrix34>   matrices(frame.nodeMatrices, frame.nodeMatrices + frame.nodeCount);
    std::vector<MeshVertex> vertices(body.vertices, body.vertices + body.vertexCount);
    frame.Animate();
    EXPECT_EQ(std::memcmp(matrices.data(), frame.nodeMatrices, matrices.size() * sizeof(Matrix34)),
              0);
    EXPECT_EQ(std::memcmp(vertices.data(), body.vertices, vertices.size() * sizeof(MeshVertex)), 0);
}

} // namespace
