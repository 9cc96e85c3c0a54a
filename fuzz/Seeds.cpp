// vorn-fuzz-seeds DIR: writes the seed corpora of the fuzz targets into DIR/tga, DIR/knx, DIR/mes,
// DIR/scene, DIR/convert and DIR/read-EXT for each own reader (`--own-readers` lists those): the
// sample content (as vorn-tool sample writes it), small hand-made files of every kind the loaders
// take, each a valid file, and some of the importer's test models.
// The fuzzers grow their own corpora from these.
#include "CompressedGltf.h"
#include "FuzzFiles.h"
#include "PlyFile.h"
#include "StlFile.h"
#include "io/Image.h"
#include "tools/Commands.h"
#include "tools/Sample.h"
#include "tools/content/KnxWriter.h"
#include "tools/content/MesWriter.h"
#include "tools/content/TgaWriter.h"
#include "tools/convert/OwnReaders.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using NamedFiles = std::vector<std::pair<std::string, Bytes>>;

std::string outDir;

void Save(const std::string& corpus, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(outDir + "/" + corpus);
    std::string path = outDir + "/" + corpus + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A small image of a format with pixel values that vary, so flips and packets show.
Bytes Image(ImageFormat format, int width, int height, const TgaOptions& options) {
    CImage image;
    FUZZ_CHECK(image.Create(width, height, format));
    uint8_t* pixels = const_cast<uint8_t*>(image.GetPixels());
    for (int32_t i = 0; i < image.GetDataSize(); ++i)
        pixels[i] = static_cast<uint8_t>(i / 5 * 37);
    if (format == ImageFormatIndexed) {
        image.palette = new uint8_t[256 * 3];
        for (int i = 0; i < 256 * 3; ++i)
            image.palette[i] = static_cast<uint8_t>(i * 7);
    }
    Bytes       bytes;
    std::string problem;
    FUZZ_CHECK(EncodeTga(image, options, &bytes, &problem));
    return bytes;
}

// A 2x2 file written by hand: header fields as given, then body.
Bytes RawTga(uint8_t type, uint8_t depth, uint8_t descriptor, uint8_t idLength, const Bytes& body) {
    Bytes bytes = {idLength, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, depth, descriptor};
    bytes.insert(bytes.end(), idLength, 'i');
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

std::map<std::string, Bytes> HandMadeTextures() {
    TgaOptions raw, packed, top;
    packed.runLength = true;
    top.topRowFirst = true;
    return {
        {"RGB", Image(ImageFormatRGB, 3, 2, raw)},
        {"RGBRLE", Image(ImageFormatRGB, 5, 3, packed)},
        {"RGBA", Image(ImageFormatRGBA, 2, 3, top)},
        {"GREY", Image(ImageFormatLuminance, 4, 2, raw)},
        {"GREYRLE", Image(ImageFormatLuminance, 4, 2, packed)},
        {"INDEX", Image(ImageFormatIndexed, 3, 3, raw)},
        {"INDEXRLE", Image(ImageFormatIndexed, 3, 3, packed)},
        {"HIGH16", RawTga(2, 16, 16, 3, {0xFF, 0x7F, 0x00, 0x7C, 0x1F, 0x00, 0xE0, 0x03})},
        {"RLE16", RawTga(10, 16, 48, 0, {0x81, 0x00, 0x7C, 0x01, 0x1F, 0x00, 0xE0, 0x03})},
        {"RLE32", RawTga(10, 32, 0, 0, {0x82, 1, 2, 3, 4, 0x00, 5, 6, 7, 8})},
    };
}

// Two materials (one textured per texture given), a root and a child, one mesh of four vertices
// with a face group per material.
MesScene SmallScene(const std::vector<std::string>& textures) {
    MesScene scene;
    for (size_t i = 0; i < textures.size() + 1; ++i) {
        MesMaterial material = {"M" + std::to_string(i),
                                {0.1f, 0.2f, 0.3f, 1},
                                {0.4f, 0.5f, 0.6f, 1},
                                {0.7f, 0.8f, 0.9f, 1},
                                8.0f,
                                i < textures.size() ? textures[i] : "",
                                {}};
        scene.materials.push_back(material);
    }
    scene.nodes = {{"root", -1, {{0, 0, 0}, {0, 0, 0, 1}}},
                   {"arm", 0, {{0, 1, 0}, {0, 0, 0.70710678f, 0.70710678f}}}};
    MesMesh mesh;
    mesh.name = "body";
    for (int i = 0; i < 4; ++i) {
        float f = static_cast<float>(i);
        mesh.vertices.push_back(MeshVertex{f / 4, 1 - f / 4, 0, 0, 1, f, f * 2, -f});
        mesh.vertexNodes.push_back(i % 2);
    }
    for (const MesMaterial& material : scene.materials)
        mesh.faceGroups.push_back({material.name, {{0, 1, 2}, {2, 1, 3, 3, 1, 0}}});
    scene.meshes = {mesh, MesMesh{"empty", {}, {}, {}, {}}};
    return scene;
}

// SmallScene with an extras block: the textured material blends and glows, the other masks, is
// unlit and one-sided, and the mesh with vertices has a colour per vertex.
MesScene ExtrasScene(const std::string& texture) {
    MesScene           scene = SmallScene({texture});
    MesMaterialExtras& glass = scene.materials[0].extras;
    glass.alphaMode = MesAlphaBlend;
    glass.emissive[0] = 0.5f, glass.emissive[1] = 0.25f;
    MesMaterialExtras& leaf = scene.materials[1].extras;
    leaf.alphaMode = MesAlphaMask;
    leaf.alphaCutoff = 0.4f;
    leaf.unlit = leaf.oneSided = true;
    scene.meshes[0].colours = {0xFF0000FFu, 0x8000FF00u, 0x40FF0000u, 0xFFFFFFFFu};
    return scene;
}

// Two tracks matching SmallScene's nodes, three keys each.
KnxAnimation SmallAnimation() {
    KnxAnimation animation;
    animation.frameCount = 3;
    animation.tracks = {{"root", -1, {}}, {"arm", 0, {}}};
    for (KnxTrackData& track : animation.tracks) {
        for (int k = 0; k < 3; ++k) {
            float half = 0.2f * static_cast<float>(k);
            track.keys.push_back(
                PoseKey{{0, static_cast<float>(k), 0}, {0, std::sin(half), 0, std::cos(half)}});
        }
    }
    return animation;
}

Bytes Mes(const MesScene& scene) {
    Bytes       bytes;
    std::string problem;
    FUZZ_CHECK(EncodeMes(scene, &bytes, &problem));
    return bytes;
}

Bytes Knx(const KnxAnimation& animation) {
    Bytes       bytes;
    std::string problem;
    FUZZ_CHECK(EncodeKnx(animation, &bytes, &problem));
    return bytes;
}

// The sample as written by vorn-tool sample: 2.MES, 2.KNX and its textures, by file name.
std::map<std::string, Bytes> SampleFiles() {
    std::string              dir = outDir + "/.sample";
    std::vector<std::string> written;
    std::string              problem;
    if (!WriteSample(dir, &written, &problem)) {
        std::fprintf(stderr, "vorn-fuzz-seeds: %s\n", problem.c_str());
        std::exit(1);
    }
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files[entry.path().filename().string()] = ReadWhole(entry.path().string());
    std::filesystem::remove_all(dir);
    return files;
}

const Bytes emptyScene = {4, 'R', 'I', 'F', 'F', 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

void WriteTgaSeeds(const std::map<std::string, Bytes>& sample,
                   const std::map<std::string, Bytes>& handMade) {
    for (const auto& [name, bytes] : sample) {
        if (name.size() > 4 && name.substr(name.size() - 4) == ".TGA")
            Save("tga", "sample-" + name, bytes);
    }
    for (const auto& [name, bytes] : handMade)
        Save("tga", name + ".TGA", bytes);
}

void WriteKnxSeeds(const std::map<std::string, Bytes>& sample) {
    Save("knx", "sample.KNX", sample.at("2.KNX"));
    Save("knx", "small.KNX", Knx(SmallAnimation()));
    KnxAnimation empty;
    empty.frameCount = 1;
    Save("knx", "empty.KNX", Knx(empty));
    Bytes longTag = Knx(SmallAnimation());
    longTag[0] = 5;
    longTag.insert(longTag.begin() + 5, '!');
    Save("knx", "longtag.KNX", longTag);
}

// The scene corpora: the sample with its textures (and for the whole path its animation), the
// small scene with one hand-made texture of each kind, the small scene with an extras block, and
// the empty scene.
void WriteSceneSeeds(const std::string& corpus, const std::map<std::string, Bytes>& sample,
                     const std::map<std::string, Bytes>& handMade, bool withAnimation) {
    NamedFiles sampleRest;
    for (const auto& [name, bytes] : sample) {
        if (name != "2.MES" && (withAnimation || name != "2.KNX"))
            sampleRest.push_back({name, bytes});
    }
    Save(corpus, "sample", JoinInput(sample.at("2.MES"), sampleRest));
    for (const auto& [name, bytes] : handMade) {
        NamedFiles rest = {{name + ".TGA", bytes}};
        if (withAnimation)
            rest.push_back({"2.KNX", Knx(SmallAnimation())});
        Save(corpus, "small-" + name, JoinInput(Mes(SmallScene({name})), rest));
    }
    Save(corpus, "untextured", Mes(SmallScene({})));
    NamedFiles extrasRest = {{"RGBA.TGA", handMade.at("RGBA")}};
    if (withAnimation)
        extrasRest.push_back({"2.KNX", Knx(SmallAnimation())});
    Save(corpus, "extras", JoinInput(Mes(ExtrasScene("RGBA")), extrasRest));
    Save(corpus, "empty", emptyScene);
}

// The converter's corpus: a small, varied set of the importer's test models, each behind the line
// naming its format (ConvertFuzz.cpp). Models that are not installed are left out.
void WriteConvertSeeds() {
    static const char* const models[][2] = {
        {"obj", "OBJ/box.obj"},
        {"obj", "OBJ/concave_polygon.obj"},
        {"obj", "OBJ/cube_usemtl.obj"},
        {"obj", "OBJ/number_formats.obj"},
        {"obj", "OBJ/testmixed.obj"},
        {"gltf", "glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf"},
        {"gltf", "glTF2/simple_skin/simple_skin.gltf"},
        {"gltf", "glTF2/RecursiveNodes/RecursiveNodes.gltf"},
        {"gltf", "glTF2/IndexOutOfRange/IndexOutOfRange.gltf"},
        {"gltf", "glTF2/cameras/Cameras.gltf"},
        {"glb", "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"},
        {"glb", "glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb"},
        {"glb", "glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb"},
        {"ply", "PLY/cube.ply"},
        {"ply", "PLY/cube_binary.ply"},
        {"ply", "PLY/cube_uv.ply"},
        {"ply", "PLY/float-color.ply"},
        {"stl", "STL/triangle.stl"},
        {"stl", "STL/triangle_with_two_solids.stl"},
        {"stl", "STL/formatDetection"},
        {"dae", "Collada/cube_triangulate.dae"},
        {"dae", "Collada/box_nested_animation.dae"},
        {"dae", "Collada/cube_with_2UVs.DAE"},
        {"dae", "Collada/lights.dae"},
    };
    const std::string folder = "/usr/share/assimp/models/";
    for (const auto& [format, model] : models) {
        Bytes bytes = ReadWhole(folder + model);
        if (bytes.empty())
            continue;
        Bytes input(format, format + std::strlen(format));
        input.push_back('\n');
        input.insert(input.end(), bytes.begin(), bytes.end());
        Save("convert", std::filesystem::path(model).filename().string() + "." + format, input);
    }
}

// ---- The own readers' corpora (OwnReaderFuzz.cpp: target read-EXT, the whole input one file) ----

// A glTF document being written by hand: its buffer's bytes, views and accessors. The JSON's
// buffer 0 carries URI where its uri goes (GltfFile).
template <typename T> std::string Packed(const std::vector<T>& values) {
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

struct GltfSeed {
    std::string bin, views, accessors;
    int         viewCount = 0, accessorCount = 0;

    int View(const std::string& bytes) {
        while (bin.size() % 4)
            bin += '\0';
        views += std::string(viewCount ? "," : "") +
                 "{\"buffer\":0,\"byteOffset\":" + std::to_string(bin.size()) +
                 ",\"byteLength\":" + std::to_string(bytes.size()) + "}";
        bin += bytes;
        return viewCount++;
    }
    // An accessor of a new view of bytes (or of no view when bytes is empty), with more members.
    int Accessor(const std::string& bytes, int component, const char* type, size_t count,
                 const std::string& more = "") {
        std::string view =
            bytes.empty() ? "" : "\"bufferView\":" + std::to_string(View(bytes)) + ",";
        accessors += std::string(accessorCount ? "," : "") + "{" + view +
                     "\"componentType\":" + std::to_string(component) +
                     ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"" + more +
                     "}";
        return accessorCount++;
    }
    std::string Buffers() const {
        return "\"accessors\":[" + accessors + "],\"bufferViews\":[" + views +
               "],\"buffers\":[{\"byteLength\":" + std::to_string(bin.size()) + "URI}]";
    }
};

Bytes GltfSeedFile(const std::string& json, const std::string& bin, GltfContainer container) {
    std::string file = GltfFile(json, bin, container);
    return Bytes(file.begin(), file.end());
}

// A quad of two triangles with normals and texture coordinates: the attributes' JSON members.
std::string Quad(GltfSeed* seed) {
    int position = seed->Accessor(Packed(std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}),
                                  5126, "VEC3", 4, ",\"min\":[0,0,0],\"max\":[1,1,0]");
    int normal = seed->Accessor(Packed(std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}),
                                5126, "VEC3", 4);
    int uv = seed->Accessor(Packed(std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}), 5126, "VEC2", 4);
    return "\"POSITION\":" + std::to_string(position) + ",\"NORMAL\":" + std::to_string(normal) +
           ",\"TEXCOORD_0\":" + std::to_string(uv);
}

int QuadIndices(GltfSeed* seed) {
    return seed->Accessor(Packed(std::vector<uint16_t>{0, 1, 2, 0, 2, 3}), 5123, "SCALAR", 6);
}

const char* const asset =
    "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],";

// A textured quad whose texture is moved by KHR_texture_transform, an unlit material and one that
// glows through KHR_materials_emissive_strength, a camera and a light the reader passes over.
std::string TextureTransformSeed(GltfSeed* seed) {
    static const char* const png = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8B"
                                   "QDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
    std::string              attributes = Quad(seed);
    int                      indices = QuadIndices(seed);
    std::string              primitive = "{\"attributes\":{" + attributes +
                            "},\"indices\":" + std::to_string(indices) + ",\"material\":";
    return std::string(asset) +
           "\"extensionsUsed\":[\"KHR_texture_transform\",\"KHR_materials_unlit\","
           "\"KHR_materials_emissive_strength\",\"KHR_lights_punctual\"],"
           "\"nodes\":[{\"mesh\":0,\"children\":[1,2]},{\"camera\":0},{\"extensions\":{"
           "\"KHR_lights_punctual\":{\"light\":0}}}],"
           "\"cameras\":[{\"type\":\"perspective\",\"perspective\":{\"yfov\":0.8,\"znear\":0.1}}],"
           "\"extensions\":{\"KHR_lights_punctual\":{\"lights\":[{\"type\":\"point\"}]}},"
           "\"meshes\":[{\"primitives\":[" +
           primitive + "0}," + primitive + "1}," + primitive +
           "2}]}],\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0,"
           "\"extensions\":{\"KHR_texture_transform\":{\"offset\":[0.5,0],\"rotation\":0.3,"
           "\"scale\":[2,2],\"texCoord\":0}}}},\"alphaMode\":\"MASK\",\"alphaCutoff\":0.3},"
           "{\"extensions\":{\"KHR_materials_unlit\":{}},\"doubleSided\":true},"
           "{\"emissiveFactor\":[1,0.5,0],\"extensions\":{\"KHR_materials_emissive_strength\":{"
           "\"emissiveStrength\":4}},\"alphaMode\":\"BLEND\"}],"
           "\"textures\":[{\"source\":0,\"sampler\":0}],\"samplers\":[{\"magFilter\":9728,"
           "\"wrapS\":33648}],\"images\":[{\"uri\":\"data:image/png;base64," +
           png + "\"}]," + seed->Buffers() + "}";
}

// The quad bent by a skin of two joints, four weights a vertex, with an animation of the joints in
// each interpolation.
std::string SkinSeed(GltfSeed* seed) {
    std::string attributes = Quad(seed);
    int         indices = QuadIndices(seed);
    int         joints =
        seed->Accessor(Packed(std::vector<uint8_t>{0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}),
                       5121, "VEC4", 4);
    int weights = seed->Accessor(Packed(std::vector<float>{1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0.25f,
                                                           0.25f, 0.25f, 0.25f, 1, 0, 0, 0}),
                                 5126, "VEC4", 4);
    std::vector<float> binds = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1,
                                1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};
    int                inverse = seed->Accessor(Packed(binds), 5126, "MAT4", 2);
    int                times = seed->Accessor(Packed(std::vector<float>{0, 1}), 5126, "SCALAR", 2,
                                              ",\"min\":[0],\"max\":[1]");
    int                rotations = seed->Accessor(
                       Packed(std::vector<float>{0, 0, 0, 1, 0, 0, 0.7071068f, 0.7071068f}), 5126, "VEC4", 2);
    int steps = seed->Accessor(Packed(std::vector<float>{0, 0, 0, 0, 1, 0}), 5126, "VEC3", 2);
    int cubic = seed->Accessor(
        Packed(std::vector<float>{0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 2, 2, 2, 0, 0, 0}), 5126,
        "VEC3", 6);
    auto n = [](int i) { return std::to_string(i); };
    return std::string(asset) +
           "\"nodes\":[{\"children\":[1,2]},{\"mesh\":0,\"skin\":0},"
           "{\"children\":[3],\"translation\":[0,0,0]},{\"translation\":[0,1,0]}],"
           "\"skins\":[{\"joints\":[2,3],\"skeleton\":2,\"inverseBindMatrices\":" +
           n(inverse) + "}],\"meshes\":[{\"primitives\":[{\"attributes\":{" + attributes +
           ",\"JOINTS_0\":" + n(joints) + ",\"WEIGHTS_0\":" + n(weights) +
           "},\"indices\":" + n(indices) +
           "}]}],\"animations\":[{\"samplers\":[{\"input\":" + n(times) +
           ",\"output\":" + n(rotations) + "},{\"input\":" + n(times) + ",\"output\":" + n(steps) +
           ",\"interpolation\":\"STEP\"},{\"input\":" + n(times) + ",\"output\":" + n(cubic) +
           ",\"interpolation\":\"CUBICSPLINE\"}],\"channels\":[{\"sampler\":0,\"target\":{"
           "\"node\":3,\"path\":\"rotation\"}},{\"sampler\":1,\"target\":{\"node\":2,\"path\":"
           "\"translation\"}},{\"sampler\":2,\"target\":{\"node\":3,\"path\":\"scale\"}}]}]," +
           seed->Buffers() + "}";
}

