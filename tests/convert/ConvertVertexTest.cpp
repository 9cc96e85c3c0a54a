// What the converter writes for each vertex of small models written here as exporters write them:
// vertex colours in every form the formats give them, with the material's colour multiplied in;
// texture coordinates from the image's own set, through its texture transform.
#include "ConvertedFile.h"
#include "GltfText.h"
#include "tools/convert/Convert.h"
#include "tools/convert/ConvertModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

int Red(uint32_t c) {
    return int(c & 0xFF);
}
int Green(uint32_t c) {
    return int(c >> 8 & 0xFF);
}
int Blue(uint32_t c) {
    return int(c >> 16 & 0xFF);
}
int Alpha(uint32_t c) {
    return int(c >> 24);
}

// The square's corners red, green (half see-through where the form has alpha), blue and white.
GltfAttribute ColourAttribute(int component, const std::string& type) {
    std::vector<float> rgba = {1, 0, 0, 1, 0, 1, 0, 0.5f, 0, 0, 1, 1, 1, 1, 1, 1};
    size_t             channels = type == "VEC3" ? 3 : 4;
    std::vector<float> values;
    for (size_t v = 0; v < 4; ++v)
        values.insert(values.end(), rgba.begin() + 4 * v, rgba.begin() + 4 * v + channels);
    GltfAttribute colour{"COLOR_0", "", component, type, 4, component != 5126};
    if (component == 5126) {
        colour.bytes = Bytes(values);
    } else if (component == 5121) {
        std::vector<uint8_t> bytes;
        for (float value : values)
            bytes.push_back(uint8_t(value * 255 + 0.5f));
        colour.bytes = Bytes(bytes);
    } else {
        std::vector<uint16_t> shorts;
        for (float value : values)
            shorts.push_back(uint16_t(value * 65535 + 0.5f));
        colour.bytes = Bytes(shorts);
    }
    return colour;
}

// glTF's COLOR_0 as floats (three or four of them), normalized bytes and normalized shorts: each
// reads as the same colours, the material's base colour multiplied in (here half the red), alpha
// 1 where the form has none.
TEST(ConvertVertex, EveryFormOfGltfColourReadsAlike) {
    struct Form {
        int         component;
        const char* type;
    } forms[] = {{5126, "VEC4"}, {5126, "VEC3"}, {5121, "VEC4"}, {5123, "VEC4"}};
    TempFolder            folder;
    std::vector<uint32_t> first;
    for (const Form& form : forms) {
        SCOPED_TRACE(std::to_string(form.component) + " " + form.type);
        GltfModel model = Square();
        model.more.push_back(ColourAttribute(form.component, form.type));
        model.material = "{\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.5,1,1,1]}}";
        ConvertedScene scene = Converted(folder, "square.gltf", GltfText(model));
        ASSERT_EQ(scene.scene.meshes.size(), 1u);
        const std::vector<uint32_t>& colours = scene.scene.meshes[0].colours;
        ASSERT_EQ(colours.size(), 4u);
        uint32_t red = colours[0], green = colours[1], blue = colours[2], white = colours[3];
        EXPECT_TRUE(Red(red) > 80 && Green(red) == 0 && Blue(red) == 0);
        EXPECT_TRUE(Red(green) == 0 && Green(green) > 160 && Blue(green) == 0);
        EXPECT_TRUE(Red(blue) == 0 && Green(blue) == 0 && Blue(blue) > 160);
        EXPECT_NEAR(Red(white), Green(white) / 2.0, 1.0) << "the base colour is not in";
        EXPECT_EQ(Green(white), Blue(white));
        EXPECT_EQ(Alpha(green), std::string(form.type) == "VEC3" ? 255 : 128);
        if (first.empty())
            first = colours;
        for (size_t v = 0; v < 4; ++v)
            EXPECT_EQ(colours[v] & 0xFFFFFF, first[v] & 0xFFFFFF) << "vertex " << v;
    }
    GltfModel plain = Square();
    EXPECT_TRUE(Converted(folder, "plain.gltf", GltfText(plain)).scene.meshes[0].colours.empty())
        << "a mesh without colours writes none";
}

