// The glTF reader's record, built from small files: each accessor form, text files with data-URI
// and external buffers and images, required extensions, primitive modes, the node graph, skins,
// morph targets and animations; and files that must be refused without a large allocation.
#include "GlbFile.h"
#include "GltfText.h"
#include "support/TempFolder.h"
#include "tools/convert/GltfDocument.h"
#include "tools/convert/OwnReaders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// The outcome of one read: the verdict starts as Declined, so a verdict the reader never sets
// reads as Declined, and the problem text is expected to name the cause when the verdict is
// Broken.
struct Result {
    OwnRead     verdict = OwnRead::Declined;
    ModelRecord record;
    std::string problem;
};

// Hands the bytes to ReadGltf as a file named "model.gltf" in the given folder; the folder is
// where the reader finds files that URIs name, as the text-file test shows when it writes a buffer
// file into a temporary folder and then removes it.
Result Read(const std::string& bytes, const std::string& folder = ".") {
    Result out;
    out.verdict = ReadGltf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                           ModelSource{"model.gltf", folder}, &out.record, &out.problem);
    return out;
}

// A .glb file of the given top-level members (after the asset), its buffer the binary chunk.
std::string File(const std::string& members, const std::string& bin) {
    // Pads the binary chunk with zero bytes to a multiple of four, and the declared byteLength is
    // the padded size: 10 bytes gives (4 - 2) % 4 = 2 bytes of padding and a byteLength of 12,
    // while 36 bytes gives (4 - 0) % 4 = 0.
    std::string padded = bin + std::string((4 - bin.size() % 4) % 4, '\0');
    // The single buffer has no uri, so its bytes are the binary chunk. The members string must
    // begin with a member name, because it follows the comma after "buffers".
    return Glb(R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)" +
                   std::to_string(padded.size()) + "}]," + members + "}",
               padded);
}

// One mesh of one primitive (its JSON) on one node (more members of it given), in one scene.
std::string OneNode(const std::string& primitive, const std::string& node = "") {
    // Node 0 holds mesh 0 and is the only root of scene 0. The node text is pasted inside node 0's
    // object, so it must begin with a comma; the primitive text is pasted inside the primitives
    // array.
    return R"("scenes":[{"nodes":[0]}],"nodes":[{"mesh":0)" + node +
           R"(}],"meshes":[{"primitives":[)" + primitive + "]}]";
}

// Packs each value as a little-endian 16-bit pair, low byte first. Negative values come out in
// two's complement: -200 gives 0x38 then 0xFF, and 300 gives 0x2C then 0x01.
std::string Shorts(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += char(v & 0xff), out += char(v >> 8 & 0xff);
    return out;
}

// Keeps the low byte of each value, so -127 is stored as 0x81 and -128 as 0x80, which the
// signed-byte cases read back.
std::string Chars(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}

void ExpectPositions(const ModelMesh& mesh, const std::vector<float>& expected) {
    // Asserts the vertex count before the loop, so a short mesh stops the test instead of indexing
    // past the expected values.
    ASSERT_EQ(mesh.positions.size() * 3, expected.size());
    for (size_t v = 0; v < mesh.positions.size(); ++v) {
        EXPECT_NEAR(mesh.positions[v].x, expected[3 * v], 1e-6) << "vertex " << v;
        EXPECT_NEAR(mesh.positions[v].y, expected[3 * v + 1], 1e-6) << "vertex " << v;
        EXPECT_NEAR(mesh.positions[v].z, expected[3 * v + 2], 1e-6) << "vertex " << v;
    }
}

// A primitive with only a position accessor, no indices and no mode. The accessor cases expect it
// to yield the corners 0, 1, 2.
const std::string triangle = R"({"attributes":{"POSITION":0}})";

