// The converter's own OBJ reader against the importer: for every file it takes, the scene built
// from its reading is written to the same .MES bytes (and the same textures) as the scene built
// from the importer's; every file beyond its subset is handed back (null).
#include "BuiltScene.h"
#include "tools/content/FileBytes.h"
#include "tools/content/MesWriter.h"
#include "tools/convert/Convert.h"
#include "tools/convert/OwnReaders.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

std::string ByImporter(const std::string& path) {
    Assimp::Importer importer;
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                                aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    if (!importer.ReadFile(path, ConvertImportFlags()))
        return "";
    FinishMeshes(const_cast<aiScene*>(importer.GetScene()));
    return Built(*importer.GetScene(), fs::path(path).parent_path().string());
}

// Our reading of the file, or null when handed back.
ScenePointer ByOwnReader(const std::string& path) {
    std::vector<unsigned char> bytes;
    std::string                why;
    if (!ReadWholeFile(path.c_str(), &bytes, &why))
        return nullptr;
    ModelRecord record;
    ModelSource source{fs::path(path).filename().string(), fs::path(path).parent_path().string()};
    if (ReadPlainObj(bytes.data(), bytes.size(), source, &record, &why) != OwnRead::Taken)
        return nullptr;
    return SceneFromRecord(std::move(record));
}

class ObjFolder : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("vorn-obj-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void        TearDown() override { fs::remove_all(folder); }
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    fs::path folder;
};

const char* const square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
const char* const library = "newmtl red\nKa 0.1 0.2 0.3\nKd 1 0 0\nKs 0.5 0.5 0.5\nNs 64\nd 0.5\n"
                            "illum 2\n\nnewmtl pic\nKd 0.2 0.4 0.6\nmap_Kd pic.png\n";

struct Case {
    const char* what;
    std::string obj, mtl; // mtl written as m.mtl when not empty
    bool        taken;
};

TEST_F(ObjFolder, TakesItsSubsetAsTheImporterReadsItAndHandsBackTheRest) {
    std::string uv = std::string(square) + "vt 0 0\nvt 1 0\nvt 1 1 0.5\nvt 0 1\n";
    std::string vn = std::string(square) + "vn 0 0 1\nvn 0 0 -1\n";
    const Case  cases[] = {
         // Positions alone: smooth normals made, a repeated position joined, negative indices.
        {"positions", std::string(square) + "v 1 1 0\nf 1 2 3\nf 1 -2 4\nf 2 5 4\n", "", true},
        {"v/vt", uv + "f 1/1 2/2 3/3\nf 1/1 3/4 4/4\nf 1/2 3/3 4/4\n", "", true},
        {"v//vn, one position with two normals",
          vn + "f 1//1 2//1 3//1\nf 1//2 3//2 4//2\nf -4//-2 -2//-2 -1//-2\n", "", true},
        {"v/vt/vn, materials switched and back, CRLF, tabs, comments, s, o",
          "# made by hand\r\nmtllib m.mtl\r\no\tpart\r\n" + uv +
              "vn 0 0 1\ns 1\nusemtl red\nf 1/1/1 2/2/1 3/3/1\nusemtl pic\nf 1/1/1 3/3/1 4/4/1\n"
               "usemtl red\nf 1/2/1 3/4/1 4/1/1\nusemtl unknown\nf 2/1/1 3/1/1 4/1/1\n",
          library, true},
        {"exponents and signs", "v 1e2 -2.e1 +.5\nv -1E-2 0 3.25\nv 0 7 0\nf 1 2 3\n", "", true},
        {"a quad", std::string(square) + "f 1 2 3 4\n", "", false},
        {"a line", std::string(square) + "l 1 2\nf 1 2 3\n", "", false},
        {"mixed index forms", vn + "f 1//1 2//1 3//1\nf 1 3 4\n", "", false},
        {"vertex colours",
          "v 0 0 0 1 0 0\nv 1 0 0 0 0.5 0\nv 0 1 0 0 0 1\nv 1 1 0 1 1 1\nf 1 2 3\nf 2 4 3\n", "",
          true},
        {"colours on some v lines only", "v 0 0 0 1 0 0\nv 1 0 0\nv 0 1 0 0 0 1\nf 1 2 3\n", "",
          false},
        {"a group after faces", std::string(square) + "f 1 2 3\ng b\nf 1 3 4\n", "", false},
        {"two groups on one line", std::string(square) + "g a b\nf 1 2 3\n", "", false},
        {"an index past the end", std::string(square) + "f 1 2 5\n", "", false},
        {"index zero", std::string(square) + "f 0 1 2\n", "", false},
        {"a malformed number", "v 3.1+e2 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "", false},
        {"a missing library", "mtllib none.mtl\n" + std::string(square) + "f 1 2 3\n", "", false},
        {"a library key beyond the subset",
          "mtllib m.mtl\nusemtl red\n" + std::string(square) + "f 1 2 3\n", "newmtl red\nTr 0.5\n",
          false},
        {"a glowing material drawn unlit (illum 0)",
          "mtllib m.mtl\nusemtl red\n" + std::string(square) + "f 1 2 3\n",
          "newmtl red\nKd 1 0 0\nKe 0.5 0.25 0\nillum 0\n", true},
        {"an illumination model that is not a number",
          "mtllib m.mtl\nusemtl red\n" + std::string(square) + "f 1 2 3\n",
          "newmtl red\nillum 0.5\n", false},
        {"a texture with options", "mtllib m.mtl\nusemtl red\n" + std::string(square) + "f 1 2 3\n",
          "newmtl red\nmap_Kd -s 2 2 2 pic.png\n", false},
        {"no faces", square, "", false},
    };
    std::ofstream((folder / "pic.png").string(), std::ios::binary) << "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(folder / "m.mtl");
        if (!c.mtl.empty())
            Write("m.mtl", c.mtl);
        std::string  path = Write("model.obj", c.obj);
        ScenePointer own = ByOwnReader(path);
        ASSERT_EQ(own != nullptr, c.taken);
        if (own) {
            std::string expected = ByImporter(path);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(Built(*own, folder.string()), expected);
        }
    }
}

// assimp's own OBJ test models: every one that the reader takes builds as the importer's does.
TEST(ConvertObj, TheImporterTestModelsThatItTakesBuildTheSame) {
    size_t taken = 0;
    for (const auto& entry : fs::directory_iterator(VORN_ASSIMP_MODELS "/OBJ")) {
        if (entry.path().extension() != ".obj")
            continue;
        SCOPED_TRACE(entry.path().string());
        ScenePointer own = ByOwnReader(entry.path().string());
        if (!own)
            continue;
        ++taken;
        EXPECT_EQ(Built(*own, entry.path().parent_path().string()),
                  ByImporter(entry.path().string()));
    }
    EXPECT_GE(taken, 3u); // WusonOBJ, cube_usemtl and multiple_spaces; the others hold quads
}

} // namespace