// PLY's red, green and blue bytes, and OBJ's colours after a vertex's position: the model has no
// material, so the colours take the place of the light grey that would show.
TEST(ConvertVertex, PlyAndObjColoursShowInPlaceOfTheGrey) {
    TempFolder  folder;
    std::string ply = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float "
                      "y\nproperty float z\nproperty uchar red\nproperty uchar green\nproperty "
                      "uchar blue\nelement face 1\nproperty list uchar int vertex_indices\n"
                      "end_header\n0 0 0 255 0 0\n1 0 0 0 255 0\n0 1 0 255 255 255\n3 0 1 2\n";
    std::string obj = "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 1 1 1\nf 1 2 3\n";
    for (const auto& [name, text] : {std::pair{"tri.ply", ply}, std::pair{"tri.obj", obj}}) {
        SCOPED_TRACE(name);
        ConvertedScene scene = Converted(folder, name, text);
        ASSERT_EQ(scene.scene.meshes.size(), 1u);
        const std::vector<uint32_t>& colours = scene.scene.meshes[0].colours;
        ASSERT_EQ(colours.size(), 3u);
        // The grey's 0.75: lit by the headlight and the scene's ambient, white stays below white.
        EXPECT_EQ(colours[0], 191u | 255u << 24);
        EXPECT_EQ(colours[1], 191u << 8 | 255u << 24);
        EXPECT_EQ(colours[2], 191u | 191u << 8 | 191u << 16 | 255u << 24);
    }
}

// An AMF file without a colour: the importer gives its mesh a colour set of 0, 0, 0, 0, which says
// nothing (written as it stood, the mesh was black); the mesh has no colours and shows its grey.
TEST(ConvertVertex, AColourSetOfZerosIsNoColours) {
    TempFolder     folder;
    std::string    amf = "<?xml version=\"1.0\"?><amf><object id=\"1\"><mesh><vertices>"
                         "<vertex><coordinates><x>0</x><y>0</y><z>0</z></coordinates></vertex>"
                         "<vertex><coordinates><x>1</x><y>0</y><z>0</z></coordinates></vertex>"
                         "<vertex><coordinates><x>0</x><y>1</y><z>0</z></coordinates></vertex>"
                         "</vertices><volume><triangle><v1>0</v1><v2>1</v2><v3>2</v3></triangle>"
                         "</volume></mesh></object></amf>";
    ConvertedScene scene = Converted(folder, "tri.amf", amf);
    ASSERT_EQ(scene.scene.meshes.size(), 1u);
    EXPECT_TRUE(scene.scene.meshes[0].colours.empty());
}

// One node holding a mesh with colours and one without: the node's mesh has a colour for every
// vertex, those of the mesh without colours in its material's own colour.
TEST(ConvertVertex, AMeshWithoutColoursBesideOneWithThemTakesItsMaterialsColour) {
    ModelRecord   record;
    ModelMaterial blue;
    blue.name = "blue";
    blue.diffuse = {0, 0, 0.5f, 1};
    record.materials = {blue};
    ModelMesh coloured;
    coloured.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    coloured.triangles = {0, 1, 2};
    ModelMesh other = coloured;
    coloured.colours = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    other.positions = {{2, 0, 0}, {3, 0, 0}, {2, 1, 0}};
    record.meshes = {coloured, other};
    record.nodes.resize(1);
    record.nodes[0].name = "both";
    record.nodes[0].meshes = {0, 1};
    ScenePointer   input = SceneFromRecord(record);
    ConvertedScene scene;
    std::string    why;
    ASSERT_TRUE(input);
    ASSERT_TRUE(BuildScene(*input, "model", ".", &scene, &why)) << why;
    ASSERT_EQ(scene.scene.meshes.size(), 1u);
    const std::vector<uint32_t>& colours = scene.scene.meshes[0].colours;
    ASSERT_EQ(colours.size(), 6u);
    for (uint32_t colour : colours)
        EXPECT_EQ(colour, 128u << 16 | 255u << 24);
}