// Every form an accessor may take reads the same three positions (or the ones its form gives).
TEST(GltfReader, EachAccessorFormReadsItsPositions) {
    // The three corners of a unit right triangle in the XY plane. Most accessor forms must decode
    // to exactly these.
    const std::vector<float> plain = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Vertex v's position, then two floats of something else: read at a stride of 12, vertex 1
    // would be (7, 7, 1).
    std::string interleaved;
    // Each vertex takes 5 floats, 20 bytes, which matches the byteStride of 20 and the view length
    // of 60 in the interleaved case.
    for (int v = 0; v < 3; ++v)
        interleaved += Floats({plain[3 * v], plain[3 * v + 1], plain[3 * v + 2], 7, 7});
    // Each case gives its bufferViews text, the accessor's members other than count, the binary
    // chunk, and the positions it must decode to.
    struct Case {
        const char*        what;
        std::string        views, accessor, bin;
        std::vector<float> expected;
    } cases[] = {
        {"floats", R"({"buffer":0,"byteLength":36})",
         R"("componentType":5126,"type":"VEC3","bufferView":0)",
         Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}), plain},
        {"interleaved at byteStride 20", R"({"buffer":0,"byteLength":60,"byteStride":20})",
         R"("componentType":5126,"type":"VEC3","bufferView":0)", interleaved, plain},
        {"an accessor at an offset in its view", R"({"buffer":0,"byteLength":40})",
         R"("componentType":5126,"type":"VEC3","bufferView":0,"byteOffset":4)",
         Floats({9, 0, 0, 0, 1, 0, 0, 0, 1, 0}), plain},
        {"normalized bytes",
         R"({"buffer":0,"byteLength":12,"byteStride":4})",
         R"("componentType":5120,"type":"VEC3","bufferView":0,"normalized":true)",
         Chars({127, -127, 0, 0, -128, 64, 0, 0, 0, 127, 0, 0}),
         {1, -1, 0, -1, 64 / 127.0f, 0, 0, 1, 0}},
        {"normalized unsigned bytes",
         R"({"buffer":0,"byteLength":12,"byteStride":4})",
         R"("componentType":5121,"type":"VEC3","bufferView":0,"normalized":true)",
         Chars({255, 0, 0, 0, 0, 51, 0, 0, 0, 0, 255, 0}),
         {1, 0, 0, 0, 0.2f, 0, 0, 0, 1}},
        {"normalized shorts",
         R"({"buffer":0,"byteLength":24,"byteStride":8})",
         R"("componentType":5122,"type":"VEC3","bufferView":0,"normalized":true)",
         Shorts({32767, -32768, 0, 0, 0, -32767, 0, 0, 0, 0, 32767, 0}),
         {1, -1, 0, 0, -1, 0, 0, 0, 1}},
        {"normalized unsigned shorts",
         R"({"buffer":0,"byteLength":24,"byteStride":8})",
         R"("componentType":5123,"type":"VEC3","bufferView":0,"normalized":true)",
         Shorts({65535, 0, 0, 0, 0, 65535, 0, 0, 0, 0, 0, 0}),
         {1, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"quantized shorts, not normalized",
         R"({"buffer":0,"byteLength":24,"byteStride":8})",
         R"("componentType":5122,"type":"VEC3","bufferView":0)",
         Shorts({100, -200, 0, 0, 0, 300, 0, 0, 0, 0, 0, 0}),
         {100, -200, 0, 0, 300, 0, 0, 0, 0}},
        {"sparse over a base view",
         R"({"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":4},)"
         R"({"buffer":0,"byteOffset":40,"byteLength":12})",
         R"("componentType":5126,"type":"VEC3","bufferView":0,"sparse":{"count":1,)"
         R"("indices":{"bufferView":1,"componentType":5125},"values":{"bufferView":2}})",
         Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}) + std::string("\2\0\0\0", 4) + Floats({5, 6, 7}),
         {0, 0, 0, 1, 0, 0, 5, 6, 7}},
        {"sparse without a base view (zeros)",
         R"({"buffer":0,"byteLength":4},{"buffer":0,"byteOffset":4,"byteLength":24})",
         R"("componentType":5126,"type":"VEC3","sparse":{"count":2,)"
         R"("indices":{"bufferView":0,"componentType":5123},"values":{"bufferView":1}})",
         Shorts({0, 2}) + Floats({1, 2, 3, 4, 5, 6}),
         {1, 2, 3, 0, 0, 0, 4, 5, 6}},
    };
    // Each case wraps the same single-node scene around its views and accessor, with a count of 3.
    // Normalized bytes decode as c / 127, clamped at -1, so -128 gives -1 and 64 gives 64/127.
    // Unsigned bytes give c / 255, so 51 gives 0.2. Shorts use 32767 and 65535 in the same way.
    // The padding byte or pair after each vertex is why the stride is 4 or 8. The first sparse
    // case replaces vertex 2 of a full base view with (5, 6, 7). The second writes vertices 0 and
    // 2 over zeros, leaving vertex 1 at the origin.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result read = Read(File(OneNode(triangle) + R"(,"bufferViews":[)" + c.views +
                                    R"(],"accessors":[{"count":3,)" + c.accessor + "}]",
                                c.bin));
        ASSERT_EQ(read.verdict, OwnRead::Taken) << read.problem;
        ASSERT_EQ(read.record.meshes.size(), 1u);
        ExpectPositions(read.record.meshes[0], c.expected);
        // Without indices, the triangle list is the vertices in order.
        EXPECT_EQ(read.record.meshes[0].triangles, (std::vector<uint32_t>{0, 1, 2}));
    }
}

