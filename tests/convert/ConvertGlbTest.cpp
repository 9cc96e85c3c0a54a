// The converter's own glTF reader against the importer: each file both read builds the same .MES
// bytes (and texture names) as the importer's reading of it; every file whose offsets, strides or
// counts do not fit, or whose node graph is no tree, is refused (null).
#include "BuiltScene.h"
#include "GlbFile.h"
#include "support/TempFolder.h"
#include "tools/content/FileBytes.h"
#include "tools/content/MesWriter.h"
#include "tools/convert/Convert.h"
#include "tools/convert/ConvertModel.h"
#include "tools/convert/OwnReaders.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

std::string ByImporter(const std::string& bytes) {
    Assimp::Importer importer;
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                                aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    if (!importer.ReadFileFromMemory(bytes.data(), bytes.size(), ConvertImportFlags(), "glb"))
        return "";
    FinishMeshes(const_cast<aiScene*>(importer.GetScene()));
    return Built(*importer.GetScene());
}

ScenePointer ByOwnReader(const std::string& bytes, const std::string& folder = ".") {
    ModelRecord record;
    std::string why;
    if (ReadGltf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                 ModelSource{"model.glb", folder}, &record, &why) != OwnRead::Taken)
        return nullptr;
    return SceneFromRecord(std::move(record));
}

// Two triangles: positions (48 bytes), normals (48), texture coordinates (32) and six unsigned
// short indices (12), in that order. Vertices 1 and 3 differ only in t, by less than the importer's
// flip of t keeps, so they are joined into one.
const std::string quad =
    Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0}) + Floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}) +
    Floats({0, 0, 1, 0, 0.3f, 0.9999999f, 1, 1e-9f}) + std::string("\0\0\1\0\2\0\0\0\2\0\3\0", 12);

// The document around the quad: views over its four parts, accessors 0 to 3 for them (and 4 for
// the first three positions), and the
// given meshes, nodes, materials and scenes (each a JSON member, or empty).
std::string Document(const std::string& meshes, const std::string& nodes,
                     const std::string& materials = "",
                     const std::string& scenes = R"("scene":0,"scenes":[{"nodes":[0]}])",
                     const std::string& extra = "") {
    return R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":140}],"bufferViews":[)"
           R"({"buffer":0,"byteLength":96,"byteStride":12},)"
           R"({"buffer":0,"byteOffset":96,"byteLength":32},)"
           R"({"buffer":0,"byteOffset":128,"byteLength":12}],"accessors":[)"
           R"({"bufferView":0,"componentType":5126,"count":4,"type":"VEC3"},)"
           R"({"bufferView":0,"byteOffset":48,"componentType":5126,"count":4,"type":"VEC3"},)"
           R"({"bufferView":1,"componentType":5126,"count":4,"type":"VEC2"},)"
           R"({"bufferView":2,"componentType":5123,"count":6,"type":"SCALAR"},)"
           R"({"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)" +
           meshes + "," + nodes + (materials.empty() ? "" : "," + materials) +
           (scenes.empty() ? "" : "," + scenes) + extra + "}";
}

const std::string full = R"({"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},"indices":3)";
const std::string oneMesh = R"("meshes":[{"primitives":[)" + full + "}]}]";
const std::string oneNode = R"("nodes":[{"mesh":0}])";

struct Case {
    const char* what;
    std::string file;
    bool        taken;
    bool        importerReads = true; // a file taken is then built as the importer builds it
};

