// The converter's own STL reader: the scenes it builds against the importer's for every form it
// takes, the record it fills (each distinct corner once, the facet normals, the colours), and a
// clean refusal, naming the reason, of every broken file.
#include "BuiltScene.h"
#include "StlFile.h"
#include "support/TempFolder.h"
#include "tools/content/FileBytes.h"
#include "tools/convert/Convert.h"
#include "tools/convert/OwnReaders.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

namespace fs = std::filesystem;

OwnRead Read(const std::string& bytes, ModelRecord* record, std::string* problem) {
    return ReadStl(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                   ModelSource{"model.stl", "."}, record, problem);
}

// Our scene of the bytes, or null when the reader does not take them.
ScenePointer ByOwnReader(const std::string& bytes) {
    ModelRecord record;
    std::string problem;
    if (Read(bytes, &record, &problem) != OwnRead::Taken)
        return nullptr;
    return SceneFromRecord(std::move(record));
}

std::string FileText(const std::string& path) {
    std::vector<unsigned char> bytes;
    std::string                why;
    EXPECT_TRUE(ReadWholeFile(path.c_str(), &bytes, &why)) << why;
    return std::string(bytes.begin(), bytes.end());
}

// The importer's scene of the file as the converter reads it, or null when it refuses the file.
ScenePointer ByImporter(const std::string& path) {
    Assimp::Importer importer;
    if (!importer.ReadFile(path, ConvertImportFlags()))
        return nullptr;
    ScenePointer scene(importer.GetOrphanedScene());
    FinishMeshes(scene.get());
    return scene;
}

// Why the converter builds no scene of input, or "" when it builds one.
std::string BuildProblem(const aiScene& input) {
    ConvertedScene scene;
    std::string    why;
    return BuildScene(input, "model", ".", &scene, &why) ? "" : why;
}

StlFacet Facet(float nx, float ny, float nz, std::initializer_list<float> corners,
               uint16_t attribute = 0) {
    StlFacet facet{{nx, ny, nz}, {}, attribute};
    auto     value = corners.begin();
    for (auto& corner : facet.corner)
        for (float& v : corner)
            v = *value++;
    return facet;
}

// Two facets of the unit square in z = 0, facing +z, sharing the edge (1,0,0)-(0,1,0).
const std::vector<StlFacet> square = {Facet(0, 0, 1, {0, 0, 0, 1, 0, 0, 0, 1, 0}),
                                      Facet(0, 0, 1, {1, 0, 0, 1, 1, 0, 0, 1, 0})};

const char* const asciiSquare = "solid square\n"
                                "  facet normal 0 0 1\n"
                                "    outer loop\n"
                                "      vertex 0 0 0\n"
                                "      vertex 1 0 0\n"
                                "      vertex 0 1 0\n"
                                "    endloop\n"
                                "  endfacet\n"
                                "  facet normal 0 0 1\n"
                                "    outer loop\n"
                                "      vertex 1 0 0\n"
                                "      vertex 1 1 0\n"
                                "      vertex 0 1 0\n"
                                "    endloop\n"
                                "  endfacet\n"
                                "endsolid square\n";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Facets(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "facet normal 0 0 1 outer loop vertex " + std::to_string(i) + " 0 0 vertex " +
                std::to_string(i + 1) + " 0 0 vertex " + std::to_string(i) +
                " 1 0 endloop endfacet\n";
    return text;
}

