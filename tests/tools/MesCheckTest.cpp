// The .MES checker: every rule named with its place, the byte offset pointing at the offending
// field, and walks that stop where the file cannot be read on.
#include "RunTool.h"
#include "ToolContent.h"

#include "support/TempFile.h"
#include "tools/content/MesCheck.h"
#include "tools/content/MesWriter.h"
#include "tools/content/TgaWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

using testing::HasSubstr;
using Bytes = std::vector<uint8_t>;

Bytes Encode(const MesScene& scene) {
    Bytes       bytes;
    std::string problem;
    EXPECT_TRUE(EncodeMes(scene, &bytes, &problem)) << problem;
    return bytes;
}

std::vector<std::string> Problems(const Bytes& bytes) {
    MesScene                 scene;
    std::vector<std::string> problems;
    CheckMesBytes(bytes, &scene, &problems);
    return problems;
}

// The byte offset that a problem line names ("... at byte N: ...").
size_t OffsetOf(const std::string& line) {
    size_t at = line.find(" at byte ");
    return at == std::string::npos ? SIZE_MAX : std::stoul(line.substr(at + 9));
}

int32_t WordAt(const Bytes& bytes, size_t at) {
    int32_t value = 0;
    if (at + 4 <= bytes.size())
        std::memcpy(&value, &bytes[at], 4);
    return value;
}

TEST(MesCheck, AGoodSceneReadsBackAsWritten) {
    MesScene                 scene = ToolScene("wood"), read;
    std::vector<std::string> problems;
    EXPECT_TRUE(CheckMesBytes(Encode(scene), &read, &problems));
    EXPECT_THAT(problems, testing::IsEmpty());
    EXPECT_EQ(Encode(read), Encode(scene));

    // The 21-byte empty scene, and a five-character tag that begins with "RIFF".
    EXPECT_TRUE(Problems(Encode(MesScene())).empty());
    Bytes longTag = Encode(MesScene());
    longTag[0] = 5;
    longTag.insert(longTag.begin() + 5, 'X');
    EXPECT_TRUE(Problems(longTag).empty());
}

// Rules that leave the file readable: each is listed at its field and the walk goes on.
TEST(MesCheck, NamesEachBrokenRuleAtItsField) {
    struct Case {
        const char* name;
        void (*breakIt)(MesScene*);
        const char* problem;
        int32_t     wordAtOffset; // the value the offset points at (its first four bytes)
    };
    const Case cases[] = {
        {"parent not earlier", [](MesScene* s) { s->nodes[2].parent = 2; },
         "node 2 \"grandchild\" at byte", 2},
        {"parent below -1", [](MesScene* s) { s->nodes[1].parent = -2; },
         "parent -2 is not -1 or an earlier node (-1 to 0)", -2},
        {"vertex node", [](MesScene* s) { s->meshes[0].vertexNodes[1] = 7; },
         "mesh 0 \"quad\", vertex 1 at byte", 7},
        {"face index", [](MesScene* s) { s->meshes[0].faceGroups[0].faces[1][4] = 9; },
         "mesh 0 \"quad\", face group 0, face 1, index 4 at byte", 9},
        {"index count", [](MesScene* s) { s->meshes[2].faceGroups[0].faces[0].push_back(1); },
         "face group 0, face 0 at byte", 4},
        {"unknown material", [](MesScene* s) { s->meshes[2].faceGroups[1].material = "Matte"; },
         "material \"Matte\" is not in the file", 0x74614D05},
        {"rotation", [](MesScene* s) { s->nodes[0].pose.rotation.w = 2.0f; },
         "rest rotation is not a unit quaternion", 0},
    };
    for (const Case& c : cases) {
        MesScene scene = ToolScene();
        c.breakIt(&scene);
        Bytes                    bytes = Encode(scene);
        std::vector<std::string> problems = Problems(bytes);
        ASSERT_EQ(problems.size(), 1u) << c.name << ": " << testing::PrintToString(problems);
        EXPECT_THAT(problems[0], HasSubstr(c.problem)) << c.name;
        EXPECT_EQ(WordAt(bytes, OffsetOf(problems[0])), c.wordAtOffset) << problems[0];
    }
}