// The quad with two morph targets, one of them sparse over a zero base, default weights and an
// animation of the weights; its positions are a sparse accessor too; points and lines beside it.
std::string MorphSparseSeed(GltfSeed* seed) {
    std::string attributes = Quad(seed);
    int         indices = QuadIndices(seed);
    auto        n = [](int i) { return std::to_string(i); };
    int lift = seed->Accessor(Packed(std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}), 5126,
                              "VEC3", 4);
    int sparseIndices = seed->View(Packed(std::vector<uint16_t>{1, 3}));
    int sparseValues = seed->View(Packed(std::vector<float>{0.5f, 0, 0, 0, 0.5f, 0}));
    std::string sparse =
        ",\"sparse\":{\"count\":2,\"indices\":{\"bufferView\":" + n(sparseIndices) +
        ",\"componentType\":5123},\"values\":{\"bufferView\":" + n(sparseValues) + "}}";
    int pull = seed->Accessor("", 5126, "VEC3", 4, sparse);
    int moved = seed->Accessor(Packed(std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}), 5126,
                               "VEC3", 4, ",\"min\":[0,0,0],\"max\":[1.5,1.5,0]" + sparse);
    int times = seed->Accessor(Packed(std::vector<float>{0, 0.5f, 1}), 5126, "SCALAR", 3,
                               ",\"min\":[0],\"max\":[1]");
    int weights =
        seed->Accessor(Packed(std::vector<float>{0, 0, 1, 0.5f, 0, 1}), 5126, "SCALAR", 6);
    int lineIndices = seed->Accessor(Packed(std::vector<uint8_t>{0, 1, 1, 2}), 5121, "SCALAR", 4);
    return std::string(asset) +
           "\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"weights\":[0.25,0],"
           "\"primitives\":[{\"attributes\":{" +
           attributes + "},\"indices\":" + n(indices) + ",\"targets\":[{\"POSITION\":" + n(lift) +
           ",\"NORMAL\":" + n(lift) + "},{\"POSITION\":" + n(pull) +
           "}]},{\"attributes\":{\"POSITION\":" + n(moved) +
           "},\"mode\":0},{\"attributes\":{\"POSITION\":" + n(moved) +
           "},\"indices\":" + n(lineIndices) +
           ",\"mode\":1}]}],\"animations\":[{\"samplers\":[{\"input\":" + n(times) +
           ",\"output\":" + n(weights) +
           "}],\"channels\":[{\"sampler\":0,\"target\":{"
           "\"node\":0,\"path\":\"weights\"}}]}]," +
           seed->Buffers() + "}";
}

