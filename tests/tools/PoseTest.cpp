// vorn-tool pose: one line per node with its world matrix, the animation followed at the given
// frame, the posed meshes as OBJ, and the errors and usage.
#include "RunTool.h"
#include "ToolContent.h"

#include "math/Math.h"
#include "tools/content/MesWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

using testing::HasSubstr;

struct NodeLine {
    int         index = -1;
    std::string name;
    float       m[12] = {};
};

// Parses the "node INDEX NAME m0 ... m11" lines; each must hold exactly those fourteen words.
std::vector<NodeLine> ParseNodes(const std::string& out) {
    std::vector<NodeLine> nodes;
    std::istringstream    lines(out);
    std::string           line, word, extra;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        NodeLine           node;
        in >> word >> node.index >> node.name;
        for (float& value : node.m)
            in >> value;
        EXPECT_EQ(word, "node");
        EXPECT_FALSE(in.fail()) << line;
        EXPECT_FALSE(in >> extra) << line;
        nodes.push_back(node);
    }
    return nodes;
}

class Pose : public testing::Test {
protected:
    void SetUp() override {
        std::string problem;
        ASSERT_TRUE(WriteMes(scenePath.c_str(), ToolScene(), &problem)) << problem;
        ASSERT_TRUE(WriteKnx(animationPath.c_str(), ToolAnimation(), &problem)) << problem;
    }
    TempDir     dir;
    std::string scenePath = dir.File("2.MES"), animationPath = dir.File("2.KNX");
};

TEST_F(Pose, PrintsEveryNodesWorldMatrixFromTheRestPoses) {
    ToolResult result = RunTool({"pose", scenePath});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, testing::StartsWith("node 0 root 1 0 0 1 0 1 0 2 0 0 1 3\n"));
    std::vector<NodeLine> nodes = ParseNodes(result.out);
    ASSERT_EQ(nodes.size(), 3u);

    // Parent times local, down the chain.
    MesScene scene = ToolScene();
    Matrix34 world[3];
    for (int i = 0; i < 3; ++i) {
        const MesNode& node = scene.nodes[i];
        EXPECT_EQ(nodes[i].index, i);
        EXPECT_EQ(nodes[i].name, node.name);
        Matrix34 local;
        QuaternionToMatrix(&node.pose.rotation, &local);
        local.m[3] = node.pose.position.x, local.m[7] = node.pose.position.y;
        local.m[11] = node.pose.position.z;
        if (node.parent < 0)
            world[i] = local;
        else
            MatrixMultiply(&world[node.parent], &local, &world[i]);
        for (int e = 0; e < 12; ++e)
            EXPECT_NEAR(nodes[i].m[e], world[i].m[e], 1e-6f) << "node " << i << " element " << e;
    }
}

