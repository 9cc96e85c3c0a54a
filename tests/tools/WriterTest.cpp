// The tools' writers against the engine's loaders: what MesWriter, KnxWriter and TgaWriter write,
// CMeshFrame, CKeyFrame and CTGAImage read back field for field; and what the writers refuse.
#include "ToolContent.h"

#include "anim/KeyFrame.h"
#include "anim/NodeKey.h"
#include "gl/fake/NullGL.h"
#include "io/TGAImage.h"
#include "resource/Kernel.h"
#include "resource/Material.h"
#include "resource/Texture.h"
#include "scene/Face.h"
#include "scene/KeyNode.h"
#include "scene/Mesh.h"
#include "scene/MeshFace.h"
#include "scene/MeshFrame.h"
#include "scene/SceneExtras.h"
#include "support/TempFile.h"
#include "tools/content/MesCheck.h"
#include "tools/content/MesWriter.h"
#include "tools/content/TgaWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using testing::HasSubstr;

bool SamePose(const PoseKey& a, const PoseKey& b) {
    // The poses are compared byte by byte, so every field must match bit for bit, and so must any
    // bytes between fields.
    return !std::memcmp(&a, &b, sizeof a);
}

// Every material of the scene is in the registry, in order, with its fields as written.
void ExpectMaterials(const MesScene& scene) {
    // Loaded materials form a list linked through GetNext. The scene's materials must appear in it
    // in the same order.
    CUnknown* at = CKernel::materialList;
    for (const MesMaterial& expected : scene.materials) {
        ASSERT_NE(at, nullptr);
        const CMaterial* m = static_cast<const CMaterial*>(at);
        EXPECT_STREQ(m->GetName(), expected.name.c_str());
        // The first 16 bytes of each colour are compared.
        EXPECT_EQ(std::memcmp(m->ambient, expected.ambient, 16), 0);
        EXPECT_EQ(std::memcmp(m->diffuse, expected.diffuse, 16), 0);
        EXPECT_EQ(std::memcmp(m->specular, expected.specular, 16), 0);
        EXPECT_EQ(m->shininess, expected.shininess);
        // A material without a texture matches an empty texture name in the scene.
        const char* texture = m->texture ? m->texture->GetName() : nullptr;
        EXPECT_STREQ(texture, expected.texture.empty() ? nullptr : expected.texture.c_str());
        at = at->GetNext();
    }
    // The list must end exactly where the scene's materials do, with no extra material.
    EXPECT_EQ(at, nullptr);
}

void ExpectMesh(const MesMesh& expected, const CMesh& mesh) {
    EXPECT_STREQ(mesh.GetName(), expected.name.c_str());
    ASSERT_EQ(mesh.vertexCount, static_cast<int32_t>(expected.vertices.size()));
    for (int32_t i = 0; i < mesh.vertexCount; ++i) {
        // Each vertex is compared over its first 32 bytes.
        EXPECT_EQ(std::memcmp(&mesh.vertices[i], &expected.vertices[i], 32), 0) << i;
        EXPECT_EQ(mesh.vertexNodes[i], expected.vertexNodes[i]);
        // The rest position's z must match the written vertex z.
        EXPECT_EQ(mesh.restPositions[i].z, expected.vertices[i].z);
    }
    ASSERT_EQ(mesh.faceGroupCount, static_cast<int32_t>(expected.faceGroups.size()));
    for (int32_t g = 0; g < mesh.faceGroupCount; ++g) {
        const MesFaceGroup& group = expected.faceGroups[g];
        const CMeshFace&    loaded = mesh.faceGroups[g];
        ASSERT_NE(loaded.material, nullptr);
        EXPECT_STREQ(loaded.material->GetName(), group.material.c_str());
        ASSERT_EQ(loaded.faceCount, static_cast<int32_t>(group.faces.size()));
        // all collects the face indices of the group in order. The group's flat index buffer must
        // equal this concatenation.
        std::vector<uint32_t> all;
        for (int32_t f = 0; f < loaded.faceCount; ++f) {
            const std::vector<int32_t>& face = group.faces[f];
            ASSERT_EQ(loaded.faces[f].GetIndexCount(), static_cast<int32_t>(face.size()));
            EXPECT_EQ(std::vector<int32_t>(loaded.faces[f].GetIndices(),
                                           loaded.faces[f].GetIndices() + face.size()),
                      face);
            all.insert(all.end(), face.begin(), face.end());
        }
        EXPECT_EQ(std::vector<uint32_t>(loaded.indices, loaded.indices + loaded.indexCount), all);
    }
}