// assimp's own STL test models build as the importer's do, but for the two where the importer is
// wrong: Wuson.stl gives every facet a zero normal, which the importer keeps (the model is drawn
// black) and we make from the corners; triangle_with_empty_solid.stl holds an empty solid, for
// which the importer refuses the whole file.
TEST(ConvertStl, TheImporterTestModelsBuildTheSame) {
    size_t compared = 0;
    for (const auto& entry : fs::directory_iterator(VORN_ASSIMP_MODELS "/STL")) {
        std::string path = entry.path().string(), name = entry.path().filename().string();
        SCOPED_TRACE(path);
        ScenePointer own = ByOwnReader(FileText(path)), theirs = ByImporter(path);
        ASSERT_NE(own, nullptr);
        if (name == "triangle_with_empty_solid.stl") {
            EXPECT_EQ(theirs, nullptr);
            EXPECT_EQ(own->mNumMeshes, 1u);
            EXPECT_EQ(own->mRootNode->mNumChildren, 2u);
            continue;
        }
        ASSERT_NE(theirs, nullptr);
        if (name == "Wuson.stl") {
            ASSERT_EQ(own->mMeshes[0]->mNumFaces, theirs->mMeshes[0]->mNumFaces);
            const aiMesh &ours = *own->mMeshes[0], &importers = *theirs->mMeshes[0];
            for (unsigned f = 0; f < ours.mNumFaces; ++f) {
                const unsigned* a = ours.mFaces[f].mIndices;
                const unsigned* b = importers.mFaces[f].mIndices;
                aiVector3D      n = (ours.mVertices[a[1]] - ours.mVertices[a[0]]) ^
                               (ours.mVertices[a[2]] - ours.mVertices[a[0]]);
                for (int i = 0; i < 3; ++i) {
                    ASSERT_EQ(ours.mVertices[a[i]], importers.mVertices[b[i]]) << f;
                    EXPECT_EQ(importers.mNormals[b[i]], aiVector3D(0, 0, 0));
                    EXPECT_NEAR(ours.mNormals[a[i]].Length(), 1.0f, 1e-5f);
                    EXPECT_GT(ours.mNormals[a[i]] * n, 0.0f);
                }
            }
            continue;
        }
        std::string expected = Built(*theirs);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Built(*own), expected);
        ++compared;
    }
    EXPECT_EQ(compared, 7u);
}

struct Case {
    const char* what;
    std::string bytes;
    std::string problem;  // for a file refused: part of the reason; empty: taken
    std::string importer; // for a file taken: what the importer reads for the same scene; "=": the
                          // same bytes; empty: nothing (it reads it wrongly or refuses it)
};

