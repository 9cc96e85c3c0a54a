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

// Where the fields of ToolExtrasScene's block lie, from the block's first byte.
namespace at {
const size_t version = 5, chunkCount = 9, matlId = 13, matlSize = 17, matlCount = 21;
const size_t record0 = 25, record1 = record0 + 22, vcolId = record1 + 22, vcolSize = vcolId + 4,
             vcolCount = vcolId + 8, quad = vcolCount + 4, pair = quad + 8 + 16,
             end = pair + 8 + 12;
} // namespace at

TEST(MesCheck, TheExtrasBlockReadsBackAsWritten) {
    MesScene                 scene = ToolExtrasScene("wood"), read;
    Bytes                    bytes = Encode(scene);
    std::vector<std::string> problems;
    EXPECT_TRUE(CheckMesBytes(bytes, &read, &problems)) << testing::PrintToString(problems);
    EXPECT_EQ(Encode(read), bytes);
    for (size_t i = 0; i < scene.materials.size(); ++i) {
        const MesMaterialExtras &want = scene.materials[i].extras, &got = read.materials[i].extras;
        EXPECT_EQ(got.alphaMode, want.alphaMode) << i;
        EXPECT_EQ(got.alphaCutoff, want.alphaCutoff) << i;
        EXPECT_EQ(std::vector<float>(got.emissive, got.emissive + 3),
                  std::vector<float>(want.emissive, want.emissive + 3))
            << i;
        EXPECT_EQ(got.unlit, want.unlit) << i;
        EXPECT_EQ(got.oneSided, want.oneSided) << i;
    }
    for (size_t i = 0; i < scene.meshes.size(); ++i)
        EXPECT_EQ(read.meshes[i].colours, scene.meshes[i].colours) << i;
    EXPECT_TRUE(read.extras.present);
    EXPECT_EQ(read.extras.chunks, (std::vector<std::string>{"MATL", "VCOL"}));

    // The block follows the scene's own bytes, which are those of the scene without extras; the
    // block's fields lie where the table above says.
    Bytes plain = Encode(ToolScene("wood"));
    ASSERT_EQ(bytes.size(), plain.size() + at::end);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), bytes.begin()));
    EXPECT_EQ(WordAt(bytes, plain.size() + at::vcolSize), int32_t(4 + 8 + 16 + 8 + 12));
    EXPECT_EQ(WordAt(bytes, plain.size() + at::pair), 2);

    // Only the kind of chunk that has records is written.
    MesScene onlyColours = ToolScene();
    onlyColours.meshes[0].colours = scene.meshes[0].colours;
    EXPECT_TRUE(CheckMesBytes(Encode(onlyColours), &read, &problems));
    EXPECT_EQ(read.extras.chunks, std::vector<std::string>{"VCOL"});
}

// A scene without extras is written exactly as before the block existed: nothing after the last
// mesh, so the checker finds no block; extras set back to their defaults write none either.
TEST(MesCheck, WithoutExtrasNoBlockIsWritten) {
    Bytes    plain = Encode(ToolScene("wood"));
    MesScene reset = ToolExtrasScene("wood"), read;
    for (MesMaterial& material : reset.materials)
        material.extras = MesMaterialExtras();
    for (MesMesh& mesh : reset.meshes)
        mesh.colours.clear();
    EXPECT_EQ(Encode(reset), plain);
    std::vector<std::string> problems;
    bool                     complete = false;
    EXPECT_TRUE(CheckMesBytes(plain, &read, &problems, &complete));
    EXPECT_TRUE(complete);
    EXPECT_FALSE(read.extras.present);

    // A mesh whose colours do not match its vertices cannot be written.
    MesScene    uneven = ToolScene();
    std::string problem;
    uneven.meshes[0].colours = {1, 2};
    EXPECT_FALSE(EncodeMes(uneven, &plain, &problem));
    EXPECT_EQ(problem, "mesh \"quad\" has 4 vertices but 2 colours");
}