TEST(ConvertGlb, BuildsAsTheImporterReadsItAndRefusesWhatDoesNotFit) {
    std::string positionsOnly = R"({"attributes":{"POSITION":0},"indices":3})";
    std::string hierarchy =
        R"("nodes":[{"name":"top","children":[1,2],"mesh":1},{"mesh":0,"translation":[1,2,3],)"
        R"("rotation":[0.1,0.2,0.3,0.927],"scale":[2,3,0.5]},{"name":"m","matrix":[0,1,0,0,)"
        R"(-1,0,0,0,0,0,1,0,5,6,7,1],"mesh":0},{"name":"unreached","mesh":2}])";
    std::string meshes = R"("meshes":[{"primitives":[)" + full + R"(,"material":1},)" +
                         positionsOnly + R"(]},{"name":"second","primitives":[)" + full +
                         R"(,"material":2,"mode":4}]},{"primitives":[)" + full +
                         R"(,"material":0}]}])";
    std::string materials =
        R"("materials":[{"name":"never used"},{"pbrMetallicRoughness":{"baseColorFactor":)"
        R"([0.25,0.5,0.75,0.5],"roughnessFactor":0.8,"metallicFactor":0.1},"alphaMode":)"
        R"("BLEND","doubleSided":true},{"name":"Gr\u00fcn \"2\"","emissiveFactor":[1,0,0]}])";
    std::string camera = R"(,"cameras":[{"type":"perspective","perspective":{"yfov":0.5,)"
                         R"("znear":0.1,"zfar":100,"aspectRatio":1.5}}])";
    std::string bytes = Document(oneMesh, oneNode);
    const Case  cases[] = {
         // Taken: the importer's order of meshes and materials (children before their parent's
        // mesh), its names for unnamed nodes and materials, its default material, two scene
        // roots under one, texture t flipped twice, TRS and matrix nodes, a camera.
        {"one quad", Glb(bytes, quad), true},
        {"a hierarchy", Glb(Document(meshes, hierarchy, materials), quad), true},
        {"two roots and a camera",
          Glb(Document(oneMesh, R"("nodes":[{"mesh":0},{"camera":0,"name":"eye"}])", "",
                       R"("scenes":[{"nodes":[0,1]}])", camera),
              quad),
          true},
        {"the second scene",
          Glb(Document(meshes, hierarchy, materials,
                       R"("scene":1,"scenes":[{"nodes":[1]},)"
                        R"({"nodes":[3,0]}])"),
              quad),
          true},
        {"three positions without indices or normals",
          Glb(Document(R"("meshes":[{"primitives":[{"attributes":{"POSITION":4}}]}])", oneNode),
              quad),
          true},
        {"four positions without indices: not whole triangles",
          Glb(Document(R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}])", oneNode),
              quad),
          false},
        // Extensions, second coordinates and no scene are read; what names nothing is refused.
        {"a texture of no image",
          Glb(Document(oneMesh, oneNode, "", R"("scenes":[{"nodes":[0]}])",
                       R"(,"textures":[{"source":0}])"),
              quad),
          false},
        {"extensions used",
          Glb(Document(oneMesh, oneNode, "", R"("scenes":[{"nodes":[0]}])",
                       R"(,"extensionsUsed":["KHR_materials_unlit"])"),
              quad),
          true},
        {"a skin that is not there",
          Glb(Document(oneMesh, R"("nodes":[{"mesh":0,"skin":0}])"), quad), false},
        {"a base colour texture that is not there",
          Glb(Document(oneMesh, oneNode,
                       R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}])"),
              quad),
          false},
        {"a second texture set",
          Glb(Document(
                  R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":2,"TEXCOORD_1":2},"indices":3}]}])",
                  oneNode),
              quad),
          true},
        {"normalized coordinates",
          Glb(Document(oneMesh, oneNode)
                  .replace(bytes.find("\"type\":\"VEC2\"}"), 14,
                           "\"type\":\"VEC2\",\"normalized\":true}"),
              quad),
          true},
        {"a node reached twice",
          Glb(Document(oneMesh, R"("nodes":[{"mesh":0,"children":[1]},{"children":[0]}])"), quad),
          false},
        {"no scenes", Glb(Document(oneMesh, oneNode, "", ""), quad), true, false},
        // Refused: offsets, strides and counts that do not fit, and broken containers.
        {"an index past the vertices", Glb(bytes, quad.substr(0, 138) + std::string("\7\0", 2)),
          false},
        {"a stride past the view",
          Glb(Document(oneMesh, oneNode)
                  .replace(bytes.find("\"byteStride\":12"), 15, "\"byteStride\":16"),
              quad),
          false},
        {"a huge count",
          Glb(Document(oneMesh, oneNode)
                  .replace(bytes.find("\"count\":6"), 9, "\"count\":4000000000"),
              quad),
          false},
        {"a view past the buffer",
          Glb(Document(oneMesh, oneNode)
                  .replace(bytes.find("\"byteOffset\":128"), 16, "\"byteOffset\":129"),
              quad),
          false},
        {"a buffer longer than the chunk", Glb(bytes, quad.substr(0, 136)), false},
        {"a truncated file", Glb(bytes, quad).substr(0, 100), false},
        {"deep JSON", Glb(std::string(100, '[') + std::string(100, ']'), quad), false},
        {"broken JSON", Glb(bytes.substr(0, bytes.size() - 1), quad), false},
        {"a duplicate key", Glb(Document(oneMesh, R"("nodes":[{"mesh":0,"mesh":0}])"), quad),
          false},
        // Objects expected where arrays stand: no members are read from an array's items.
        {"an asset that is an array", Glb(R"({"asset":[1,2,3,4,5,6,7,8,9,10,11,12]})", quad),
          false},
        {"a primitive that is an array",
          Glb(Document(R"("meshes":[{"primitives":[[1,2,3,4,5,6,7,8,9,10,11,12]]}])", oneNode),
              quad),
          false},
        {"a lone surrogate",
          Glb(Document(oneMesh, R"("nodes":[{"mesh":0,"name":"\ud800"}])"), quad), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenePointer own = ByOwnReader(c.file);
        ASSERT_EQ(own != nullptr, c.taken);
        if (own && c.importerReads) {
            std::string expected = ByImporter(c.file);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(Built(*own), expected);
        }
    }
}