TEST(MesWriter, TheEngineLoadsBackEveryField) {
    // The null GL is installed so the loaders can create textures without a real driver.
    InstallNullGL();
    // Texture files are found in the working directory, by plain name.
    TempDir folder;
    ASSERT_FALSE(folder.path.empty());
    std::string previous = std::filesystem::current_path().string();
    // The loader finds textures by plain name in the working directory. The test therefore moves
    // into the temporary folder and moves back at the end.
    std::filesystem::current_path(folder.path);
    CImage pixel;
    ASSERT_TRUE(pixel.Create(1, 1, ImageFormatRGB));
    std::string problem;
    // WOOD.TGA is a 1 x 1 texture for the material to find, so its texture pointer is set and
    // named.
    ASSERT_TRUE(WriteTga("WOOD.TGA", pixel, TgaOptions(), &problem)) << problem;

    MesScene scene = ToolScene("WOOD");
    TempFile file(".MES");
    ASSERT_TRUE(WriteMes(file.Path(), scene, &problem)) << problem;
    {
        CMeshFrame frame;
        ASSERT_TRUE(frame.Load(file.Path()));
        ExpectMaterials(scene);
        // ToolScene provides 3 nodes and 3 meshes; the scene's own vectors give the expected
        // values.
        ASSERT_EQ(frame.nodeCount, 3);
        for (int32_t i = 0; i < frame.nodeCount; ++i) {
            EXPECT_STREQ(frame.nodes[i].GetName(), scene.nodes[i].name.c_str());
            EXPECT_EQ(frame.nodes[i].GetParent(), scene.nodes[i].parent);
            EXPECT_TRUE(SamePose(frame.nodes[i].GetPose(), scene.nodes[i].pose)) << i;
        }
        ASSERT_EQ(frame.meshCount, 3);
        for (int32_t i = 0; i < frame.meshCount; ++i)
            ExpectMesh(scene.meshes[i], frame.meshes[i]);
    }
    CKernel::ReleaseResources();
    std::filesystem::current_path(previous);
}

