// The table of the converter's own model readers, walked: every reader has a small file here that
// it takes and makes a scene of; it declines an empty file and every other reader's file, and
// reads every prefix of its own without fault (a prefix it takes still makes a scene).
#include "tools/convert/OwnReaders.h"
#include "GlbFile.h"
#include "tools/convert/Convert.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// One triangle in each format; a new reader adds its own here.
const std::map<std::string, std::string> samples = {
    {".obj", "o tri\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n"},
    {".glb", Glb(R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
                 R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
                 R"("buffers":[{"byteLength":36}],"bufferViews":[{"buffer":0,"byteLength":36}],)"
                 R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}]})",
                 Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}))},
    {".gltf", R"({"asset":{"version":"2.0"},"nodes":[{"mesh":0}],)"
              R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
              R"("buffers":[{"byteLength":36,"uri":"data:,%00%00%00%00%00%00%00%00%00%00%00%00)"
              R"(%00%00%80%3F%00%00%00%00%00%00%00%00%00%00%00%00%00%00%00%00%00%00%80%3F%00%00)"
              R"(%00%00"}],"bufferViews":[{"buffer":0,"byteLength":36}],)"
              R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}]})"},
    {".ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
             "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
             "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
    {".stl", "solid tri\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
             "endloop\nendfacet\nendsolid tri\n"},
};

// Whether the reader takes the bytes; a file it does not take leaves the record as it was.
bool Read(const OwnReader& reader, const std::string& bytes, ModelRecord* record) {
    std::string problem;
    ModelRecord before = *record;
    OwnRead     read =
        reader.read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    ModelSource{std::string("model") + reader.extension, "."}, record, &problem);
    EXPECT_EQ(problem.empty(), read != OwnRead::Broken) << problem;
    if (read != OwnRead::Taken) {
        EXPECT_EQ(record->meshes.size(), before.meshes.size());
        EXPECT_EQ(record->nodes.size(), before.nodes.size());
    }
    return read == OwnRead::Taken;
}

TEST(OwnReaders, EachTakesItsOwnFormatAndDeclinesEmptyAndOtherFiles) {
    ASSERT_FALSE(OwnReaders().empty());
    for (const OwnReader& reader : OwnReaders()) {
        SCOPED_TRACE(reader.extension);
        EXPECT_EQ(FindOwnReader(reader.extension), &reader);
        ASSERT_EQ(samples.count(reader.extension), 1u) << "no sample file for this reader";
        ModelRecord record;
        ASSERT_TRUE(Read(reader, samples.at(reader.extension), &record));
        ScenePointer scene = SceneFromRecord(std::move(record));
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->mNumMeshes, 1u);
        EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 1u);
        EXPECT_FALSE(Read(reader, "", &record));
        for (const auto& [extension, other] : samples) {
            if (FindOwnReader(extension)->read != reader.read) {
                EXPECT_FALSE(Read(reader, other, &record)) << extension;
            }
        }
    }
    EXPECT_EQ(FindOwnReader(".OBJ"), FindOwnReader(".obj"));
    EXPECT_EQ(FindOwnReader(".GLTF"), FindOwnReader(".gltf"));
    EXPECT_EQ(FindOwnReader(".PLY"), FindOwnReader(".ply"));
    EXPECT_EQ(FindOwnReader(""), nullptr);
}

TEST(OwnReaders, EveryPrefixIsReadWithoutFault) {
    for (const OwnReader& reader : OwnReaders()) {
        SCOPED_TRACE(reader.extension);
        const std::string& sample = samples.at(reader.extension);
        for (size_t size = 0; size < sample.size(); ++size) {
            ModelRecord record;
            if (Read(reader, sample.substr(0, size), &record)) {
                EXPECT_NE(SceneFromRecord(std::move(record)), nullptr) << size;
            }
        }
    }
}

} // namespace
