// The decoders of compressed glTF geometry: round trips through meshoptimizer's and Draco's own
// encoders, refusals of broken and hostile data, and the compressed fixtures decoded back.
#include "CompressedGltf.h"

#include "tools/convert/GltfCompression.h"
#include "tools/convert/Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace {

using Bytes = std::vector<unsigned char>;

const uint64_t kLimit = 1 << 20;

template <typename T> std::vector<T> As(const Bytes& bytes) {
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

// A triangle's three corners turned to start at the lowest index, its winding kept.
std::vector<uint32_t> Turned(const uint32_t* corners) {
    std::vector<uint32_t> t(corners, corners + 3);
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return t;
}

bool Meshopt(const std::string& encoded, uint64_t count, uint64_t stride, const char* mode,
             const char* filter, Bytes* out, std::string* problem, uint64_t limit = kLimit) {
    return DecodeMeshoptView(reinterpret_cast<const unsigned char*>(encoded.data()), encoded.size(),
                             count, stride, mode, filter, limit, out, problem);
}

TEST(MeshoptDecode, RoundTripsEveryModeAndFilter) {
    PlainMesh   mesh = SampleMesh();
    size_t      n = mesh.VertexCount();
    Bytes       out;
    std::string problem;

    ASSERT_TRUE(Meshopt(MeshoptVertices(mesh.positions.data(), n, 12), n, 12, "ATTRIBUTES", "NONE",
                        &out, &problem))
        << problem;
    EXPECT_EQ(As<float>(out), mesh.positions);
    ASSERT_TRUE(Meshopt(MeshoptVertices(mesh.colours.data(), n, 16), n, 16, "ATTRIBUTES", "", &out,
                        &problem));
    EXPECT_EQ(As<float>(out), mesh.colours);

    for (uint64_t stride : {2, 4}) {
        ASSERT_TRUE(Meshopt(MeshoptTriangles(mesh.indices, n), mesh.indices.size(), stride,
                            "TRIANGLES", "NONE", &out, &problem))
            << problem;
        std::vector<uint32_t> indices;
        if (stride == 2)
            for (uint16_t i : As<uint16_t>(out))
                indices.push_back(i);
        else
            indices = As<uint32_t>(out);
        // The triangle codec may turn a triangle's corners, never its winding.
        ASSERT_EQ(indices.size(), mesh.indices.size());
        for (size_t t = 0; t < indices.size(); t += 3)
            EXPECT_EQ(Turned(&indices[t]), Turned(&mesh.indices[t])) << "triangle " << t / 3;
        ASSERT_TRUE(Meshopt(MeshoptIndices(mesh.indices, n), mesh.indices.size(), stride, "INDICES",
                            "NONE", &out, &problem));
        if (stride == 4) {
            EXPECT_EQ(As<uint32_t>(out), mesh.indices);
        }
    }

    std::vector<int8_t> octahedral = OctahedralBytes(mesh.normals);
    ASSERT_TRUE(Meshopt(MeshoptVertices(octahedral.data(), n, 4), n, 4, "ATTRIBUTES", "OCTAHEDRAL",
                        &out, &problem));
    std::vector<int8_t> normals = As<int8_t>(out);
    for (size_t v = 0; v < n; ++v)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(normals[v * 4 + c] / 127.0f, mesh.normals[v * 3 + c], 0.02f) << v;

    std::vector<uint32_t> words = ExponentialWords(mesh.uvs, 2);
    ASSERT_TRUE(Meshopt(MeshoptVertices(words.data(), n, 8), n, 8, "ATTRIBUTES", "EXPONENTIAL",
                        &out, &problem));
    std::vector<float> uvs = As<float>(out);
    for (size_t i = 0; i < uvs.size(); ++i)
        EXPECT_NEAR(uvs[i], mesh.uvs[i], 1e-4f);

    std::vector<float>   quaternions = {0, 0, 0, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0.6f, 0, 0.8f};
    std::vector<int16_t> shorts = QuaternionShorts(quaternions);
    ASSERT_TRUE(Meshopt(MeshoptVertices(shorts.data(), 3, 8), 3, 8, "ATTRIBUTES", "QUATERNION",
                        &out, &problem));
    std::vector<int16_t> decoded = As<int16_t>(out);
    for (size_t i = 0; i < decoded.size(); ++i)
        EXPECT_NEAR(decoded[i] / 32767.0f, quaternions[i], 0.01f) << i;
}

TEST(MeshoptDecode, RefusesWhatTheExtensionDoesNotAllow) {
    PlainMesh   mesh = SampleMesh();
    std::string vertices = MeshoptVertices(mesh.positions.data(), 24, 12);
    std::string triangles = MeshoptTriangles(mesh.indices, 24);
    struct Case {
        const std::string* data;
        uint64_t           count, stride, limit;
        const char *       mode, *filter, *reason;
    } cases[] = {
        {&vertices, 24, 12, kLimit, "VERTICES", "NONE", "unknown meshopt compression mode"},
        {&vertices, 24, 12, kLimit, "ATTRIBUTES", "LINEAR", "unknown meshopt compression filter"},
        {&vertices, 24, 6, kLimit, "ATTRIBUTES", "NONE", "stride 6"},
        {&vertices, 24, 260, kLimit, "ATTRIBUTES", "NONE", "stride 260"},
        {&vertices, 24, 0, kLimit, "ATTRIBUTES", "NONE", "stride 0"},
        {&vertices, 24, 12, kLimit, "ATTRIBUTES", "OCTAHEDRAL", "stride 12"},
        {&vertices, 24, 4, kLimit, "ATTRIBUTES", "QUATERNION", "stride 4"},
        {&triangles, 36, 3, kLimit, "TRIANGLES", "NONE", "stride 3"},
        {&triangles, 35, 2, kLimit, "TRIANGLES", "NONE", "35 elements"},
        {&triangles, 36, 4, kLimit, "TRIANGLES", "EXPONENTIAL", "filter EXPONENTIAL"},
        {&triangles, 36, 4, kLimit, "INDICES", "OCTAHEDRAL", "filter OCTAHEDRAL"},
        {&vertices, 24, 12, 23, "ATTRIBUTES", "NONE", "beyond the limit of 23"},
        // Counts that the bytes cannot hold are refused before anything is allocated.
        {&vertices, 1u << 30, 256, 1ull << 40, "ATTRIBUTES", "NONE", "cannot hold"},
        {&triangles, 3u << 28, 4, 1ull << 40, "TRIANGLES", "NONE", "cannot hold"},
        {&triangles, 1u << 30, 4, 1ull << 40, "INDICES", "NONE", "cannot hold"},
    };
    for (const Case& c : cases) {
        Bytes       out = {7};
        std::string problem;
        EXPECT_FALSE(
            Meshopt(*c.data, c.count, c.stride, c.mode, c.filter, &out, &problem, c.limit));
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        EXPECT_EQ(out, Bytes{7}) << c.reason; // left as it was
    }
}

// Every shorter prefix is refused, and every single changed byte is decoded or refused without
// touching memory beyond what was given (the sanitized build checks that).
TEST(MeshoptDecode, TruncatedAndAlteredDataFailCleanly) {
    PlainMesh   mesh = SampleMesh();
    std::string vertices = MeshoptVertices(mesh.positions.data(), 24, 12);
    std::string triangles = MeshoptTriangles(mesh.indices, 24);
    std::string sequence = MeshoptIndices(mesh.indices, 24);
    struct Case {
        const std::string* data;
        uint64_t           count, stride;
        const char*        mode;
    } cases[] = {{&vertices, 24, 12, "ATTRIBUTES"},
                 {&triangles, 36, 4, "TRIANGLES"},
                 {&sequence, 36, 4, "INDICES"}};
    for (const Case& c : cases) {
        Bytes       out;
        std::string problem;
        for (size_t size = 0; size < c.data->size(); ++size) {
            std::string part(*c.data, 0, size);
            EXPECT_FALSE(Meshopt(part, c.count, c.stride, c.mode, "NONE", &out, &problem))
                << c.mode << " cut to " << size;
        }
        for (size_t at = 0; at < c.data->size(); ++at)
            for (unsigned char flip : {0x01, 0x80, 0xFF}) {
                std::string altered = *c.data;
                altered[at] = char(altered[at] ^ flip);
                if (Meshopt(altered, c.count, c.stride, c.mode, "NONE", &out, &problem)) {
                    EXPECT_EQ(out.size(), c.count * c.stride);
                }
            }
    }
}

bool Draco(const DracoEncoded& encoded, const std::vector<DracoRequest>& requests,
           DracoPrimitive* out, std::string* problem, uint64_t limit = kLimit) {
    return DecodeDracoPrimitive(reinterpret_cast<const unsigned char*>(encoded.bytes.data()),
                                encoded.bytes.size(), requests, limit, out, problem);
}

std::vector<DracoRequest> AllAttributes(const DracoEncoded& encoded, bool normalizedColours) {
    return {{"POSITION", encoded.positionId, false},
            {"NORMAL", encoded.normalId, false},
            {"TEXCOORD_0", encoded.uvId, false},
            {"COLOR_0", encoded.colourId, normalizedColours}};
}

// The original vertex whose twelve numbers lie nearest the decoded vertex v.
size_t Original(const PlainMesh& mesh, const DracoPrimitive& decoded, size_t v, float* distance) {
    const std::vector<float>* sources[] = {&mesh.positions, &mesh.normals, &mesh.uvs,
                                           &mesh.colours};
    size_t                    best = 0;
    *distance = 1e30f;
    for (size_t o = 0; o < mesh.VertexCount(); ++o) {
        float sum = 0;
        for (size_t a = 0; a < 4; ++a) {
            uint32_t k = decoded.attributes[a].components;
            for (uint32_t c = 0; c < k; ++c)
                sum = std::max(sum, std::fabs((*sources[a])[o * k + c] -
                                              decoded.attributes[a].values[v * k + c]));
        }
        if (sum < *distance) {
            *distance = sum;
            best = o;
        }
    }
    return best;
}

// Each decoded vertex is one of the mesh's within the quantization's error, and the triangles are
// the mesh's triangles (in any order, each turned any way but never flipped).
void ExpectSameMesh(const PlainMesh& mesh, const DracoPrimitive& decoded) {
    std::vector<size_t> original(decoded.vertexCount);
    for (size_t v = 0; v < decoded.vertexCount; ++v) {
        float distance;
        original[v] = Original(mesh, decoded, v, &distance);
        EXPECT_LT(distance, 0.01f) << "vertex " << v;
    }
    std::multiset<std::vector<uint32_t>> want, got;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        want.insert(Turned(&mesh.indices[i]));
    for (size_t i = 0; i + 2 < decoded.indices.size(); i += 3) {
        uint32_t corners[3] = {uint32_t(original[decoded.indices[i]]),
                               uint32_t(original[decoded.indices[i + 1]]),
                               uint32_t(original[decoded.indices[i + 2]])};
        got.insert(Turned(corners));
    }
    EXPECT_EQ(got, want);
}

TEST(DracoDecode, RoundTripsMeshesAndPointClouds) {
    PlainMesh      mesh = SampleMesh();
    DracoPrimitive decoded;
    std::string    problem;

    DracoEncoded triangles = DracoEncode(mesh);
    ASSERT_FALSE(triangles.bytes.empty());
    ASSERT_TRUE(Draco(triangles, AllAttributes(triangles, false), &decoded, &problem)) << problem;
    EXPECT_EQ(decoded.vertexCount, triangles.vertexCount);
    ASSERT_EQ(decoded.attributes.size(), 4u);
    EXPECT_EQ(decoded.attributes[0].name, "POSITION");
    EXPECT_EQ(decoded.attributes[3].components, 4u);
    ExpectSameMesh(mesh, decoded);

    DracoEncoded points = DracoEncode(mesh, true);
    ASSERT_TRUE(Draco(points, AllAttributes(points, false), &decoded, &problem)) << problem;
    EXPECT_EQ(decoded.vertexCount, 24u);
    EXPECT_TRUE(decoded.indices.empty());
    for (size_t v = 0; v < 24; ++v) {
        float distance;
        Original(mesh, decoded, v, &distance);
        EXPECT_LT(distance, 0.01f) << "point " << v;
    }
}

// Byte colours read as the accessor says: normalized to 0..1, or as the plain numbers.
TEST(DracoDecode, NormalizesIntegersAsAsked) {
    PlainMesh      mesh = SampleMesh();
    DracoEncoded   encoded = DracoEncode(mesh, false, true);
    DracoPrimitive decoded;
    std::string    problem;
    for (bool normalized : {true, false}) {
        ASSERT_TRUE(Draco(encoded, {{"COLOR_0", encoded.colourId, normalized}}, &decoded, &problem))
            << problem;
        const std::vector<float>& colours = decoded.attributes[0].values;
        float                     top = *std::max_element(colours.begin(), colours.end());
        EXPECT_FLOAT_EQ(top, normalized ? 1.0f : 255.0f);
        EXPECT_NE(std::find(colours.begin(), colours.end(), normalized ? 128 / 255.0f : 128.0f),
                  colours.end()); // the one alpha of a half
    }
}

TEST(DracoDecode, RefusesMissingAttributesAndCountsBeyondTheLimit) {
    PlainMesh      mesh = SampleMesh();
    DracoEncoded   encoded = DracoEncode(mesh);
    DracoPrimitive decoded;
    decoded.vertexCount = 99;
    std::string problem;
    EXPECT_FALSE(Draco(encoded, {{"POSITION", 9, false}}, &decoded, &problem));
    EXPECT_EQ(problem, "no compressed attribute has the id 9 given for POSITION");
    EXPECT_FALSE(Draco(encoded, {{"NORMAL", -1, false}}, &decoded, &problem));
    EXPECT_FALSE(Draco(encoded, {}, &decoded, &problem, encoded.vertexCount - 1));
    EXPECT_NE(problem.find("beyond the limit"), std::string::npos) << problem;
    EXPECT_EQ(decoded.vertexCount, 99u); // left as it was
    EXPECT_TRUE(Draco(encoded, {}, &decoded, &problem, encoded.vertexCount));
}

// The counts at the front of the data are checked before the library sizes its arrays by them:
// a point cloud claiming four billion points is refused at once.
TEST(DracoDecode, RefusesClaimedCountsBeyondTheLimitBeforeDecoding) {
    PlainMesh      mesh = SampleMesh();
    DracoPrimitive decoded;
    std::string    problem;
    for (bool pointCloud : {false, true}) {
        DracoEncoded encoded = DracoEncode(mesh, pointCloud);
        EXPECT_FALSE(Draco(encoded, {}, &decoded, &problem, 23));
        EXPECT_NE(problem.find("claims"), std::string::npos) << problem;
    }
    DracoEncoded hostile = DracoEncode(mesh, true);
    ASSERT_EQ(hostile.bytes.substr(0, 5), "DRACO");
    hostile.bytes.replace(11, 4, "\xF0\xFF\xFF\xFF"); // the point count after the header
    EXPECT_FALSE(Draco(hostile, {}, &decoded, &problem, 1ull << 31));
    EXPECT_EQ(problem,
              "the Draco data claims 4294967280 vertices or triangles, beyond the limit of "
              "2147483648");
    hostile.bytes[5] = 1; // version 1.3
    EXPECT_FALSE(Draco(hostile, {}, &decoded, &problem));
    EXPECT_EQ(problem, "Draco data of version 1.3 is not read (2.2 and later are)");
}

TEST(DracoDecode, TruncatedAndAlteredDataFailCleanly) {
    PlainMesh mesh = SampleMesh();
    for (bool pointCloud : {false, true}) {
        DracoEncoded              encoded = DracoEncode(mesh, pointCloud);
        std::vector<DracoRequest> requests = AllAttributes(encoded, false);
        DracoPrimitive            decoded;
        std::string               problem;
        for (size_t size = 0; size < encoded.bytes.size(); ++size) {
            DracoEncoded part = encoded;
            part.bytes.resize(size);
            EXPECT_FALSE(Draco(part, requests, &decoded, &problem)) << "cut to " << size;
            EXPECT_FALSE(problem.empty());
        }
        for (size_t at = 0; at < encoded.bytes.size(); ++at)
            for (unsigned char flip : {0x01, 0x80, 0xFF}) {
                DracoEncoded altered = encoded;
                altered.bytes[at] = char(altered.bytes[at] ^ flip);
                if (Draco(altered, requests, &decoded, &problem)) {
                    for (uint32_t index : decoded.indices)
                        EXPECT_LT(index, decoded.vertexCount);
                }
            }
    }
}

// ---- The fixtures, decoded back ----------------------------------------------------------------

std::string Unbase64(const std::string& text) {
    std::string out;
    uint32_t    word = 0;
    int         bits = 0;
    for (char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(digits, c);
        if (c == '=' || !at)
            break;
        word = word << 6 | uint32_t(at - digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char(word >> bits & 0xFF);
        }
    }
    return out;
}

uint32_t Word(const std::string& file, size_t at) {
    uint32_t w;
    std::memcpy(&w, &file[at], 4);
    return w;
}

// A fixture's JSON and buffer 0, from either container.
void Split(const std::string& file, GltfContainer container, Json* json, std::string* buffer) {
    if (container == GltfContainer::Glb) {
        uint32_t jsonSize = Word(file, 12);
        ASSERT_TRUE(json->Parse(&file[20], jsonSize));
        *buffer = file.substr(28 + jsonSize, Word(file, 20 + jsonSize));
        return;
    }
    ASSERT_TRUE(json->Parse(file.data(), file.size()));
    const JsonValue* buffers = json->Member(json->Root(), "buffers");
    std::string      uri = json->Text(*json->Member(json->Item(*buffers, 0), "uri"));
    *buffer = Unbase64(uri.substr(uri.find(',') + 1));
}

uint64_t Count(const Json& json, const JsonValue& object, const char* key) {
    const JsonValue* value = json.Member(object, key);
    return value ? uint64_t(value->number) : 0;
}

// The positions of the fixture's one primitive, as a reader would find them.
std::vector<float> Positions(const std::string& file, GltfVariant variant,
                             GltfContainer container) {
    Json        json;
    std::string buffer;
    Split(file, container, &json, &buffer);
    const JsonValue& root = json.Root();
    const JsonValue& primitive =
        json.Item(*json.Member(json.Item(*json.Member(root, "meshes"), 0), "primitives"), 0);
    const JsonValue& position =
        json.Item(*json.Member(root, "accessors"),
                  uint32_t(Count(json, *json.Member(primitive, "attributes"), "POSITION")));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    if (variant == GltfVariant::Draco) {
        const JsonValue* draco =
            json.Member(*json.Member(primitive, "extensions"), "KHR_draco_mesh_compression");
        const JsonValue& view = json.Item(*json.Member(root, "bufferViews"),
                                          uint32_t(Count(json, *draco, "bufferView")));
        DracoPrimitive   decoded;
        std::string      problem;
        int              id = int(Count(json, *json.Member(*draco, "attributes"), "POSITION"));
        EXPECT_TRUE(DecodeDracoPrimitive(bytes + Count(json, view, "byteOffset"),
                                         Count(json, view, "byteLength"), {{"POSITION", id, false}},
                                         kLimit, &decoded, &problem))
            << problem;
        EXPECT_EQ(decoded.vertexCount, Count(json, position, "count"));
        return decoded.attributes.empty() ? std::vector<float>() : decoded.attributes[0].values;
    }
    const JsonValue& view =
        json.Item(*json.Member(root, "bufferViews"), uint32_t(Count(json, position, "bufferView")));
    Bytes data;
    if (variant == GltfVariant::Meshopt) {
        const JsonValue* meshopt =
            json.Member(*json.Member(view, "extensions"), "EXT_meshopt_compression");
        std::string problem;
        EXPECT_TRUE(DecodeMeshoptView(
            bytes + Count(json, *meshopt, "byteOffset"), Count(json, *meshopt, "byteLength"),
            Count(json, *meshopt, "count"), Count(json, *meshopt, "byteStride"),
            json.Text(*json.Member(*meshopt, "mode")), "NONE", kLimit, &data, &problem))
            << problem;
        EXPECT_EQ(Count(json, view, "buffer"), 1u); // the fallback buffer
    } else {
        data.assign(bytes + Count(json, view, "byteOffset"),
                    bytes + Count(json, view, "byteOffset") + Count(json, view, "byteLength"));
    }
    std::vector<float> out;
    if (variant != GltfVariant::Quantized)
        return As<float>(data);
    // int16 positions under the node's translation and scale.
    const JsonValue&     node = json.Item(*json.Member(root, "nodes"), 0);
    std::vector<int16_t> shorts = As<int16_t>(data);
    for (size_t i = 0; i < shorts.size(); ++i)
        if (i % 4 < 3)
            out.push_back(float(json.Item(*json.Member(node, "translation"), i % 4).number +
                                shorts[i] * json.Item(*json.Member(node, "scale"), i % 4).number));
    return out;
}

TEST(CompressedGltf, EveryVariantDecodesBackToTheMesh) {
    PlainMesh mesh = SampleMesh();
    for (GltfVariant variant :
         {GltfVariant::Plain, GltfVariant::Meshopt, GltfVariant::Draco, GltfVariant::Quantized})
        for (GltfContainer container : {GltfContainer::Text, GltfContainer::Glb}) {
            SCOPED_TRACE(std::string(VariantName(variant)) +
                         (container == GltfContainer::Glb ? " glb" : " text"));
            std::string        file = CompressedGltf(mesh, variant, container);
            std::vector<float> positions = Positions(file, variant, container);
            if (variant == GltfVariant::Draco) { // in the decoder's own order
                ASSERT_EQ(positions.size() % 3, 0u);
                for (size_t v = 0; v < positions.size() / 3; ++v) {
                    float nearest = 1e30f;
                    for (size_t o = 0; o < mesh.VertexCount(); ++o)
                        for (int c = 0; c < 3; ++c)
                            nearest = std::min(
                                nearest,
                                std::fabs(positions[v * 3] - mesh.positions[o * 3]) +
                                    std::fabs(positions[v * 3 + 1] - mesh.positions[o * 3 + 1]) +
                                    std::fabs(positions[v * 3 + 2] - mesh.positions[o * 3 + 2]));
                    EXPECT_LT(nearest, 1e-3f) << "vertex " << v;
                }
                continue;
            }
            ASSERT_EQ(positions.size(), mesh.positions.size());
            for (size_t i = 0; i < positions.size(); ++i)
                EXPECT_NEAR(positions[i], mesh.positions[i], 1e-4f) << i;
        }
}

} // namespace