// What the writer puts in the extras block the engine's reader stores, field for field; and
// wherever the block is damaged, the engine takes it exactly when the checker does.
TEST(MesWriter, TheEngineReadsTheExtrasBlockAsTheCheckerDoes) {
    InstallNullGL();
    TempDir folder;
    ASSERT_FALSE(folder.path.empty());
    std::string path = folder.File("extras.MES"), problem;
    MesScene    scene = ToolExtrasScene();
    ASSERT_TRUE(WriteMes(path.c_str(), scene, &problem)) << problem;
    {
        CMeshFrame frame;
        ASSERT_TRUE(frame.Load(path.c_str()));
        // The extras are read in a second pass, after Load has built the frame and the material
        // list.
        ASSERT_TRUE(LoadSceneExtras(&frame, path.c_str()));
        CUnknown* at = CKernel::materialList;
        for (const MesMaterial& material : scene.materials) {
            const MesMaterialExtras& e = material.extras;
            const CMaterial*         m = static_cast<const CMaterial*>(at);
            EXPECT_EQ(m->alphaMode, e.alphaMode);
            EXPECT_EQ(m->alphaCutoff, e.alphaCutoff);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(m->emissive[i], std::min(e.emissive[i], 1.0f));
            EXPECT_EQ(m->unlit, e.unlit);
            EXPECT_EQ(m->oneSided, e.oneSided);
            at = at->GetNext();
        }
        for (int32_t i = 0; i < frame.meshCount; ++i) {
            const std::vector<uint32_t>& colours = scene.meshes[i].colours;
            // A mesh without colours must load with a null colour pointer, and a mesh with colours
            // with a non-null one.
            ASSERT_EQ(frame.meshes[i].colours == nullptr, colours.empty()) << i;
            if (!colours.empty()) {
                EXPECT_EQ(std::memcmp(frame.meshes[i].colours, colours.data(), 4 * colours.size()),
                          0);
            }
        }
        EXPECT_EQ(frame.blendedCount, 1); // pair's group in gloss
    }
    CKernel::ReleaseResources();

    std::vector<uint8_t> good, bytes;
    ASSERT_TRUE(EncodeMes(scene, &good, &problem));
    // The plain ToolScene encoding is used only for its length. block is the offset where damage
    // may start in good: everything before it is left intact.
    ASSERT_TRUE(EncodeMes(ToolScene(), &bytes, &problem));
    const size_t block = bytes.size();
    // This is a linear congruential generator with a fixed seed, so every round's damage is the
    // same on each run.
    uint32_t     state = 2024;
    auto         next = [&state] { return state = state * 1664525u + 1013904223u; };
    int          taken = 0;
    for (int round = 0; round < 600; ++round) {
        bytes = good;
        // Each round changes 1 to 3 bytes at or after block. The new values come from the
        // generator's top byte.
        for (int hits = 1 + next() % 3; hits > 0; --hits)
            bytes[block + next() % (good.size() - block)] = static_cast<uint8_t>(next() >> 24);
        // Every tenth round also truncates the file to a length from block + 1 to good.size() - 1.
        // This keeps at least one byte past block and drops at least one.
        if (round % 10 == 0)
            bytes.resize(block + 1 + next() % (good.size() - block - 1));
        ASSERT_TRUE(WriteFile(path, bytes));
        MesScene                 read;
        std::vector<std::string> problems;
        CheckMesBytes(bytes, &read, &problems);
        CMeshFrame frame;
        // The damage never reaches the bytes before block, so the base load must still succeed.
        ASSERT_TRUE(frame.Load(path.c_str())) << round;
        bool engine = LoadSceneExtras(&frame, path.c_str());
        // The engine's reader must accept the extras exactly when the checker reports them
        // present.
        EXPECT_EQ(engine, read.extras.present)
            << "round " << round << ": " << testing::PrintToString(problems);
        taken += engine;
        // Resources are released each round, so the next load starts with an empty material list.
        CKernel::ReleaseResources();
    }
    EXPECT_GT(taken, 100) << taken; // damage to colours and values that stay in range is taken
}

TEST(MesWriter, TheEmptySceneIsTheTwentyOneByteFile) {
    std::vector<uint8_t> bytes;
    std::string          problem;
    ASSERT_TRUE(EncodeMes(MesScene(), &bytes, &problem));
    // Every count of the empty scene is zero. Only the leading tag with its length byte, and the
    // 100 after it, are non-zero.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 'R', 'I', 'F', 'F', 100, 0, 0, 0, 0, 0,
                                           0, 0,   0,   0,   0,   0,   0, 0, 0, 0}));
}

TEST(MesWriter, RefusesWhatTheFormatCannotHold) {
    MesScene mismatched = ToolScene();
    // Dropping one node index leaves the first mesh with 4 vertices but 3 node indices.
    mismatched.meshes[0].vertexNodes.pop_back();
    MesScene longName = ToolScene();
    // 256 characters is one past the 255 the writer accepts.
    longName.nodes[1].name = std::string(256, 'n');
    std::vector<uint8_t> bytes;
    std::string          problem;
    EXPECT_FALSE(EncodeMes(mismatched, &bytes, &problem));
    EXPECT_THAT(problem, HasSubstr("mesh \"quad\" has 4 vertices but 3 node indices"));
    EXPECT_FALSE(EncodeMes(longName, &bytes, &problem));
    EXPECT_THAT(problem, HasSubstr("longer than 255"));
    // bytes stays empty after both refusals: nothing partial is left behind.
    EXPECT_TRUE(bytes.empty());

    TempDir     dir;
    // The folder does not exist, so the file cannot be created.
    std::string path = dir.File("no/such/folder.MES");
    EXPECT_FALSE(WriteMes(path.c_str(), ToolScene(), &problem));
    EXPECT_THAT(problem, HasSubstr("cannot create"));
}