// Quantized positions come with a node scale that brings them back to size: the node keeps it.
TEST(GltfReader, QuantizedPositionsKeepTheirNodeScale) {
    // The 16-bit positions are not normalized, so they read back as raw integers (100, not 1). The
    // node's 0.01 scale is what the record must keep to bring them back to size. Listing
    // KHR_mesh_quantization as required must not refuse the file.
    Result read = Read(File(OneNode(triangle, R"(,"scale":[0.01,0.01,0.01])") +
                                R"(,"extensionsUsed":["KHR_mesh_quantization"],)"
                                R"("extensionsRequired":["KHR_mesh_quantization"],)"
                                R"("bufferViews":[{"buffer":0,"byteLength":24,"byteStride":8}],)"
                                R"("accessors":[{"count":3,"componentType":5122,"type":"VEC3",)"
                                R"("bufferView":0}])",
                            Shorts({0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 0})));
    ASSERT_EQ(read.verdict, OwnRead::Taken) << read.problem;
    ExpectPositions(read.record.meshes[0], {0, 0, 0, 100, 0, 0, 0, 100, 0});
    // The scale is optional in the node record. The assert makes sure it was set before it is
    // dereferenced.
    ASSERT_TRUE(read.record.nodes[0].scale);
    EXPECT_FLOAT_EQ(read.record.nodes[0].scale->x, 0.01f);
}