TEST_F(Pose, FollowsTheAnimationAtTheGivenFrame) {
    // Key k of track i stands at (i, k, 0) without rotation: at frame 1.5 the root is at
    // (0, 1.5, 0), its child one unit right and 1.5 up from it, the grandchild two right of that.
    ToolResult result = RunTool({"pose", scenePath, animationPath, "--frame", "1.5"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "node 0 root 1 0 0 0 0 1 0 1.5 0 0 1 0\n"
                          "node 1 child 1 0 0 1 0 1 0 3 0 0 1 0\n"
                          "node 2 grandchild 1 0 0 3 0 1 0 4.5 0 0 1 0\n");

    ToolResult start = RunTool({"pose", scenePath, animationPath});
    ASSERT_EQ(start.status, 0) << start.err;
    EXPECT_THAT(start.out, testing::StartsWith("node 0 root 1 0 0 0 0 1 0 0 0 0 1 0\n"));
}

TEST_F(Pose, WritesThePosedMeshesAsObj) {
    std::string obj = dir.File("posed.obj");
    ToolResult  result = RunTool({"pose", scenePath, "--obj", obj});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<uint8_t> bytes = ReadFile(obj);
    std::string          text(bytes.begin(), bytes.end());
    auto                 count = [&](const char* start) {
        size_t n = 0;
        for (size_t at = 0; (at = text.find(start, at)) != std::string::npos; ++at)
            n += at == 0 || text[at - 1] == '\n';
        return n;
    };
    EXPECT_EQ(count("v "), 7u);
    EXPECT_EQ(count("vt "), 7u);
    EXPECT_EQ(count("vn "), 7u);
    EXPECT_EQ(count("f "), 4u);
    // The quad's first vertex follows the root (at 1, 2, 3, not rotated); its stored t of 1 is
    // the bottom of the image, 0 in the OBJ; its normal is as stored.
    EXPECT_THAT(text, HasSubstr("o quad\nv 1 2 3\nvt 0 0\nvn 0 0 1\n"));
    // Groups name their materials; triangles are turned counter-clockwise, indices 1-based
    // across the file.
    EXPECT_THAT(text, HasSubstr("g quad.0\nusemtl matte\nf 1/1/1 2/2/2 3/3/3\nf 1/1/1 3/3/3 4/4/4\n"
                                "f 2/2/2 3/3/3 1/1/1\n"));
    EXPECT_THAT(text, HasSubstr("o empty\no pair\n"));
    EXPECT_THAT(text,
                HasSubstr("g pair.0\nusemtl gloss\nf 5/5/5 6/6/6 7/7/7\ng pair.1\nusemtl matte\n"));
}

// The OBJ names its materials file, written beside it under the same base name: one newmtl per
// material used, with its colours, shininess and texture file. No temporary file stays behind,
// and a second run replaces both files.
TEST_F(Pose, WritesTheMaterialsBesideTheObj) {
    std::string textured = dir.File("wood.MES"), problem;
    ASSERT_TRUE(WriteMes(textured.c_str(), ToolScene("wood"), &problem)) << problem;
    std::string obj = dir.File("posed.obj");
    ASSERT_TRUE(WriteFile(dir.File("posed.mtl"), {'o', 'l', 'd'}));
    for (int run = 0; run < 2; ++run) {
        ToolResult result = RunTool({"pose", textured, "--obj", obj});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    std::vector<uint8_t> objBytes = ReadFile(obj), mtlBytes = ReadFile(dir.File("posed.mtl"));
    std::string          objText(objBytes.begin(), objBytes.end());
    EXPECT_THAT(objText, HasSubstr("\nmtllib posed.mtl\n"));
    EXPECT_LT(objText.find("mtllib"), objText.find("usemtl"));

    // newmtl NAME, then KEY values... lines until the next newmtl.
    std::map<std::string, std::map<std::string, std::string>> materials;
    std::vector<std::string>                                  order;
    std::istringstream lines(std::string(mtlBytes.begin(), mtlBytes.end()));
    std::string        line, current;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string        key, rest;
        in >> key;
        std::getline(in >> std::ws, rest);
        if (key == "newmtl")
            order.push_back(current = rest);
        else if (!key.empty() && key[0] != '#')
            materials[current][key] = rest;
    }
    EXPECT_EQ(order, (std::vector<std::string>{"matte", "gloss"}));
    MesScene scene = ToolScene("wood");
    for (size_t m = 0; m < 2; ++m) {
        const MesMaterial&                         expected = scene.materials[m];
        auto&                                      got = materials[expected.name];
        const std::pair<const char*, const float*> colours[] = {
            {"Ka", expected.ambient}, {"Kd", expected.diffuse}, {"Ks", expected.specular}};
        for (const auto& [key, rgb] : colours) {
            float r = 0, g = 0, b = 0;
            ASSERT_EQ(std::sscanf(got[key].c_str(), "%f %f %f", &r, &g, &b), 3)
                << expected.name << " " << key;
            EXPECT_EQ(r, rgb[0]);
            EXPECT_EQ(g, rgb[1]);
            EXPECT_EQ(b, rgb[2]);
        }
        EXPECT_EQ(std::strtof(got["Ns"].c_str(), nullptr), expected.shininess);
    }
    EXPECT_EQ(materials["matte"]["map_Kd"], "wood.TGA");
    EXPECT_EQ(materials["gloss"].count("map_Kd"), 0u);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST_F(Pose, NamesEveryFailure) {
    MesScene broken = ToolScene();
    broken.nodes[2].parent = 5;
    KnxAnimation twoTracks = ToolAnimation();
    twoTracks.tracks.pop_back();
    std::string brokenPath = dir.File("broken.MES"), twoPath = dir.File("two.KNX"), problem;
    ASSERT_TRUE(WriteMes(brokenPath.c_str(), broken, &problem));
    ASSERT_TRUE(WriteKnx(twoPath.c_str(), twoTracks, &problem));
    std::vector<uint8_t> badTag = ReadFile(animationPath);
    badTag[1] = 'X';
    std::string badPath = dir.File("bad.KNX");
    ASSERT_TRUE(WriteFile(badPath, badTag));

    struct Case {
        std::vector<std::string> args;
        int                      status;
        std::string              text;
    };
    const Case cases[] = {
        {{"pose"}, 2, "pose: missing SCENE.MES"},
        {{"pose", scenePath, animationPath, "third"}, 2, "pose: too many arguments"},
        {{"pose", scenePath, "--wire"}, 2, "pose: unknown option '--wire'"},
        {{"pose", scenePath, animationPath, "--frame"}, 2, "pose: --frame needs a value"},
        {{"pose", scenePath, animationPath, "--frame", "1.5x"}, 2, "--frame needs a number"},
        {{"pose", scenePath, "--frame", "1"}, 2, "pose: --frame needs ANIM.KNX"},
        {{"pose", dir.File("gone.MES")}, 1, dir.File("gone.MES") + ": cannot open"},
        {{"pose", brokenPath}, 1, brokenPath + ": node 2 \"grandchild\" at byte"},
        {{"pose", scenePath, badPath}, 1, badPath + ": bad tag \"XIFF\""},
        {{"pose", scenePath, twoPath}, 1, "2 tracks of 3 frames cannot drive the 3 nodes"},
        {{"pose", scenePath, animationPath, "--frame", "3"}, 1, "frame 3 is outside 0 to below 3"},
        {{"pose", scenePath, animationPath, "--frame", "-0.5"}, 1, "frame -0.5 is outside"},
        {{"pose", scenePath, "--obj", dir.File("no/such.obj")}, 1, "no/such.obj: cannot create"},
        {{"pose", scenePath, "--obj", dir.File("posed.MTL")}, 2, "materials file differs"},
    };
    for (const Case& c : cases) {
        ToolResult result = RunTool(c.args);
        EXPECT_EQ(result.status, c.status) << c.text;
        EXPECT_THAT(result.err, HasSubstr(c.text));
        if (c.status == 2) {
            EXPECT_THAT(result.err, HasSubstr("usage: vorn-tool pose"));
        }
    }
    ToolResult help = RunTool({"pose", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("node INDEX NAME m0 m1 ... m11"));
}

} // namespace