TEST(KnxWriter, TheEngineLoadsBackEveryField) {
    KnxAnimation animation = ToolAnimation(4);
    // A rotation set by hand shows that the keys come back as written, not rebuilt from defaults.
    animation.tracks[2].keys[3].rotation = {0.5f, -0.5f, 0.5f, 0.5f};
    TempFile    file(".KNX");
    std::string problem;
    ASSERT_TRUE(WriteKnx(file.Path(), animation, &problem)) << problem;
    // The last term is 3 tracks x 4 keys x 28 bytes per key, the same 28 the key comparison uses.
    // The rest is the 21-byte header plus the per-track fields.
    EXPECT_EQ(file.ReadAll().size(), 21u + 3 * 5 + 4 + 5 + 10 + 3 * 4 * 28);

    CKeyFrame loaded;
    ASSERT_TRUE(loaded.Load(file.Path()));
    // The reserved value comes from ToolAnimation and must come back through the loader.
    EXPECT_EQ(loaded.reserved, 0xBEEFu);
    EXPECT_EQ(loaded.GetFrameCount(), 4u);
    ASSERT_EQ(loaded.GetNodeCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        const CNodeKey& track = loaded.GetTracks()[i];
        EXPECT_STREQ(track.GetName(), animation.tracks[i].name.c_str());
        EXPECT_EQ(track.GetParent(), animation.tracks[i].parent);
        EXPECT_EQ(std::memcmp(track.GetKeys(), animation.tracks[i].keys.data(), 4 * 28), 0) << i;
    }
}

TEST(KnxWriter, RefusesTracksOfTheWrongLengthAndLongNames) {
    KnxAnimation short_ = ToolAnimation(2);
    // Track 1 keeps 1 key while the frame count is 2.
    short_.tracks[1].keys.pop_back();
    KnxAnimation longName = ToolAnimation(2);
    longName.tracks[0].name = std::string(300, 'x');
    std::vector<uint8_t> bytes;
    std::string          problem;
    EXPECT_FALSE(EncodeKnx(short_, &bytes, &problem));
    EXPECT_THAT(problem, HasSubstr("track 1 has 1 keys, not the frame count 2"));
    EXPECT_FALSE(EncodeKnx(longName, &bytes, &problem));
    EXPECT_THAT(problem, HasSubstr("longer than 255"));
    EXPECT_TRUE(bytes.empty());
}

// Pixels with long runs (past one packet's 128), pairs and lone values, so that every packet
// kind is written.
void Fill(CImage* image) {
    // size is the bytes per pixel, derived from the data size and the image area.
    int size = image->GetDataSize() / (image->GetWidth() * image->GetHeight());
    for (int y = 0; y < image->GetHeight(); ++y) {
        for (int x = 0; x < image->GetWidth(); ++x) {
            // Below x = 140 a row has one value, a run of 140, which needs more than one 128-pixel
            // packet. From 140 to 149, x / 2 gives pairs, and beyond that each pixel differs. Only
            // the 300-wide images reach past x = 140.
            int value = x < 140 ? y * 50 : x < 150 ? x / 2 : x * 7 + y;
            for (int c = 0; c < size; ++c)
                image->pixels[(y * image->GetWidth() + x) * size + c] =
                    static_cast<uint8_t>(value + 40 * c);
        }
    }
}