// A text file's buffers and images: inline as data URIs, or files beside it by percent-encoded
// URIs; an image held in the file becomes one of the record's images, named "*N".
TEST(GltfReader, TextFilesReadDataUrisAndFilesBesideThem) {
    TempFolder folder;
    GltfModel  square = Square();
    square.material = R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}})";
    square.textures = R"([{"source":0}])";
    // A percent-encoded URI. The record must hold the decoded name "my pic.png". No such file is
    // written to the folder and the read is still taken, so an external image is kept by its name
    // and not loaded.
    square.images = R"([{"uri":"my%20pic.png"}])";
    std::string inline_ = GltfText(square);
    Result      read = Read(inline_, folder.path);
    ASSERT_EQ(read.verdict, OwnRead::Taken) << read.problem;
    ExpectPositions(read.record.meshes[0], square.positions);
    EXPECT_EQ(read.record.materials[0].texture, "my pic.png");

    // The same buffer as a file of its own, and the image inside the file.
    size_t                     start = inline_.find("data:application/octet-stream;base64,");
    // The data URI runs from its prefix to the closing quote of the JSON string, so start and end
    // bound the whole URI without the quotes.
    size_t                     end = inline_.find('"', start);
    std::string                encoded = inline_.substr(start + 37, end - start - 37);
    std::vector<unsigned char> bytes;
    std::string                mime;
    // Decodes the inline buffer into raw bytes, which then become a separate file beside the
    // model.
    ASSERT_TRUE(DecodeDataUri(inline_.substr(start, end - start), &bytes, &mime));
    // Both the file name and the URI that refers to it contain a space, so the lookup only
    // succeeds if the reader decodes %20 before opening the file.
    std::ofstream(folder.File("the buffer.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::string external = inline_;
    external.replace(start, end - start, "the%20buffer.bin");
    size_t image = external.find("my%20pic.png");
    // The 12 characters replaced are exactly "my%20pic.png". The image becomes an inline PNG data
    // URI, which the record must hold as image 0 with its mime type and bytes, named "*0" in the
    // material.
    external.replace(image, 12, "data:image/png;base64," + Base64("\x89PNG"));
    read = Read(external, folder.path);
    ASSERT_EQ(read.verdict, OwnRead::Taken) << read.problem;
    ExpectPositions(read.record.meshes[0], square.positions);
    EXPECT_EQ(read.record.materials[0].texture, "*0");
    ASSERT_EQ(read.record.images.size(), 1u);
    EXPECT_EQ(read.record.images[0].mimeType, "image/png");
    EXPECT_EQ(std::string(read.record.images[0].bytes.begin(), read.record.images[0].bytes.end()),
              "\x89PNG");

    // With the buffer file gone, the same text must be refused. The problem must name the file by
    // its decoded name.
    std::filesystem::remove(folder.File("the buffer.bin"));
    read = Read(external, folder.path);
    EXPECT_EQ(read.verdict, OwnRead::Broken);
    EXPECT_NE(read.problem.find("the buffer.bin"), std::string::npos) << read.problem;
}

// Each required extension the reader does not support is one line of the problem; the ones it
// supports, or merely uses, are read.
TEST(GltfReader, RequiredExtensionsItDoesNotSupportAreNamed) {
    // A valid single-triangle file. Each case only appends an extensionsRequired list to it.
    const std::string body = OneNode(triangle) +
                             R"(,"bufferViews":[{"buffer":0,"byteLength":36}],"accessors":[)"
                             R"({"count":3,"componentType":5126,"type":"VEC3","bufferView":0}])";
    const std::string bin = Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    struct Case {
        const char* required;
        const char* problem; // empty: taken
    } cases[] = {
        {R"(["KHR_materials_pbrSpecularGlossiness"])",
         "requires extension KHR_materials_pbrSpecularGlossiness, which is not supported"},
        {R"(["KHR_texture_transform","EXT_x","KHR_y"])",
         "requires extension EXT_x, which is not supported; requires extension KHR_y, which is "
         "not supported"},
        {R"(["KHR_texture_transform","KHR_materials_unlit","KHR_mesh_quantization"])", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.required);
        Result read = Read(File(body + R"(,"extensionsRequired":)" + c.required, bin));
        EXPECT_EQ(read.verdict, *c.problem ? OwnRead::Broken : OwnRead::Taken);
        EXPECT_EQ(read.problem, c.problem);
    }
}

// Strips and fans become triangles facing the same way, line strips and loops segments.
TEST(GltfReader, PrimitiveModesBecomeTrianglesLinesOrPoints) {
    // The four positions form a unit square, (0,0), (1,0), (0,1), (1,1). The corners list holds
    // indices for every kind of primitive, not only triangles.
    struct Case {
        int                   mode;
        ModelPrimitive        primitive;
        std::vector<uint32_t> corners;
    } cases[] = {
        {0, ModelPrimitive::Points, {0, 1, 2, 3}},
        {1, ModelPrimitive::Lines, {0, 1, 2, 3}},
        {2, ModelPrimitive::Lines, {0, 1, 1, 2, 2, 3, 3, 0}},
        {3, ModelPrimitive::Lines, {0, 1, 1, 2, 2, 3}},
        {5, ModelPrimitive::Triangles, {0, 1, 2, 2, 1, 3}},
        {6, ModelPrimitive::Triangles, {0, 1, 2, 0, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Result read = Read(
            File(OneNode(R"({"attributes":{"POSITION":0},"mode":)" + std::to_string(c.mode) + "}") +
                     R"(,"bufferViews":[{"buffer":0,"byteLength":48}],)"
                     R"("accessors":[{"count":4,"componentType":5126,)"
                     R"("type":"VEC3","bufferView":0}])",
                 Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0})));
        ASSERT_EQ(read.verdict, OwnRead::Taken) << read.problem;
        EXPECT_EQ(read.record.meshes[0].primitive, c.primitive);
        EXPECT_EQ(read.record.meshes[0].triangles, c.corners);
    }
}

// Three VEC3 float positions read from view 0, used by the graph, skin and bounds tests.
const std::string threePositions =
    R"({"count":3,"componentType":5126,"type":"VEC3","bufferView":0})";

// The node graph: the scene's roots, or every root without a scene; a cycle or a shared child is
// refused; cameras are left out with one note.
TEST(GltfReader, NodeGraphs) {
    // The mesh, view and accessor for every graph case. Each case supplies only the scene and node
    // members in front of it.
    const std::string tail = R"(,"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
                             R"("bufferViews":[{"buffer":0,"byteLength":36}],"accessors":[)" +
                             threePositions + "]";
    const std::string bin = Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    struct Case {
        const char*              what;
        std::string              members;
        // An empty list marks a file that must be refused.
        std::vector<std::string> names; // record nodes; none: broken
    } cases[] = {
        {"no scene: every root under ROOT",
         R"("nodes":[{"name":"a","mesh":0,"children":[2]},{"name":"b"},{"name":"c"}])",
         {"ROOT", "a", "c", "b"}},
        {"the default scene's roots",
         R"("scene":1,"scenes":[{"nodes":[0]},{"nodes":[1]}],)"
         R"("nodes":[{"name":"a"},{"name":"b","mesh":0}])",
         {"b"}},
        {"a cycle",
         R"("scenes":[{"nodes":[0]}],"nodes":[{"mesh":0,"children":[1]},)"
         R"({"children":[0]}])",
         {}},
        {"a shared child",
         R"("scenes":[{"nodes":[0,1]}],"nodes":[{"children":[2]},{"children":[2]},{"mesh":0}])",
         {}},
    };
    // The names check runs for refused cases too, expecting an empty node list, so a refused read
    // must leave no nodes in the record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result read = Read(File(c.members + tail, bin));
        ASSERT_EQ(read.verdict, c.names.empty() ? OwnRead::Broken : OwnRead::Taken) << read.problem;
        std::vector<std::string> names;
        for (const ModelNode& node : read.record.nodes)
            names.push_back(node.name);
        EXPECT_EQ(names, c.names);
    }
    // A camera on the meshed node does not refuse the file. It is dropped, and the record gets
    // exactly one note that counts the cameras.
    Result read = Read(File(R"("cameras":[{"type":"perspective","perspective":{"yfov":1,)"
                            R"("znear":0.1}}],"scenes":[{"nodes":[0]}],)"
                            R"("nodes":[{"mesh":0,"camera":0}])" +
                                tail,
                            bin));
    ASSERT_EQ(read.verdict, OwnRead::Taken) << read.problem;
    EXPECT_EQ(read.record.notes,
              std::vector<std::string>{"its 1 camera is left out: the converted scene holds none"});
}

