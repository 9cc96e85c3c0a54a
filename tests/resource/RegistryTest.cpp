// The registry's material lists and texture loading, and CMaterial's record and Apply, against
// the recording fake driver. Each test runs in a fresh temporary working directory, where the
// texture files "<name>.TGA" are written.
#include "resource/Kernel.h"

#include "gl/Extensions.h"
#include "gl/fake/FakeGL.h"
#include "io/FileStream.h"
#include "io/TgaBuilder.h"
#include "resource/Material.h"
#include "resource/Texture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Record {
    std::string name;
    std::string texture;
    float       colour = 0.5f;
};

// A material list: the count, then each record with its three colours set to colour and a
// shininess of 10 times it.
Bytes MaterialList(int32_t count, const std::vector<Record>& records) {
    ByteWriter w;
    w.I32(count);
    for (const Record& r : records) {
        w.Text(r.name);
        for (int i = 0; i < 12; ++i)
            w.F32(r.colour);
        w.F32(r.colour * 10).Text(r.texture);
    }
    return w.bytes;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A 1x1 24-bit TGA of the given blue, green, red bytes.
void WriteTexture(const std::string& name, uint8_t b = 1, uint8_t g = 2, uint8_t r = 3) {
    WriteFile(name + ".TGA", BuildTga(TgaHeader{}, {b, g, r}));
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakegl::ForgetBinding();
        fakegl::Install();
        home = fs::current_path();
        char pattern[] = "/tmp/vorn-registry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::current_path(dir);
    }
    void TearDown() override {
        CKernel::ReleaseResources();
        fs::current_path(home);
        fs::remove_all(dir);
    }

    // Runs LoadMaterials over bytes; the stream's position afterwards goes to *position.
    bool Load(const Bytes& bytes, int32_t* position = nullptr) {
        WriteFile("list.bin", bytes);
        CFileStream stream;
        EXPECT_TRUE(stream.Open("list.bin", FileModeRead));
        bool loaded = CKernel::LoadMaterials(&stream);
        if (position)
            *position = stream.Tell();
        return loaded;
    }

    static int Length(CUnknown* chain) {
        int n = 0;
        for (; chain; chain = chain->next)
            ++n;
        return n;
    }

    fs::path home, dir;
};

TEST_F(RegistryTest, ARecordLoadsItsFieldsExactlyAndAMaterialWithoutTextureTouchesNoFile) {
    // A file named after the empty texture name exists: reading it would make a texture.
    WriteTexture("");
    Bytes   bytes = MaterialList(1, {{"plain", "", -2.5f}});
    int32_t position = 0;
    ASSERT_TRUE(Load(bytes, &position));
    EXPECT_EQ(position, static_cast<int32_t>(bytes.size()));
    CMaterial* material = CKernel::materialList;
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->name, "plain");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(material->ambient[i], -2.5f);
        EXPECT_EQ(material->diffuse[i], -2.5f);
        EXPECT_EQ(material->specular[i], -2.5f);
    }
    EXPECT_EQ(material->shininess, -25.0f);
    EXPECT_EQ(material->texture, nullptr);
    EXPECT_EQ(CKernel::textureList, nullptr);
    EXPECT_TRUE(fakegl::Calls().empty());
}

TEST_F(RegistryTest, AZeroOrNegativeCountReadsNothingMore) {
    for (int32_t count : {0, -1, INT32_MIN}) {
        Bytes   bytes = MaterialList(count, {{"never", ""}});
        int32_t position = 0;
        EXPECT_TRUE(Load(bytes, &position)) << count;
        EXPECT_EQ(position, 4) << count;
        EXPECT_EQ(CKernel::materialList, nullptr);
    }
}

TEST_F(RegistryTest, TwoMaterialsShareOneTextureReadOnce) {
    WriteTexture("wood");
    ASSERT_TRUE(Load(MaterialList(2, {{"floor", "wood"}, {"wall", "wood"}})));
    CMaterial* floor = CKernel::materialList;
    CMaterial* wall = static_cast<CMaterial*>(floor->next);
    ASSERT_NE(floor->texture, nullptr);
    EXPECT_EQ(floor->texture, wall->texture);
    EXPECT_EQ(CKernel::textureList, floor->texture);
    EXPECT_EQ(Length(CKernel::textureList), 1);
    EXPECT_STREQ(CKernel::textureList->name, "wood");
    EXPECT_EQ(fakegl::Count("glGenTextures"), 1);
    EXPECT_EQ(fakegl::Count("glTexImage2D"), 1);
}