// Each malformed block is one warning at the offending field, and the scene gets none of it.
TEST(MesCheck, NamesAMalformedExtrasBlockAtItsField) {
    struct Case {
        const char* name;
        size_t      at;    // the field changed, from the block's start
        int         width; // 4: a word, 1: a byte, 0: the bytes from at on cut off
        uint32_t    value;
        size_t      warned; // where the warning points, from the block's start
        const char* problem;
    };
    const Case cases[] = {
        {"bad version", at::version, 4, 2, at::version, "bad version 2 (expected 1)"},
        {"negative chunk count", at::chunkCount, 4, 0xFFFFFFFF, at::chunkCount,
         "chunk count -1 is negative"},
        {"huge chunk count", at::chunkCount, 4, 0x7FFFFFFF, at::chunkCount,
         "chunk count 2147483647 needs at least 17179869176 bytes"},
        {"truncated chunk header", at::vcolId + 2, 0, 0, at::vcolId,
         "the file ends early (the chunk's id and size need 8 bytes, 2 left)"},
        {"truncated colours", at::end - 1, 0, 0, at::vcolSize,
         "size 48 runs past the end of the file (47 bytes left)"},
        {"huge size", at::matlSize, 4, 0xFFFFFFFF, at::matlSize,
         "size 4294967295 runs past the end"},
        {"records short of the size", at::matlCount, 4, 1, at::matlCount,
         "1 records take 22 bytes, but the chunk holds 44 after its count"},
        {"more records than materials", at::matlCount, 4, 3, at::matlCount,
         "record count 3 is more than the 2 the scene has"},
        {"bad material index", at::record1, 4, 2, at::record1,
         "material index 2 names no material (0 to 1)"},
        {"index out of order", at::record1, 4, 0, at::record1,
         "material index 0 does not follow the one before it (0)"},
        {"bad alpha mode", at::record0 + 4, 1, 3, at::record0 + 4, "alpha mode 3 is not 0, 1 or 2"},
        {"NaN cutoff", at::record0 + 5, 4, 0x7FC00000, at::record0 + 5,
         "the alpha cutoff or the emissive colour is not a finite number"},
        {"bad mesh index", at::quad, 4, 3, at::quad, "mesh index 3 names no mesh (0 to 2)"},
        {"vertex count mismatch", at::pair + 4, 4, 4, at::pair + 4,
         "vertex count 4 is not the 3 of mesh 2 \"pair\""},
        {"more colour records than meshes", at::vcolCount, 4, 9, at::vcolCount,
         "record count 9 is more than the 3 the scene has"},
        {"a known chunk twice", at::vcolId, 4, 0x4C54414D, at::vcolId, // "MATL"
         "a second \"MATL\" chunk"},
        {"bytes after the last chunk", at::end, 1, 0, at::end, "1 bytes follow the last chunk"},
    };
    const Bytes  good = Encode(ToolExtrasScene());
    const size_t block = Encode(ToolScene()).size();
    for (const Case& c : cases) {
        Bytes bytes = good;
        if (c.width == 0)
            bytes.resize(block + c.at);
        else if (block + c.at == bytes.size())
            bytes.push_back(static_cast<uint8_t>(c.value));
        else
            std::memcpy(&bytes[block + c.at], &c.value, c.width);
        MesScene                 read;
        std::vector<std::string> problems;
        CheckMesBytes(bytes, &read, &problems);
        ASSERT_EQ(problems.size(), 1u) << c.name << ": " << testing::PrintToString(problems);
        EXPECT_THAT(problems[0], HasSubstr("extras block")) << c.name;
        EXPECT_THAT(problems[0], HasSubstr(c.problem)) << c.name;
        EXPECT_THAT(problems[0], HasSubstr("(the block is ignored)")) << c.name;
        EXPECT_EQ(OffsetOf(problems[0]), block + c.warned) << c.name << ": " << problems[0];
        EXPECT_FALSE(read.extras.present) << c.name;
        EXPECT_TRUE(read.meshes[0].colours.empty()) << c.name;
        EXPECT_TRUE(read.materials[1].extras.IsDefault()) << c.name;
        Findings findings;
        EXPECT_TRUE(CheckMesFindings(bytes, &read, &findings)) << c.name; // a warning, no error
        EXPECT_EQ(findings.warnings.size(), 1u) << c.name;
    }

    // Bytes after the last mesh that do not start with the tag are named as before.
    Bytes tagless = good;
    tagless[block + 4] = 'X';
    EXPECT_THAT(Problems(tagless),
                testing::ElementsAre("end at byte " + std::to_string(block) + ": " +
                                     std::to_string(at::end) + " bytes follow the last mesh"));
}

// A chunk of a later version is passed over by its size, before or after the known ones.
TEST(MesCheck, PassesOverChunksItDoesNotKnow) {
    MesScene scene = ToolScene();
    scene.meshes[2].colours = {7, 8, 9};
    Bytes  bytes = Encode(scene);
    size_t block = Encode(ToolScene()).size();
    bytes[block + at::chunkCount] = 3;
    const uint8_t later[] = {'N', 'O', 'R', 'M', 3, 0, 0, 0, 1, 2, 3};
    const uint8_t empty[] = {0, 0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), later, later + sizeof later);
    bytes.insert(bytes.begin() + block + at::matlId, empty, empty + sizeof empty);
    MesScene                 read;
    std::vector<std::string> problems;
    EXPECT_TRUE(CheckMesBytes(bytes, &read, &problems)) << testing::PrintToString(problems);
    EXPECT_EQ(read.extras.chunks, (std::vector<std::string>{"????", "VCOL", "NORM"}));
    EXPECT_EQ(read.meshes[2].colours, scene.meshes[2].colours);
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