// A skinned mesh: the four heaviest of its joints' weights (of JOINTS_0/WEIGHTS_0 and _1),
// summing to 1; the skin's joints as record nodes and its inverse bind matrices row by row.
TEST(GltfReader, SkinsKeepTheFourHeaviestJointsAndTheirBindMatrices) {
    // The trailing comments give each block's byte offset and length, which the bufferViews below
    // repeat. Joints come as unsigned bytes and weights as floats, both VEC4. The last block is
    // one column-major matrix with translation (5, 6, 7).
    std::string bin = Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}) +                      // 0: 36
                      Chars({0, 1, 2, 3, 1, 0, 0, 0, 2, 0, 0, 0}) +              // 36: 12
                      Floats({0.1f, 0.2f, 0.3f, 0.1f, 1, 0, 0, 0, 0, 0, 0, 0}) + // 48: 48
                      Chars({4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) +              // 96: 12
                      Floats({0.3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) +          // 108: 48
                      Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});  // 156: 64
    std::string inverse;
    // The skin has five joints, so the matrix is repeated five times. The last view becomes 320
    // bytes and the chunk 156 + 320 = 476.
    for (int j = 0; j < 5; ++j)
        inverse += bin.substr(156, 64);
    bin = bin.substr(0, 156) + inverse;
    std::string members =
        R"("scenes":[{"nodes":[0]}],"nodes":[{"mesh":0,"skin":0,"children":[1,2,3,4,5]},)"
        R"({"name":"j0"},{"name":"j1"},{"name":"j2"},{"name":"j3"},{"name":"j4"}],)"
        R"("skins":[{"joints":[1,2,3,4,5],"inverseBindMatrices":5}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":1,"WEIGHTS_0":2,)"
        R"("JOINTS_1":3,"WEIGHTS_1":4}}]}],"bufferViews":[)"
        R"({"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":12},)"
        R"({"buffer":0,"byteOffset":48,"byteLength":48},{"buffer":0,"byteOffset":96,)"
        R"("byteLength":12},{"buffer":0,"byteOffset":108,"byteLength":48},)"
        R"({"buffer":0,"byteOffset":156,"byteLength":320}],"accessors":[)" +
        threePositions +
        R"(,{"count":3,"componentType":5121,"type":"VEC4","bufferView":1},)"
        R"({"count":3,"componentType":5126,"type":"VEC4","bufferView":2},)"
        R"({"count":3,"componentType":5121,"type":"VEC4","bufferView":3},)"
        R"({"count":3,"componentType":5126,"type":"VEC4","bufferView":4},)"
        R"({"count":5,"componentType":5126,"type":"MAT4","bufferView":5}])";
    Result read = Read(File(members, bin));
    ASSERT_EQ(read.verdict, OwnRead::Taken) << read.problem;
    const ModelMesh& mesh = read.record.meshes[0];
    // Vertex 0 weighs joints 0 to 3 at 0.1, 0.2, 0.3, 0.1 from the first set and joint 4 at 0.3
    // from the second. The four kept weights sum to 0.9, and each is divided by it, so 0.3 becomes
    // 0.3 / 0.9.
    ASSERT_EQ(mesh.skin, 0);
    ASSERT_EQ(mesh.joints.size(), 3u);
    // Vertex 0: joints 0..3 at 0.1, 0.2, 0.3, 0.1 and joint 4 at 0.3: joint 0 or 3 is dropped.
    EXPECT_EQ(mesh.joints[0][0], 2);
    // Joints 2 and 4 tie at 0.3, and the test expects joint 2 first.
    EXPECT_EQ(mesh.joints[0][1], 4);
    EXPECT_EQ(mesh.joints[0][2], 1);
    EXPECT_NEAR(mesh.weights[0][0] + mesh.weights[0][1] + mesh.weights[0][2] + mesh.weights[0][3],
                1, 1e-6);
    EXPECT_NEAR(mesh.weights[0][0], 0.3f / 0.9f, 1e-6);
    // Vertex 1 has a single weight of 1 on joint 1, so its other slots must hold 0.
    EXPECT_EQ(mesh.joints[1][0], 1);
    EXPECT_FLOAT_EQ(mesh.weights[1][0], 1);
    EXPECT_FLOAT_EQ(mesh.weights[1][1], 0);
    ASSERT_EQ(read.record.skins.size(), 1u);
    const ModelSkin& skin = read.record.skins[0];
    ASSERT_EQ(skin.joints.size(), 5u);
    // The skin's joints are indices into the record's nodes, not into the file's node list.
    EXPECT_EQ(read.record.nodes[skin.joints[0]].name, "j0");
    EXPECT_EQ(read.record.nodes[skin.joints[4]].name, "j4");
    // Column-major in the file, row-major in the record: the translation ends each row.
    EXPECT_EQ(skin.inverseBind[0][3], 5);
    EXPECT_EQ(skin.inverseBind[0][7], 6);
    EXPECT_EQ(skin.inverseBind[0][11], 7);

    // Without inverse bind matrices the joints bind at the identity; a joint outside the scene
    // cannot be followed.
    std::string identity = members;
    // Removes exactly the 24 characters of ,"inverseBindMatrices":5. Accessor 5 stays in the file
    // but is no longer referenced.
    identity.replace(identity.find(R"(,"inverseBindMatrices":5)"), 24, "");
    read = Read(File(identity, bin));
    ASSERT_EQ(read.verdict, OwnRead::Taken) << read.problem;
    EXPECT_EQ(read.record.skins[0].inverseBind[0],
              (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    std::string outside = members;
    // The first "[1,2,3,4,5]" is node 0's children list, not the skin's joints. Shortening it
    // leaves node 5 outside the scene while the skin still names it, and that must be refused.
    outside.replace(outside.find("[1,2,3,4,5]"), 11, "[1,2,3,4]");
    read = Read(File(outside, bin));
    EXPECT_EQ(read.verdict, OwnRead::Broken);
    EXPECT_NE(read.problem.find("outside the scene"), std::string::npos) << read.problem;
}

// Morph targets: position and normal deltas per target and the mesh's default weights; and
// every animation path and interpolation with its keys as given.
TEST(GltfReader, MorphTargetsAndAnimationsAsGiven) {
    // Each comment gives the block's byte offset. Rotations are two VEC4 keys. Scale is cubic
    // spline, so it has three VEC3 values per key: 6 for 2 keys. Weights are two values per key,
    // one per morph target.
    std::string bin = Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}) + // 0: positions
                      Floats({0, 0, 1, 0, 0, 1, 0, 0, 1}) + // 36: target 0 positions
                      Floats({1, 0, 0, 1, 0, 0, 1, 0, 0}) + // 72: target 1 normals
                      Floats({0, 1}) +                      // 108: two key times
                      Floats({0, 0, 0, 1, 2, 3}) +          // 116: translations
                      Floats({0, 0, 0, 1, 0, 0, 1, 0}) +    // 140: rotations
                      Floats({1, 1, 1, 0, 0, 0, 2, 2, 2, 0, 0, 0, 0, 0, 0, 4, 4, 4}) + // 172
                      Floats({0, 1, 0.5f, 0.5f}); // 244: weights
    // Builds one bufferView of buffer 0 at the given offset and length.
    auto view = [](int offset, int length) {
        return R"({"buffer":0,"byteOffset":)" + std::to_string(offset) + R"(,"byteLength":)" +
               std::to_string(length) + "}";
    };
    // Builds one float accessor over the given view. Every accessor in this test is float.
    auto accessor = [](int view, int count, const char* type) {
        return R"({"bufferView":)" + std::to_string(view) + R"(,"count":)" + std::to_string(count) +
               R"(,"componentType":5126,"type":")" + type + "\"}";
    };
    // Target 0 moves positions only and target 1 moves normals only. The record must leave the
    // other list of each target empty.
    std::string members =
        R"("scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],"meshes":[{"weights":[0.25,0.75],)"
        R"("primitives":[{"attributes":{"POSITION":0},"targets":[{"POSITION":1},{"NORMAL":2}]}]}],)"
        R"("bufferViews":[)" +
        view(0, 36) + "," + view(36, 36) + "," + view(72, 36) + "," + view(108, 8) + "," +
        view(116, 24) + "," + view(140, 32) + "," + view(172, 72) + "," + view(244, 16) +
        R"(],"accessors":[)" + accessor(0, 3, "VEC3") + "," + accessor(1, 3, "VEC3") + "," +
        accessor(2, 3, "VEC3") + "," + accessor(3, 2, "SCALAR") + "," + accessor(4, 2, "VEC3") +
        "," + accessor(5, 2, "VEC4") + "," + accessor(6, 6, "VEC3") + "," +
        accessor(7, 4, "SCALAR") +
        R"(],"animations":[{"name":"all","samplers":[{"input":3,"output":4},)"
        R"({"input":3,"output":5,"interpolation":"STEP"},)"
        R"({"input":3,"output":6,"interpolation":"CUBICSPLINE"},{"input":3,"output":7}],)"
        R"("channels":[{"sampler":0,"target":{"node":0,"path":"translation"}},)"
        R"({"sampler":1,"target":{"node":0,"path":"rotation"}},)"
        R"({"sampler":2,"target":{"node":0,"path":"scale"}},)"
        R"({"sampler":3,"target":{"node":0,"path":"weights"}}]}])";
    // All four samplers share the two key times of accessor 3.
    Result read = Read(File(members, bin));
    ASSERT_EQ(read.verdict, OwnRead::Taken) << read.problem;
    const ModelMesh& mesh = read.record.meshes[0];
    ASSERT_EQ(mesh.morphs.size(), 2u);
    ASSERT_EQ(mesh.morphs[0].positions.size(), 3u);
    EXPECT_TRUE(mesh.morphs[0].normals.empty());
    EXPECT_EQ(mesh.morphs[0].positions[2].z, 1);
    EXPECT_TRUE(mesh.morphs[1].positions.empty());
    EXPECT_EQ(mesh.morphs[1].normals[1].x, 1);
    EXPECT_EQ(mesh.morphWeights, (std::vector<float>{0.25f, 0.75f}));

    ASSERT_EQ(read.record.animations.size(), 1u);
    const ModelAnimation& animation = read.record.animations[0];
    EXPECT_EQ(animation.name, "all");
    struct Expected {
        ModelChannel::Path          path;
        ModelChannel::Interpolation interpolation;
        std::vector<float>          values;
    } expected[] = {
        {ModelChannel::Translation, ModelChannel::Linear, {0, 0, 0, 1, 2, 3}},
        {ModelChannel::Rotation, ModelChannel::Step, {0, 0, 0, 1, 0, 0, 1, 0}},
        {ModelChannel::Scale,
         ModelChannel::CubicSpline,
         {1, 1, 1, 0, 0, 0, 2, 2, 2, 0, 0, 0, 0, 0, 0, 4, 4, 4}},
        {ModelChannel::Weights, ModelChannel::Linear, {0, 1, 0.5f, 0.5f}},
    };
    ASSERT_EQ(animation.channels.size(), 4u);
    for (size_t c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(animation.channels[c].node, 0u);
        EXPECT_EQ(animation.channels[c].path, expected[c].path);
        EXPECT_EQ(animation.channels[c].interpolation, expected[c].interpolation);
        // Values are kept as stored, with no expanding or reordering. The cubic-spline channel
        // keeps all 18 floats, tangents included, for its 2 keys.
        EXPECT_EQ(animation.channels[c].times, (std::vector<float>{0, 1}));
        EXPECT_EQ(animation.channels[c].values, expected[c].values);
    }

    // A cubic spline without its tangents, and key times that fall back, are refused.
    std::string short_ = members;
    // Replaces the 10 characters of "output":6 and drops the interpolation that follows. The
    // cubic-spline sampler then reads accessor 4, which holds 2 values where 2 keys need 6, and
    // the file must be refused.
    short_.replace(short_.find(R"("output":6,"interpolation":"CUBICSPLINE")"), 10, R"("output":4)");
    EXPECT_EQ(Read(File(short_, bin)).verdict, OwnRead::Broken);
    std::string back = bin;
    // Overwrites the two key times with 1 then 0, so time runs backward and the file must be
    // refused.
    std::memcpy(&back[108], Floats({1, 0}).data(), 8);
    EXPECT_EQ(Read(File(members, back)).verdict, OwnRead::Broken);
}