TEST_F(RegistryTest, AMissingTextureIsRetriedAndLeavesTheChainUnchanged) {
    ASSERT_TRUE(Load(MaterialList(2, {{"a", "missing"}, {"b", "missing"}})));
    EXPECT_EQ(CKernel::materialList->texture, nullptr);
    EXPECT_EQ(static_cast<CMaterial*>(CKernel::materialList->next)->texture, nullptr);
    EXPECT_EQ(CKernel::textureList, nullptr);
    EXPECT_TRUE(fakegl::Calls().empty());

    // The failure was not remembered: once the file is there, the same name loads.
    WriteTexture("missing");
    CTexture* texture = CKernel::GetTexture("missing");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(CKernel::textureList, texture);
}

TEST_F(RegistryTest, AnUnreadableTextureLeavesNoObjectBehind) {
    WriteFile("broken.TGA", {0, 0, 99}); // cut short inside the header
    EXPECT_EQ(CKernel::GetTexture("broken"), nullptr);
    EXPECT_EQ(CKernel::textureList, nullptr);
    EXPECT_EQ(fakegl::Count("glGenTextures"), 0);
}

// Where FindTextureFile looks: beside the scene ("scene/x.MES") first, then in the working
// folder; an exact name before one that differs in letter case; folders in the name followed
// part by part; names that leave those places refused.
TEST_F(RegistryTest, TextureFilesAreFoundBesideTheSceneThenInTheWorkingFolder) {
    for (const char* folder : {"scene/Maps", "scene/dir.TGA", "maps"})
        fs::create_directories(folder);
    for (const char* file : {"scene/wood.TGA", "wood.TGA", "stone.TGA", "scene/Maps/Brick.Tga",
                             "scene/exact.TGA", "scene/EXACT.tga", "scene/mixed.tga",
                             "scene/MIXED.TGA", "scene/lower.tga", "maps/grass.tga", "scene/a.TGA"})
        WriteFile(file, {});
    struct Case {
        const char*   name;
        const char*   scene;
        TextureLookup result;
        const char*   path;
    };
    const Case cases[] = {
        {"wood", "scene/x.MES", TextureLookupFound, "scene/wood.TGA"}, // beside the scene wins
        {"wood", "x.MES", TextureLookupFound, "wood.TGA"},             // no folder: working one
        {"wood", nullptr, TextureLookupFound, "wood.TGA"},
        {"stone", "scene/x.MES", TextureLookupFound, "stone.TGA"}, // the working folder after
        {"exact", "scene/x.MES", TextureLookupFound, "scene/exact.TGA"},
        {"EXACT", "scene/x.MES", TextureLookupFound, "scene/EXACT.tga"}, // ".TGA" by case too
        {"Mixed", "scene/x.MES", TextureLookupFound, "scene/MIXED.TGA"}, // the lowest in bytes
        {"LOWER", "scene/x.MES", TextureLookupFound, "scene/lower.tga"},
        {"maps/brick", "scene/x.MES", TextureLookupFound, "scene/Maps/Brick.Tga"},
        {"MAPS\\BRICK", "scene/x.MES", TextureLookupFound, "scene/Maps/Brick.Tga"},
        {"./maps//brick", "scene/x.MES", TextureLookupFound, "scene/Maps/Brick.Tga"},
        {"maps/grass", "scene/x.MES", TextureLookupFound, "maps/grass.tga"},
        {"dir", "scene/x.MES", TextureLookupMissing, ""}, // a folder is not a file
        {"missing", "scene/x.MES", TextureLookupMissing, ""},
        {"a/", "scene/x.MES", TextureLookupMissing, ""},
        {"../wood", "scene/x.MES", TextureLookupRefused, ""},
        {"maps/../../wood", "scene/x.MES", TextureLookupRefused, ""},
        {"..\\wood", "scene/x.MES", TextureLookupRefused, ""},
        {"/tmp/wood", "scene/x.MES", TextureLookupRefused, ""},
        {"\\wood", "scene/x.MES", TextureLookupRefused, ""},
        {"C:wood", "scene/x.MES", TextureLookupRefused, ""},
        {"C:\\wood", "scene/x.MES", TextureLookupRefused, ""},
    };
    for (const Case& c : cases) {
        std::string path, places;
        EXPECT_EQ(CKernel::FindTextureFile(c.name, c.scene, &path, &places), c.result)
            << c.name << " from " << (c.scene ? c.scene : "(none)");
        EXPECT_EQ(path, c.path) << c.name;
        EXPECT_EQ(places, c.scene && std::string(c.scene).find('/') != std::string::npos
                              ? "scene and the working folder"
                              : "the working folder");
    }
}