// Hand-made PLY files, each written ascii and binary of both byte orders: every type, with
// elements and properties (lists too) passed over; triangles and quads, one concave; a point cloud
// in colours with alpha; texture coordinates with the texture a comment names.
const char* const plySeeds[][2] = {
    {"types", "ply\nformat ascii 1.0\ncomment made by hand\nobj_info none\nelement vertex 4\n"
              "property double x\nproperty float32 y\nproperty short z\nproperty float nx\n"
              "property float ny\nproperty float nz\nproperty ushort red\nproperty uint8 green\n"
              "property char blue\nproperty uint alpha\nproperty list uchar int unused\n"
              "element edge 1\nproperty int a\nproperty list ushort uint16 b\nelement face 2\n"
              "property uchar flags\nproperty list uint8 uint32 vertex_indices\n"
              "property float quality\nend_header\n0 0 0 0 0 1 65535 255 127 4294967295 1 7\n"
              "1 0 0 0 0 1 0 128 -127 0 0\n1 1 0 0 0 1 300 1 0 2147483648 0\n"
              "0 1 0 0 0 1 1 2 3 4 2 1 2\n0 2 0 1\n1 3 0 1 2 0.5\n0 3 0 2 3 1.5\n"},
    {"quads", "ply\nformat ascii 1.0\nelement vertex 6\nproperty float x\nproperty float y\n"
              "property float z\nelement face 5\nproperty list uchar int vertex_index\n"
              "end_header\n0 0 0\n2 0 0\n2 2 0\n0.8 0.4 0\n0 2 0\n-1 1 0\n3 0 1 2\n"
              "4 0 1 2 3\n3 0 4 5\n4 0 2 4 5\n3 2 4 0\n"},
    {"points", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
               "property float z\nproperty float red\nproperty float green\nproperty float blue\n"
               "property float alpha\nend_header\n0 0 0 1 0 0 1\n1 0 0 0 1 0 0.5\n"
               "1 1 0 0 0 1 1\n"},
    {"texture", "ply\nformat ascii 1.0\ncomment TextureFile pic.png\nelement vertex 3\n"
                "property float x\nproperty float y\nproperty float z\nproperty float s\n"
                "property float t\nelement face 1\nproperty list uchar int vertex_indices\n"
                "end_header\n0 0 0 0 0\n1 0 0 1 0\n0 1 0 0 1\n3 0 1 2\n"},
};