// The texture's own coordinate set (glTF's texCoord 1), and the one a KHR_texture_transform
// names in place of it, through the transform.
TEST(ConvertVertex, TheImageTakesItsOwnTextureCoordinates) {
    TempFolder folder;
    std::ofstream(folder.File("a.png"), std::ios::binary) << "";
    GltfModel square = Square();
    square.texcoords1 = {0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f};
    square.images = R"([{"uri":"a.png"}])";
    square.textures = R"([{"source":0}])";
    square.material = R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":0,"texCoord":1}}})";
    ConvertedScene second = Converted(folder, "second.gltf", GltfText(square));
    square.material = R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":0,"extensions":)"
                      R"({"KHR_texture_transform":{"texCoord":1,"offset":[0.25,0.5]}}}}})";
    square.extensionsUsed = R"(["KHR_texture_transform"])";
    ConvertedScene moved = Converted(folder, "moved.gltf", GltfText(square));
    for (const ConvertedScene* scene : {&second, &moved}) {
        ASSERT_EQ(scene->scene.meshes.size(), 1u);
        const std::vector<MeshVertex>& v = scene->scene.meshes[0].vertices;
        ASSERT_EQ(v.size(), 4u);
        float ds = scene == &moved ? 0.25f : 0, dt = scene == &moved ? 0.5f : 0;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v[i].s, square.texcoords1[2 * i] + ds) << i;
            EXPECT_FLOAT_EQ(v[i].t, square.texcoords1[2 * i + 1] + dt) << i;
        }
    }
}

// The texture transform test of the glTF sample models: on each of its quads with an arrow, the
// transform (a rotation, a scale, and all three parts) points the arrow's tip, at (0.7778,
// 0.7778) of its image, at the marker node named Correct, and not at the others.
TEST(ConvertVertex, TextureTransformsPointTheSamplesArrowsAtTheirMarks) {
    TempFolder     folder;
    ConvertRequest request;
    request.input =
        std::string(VORN_ASSIMP_MODELS) + "/glTF2/textureTransform/TextureTransformTest.gltf";
    request.outFolder = folder.path;
    ConvertResult result;
    std::string   problem;
    ASSERT_TRUE(ConvertModel(request, &result, &problem)) << problem;
    const MesScene& scene = result.scene.scene;
    auto            node = [&](const std::string& name) {
        return std::find_if(scene.nodes.begin(), scene.nodes.end(),
                                       [&](const MesNode& n) { return n.name == name; });
    };
    for (const char* quad : {"Rotation", "Scale", "All"}) {
        SCOPED_TRACE(quad);
        auto mesh = std::find_if(scene.meshes.begin(), scene.meshes.end(),
                                 [&](const MesMesh& m) { return m.name == quad; });
        ASSERT_NE(mesh, scene.meshes.end());
        ASSERT_GE(mesh->vertices.size(), 3u);
        // The quad's texture coordinates are an affine map of its (x, y): solved from three
        // corners.
        const MeshVertex &a = mesh->vertices[0], &b = mesh->vertices[1], &c = mesh->vertices[2];
        double            det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        ASSERT_GT(std::fabs(det), 1e-6);
        auto at = [&](double x, double y, bool t) {
            double u = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
            double w = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
            double fa = t ? a.t : a.s, fb = t ? b.t : b.s, fc = t ? c.t : c.s;
            return fa + u * (fb - fa) + w * (fc - fa);
        };
        size_t markers = 0;
        for (const char* mark : {" - Correct", " - Not Supported", " - Error"}) {
            auto marker = node(std::string(quad) + mark);
            if (marker == scene.nodes.end())
                continue;
            ++markers;
            ASSERT_EQ(scene.nodes[size_t(marker->parent)].name, quad);
            const Vector3& p = marker->pose.position;
            double         s = at(p.x, p.y, false), t = at(p.x, p.y, true);
            bool           onTip = std::fabs(s - 0.7778) < 0.05 && std::fabs(t - 0.7778) < 0.05;
            EXPECT_EQ(onTip, std::string(mark) == " - Correct") << mark << ": " << s << ", " << t;
        }
        EXPECT_GE(markers, 1u);
    }
}

} // namespace