TEST(MesCheck, NamesLongNamesWindingAndTrailingBytes) {
    MesScene names = ToolScene("t");
    names.materials[1].name = std::string(80, 'm');
    names.meshes[2].faceGroups[0].material = names.materials[1].name;
    names.materials[0].texture = std::string(76, 't');
    names.meshes[0].name = std::string(80, 'q');
    names.nodes[0].name = std::string(255, 'r'); // node names may use all 255
    std::vector<std::string> problems = Problems(Encode(names));
    EXPECT_THAT(problems, testing::UnorderedElementsAre(
                              HasSubstr("texture name is 76 characters long (at most 75)"),
                              HasSubstr("material name is 80 characters long (at most 79)"),
                              HasSubstr("mesh name is 80 characters long (at most 79)"),
                              HasSubstr("face group 0 at byte")));

    MesScene wound = ToolScene();
    for (std::vector<int32_t>& face : wound.meshes[0].faceGroups[0].faces)
        for (size_t i = 0; i < face.size(); i += 3)
            std::swap(face[i + 1], face[i + 2]);
    problems = Problems(Encode(wound));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0],
                HasSubstr("mesh 0 \"quad\", face group 0, face 0, triangle 0 at byte"));
    EXPECT_THAT(problems[0], HasSubstr("wound counter-clockwise about its vertex normals"));
    EXPECT_THAT(problems[0], HasSubstr("(3 triangles in all)"));

    Bytes trailing = Encode(ToolScene());
    trailing.insert(trailing.end(), {1, 2, 3});
    EXPECT_THAT(Problems(trailing),
                testing::ElementsAre("end at byte " + std::to_string(trailing.size() - 3) +
                                     ": 3 bytes follow the last mesh"));
}

// Where the rest of the file cannot be read, the walk stops at the first such problem.
TEST(MesCheck, StopsWhereTheFileCannotBeReadOn) {
    Bytes good = Encode(ToolScene());
    Bytes empty = Encode(MesScene());
    auto  patched = [](Bytes bytes, size_t at, int32_t value) {
        std::memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    Bytes badTag = good;
    badTag[4] = 'X';
    size_t nodesAt = 13 + 2 * (54 + 5); // the two materials have 5-character names, no texture
    size_t meshesAt = nodesAt + 4 + (33 + 4) + (33 + 5) + (33 + 10);
    struct Case {
        Bytes       bytes;
        std::string problem;
    };
    const Case cases[] = {
        {badTag, "header at byte 0: bad tag \"RIFX\" (expected \"RIFF\")"},
        {patched(good, 5, 101), "header at byte 5: bad version 101 (expected 100)"},
        {Bytes(good.begin(), good.end() - 2),
         "mesh 2 \"pair\", face group 1 at byte " + std::to_string(good.size() - 4) +
             ": the file ends early (face count needs 4 bytes, 2 left)"},
        {Bytes(good.begin(), good.begin() + 3), "header at byte 0: the file ends early"},
        {patched(empty, 13, 0x7FFFFFFF),
         "node list at byte 13: node count 2147483647 needs at least"},
        {patched(empty, 17, -1), "mesh list at byte 17: mesh count -1 is negative"},
        {patched(good, meshesAt + 4 + 5, -5), "mesh 0 \"quad\" at byte " +
                                                  std::to_string(meshesAt + 9) +
                                                  ": vertex count -5 is negative"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems = Problems(c.bytes);
        ASSERT_EQ(problems.size(), 1u) << testing::PrintToString(problems);
        EXPECT_THAT(problems[0], HasSubstr(c.problem));
    }

    // A negative material count reads no material, as the registry does, and is still named.
    Bytes negative = patched(empty, 9, -3);
    EXPECT_THAT(Problems(negative),
                testing::ElementsAre(HasSubstr("material list at byte 9: material count -3 is "
                                               "negative (read as none)")));
}

TEST(MesCheck, NamesARepeatedProblemOnceWithItsCount) {
    MesScene scene = ToolScene();
    scene.meshes[0].vertexNodes = {0, 5, 6, 0};
    std::vector<std::string> problems = Problems(Encode(scene));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0], HasSubstr("vertex 1 at byte"));
    EXPECT_THAT(problems[0], HasSubstr("node index 5 out of range (0 to 2) (2 vertices in all)"));
}

// Every cut of a good file is a problem; random damage never takes the checker outside the bytes
// (the sanitizer build watches), and whatever it passes re-encodes to the very same bytes.
TEST(MesCheck, SurvivesCutsAndRandomDamage) {
    Bytes good = Encode(ToolScene("wood"));
    for (size_t size = 0; size < good.size(); ++size)
        EXPECT_FALSE(Problems(Bytes(good.begin(), good.begin() + size)).empty()) << size;

    uint32_t state = 12345;
    auto     next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = good;
        for (int hits = 1 + next() % 4; hits > 0; --hits)
            bytes[next() % bytes.size()] = static_cast<uint8_t>(next() >> 24);
        MesScene                 scene;
        std::vector<std::string> problems;
        if (CheckMesBytes(bytes, &scene, &problems)) {
            EXPECT_EQ(Encode(scene), bytes) << "round " << round;
        }
    }
}

} // namespace