// Four vertices of two triangles, every value distinct, so that an attribute read from the wrong
// bytes builds another scene than the importer's.
const float    positions[4][3] = {{0, 0, 0}, {2, 0, 0.5f}, {2, 3, 0}, {0, 3, 1}};
const float    normals[4][3] = {{0, 0, 1}, {0.6f, 0, 0.8f}, {0, 0.6f, 0.8f}, {-0.6f, 0, 0.8f}};
const float    coordinates[4][2] = {{0, 0}, {1, 0.25f}, {1, 1}, {0.5f, 0.75f}};
const unsigned corners[6] = {0, 1, 2, 0, 2, 3};

std::string Bytes(const void* data, size_t size) {
    return std::string(static_cast<const char*>(data), size);
}

// The vertex attributes one after another (positions, normals, coordinates), or interleaved per
// vertex at stride bytes (at least 32, the rest zero).
std::string Vertices(size_t stride = 0) {
    if (stride == 0)
        return Bytes(positions, 48) + Bytes(normals, 48) + Bytes(coordinates, 32);
    std::string out;
    for (int v = 0; v < 4; ++v) {
        std::string vertex =
            Bytes(positions[v], 12) + Bytes(normals[v], 12) + Bytes(coordinates[v], 8);
        out += vertex + std::string(stride - vertex.size(), '\0');
    }
    return out;
}

// The six corners as unsigned integers of size bytes each.
std::string Indices(size_t size) {
    std::string out;
    for (unsigned corner : corners)
        out += Bytes(&corner, size); // the low bytes first, on a little-endian machine
    return out;
}

// A file of one mesh whose primitive has the given attributes (and indices), over the given views
// and accessors of one buffer.
std::string AccessorFile(const std::string& views, const std::string& accessors,
                         const std::string& primitive, const std::string& bin) {
    std::string padded = bin + std::string((4 - bin.size() % 4) % 4, '\0');
    return Glb(R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
               R"("meshes":[{"primitives":[)" +
                   primitive + R"(]}],"buffers":[{"byteLength":)" + std::to_string(padded.size()) +
                   R"(}],"bufferViews":[)" + views + R"(],"accessors":[)" + accessors + "]}",
               padded);
}