// A model a million units from the origin converts to what the same model at the origin converts
// to, its rest pose and its animation alike: the scene is moved to the origin before its numbers
// become floats, so nothing of the distance is left to tear its surface apart. A model near the
// origin keeps its place.
TEST(ConvertVertex, AModelFarFromTheOriginConvertsAsAtTheOrigin) {
    struct Place {
        const char* name;
        float       x, y, z;
        bool        moved;
    } places[] = {
        {"origin", 0, 0, 0, false}, {"far", 1e6f, -2e6f, 3e5f, true}, {"near", 100, -50, 8, false}};
    TempFolder    folder;
    ConvertResult results[3];
    for (int i = 0; i < 3; ++i) {
        const Place& p = places[i];
        GltfModel    square = Square();
        for (size_t c = 0; c < square.positions.size(); c += 3)
            square.positions[c] -= 0.5f, square.positions[c + 1] -= 0.5f; // the middle at 0
        auto at = [&](float dx) { return std::vector<float>{p.x + dx, p.y, p.z}; };
        square.node = "\"rotation\":[0,0.6,0,0.8],\"translation\":[" + std::to_string(p.x) + "," +
                      std::to_string(p.y) + "," + std::to_string(p.z) + "]";
        square.keyTimes = {0, 1};
        for (float dx : {0.0f, 0.25f})
            for (float v : at(dx))
                square.keyTranslations.push_back(v);
        std::string name = std::string(p.name) + ".gltf";
        std::ofstream(folder.File(name), std::ios::binary) << GltfText(square);
        ConvertRequest request;
        request.input = folder.File(name);
        request.outFolder = folder.File(p.name);
        std::string problem;
        ASSERT_TRUE(ConvertModel(request, &results[i], &problem)) << problem;
        EXPECT_EQ(results[i].scene.recentred[0], p.moved ? p.x : 0.0) << p.name;
    }
    const ConvertResult &origin = results[0], &far = results[1], &near = results[2];
    ASSERT_EQ(far.scene.scene.nodes.size(), origin.scene.scene.nodes.size());
    for (size_t n = 0; n < origin.scene.scene.nodes.size(); ++n)
        EXPECT_EQ(std::memcmp(&far.scene.scene.nodes[n].pose, &origin.scene.scene.nodes[n].pose,
                              sizeof(PoseKey)),
                  0);
    ASSERT_EQ(far.scene.scene.meshes.size(), 1u);
    EXPECT_EQ(Bytes(far.scene.scene.meshes[0].vertices),
              Bytes(origin.scene.scene.meshes[0].vertices));
    EXPECT_EQ(far.scene.boundsMin.x, origin.scene.boundsMin.x);
    EXPECT_EQ(far.scene.boundsMax.z, origin.scene.boundsMax.z);
    ASSERT_TRUE(far.animated);
    ASSERT_EQ(far.animation.tracks.size(), origin.animation.tracks.size());
    for (size_t t = 0; t < origin.animation.tracks.size(); ++t)
        EXPECT_EQ(Bytes(far.animation.tracks[t].keys), Bytes(origin.animation.tracks[t].keys));
    // The last key is a quarter to the side of the first, in the far model too.
    const std::vector<PoseKey>& keys = far.animation.tracks.back().keys;
    EXPECT_FLOAT_EQ(keys.back().position.x - keys.front().position.x, 0.25f);
    // Near the origin, the node stays where the file puts it.
    EXPECT_FLOAT_EQ(near.scene.scene.nodes.back().pose.position.x, 100.0f);
}