// Counts no view backs, and views that do not hold what they claim, are refused before anything
// of their size is allocated.
TEST(GltfReader, CountsBeyondTheFileAreRefused) {
    // A 36-byte chunk, so the buffer and each view in these cases are at most 36 bytes.
    const std::string bin = Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    struct Case {
        const char* what;
        std::string views, accessor;
    } cases[] = {
        {"a billion zeros", R"({"buffer":0,"byteLength":36})",
         R"({"count":1000000000,"componentType":5126,"type":"VEC3"})"},
        {"a sparse count past the view", R"({"buffer":0,"byteLength":36})",
         R"({"count":1000000000,"componentType":5126,"type":"VEC3","sparse":{"count":900000000,)"
         R"("indices":{"bufferView":0,"componentType":5125},"values":{"bufferView":0}}})"},
        {"elements past the view", R"({"buffer":0,"byteLength":36})",
         R"({"count":4,"componentType":5126,"type":"VEC3","bufferView":0})"},
        {"a view past the buffer", R"({"buffer":0,"byteLength":40})", threePositions},
        {"a stride past the view", R"({"buffer":0,"byteLength":36,"byteStride":16})",
         threePositions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result read = Read(File(OneNode(triangle) + R"(,"bufferViews":[)" + c.views +
                                    R"(],"accessors":[)" + c.accessor + "]",
                                bin));
        // Every one of these must be refused with a problem that is not empty.
        EXPECT_EQ(read.verdict, OwnRead::Broken);
        EXPECT_FALSE(read.problem.empty());
    }
}

} // namespace