// The mesh frame's Load sets the scene; GetTexture reads that folder first, keeps the name it
// was asked by, and notes each texture it could not use once, for the program to report.
TEST_F(RegistryTest, GetTextureReadsBesideTheSceneAndNotesEachProblemOnce) {
    fs::create_directories("scene");
    WriteFile("scene/Wood.tga", BuildTga(TgaHeader{}, {9, 8, 7}));
    WriteFile("scene/broken.TGA", {0, 0, 99});
    CKernel::SetSceneFile("scene/x.MES");
    CTexture* wood = CKernel::GetTexture("wood");
    ASSERT_NE(wood, nullptr);
    EXPECT_STREQ(wood->name, "wood");
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(CKernel::GetTexture("missing"), nullptr);
        EXPECT_EQ(CKernel::GetTexture("broken"), nullptr);
        EXPECT_EQ(CKernel::GetTexture("../wood"), nullptr);
    }
    CKernel::SetSceneFile(nullptr);
    ASSERT_EQ(CKernel::textureProblems.size(), 3u);
    const TextureProblem* p = CKernel::textureProblems.data();
    EXPECT_EQ(p[0].name, "missing");
    EXPECT_EQ(p[0].places, "scene and the working folder");
    EXPECT_EQ(p[0].reason, "not found");
    EXPECT_EQ(p[1].reason, "scene/broken.TGA is not an image the TGA reader takes");
    EXPECT_EQ(p[2].reason.rfind("refused: ", 0), 0u) << p[2].reason;
    EXPECT_EQ(Length(CKernel::textureList), 1);
    EXPECT_EQ(CKernel::GetTexture("wood"), wood); // from now on without the scene: registered
    CKernel::ReleaseResources();
    EXPECT_TRUE(CKernel::textureProblems.empty());
}

// A scene may name many large textures: past the budget each is refused, checked against its
// header before its pixels are read, with one problem per name; emptying the registry frees it.
TEST_F(RegistryTest, TexturesPastTheBudgetOrTheDriversSizeAreRefusedOneProblemEach) {
    const int64_t savedBudget = CKernel::textureBudget;
    const int32_t savedMaxSize = maxTextureSize;
    TgaHeader     large;
    large.width = large.height = 64;
    const int64_t each = 64 * 64 * 3;
    for (int i = 0; i < 6; ++i)
        WriteFile("big" + std::to_string(i) + ".TGA", BuildTga(large, Bytes(each, uint8_t(i))));
    TgaHeader huge; // claims 65535 x 65535 RGBA, 16 GiB, and holds no pixel at all
    huge.width = huge.height = 65535;
    huge.depth = 32;
    WriteFile("huge.TGA", BuildTga(huge, {}));
    CKernel::textureBudget = 3 * each;
    maxTextureSize = 0;
    for (int twice = 0; twice < 2; ++twice) {
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(CKernel::GetTexture(("big" + std::to_string(i)).c_str()) != nullptr, i < 3);
        EXPECT_EQ(CKernel::GetTexture("huge"), nullptr);
    }
    EXPECT_EQ(Length(CKernel::textureList), 3);
    EXPECT_EQ(CKernel::TextureBytes(), 3 * each);
    ASSERT_EQ(CKernel::textureProblems.size(), 4u);
    EXPECT_EQ(CKernel::textureProblems[0].name, "big3");
    EXPECT_EQ(CKernel::textureProblems[0].reason,
              "big3.TGA: refused: its 12288 bytes of pixels would take the scene's textures past "
              "36864 bytes (36864 bytes already loaded)");
    EXPECT_NE(CKernel::textureProblems[3].reason.find("huge.TGA: refused: its 16384 MiB"),
              std::string::npos)
        << CKernel::textureProblems[3].reason;

    CKernel::ReleaseResources(); // a new scene starts with the whole budget
    EXPECT_NE(CKernel::GetTexture("big5"), nullptr);
    maxTextureSize = 32;
    EXPECT_EQ(CKernel::GetTexture("big4"), nullptr);
    ASSERT_EQ(CKernel::textureProblems.size(), 1u);
    EXPECT_EQ(CKernel::textureProblems[0].reason,
              "big4.TGA: refused: 64x64 is larger than the driver's largest texture (32)");
    CKernel::textureBudget = savedBudget;
    maxTextureSize = savedMaxSize;
}