TEST(TgaWriter, TheReaderLoadsBackEveryPixel) {
    struct Case {
        ImageFormat format;
        int         width, height;
        bool        runLength, topRowFirst;
        int         type, depth;
    };
    const Case cases[] = {
        {ImageFormatRGB, 5, 3, false, false, 2, 24},
        {ImageFormatRGB, 5, 3, false, true, 2, 24},
        {ImageFormatRGB, 300, 3, true, false, 10, 24},
        {ImageFormatRGBA, 7, 2, false, false, 2, 32},
        {ImageFormatRGBA, 300, 2, true, true, 10, 32},
        {ImageFormatLuminance, 4, 4, false, false, 3, 8},
        {ImageFormatLuminance, 300, 2, true, false, 11, 8},
        {ImageFormatIndexed, 3, 2, false, false, 1, 8},
        {ImageFormatIndexed, 300, 2, true, true, 9, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << "x"
                                        << c.height << (c.runLength ? " run-length" : " raw"));
        CImage image;
        ASSERT_TRUE(image.Create(c.width, c.height, c.format));
        Fill(&image);
        if (c.format == ImageFormatIndexed) {
            image.palette = new uint8_t[256 * 3];
            // The palette entries are i * 5 wrapped to a byte, giving distinct neighbouring
            // entries.
            for (int i = 0; i < 256 * 3; ++i)
                image.palette[i] = static_cast<uint8_t>(i * 5);
        }
        TempFile    file(".TGA");
        std::string problem;
        ASSERT_TRUE(WriteTga(file.Path(), image, {c.runLength, c.topRowFirst}, &problem))
            << problem;
        std::vector<uint8_t> bytes = file.ReadAll();
        ASSERT_GE(bytes.size(), 18u);
        // Byte 2 holds the image type, byte 16 the pixel depth, and bit 5 of byte 17 the
        // top-row-first flag.
        EXPECT_EQ(bytes[2], c.type);
        EXPECT_EQ(bytes[16], c.depth);
        EXPECT_EQ((bytes[17] & 32) != 0, c.topRowFirst);
        if (c.runLength) { // the long runs pack
            // Run-length output must come in under 3/5 of the raw pixel data, plus the 18-byte
            // header and, for type 9, the 768-byte palette of 256 three-byte entries.
            EXPECT_LT(bytes.size(), 18u + (c.type == 9 ? 768 : 0) + image.GetDataSize() * 3 / 5);
        }

        CTGAImage loaded;
        ASSERT_TRUE(loaded.Load(file.Path()));
        EXPECT_EQ(loaded.GetFormat(), c.format);
        EXPECT_EQ(loaded.GetWidth(), c.width);
        EXPECT_EQ(loaded.GetHeight(), c.height);
        ASSERT_EQ(loaded.GetDataSize(), image.GetDataSize());
        // The loaded pixels must equal the image's own pixels byte for byte, so both row orders
        // load back as written.
        EXPECT_EQ(std::memcmp(loaded.GetPixels(), image.GetPixels(), image.GetDataSize()), 0);
        if (c.format == ImageFormatIndexed) {
            EXPECT_EQ(std::memcmp(loaded.GetPalette(), image.GetPalette(), 256 * 3), 0);
        }
    }
}

TEST(TgaWriter, RefusesImagesWithoutATgaForm) {
    CImage compressed, unmapped, wide;
    ASSERT_TRUE(compressed.Create(4, 4, ImageFormatRGB));
    // The image is created as RGB and then relabelled DXT1, so no compressed data is needed to
    // reach the refusal.
    compressed.format = ImageFormatDXT1;
    ASSERT_TRUE(unmapped.Create(2, 2, ImageFormatIndexed));
    // 70000 is past 65535, the largest value the 16-bit TGA width field holds.
    ASSERT_TRUE(wide.Create(70000, 1, ImageFormatLuminance));
    struct Case {
        const CImage* image;
        const char*   problem;
    };
    const Case cases[] = {
        {&compressed, "image format 4 has no TGA form"},
        {&unmapped, "an indexed image without a palette"},
        {&wide, "70000 x 1 pixels do not fit a TGA header"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string          problem;
        EXPECT_FALSE(EncodeTga(*c.image, TgaOptions(), &bytes, &problem));
        EXPECT_THAT(problem, HasSubstr(c.problem));
        // A refused image leaves the output buffer empty.
        EXPECT_TRUE(bytes.empty());
    }
}

} // namespace