void WritePlySeeds(const std::string& corpus) {
    for (const auto& [name, ascii] : plySeeds) {
        const std::string forms[][2] = {
            {"-ascii", ascii}, {"-le", PlyBinary(ascii, false)}, {"-be", PlyBinary(ascii, true)}};
        for (const auto& [suffix, bytes] : forms)
            Save(corpus, name + suffix, Bytes(bytes.begin(), bytes.end()));
    }
}

// The STL reader's hand-made seeds: binary files plain, coloured in either form, with zero normals
// and with a header that begins with "solid"; ASCII files of several solids in any letter case.
void WriteStlSeeds(const std::string& corpus) {
    auto facet = [](float nz, float x, uint16_t attribute) {
        return StlFacet{{0, 0, nz}, {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}, attribute};
    };
    std::vector<StlFacet> plain = {facet(1, 0, 0), facet(1, 1, 0), facet(0, 2, 0)};
    std::vector<StlFacet> coloured = {facet(1, 0, 0x8000 | 31 << 10), facet(1, 1, 0),
                                      facet(1, 2, 0x8000 | 31)};
    std::string           materialise =
        std::string("COLOR=") + char(200) + char(100) + char(0) + char(255) + ",MATERIAL=";
    std::string                        ascii = "solid one part\n facet normal 0 0 1\n  outer loop\n"
                                               "   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1.5e0 0\n"
                                               "  endloop\n endfacet\nendsolid one part\nSOLID\r\nendsolid\r\n"
                                               "Solid\tTwo\nFACET NORMAL 0 0 0 OUTER LOOP VERTEX 1 1 1 VERTEX "
                                               "2,5 1 1 VERTEX 1 -2 INF ENDLOOP ENDFACET\n";
    std::map<std::string, std::string> files = {
        {"binary.stl", BinaryStl(plain)},
        {"binary-solid-header.stl", BinaryStl(plain, "solid header")},
        {"binary-colours.stl", BinaryStl(coloured)},
        {"binary-materialise.stl", BinaryStl(coloured, materialise)},
        {"ascii.stl", ascii},
    };
    for (const auto& [name, text] : files)
        Save(corpus, name, Bytes(text.begin(), text.end()));
}