TEST_F(RegistryTest, TextureNamesAreCaseSensitive) {
    WriteTexture("Wood");
    WriteTexture("wood");
    CTexture* upper = CKernel::GetTexture("Wood");
    CTexture* lower = CKernel::GetTexture("wood");
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(upper, lower);
    EXPECT_EQ(CKernel::GetTexture("Wood"), upper);
    EXPECT_EQ(Length(CKernel::textureList), 2);
}

TEST_F(RegistryTest, ATextureNameLongerThan75CharactersIsRefused) {
    std::string fits(75, 'a'), tooLong(76, 'b');
    WriteTexture(fits);
    WriteTexture(tooLong);
    EXPECT_NE(CKernel::GetTexture(fits.c_str()), nullptr);
    EXPECT_EQ(CKernel::GetTexture(tooLong.c_str()), nullptr);
    EXPECT_EQ(Length(CKernel::textureList), 1);
}

TEST_F(RegistryTest, FindMaterialIsCaseSensitiveAndYieldsTheFirstLoaded) {
    EXPECT_EQ(CKernel::FindMaterial("stone"), nullptr); // empty registry
    ASSERT_TRUE(Load(MaterialList(1, {{"stone", "", 1.0f}})));
    ASSERT_TRUE(Load(MaterialList(2, {{"Stone", "", 2.0f}, {"stone", "", 3.0f}})));
    EXPECT_EQ(Length(CKernel::materialList), 3);
    ASSERT_NE(CKernel::FindMaterial("stone"), nullptr);
    EXPECT_EQ(CKernel::FindMaterial("stone")->shininess, 10.0f);
    EXPECT_EQ(CKernel::FindMaterial("Stone")->shininess, 20.0f);
    EXPECT_EQ(CKernel::FindMaterial("STONE"), nullptr);
}

// Malformed lists fail; the materials made so far, the failed one included, stay registered.
TEST_F(RegistryTest, MalformedListsFail) {
    struct Case {
        const char* what;
        Bytes       bytes;
        int         registered;
    };
    Bytes             valid = MaterialList(2, {{"one", ""}, {"two", ""}});
    Bytes             shortCount(valid.begin(), valid.begin() + 3);
    Bytes             cut(valid.begin(), valid.end() - 1);
    std::vector<Case> cases = {
        {"no count", {}, 0},
        {"count cut short", shortCount, 0},
        {"last record cut short", cut, 2},
        {"more records claimed than present", MaterialList(1000, {{"one", ""}}), 2},
        {"material name of 80 characters", MaterialList(1, {{std::string(80, 'm'), ""}}), 1},
        {"texture name of 76 characters", MaterialList(1, {{"m", std::string(76, 't')}}), 1},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Load(c.bytes)) << c.what;
        EXPECT_EQ(Length(CKernel::materialList), c.registered) << c.what;
        CKernel::ReleaseResources();
    }
    // The longest names that fit load.
    EXPECT_TRUE(Load(MaterialList(1, {{std::string(79, 'm'), std::string(75, 't')}})));
}

// A textured material binds its texture; one without turns texturing off and makes its diffuse
// colour the current colour, so that its group does not show whatever texture is still bound.
TEST_F(RegistryTest, ApplySetsTheColoursExactlyAndUntexturedMaterialsDrawInTheirDiffuseColour) {
    WriteTexture("wood");
    ASSERT_TRUE(Load(MaterialList(2, {{"textured", "wood", 2.0f}, {"plain", "", -1.0f}})));
    CMaterial* textured = CKernel::materialList;
    CMaterial* plain = static_cast<CMaterial*>(textured->next);
    fakegl::ClearCalls();
    textured->Apply();
    plain->Apply();
    std::vector<std::string> expected = {
        "glBindTexture(GL_TEXTURE_2D, 1)",
        "glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 8448)",
        "glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ptr)",
        "glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, ptr)",
        "glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, ptr)",
        "glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 20)",
        "glDisable(GL_TEXTURE_2D)",
        "glColor4fv(ptr)",
        "glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ptr)",
        "glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, ptr)",
        "glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, ptr)",
        "glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, -10)",
    };
    EXPECT_EQ(fakegl::Texts(), expected);
    // The colour arrays handed over are the material's own, in ambient, diffuse, specular order.
    const auto& calls = fakegl::Calls();
    EXPECT_EQ(calls[2].args[2].pointer, textured->ambient);
    EXPECT_EQ(calls[3].args[2].pointer, textured->diffuse);
    EXPECT_EQ(calls[4].args[2].pointer, textured->specular);
    EXPECT_EQ(calls[7].args[0].pointer, plain->diffuse);
    EXPECT_EQ(plain->ambient[0], -1.0f);
}

} // namespace