TEST(ConvertStl, TakesEachFormAsTheImporterDoesAndRefusesBrokenFilesWithTheReason) {
    std::string binary = BinaryStl(square), ascii = asciiSquare;
    std::string unnamed =
        Replaced(Replaced(ascii, "solid square", "solid"), "endsolid square", "endsolid");
    const Case cases[] = {
        {"binary", binary, "", "="},
        {"binary whose header begins with solid", BinaryStl(square, "solid square"), "", "="},
        {"ASCII", ascii, "", "="},
        {"ASCII with CRLF, tabs and blank lines",
         Replaced(Replaced(ascii, "\n", "\r\n\r\n"), "  ", "\t"), "", "="},
        {"ASCII with numbers in every form the importer reads",
         Replaced(Replaced(ascii, "vertex 1 0 0", "vertex 1e0 -0.0 +0"), "vertex 0 1 0",
                  "vertex .0E+1 1,0 0."),
         "", "="},
        {"two solids, the second without a name", ascii + unnamed, "", "="},
        {"a file that ends after a facet without its endsolid",
         ascii.substr(0, ascii.find("endsolid")), "", "="},
        {"text after the last endsolid", ascii + "end of file\n", "", "="},
        {"ASCII in capitals (which the importer refuses)",
         Replaced(Upper(ascii), "SQUARE", "square"), "", ascii},
        {"ASCII with mixed case", Replaced(Replaced(ascii, "facet", "Facet"), "vertex", "VERTEX"),
         "", ascii},
        {"an empty file", "", "the file is empty", ""},
        {"a truncated binary file", binary.substr(0, binary.size() - 10),
         "its header gives 2 triangles, which a binary STL file holds in 84 + 50 x 2 = 184 bytes, "
         "but it has 174",
         ""},
        {"a count far beyond the bytes", BinaryStl({}, "", 0xffffffffu) + std::string(16, '\0'),
         "its header gives 4294967295 triangles", ""},
        {"a binary file of no triangles", BinaryStl({}), "a binary STL file of no triangles", ""},
        {"a file shorter than a header", "abc",
         "neither an ASCII STL file (it does not begin with \"solid\") nor a binary one (it is "
         "shorter than a binary STL file's 84-byte header)",
         ""},
        {"a truncated binary file whose header begins with solid",
         BinaryStl(square, "solid square").substr(0, 150),
         "nor a binary one (its header gives 2 triangles", ""},
        {"a truncated ASCII file", ascii.substr(0, ascii.find("1 1 0") + 3),
         "line 12: the file ends where a number was expected", ""},
        {"a misspelt keyword", Replaced(ascii, "endloop", "end loop"),
         "line 7: \"end\" where \"endloop\" was expected", ""},
        {"a facet of four corners",
         Replaced(ascii, "vertex 0 1 0\n    endloop", "vertex 0 1 0\nvertex 1 1 1\n    endloop"),
         "line 7: a facet of more than three corners", ""},
        {"a malformed number", Replaced(ascii, "vertex 1 1 0", "vertex 1 1.2.3 0"),
         "line 12: \"1.2.3\" where a number was expected", ""},
        {"a solid's name longer than a line should be", "solid " + std::string(2000, 'x'),
         "runs on past 1024 characters", ""},
        {"only empty solids", "solid a\nendsolid a\nsolid b\nendsolid b\n",
         "its solids hold no facets", ""},
    };
    TempFolder folder("vorn-stl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelRecord record;
        std::string problem;
        OwnRead     read = Read(c.bytes, &record, &problem);
        if (!c.problem.empty()) {
            EXPECT_EQ(read, OwnRead::Broken);
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            continue;
        }
        ASSERT_EQ(read, OwnRead::Taken) << problem;
        ScenePointer own = SceneFromRecord(std::move(record));
        ASSERT_NE(own, nullptr);
        std::ofstream(folder.File("model.stl"), std::ios::binary)
            << (c.importer == "=" ? c.bytes : c.importer);
        ScenePointer theirs = ByImporter(folder.File("model.stl"));
        ASSERT_NE(theirs, nullptr);
        std::string expected = Built(*theirs);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Built(*own), expected);
    }
}