std::string Accessor(int view, int offset, int componentType, int count, const char* type) {
    return R"({"bufferView":)" + std::to_string(view) + R"(,"byteOffset":)" +
           std::to_string(offset) + R"(,"componentType":)" + std::to_string(componentType) +
           R"(,"count":)" + std::to_string(count) + R"(,"type":")" + type + "\"}";
}

std::string View(int offset, int length, int stride = 0) {
    return R"({"buffer":0,"byteOffset":)" + std::to_string(offset) + R"(,"byteLength":)" +
           std::to_string(length) + (stride ? R"(,"byteStride":)" + std::to_string(stride) : "") +
           "}";
}

const std::string allThree =
    R"({"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},"indices":3})";

// Each way the reader takes to lay out a primitive's accessors builds the scene the importer
// builds: packed and interleaved vertex views (a reader that stepped through them at a fixed
// stride would read the wrong bytes), offsets of views and accessors, and each index size.
TEST(ConvertGlb, EachAccessorFormBuildsAsTheImporterReadsIt) {
    std::string separate = Accessor(0, 0, 5126, 4, "VEC3") + "," + Accessor(1, 0, 5126, 4, "VEC3") +
                           "," + Accessor(2, 0, 5126, 4, "VEC2");
    std::string interleaved = Accessor(0, 0, 5126, 4, "VEC3") + "," +
                              Accessor(0, 12, 5126, 4, "VEC3") + "," +
                              Accessor(0, 24, 5126, 4, "VEC2");
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"a view for each attribute",
         AccessorFile(View(0, 48) + "," + View(48, 48) + "," + View(96, 32) + "," + View(128, 12),
                      separate + "," + Accessor(3, 0, 5123, 6, "SCALAR"), allThree,
                      Vertices() + Indices(2))},
        {"one packed view, the accessors at offsets in it",
         AccessorFile(View(0, 128) + "," + View(128, 12),
                      Accessor(0, 0, 5126, 4, "VEC3") + "," + Accessor(0, 48, 5126, 4, "VEC3") +
                          "," + Accessor(0, 96, 5126, 4, "VEC2") + "," +
                          Accessor(1, 0, 5123, 6, "SCALAR"),
                      allThree, Vertices() + Indices(2))},
        {"position, normal and uv interleaved (byteStride 32)",
         AccessorFile(View(0, 128, 32) + "," + View(128, 12),
                      interleaved + "," + Accessor(1, 0, 5123, 6, "SCALAR"), allThree,
                      Vertices(32) + Indices(2))},
        {"interleaved with padding (byteStride 44), the view at an offset",
         AccessorFile(View(8, 176, 44) + "," + View(184, 12),
                      interleaved + "," + Accessor(1, 0, 5123, 6, "SCALAR"), allThree,
                      std::string(8, '\x7f') + Vertices(44) + Indices(2))},
        {"unsigned byte indices",
         AccessorFile(View(0, 128, 32) + "," + View(128, 6),
                      interleaved + "," + Accessor(1, 0, 5121, 6, "SCALAR"), allThree,
                      Vertices(32) + Indices(1))},
        {"unsigned int indices at an offset in their view",
         AccessorFile(View(0, 128, 32) + "," + View(128, 28),
                      interleaved + "," + Accessor(1, 4, 5125, 6, "SCALAR"), allThree,
                      Vertices(32) + std::string(4, '\x7f') + Indices(4))},
        {"positions alone, interleaved with unused bytes",
         AccessorFile(View(0, 128, 32) + "," + View(128, 12),
                      Accessor(0, 0, 5126, 4, "VEC3") + "," + Accessor(1, 0, 5123, 6, "SCALAR"),
                      R"({"attributes":{"POSITION":0},"indices":1})", Vertices(32) + Indices(2))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenePointer own = ByOwnReader(c.file);
        ASSERT_NE(own, nullptr);
        std::string expected = ByImporter(c.file);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Built(*own), expected);
    }
}