// Each own reader's seeds: the importer's test models of its format, and for glTF, PLY and STL
// the hand-made files above (for glTF with the compressed and quantized fixtures, as text or
// binary files).
void WriteOwnReaderSeeds() {
    static const char* const models[][2] = {
        {"obj", "OBJ/box.obj"},
        {"obj", "OBJ/cube_usemtl.obj"},
        {"obj", "OBJ/number_formats.obj"},
        {"obj", "OBJ/testmixed.obj"},
        {"gltf", "glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf"},
        {"gltf", "glTF2/simple_skin/simple_skin.gltf"},
        {"gltf", "glTF2/RecursiveNodes/RecursiveNodes.gltf"},
        {"glb", "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"},
        {"glb", "glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb"},
        {"ply", "PLY/cube.ply"},
        {"ply", "PLY/cube_binary.ply"},
        {"ply", "PLY/cube_uv.ply"},
        {"ply", "PLY/float-color.ply"},
        {"ply", "PLY/points.ply"},
        {"ply", "PLY/issue623.ply"},
        {"stl", "STL/triangle_with_two_solids.stl"},
        {"stl", "STL/Spider_binary.stl"},
    };
    for (const OwnReader& reader : OwnReaders()) {
        std::string format = reader.extension + 1, corpus = "read-" + format;
        for (const auto& [modelFormat, model] : models)
            if (format == modelFormat) {
                Bytes bytes = ReadWhole("/usr/share/assimp/models/" + std::string(model));
                if (!bytes.empty())
                    Save(corpus, std::filesystem::path(model).filename().string(), bytes);
            }
        if (format == "ply")
            WritePlySeeds(corpus);
        if (format == "stl")
            WriteStlSeeds(corpus);
        if (format != "gltf" && format != "glb")
            continue;
        GltfContainer container = format == "glb" ? GltfContainer::Glb : GltfContainer::Text;
        for (GltfVariant variant : {GltfVariant::Plain, GltfVariant::Meshopt, GltfVariant::Draco,
                                    GltfVariant::Quantized}) {
            std::string file = CompressedGltf(SampleMesh(), variant, container);
            Save(corpus, VariantName(variant), Bytes(file.begin(), file.end()));
        }
        GltfSeed    transform, skin, morph;
        std::string transformJson = TextureTransformSeed(&transform);
        std::string skinJson = SkinSeed(&skin);
        std::string morphJson = MorphSparseSeed(&morph);
        Save(corpus, "texture-transform", GltfSeedFile(transformJson, transform.bin, container));
        Save(corpus, "skin", GltfSeedFile(skinJson, skin.bin, container));
        Save(corpus, "morph-sparse", GltfSeedFile(morphJson, morph.bin, container));
    }
}

} // namespace

// The tool library reports through this; the seed writer has one kind of message, too.
void ToolError(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::fputs("vorn-fuzz-seeds: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--own-readers") == 0) {
        // The own readers' target names, for fuzz/run.sh and fuzz/merge.sh.
        for (const OwnReader& reader : OwnReaders())
            std::printf("read-%s\n", reader.extension + 1);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorn-fuzz-seeds DIR | vorn-fuzz-seeds --own-readers\n");
        return 2;
    }
    outDir = argv[1];
    std::map<std::string, Bytes> sample = SampleFiles();
    std::map<std::string, Bytes> handMade = HandMadeTextures();
    WriteTgaSeeds(sample, handMade);
    WriteKnxSeeds(sample);
    WriteSceneSeeds("mes", sample, handMade, false);
    WriteSceneSeeds("scene", sample, handMade, true);
    WriteConvertSeeds();
    WriteOwnReaderSeeds();
    return 0;
}