// A facet normal that is zero or not finite is made from the corners; any other is kept as it
// stands. Corners meet when their positions, normals and colours do, -0 meeting 0.
TEST(ConvertStl, TheRecordHoldsEachDistinctCornerOnceWithItsFacetNormal) {
    float      nan = std::nanf("");
    const auto flat = [](float nx, float ny, float nz, float nx2, float ny2, float nz2) {
        return std::vector<StlFacet>{Facet(nx, ny, nz, {0, 0, 0, 1, 0, 0, 0, 1, 0}),
                                     Facet(nx2, ny2, nz2, {1, 0, 0, 1, 1, 0, 0, 1, 0})};
    };
    struct {
        const char*           what;
        std::vector<StlFacet> facets;
        size_t                vertices;
        Vector3               normal; // of the second facet's corners
    } cases[] = {
        {"one normal", flat(0, 0, 1, 0, 0, 1), 4, {0, 0, 1}},
        {"two normals", flat(0, 0, 1, 0, 0.6f, 0.8f), 6, {0, 0.6f, 0.8f}},
        {"a normal at any length is kept", flat(0, 0, 2, 0, 0, 2), 4, {0, 0, 2}},
        {"zero normals", flat(0, 0, 0, 0, 0, 0), 4, {0, 0, 1}},
        {"a normal not finite", flat(0, 0, 1, nan, 0, 0), 4, {0, 0, 1}},
        {"-0 meets 0",
         {Facet(0, 0, 1, {-0.0f, 0, 0, 1, 0, 0, 0, 1, 0}),
          Facet(0, 0, 1, {0, -0.0f, 0, 1, 0, 0, 0, 1, 0})},
         3,
         {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelRecord record;
        std::string problem;
        ASSERT_EQ(Read(BinaryStl(c.facets), &record, &problem), OwnRead::Taken);
        ASSERT_EQ(record.meshes.size(), 1u);
        const ModelMesh& mesh = record.meshes[0];
        EXPECT_EQ(mesh.positions.size(), c.vertices);
        EXPECT_EQ(mesh.normals.size(), c.vertices);
        ASSERT_EQ(mesh.triangles.size(), 6u);
        for (int i = 3; i < 6; ++i) {
            const Vector3& n = mesh.normals[mesh.triangles[i]];
            EXPECT_EQ(n.x, c.normal.x);
            EXPECT_EQ(n.y, c.normal.y);
            EXPECT_EQ(n.z, c.normal.z);
        }
        for (int i = 0; i < 6; ++i) {
            const float*   given = c.facets[i / 3].corner[i % 3];
            const Vector3& p = mesh.positions[mesh.triangles[i]];
            EXPECT_TRUE(p.x == given[0] && p.y == given[1] && p.z == given[2]) << i;
        }
    }
}

// Each solid is a node under the root, with a mesh of its name when it holds facets; the root is
// named "<STL_ASCII>" when some solid has no name, as the importer names it.
TEST(ConvertStl, SolidsBecomeNodesNamedByTheirWholeLine) {
    std::string text =
        Replaced(asciiSquare, "solid square", "solid My Part  2") + "solid empty\nendsolid\n" +
        Replaced(Replaced(asciiSquare, "solid square", "solid"), "endsolid square", "endsolid");
    ModelRecord record;
    std::string problem;
    ASSERT_EQ(Read(text, &record, &problem), OwnRead::Taken) << problem;
    ASSERT_EQ(record.nodes.size(), 4u);
    EXPECT_EQ(record.nodes[0].name, "<STL_ASCII>");
    EXPECT_EQ(record.nodes[1].name, "My Part  2");
    EXPECT_EQ(record.nodes[2].name, "empty");
    EXPECT_EQ(record.nodes[3].name, "");
    EXPECT_EQ(record.nodes[1].meshes, std::vector<uint32_t>{0});
    EXPECT_TRUE(record.nodes[2].meshes.empty());
    EXPECT_EQ(record.nodes[3].meshes, std::vector<uint32_t>{1});
    ASSERT_EQ(record.meshes.size(), 2u);
    EXPECT_EQ(record.meshes[0].name, "My Part  2");
    EXPECT_TRUE(record.notes.empty());
    record = ModelRecord();
    ASSERT_EQ(Read("solid a\n" + Facets(3), &record, &problem), OwnRead::Taken);
    EXPECT_EQ(record.nodes[0].name, "");
    EXPECT_EQ(record.meshes[0].triangles.size(), 9u);
    ASSERT_EQ(record.notes.size(), 1u);
    EXPECT_EQ(record.notes[0], "the file ends in solid \"a\" without its endsolid");
}

// Binary colours as the two forms define them: VisCAM's and SolidView's bit 15 set for a facet's
// own colour, blue in the low five bits; Materialise's "COLOR=" header with the object's red,
// green, blue and alpha bytes, bit 15 clear for a facet's own colour, red in the low five bits.
// A facet without a colour takes the object's, or else an opaque grey. (The importer reads the
// channels through the mask 0x31 where five bits are 0x1f, so that full blue comes out as 17/31;
// it takes Materialise's bit 15 the other way round, and makes the grey 60% opaque.)
TEST(ConvertStl, BinaryColoursAreReadAsTheirFormSays) {
    const uint16_t own = 0x8000;
    const float    grey = 0.6f, half = 128 / 255.0f;
    std::string    materialise =
        std::string("Magics COLOR=") + char(255) + char(128) + char(0) + char(255) + ",MATERIAL=";
    struct {
        const char*  what;
        std::string  header;
        uint16_t     first, second; // the facets' attribute words
        bool         perVertex;
        RecordColour firstColour,
            secondColour; // per vertex: the facets' colours; else the material's
    } cases[] = {
        {"red and none", "", own | 31 << 10, 0, true, {1, 0, 0, 1}, {grey, grey, grey, 1}},
        {"blue and green", "", own | 31, own | 31 << 5, true, {0, 0, 1, 1}, {0, 1, 0, 1}},
        {"no colours (Blender writes spaces)",
         "",
         0x2020,
         0x2020,
         false,
         {1, 1, 1, 1},
         {1, 1, 1, 1}},
        {"Materialise: one of its own and the object's",
         materialise,
         31,
         own,
         true,
         {1, 0, 0, 1},
         {1, half, 0, 1}},
        {"Materialise: the object's alone",
         materialise,
         own,
         own | 31,
         false,
         {1, half, 0, 1},
         {1, half, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<StlFacet> facets = square;
        facets[0].attribute = c.first;
        facets[1].attribute = c.second;
        ModelRecord record;
        std::string problem;
        ASSERT_EQ(Read(BinaryStl(facets, c.header), &record, &problem), OwnRead::Taken);
        const ModelMesh& mesh = record.meshes[0];
        if (!c.perVertex) {
            EXPECT_TRUE(mesh.colours.empty());
            EXPECT_EQ(record.materials[0].diffuse, c.firstColour);
            continue;
        }
        EXPECT_EQ(record.materials[0].diffuse, (RecordColour{1, 1, 1, 1}));
        ASSERT_EQ(mesh.colours.size(), mesh.positions.size());
        for (int i = 0; i < 6; ++i) {
            const RecordColour& expected = i < 3 ? c.firstColour : c.secondColour;
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(mesh.colours[mesh.triangles[i]][k], expected[k], 1e-6f) << i;
        }
        EXPECT_EQ(mesh.positions.size(), 6u); // the shared edge's corners differ in colour
    }
}

// A coordinate that is not finite is refused by the converter as the importer's reading is, with
// the same reason; a facet normal that is not finite, which the importer's reading is refused
// for too, is made from the corners.
TEST(ConvertStl, ACoordinateNotFiniteIsRefusedAsTheImportersIsButANormalIsMadeAgain) {
    std::vector<StlFacet> facets = square;
    facets[1].corner[1][2] = std::numeric_limits<float>::infinity();
    TempFolder folder("vorn-stl");
    for (const std::string& bytes :
         {BinaryStl(facets), Replaced(asciiSquare, "vertex 1 1 0", "vertex 1 nan 0"),
          Replaced(asciiSquare, "vertex 1 1 0", "vertex 1 1 -Infinity")}) {
        ScenePointer own = ByOwnReader(bytes);
        ASSERT_NE(own, nullptr);
        std::ofstream(folder.File("model.stl"), std::ios::binary) << bytes;
        ScenePointer theirs = ByImporter(folder.File("model.stl"));
        ASSERT_NE(theirs, nullptr);
        std::string problem = BuildProblem(*own);
        EXPECT_NE(problem.find("non-finite position"), std::string::npos) << problem;
        EXPECT_EQ(problem, BuildProblem(*theirs));
    }
    std::string bytes = Replaced(asciiSquare, "normal 0 0 1", "normal nan 0 1");
    std::ofstream(folder.File("model.stl"), std::ios::binary) << bytes;
    ScenePointer theirs = ByImporter(folder.File("model.stl")), own = ByOwnReader(bytes);
    ASSERT_NE(theirs, nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(BuildProblem(*theirs).find("non-finite normal"), std::string::npos);
    EXPECT_EQ(BuildProblem(*own), "");
    EXPECT_EQ(Built(*own), Built(*ByOwnReader(asciiSquare)));
}

} // namespace