// Every prefix of a small file, and each byte of its header and chunk headers changed, is refused
// without fault (the address sanitizer build checks the reads).
TEST(ConvertGlb, TruncatedAndAlteredFilesAreRefused) {
    std::string file = Glb(Document(oneMesh, oneNode), quad);
    for (size_t size = 0; size < file.size(); ++size)
        EXPECT_EQ(ByOwnReader(file.substr(0, size)), nullptr) << size;
    size_t binHeader = file.size() - 8 - quad.size();
    for (size_t at :
         {size_t(0), size_t(4), size_t(8), size_t(12), size_t(16), binHeader, binHeader + 4}) {
        std::string altered = file;
        altered[at] = char(altered[at] ^ 0x40);
        EXPECT_EQ(ByOwnReader(altered), nullptr) << at;
    }
}

// An empty or truncated .glb file is named as such by the converter, not handed to the importer
// (which finds no reader for it); a short file that is no binary glTF at all still goes there.
TEST(ConvertGlb, AnEmptyOrTruncatedFileSaysSo) {
    TempFolder        folder;
    const std::string file = Glb(Document(oneMesh, oneNode), quad);
    struct Case {
        const char* what;
        std::string bytes, says;
    } cases[] = {
        {"an empty file", "", "the file is empty"},
        {"ten bytes", file.substr(0, 10),
         "truncated: 10 bytes, shorter than the 12-byte binary glTF header"},
        {"a header claiming more than the file holds", file.substr(0, 100),
         "truncated: its header gives " + std::to_string(file.size()) +
             " bytes, but the file holds 100"},
    };
    for (const Case& c : cases) {
        ConvertRequest request;
        request.input = folder.File("model.glb");
        request.outFolder = folder.File("out");
        std::ofstream(request.input, std::ios::binary) << c.bytes;
        ConvertResult result;
        std::string   problem;
        EXPECT_FALSE(ConvertModel(request, &result, &problem)) << c.what;
        EXPECT_EQ(problem, request.input + ": " + c.says) << c.what;
    }
    ConvertRequest request;
    request.input = folder.File("text.glb");
    request.outFolder = folder.File("out");
    std::ofstream(request.input, std::ios::binary) << "not glTF\n";
    ConvertResult result;
    std::string   problem;
    EXPECT_FALSE(ConvertModel(request, &result, &problem));
    EXPECT_EQ(problem.find("truncated"), std::string::npos) << problem;
}

// assimp's own glTF test models, text and binary: every one that both read builds as the
// importer's reading does, but for the one the importer reads otherwise: the exact texture
// transform (which the importer gives in terms of its own).
TEST(ConvertGlb, TheImporterTestModelsThatItTakesBuildTheSame) {
    const std::set<std::string> differing = {
        "glTF2/textureTransform/TextureTransformTest.gltf",
    };
    size_t taken = 0;
    for (const auto& entry : fs::recursive_directory_iterator(VORN_ASSIMP_MODELS)) {
        if (entry.path().extension() != ".glb" && entry.path().extension() != ".gltf")
            continue;
        SCOPED_TRACE(entry.path().string());
        std::vector<unsigned char> bytes;
        std::string                why;
        ASSERT_TRUE(ReadWholeFile(entry.path().c_str(), &bytes, &why));
        std::string      folder = entry.path().parent_path().string();
        ScenePointer     own = ByOwnReader(std::string(bytes.begin(), bytes.end()), folder);
        Assimp::Importer importer;
        importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                                    aiPrimitiveType_POINT | aiPrimitiveType_LINE);
        const aiScene* theirs = importer.ReadFile(entry.path().string(), ConvertImportFlags());
        if (!own || !theirs)
            continue;
        FinishMeshes(const_cast<aiScene*>(theirs));
        ++taken;
        std::string mine = Built(*own, folder), expected = Built(*theirs, folder);
        std::string relative = fs::relative(entry.path(), VORN_ASSIMP_MODELS).string();
        if (differing.count(relative) == 0)
            EXPECT_EQ(mine, expected);
        else
            EXPECT_NE(mine, expected) << "now built the same: take it off the list";
    }
    EXPECT_GE(taken, 20u);
}

} // namespace
