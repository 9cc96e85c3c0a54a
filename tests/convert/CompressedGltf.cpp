// The compressed and quantized glTF fixtures and their encoders (CompressedGltf.h): the JSON is
// built as text, the binary data with meshoptimizer's and Draco's own encoders.
#include "CompressedGltf.h"

#include "GlbFile.h"
#include "GltfText.h"

#include <draco/compression/decode.h>
#include <draco/compression/encode.h>
#include <draco/mesh/mesh.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

std::string Raw(const void* data, size_t size) {
    return std::string(static_cast<const char*>(data), size);
}

// A JSON array of the floats, each written to the digits that give it back exactly.
std::string Numbers(const float* values, size_t count) {
    std::string out = "[";
    for (size_t i = 0; i < count; ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%.9g", double(values[i]));
        out += (i ? "," : "") + std::string(number);
    }
    return out + "]";
}

// The JSON arrays of a file being written: buffer views, accessors and the primitive's attributes,
// with the binary data they point into.
struct GltfParts {
    std::string buffer; // buffer 0's bytes
    std::string views, accessors, attributes, primitiveExtras, node, extensions;
    size_t      fallbackSize = 0; // the meshopt fallback buffer's length, 0 for none
    int         viewCount = 0, accessorCount = 0;

    void Pad() {
        while (buffer.size() % 4)
            buffer += '\0';
    }
    int View(const std::string& body) {
        views += std::string(viewCount ? "," : "") + "{" + body + "}";
        return viewCount++;
    }
    // A plain view of bytes in buffer 0; stride 0 leaves byteStride out.
    int PlainView(const std::string& bytes, size_t stride) {
        Pad();
        std::string body = "\"buffer\":0,\"byteOffset\":" + std::to_string(buffer.size()) +
                           ",\"byteLength\":" + std::to_string(bytes.size());
        if (stride)
            body += ",\"byteStride\":" + std::to_string(stride);
        buffer += bytes;
        return View(body);
    }
    // A compressed view: the encoded bytes in buffer 0, the decoded size reserved in buffer 1.
    int MeshoptView(const std::string& encoded, size_t count, size_t stride, const char* mode,
                    const char* filter, bool attribute) {
        Pad();
        size_t offset = buffer.size();
        buffer += encoded;
        fallbackSize = (fallbackSize + 3) / 4 * 4;
        std::string body = "\"buffer\":1,\"byteOffset\":" + std::to_string(fallbackSize) +
                           ",\"byteLength\":" + std::to_string(count * stride);
        if (attribute)
            body += ",\"byteStride\":" + std::to_string(stride);
        fallbackSize += count * stride;
        body +=
            ",\"extensions\":{\"EXT_meshopt_compression\":{\"buffer\":0,\"byteOffset\":" +
            std::to_string(offset) + ",\"byteLength\":" + std::to_string(encoded.size()) +
            ",\"byteStride\":" + std::to_string(stride) + ",\"count\":" + std::to_string(count) +
            ",\"mode\":\"" + mode + "\"" +
            (std::string(filter) == "NONE" ? "" : ",\"filter\":\"" + std::string(filter) + "\"") +
            "}}";
        return View(body);
    }
    int Accessor(int view, int component, const char* type, size_t count, bool normalized,
                 const std::string& extra = "") {
        accessors += std::string(accessorCount ? "," : "") + "{" +
                     (view >= 0 ? "\"bufferView\":" + std::to_string(view) + "," : "") +
                     "\"componentType\":" + std::to_string(component) +
                     ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"" +
                     (normalized ? ",\"normalized\":true" : "") + extra + "}";
        return accessorCount++;
    }
    void Attribute(const char* name, int accessor) {
        attributes += std::string(attributes.empty() ? "" : ",") + "\"" + name +
                      "\":" + std::to_string(accessor);
    }
};

// The min and max members of a position accessor, over the values as stored.
template <typename T> std::string Bounds(const std::vector<T>& values, size_t stride) {
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i + 2 < values.size(); i += stride)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], float(values[i + c]));
            hi[c] = std::max(hi[c], float(values[i + c]));
        }
    return ",\"min\":" + Numbers(lo, 3) + ",\"max\":" + Numbers(hi, 3);
}

void WritePlain(const PlainMesh& mesh, GltfParts* parts) {
    size_t n = mesh.VertexCount();
    parts->Attribute("POSITION", parts->Accessor(parts->PlainView(Bytes(mesh.positions), 0), 5126,
                                                 "VEC3", n, false, Bounds(mesh.positions, 3)));
    parts->Attribute("NORMAL", parts->Accessor(parts->PlainView(Bytes(mesh.normals), 0), 5126,
                                               "VEC3", n, false));
    parts->Attribute("TEXCOORD_0",
                     parts->Accessor(parts->PlainView(Bytes(mesh.uvs), 0), 5126, "VEC2", n, false));
    parts->Attribute("COLOR_0", parts->Accessor(parts->PlainView(Bytes(mesh.colours), 0), 5126,
                                                "VEC4", n, false));
    std::vector<uint16_t> indices(mesh.indices.begin(), mesh.indices.end());
    int                   view = parts->PlainView(Bytes(indices), 0);
    parts->primitiveExtras =
        ",\"indices\":" +
        std::to_string(parts->Accessor(view, 5123, "SCALAR", indices.size(), false));
}

// As gltf-transform's meshopt command writes a mesh: positions and colours through the vertex
// codec as they are, normals as octahedral bytes, texture coordinates through the exponential
// filter, the triangles through the triangle codec.
void WriteMeshopt(const PlainMesh& mesh, GltfParts* parts) {
    size_t n = mesh.VertexCount();
    int    position = parts->MeshoptView(MeshoptVertices(mesh.positions.data(), n, 12), n, 12,
                                         "ATTRIBUTES", "NONE", true);
    parts->Attribute("POSITION",
                     parts->Accessor(position, 5126, "VEC3", n, false, Bounds(mesh.positions, 3)));
    std::vector<int8_t> octahedral = OctahedralBytes(mesh.normals);
    int normal = parts->MeshoptView(MeshoptVertices(octahedral.data(), n, 4), n, 4, "ATTRIBUTES",
                                    "OCTAHEDRAL", true);
    parts->Attribute("NORMAL", parts->Accessor(normal, 5120, "VEC3", n, true));
    std::vector<uint32_t> words = ExponentialWords(mesh.uvs, 2);
    int uv = parts->MeshoptView(MeshoptVertices(words.data(), n, 8), n, 8, "ATTRIBUTES",
                                "EXPONENTIAL", true);
    parts->Attribute("TEXCOORD_0", parts->Accessor(uv, 5126, "VEC2", n, false));
    int colour = parts->MeshoptView(MeshoptVertices(mesh.colours.data(), n, 16), n, 16,
                                    "ATTRIBUTES", "NONE", true);
    parts->Attribute("COLOR_0", parts->Accessor(colour, 5126, "VEC4", n, false));
    int indices = parts->MeshoptView(MeshoptTriangles(mesh.indices, n), mesh.indices.size(), 2,
                                     "TRIANGLES", "NONE", false);
    parts->primitiveExtras =
        ",\"indices\":" +
        std::to_string(parts->Accessor(indices, 5123, "SCALAR", mesh.indices.size(), false));
    parts->extensions = "\"EXT_meshopt_compression\",\"KHR_mesh_quantization\"";
}

void WriteDraco(const PlainMesh& mesh, GltfParts* parts) {
    DracoEncoded encoded = DracoEncode(mesh);
    int          view = parts->PlainView(encoded.bytes, 0);
    size_t       n = encoded.vertexCount;
    parts->Attribute("POSITION",
                     parts->Accessor(-1, 5126, "VEC3", n, false, Bounds(mesh.positions, 3)));
    parts->Attribute("NORMAL", parts->Accessor(-1, 5126, "VEC3", n, false));
    parts->Attribute("TEXCOORD_0", parts->Accessor(-1, 5126, "VEC2", n, false));
    parts->Attribute("COLOR_0", parts->Accessor(-1, 5126, "VEC4", n, false));
    int indices = parts->Accessor(-1, 5125, "SCALAR", encoded.triangleCount * 3, false);
    parts->primitiveExtras =
        ",\"indices\":" + std::to_string(indices) +
        ",\"extensions\":{\"KHR_draco_mesh_compression\":{\"bufferView\":" + std::to_string(view) +
        ",\"attributes\":{\"POSITION\":" + std::to_string(encoded.positionId) +
        ",\"NORMAL\":" + std::to_string(encoded.normalId) +
        ",\"TEXCOORD_0\":" + std::to_string(encoded.uvId) +
        ",\"COLOR_0\":" + std::to_string(encoded.colourId) + "}}}";
    parts->extensions = "\"KHR_draco_mesh_compression\"";
}

template <typename T> T Quantize(float value, float scale) {
    return T(std::lround(std::max(-1.0f, std::min(1.0f, value)) * scale));
}

// As gltf-transform's quantize command writes a mesh: positions as int16 about the centre of their
// box, the node's translation and scale undoing it; normals as int8 padded to four bytes;
// texture coordinates as uint16 and colours as uint8, all normalized.
void WriteQuantized(const PlainMesh& mesh, GltfParts* parts) {
    size_t n = mesh.VertexCount();
    float  lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        lo[i % 3] = std::min(lo[i % 3], mesh.positions[i]);
        hi[i % 3] = std::max(hi[i % 3], mesh.positions[i]);
    }
    float centre[3], half[3], scale[3];
    for (int c = 0; c < 3; ++c) {
        centre[c] = (lo[c] + hi[c]) / 2;
        half[c] = std::max((hi[c] - lo[c]) / 2, 1e-6f);
        scale[c] = half[c] / 32767.0f;
    }
    std::vector<int16_t>  positions(n * 4, 0); // padded to eight bytes a vertex
    std::vector<int8_t>   normals(n * 4, 0);
    std::vector<uint16_t> uvs(n * 2);
    std::vector<uint8_t>  colours(n * 4);
    for (size_t v = 0; v < n; ++v) {
        for (int c = 0; c < 3; ++c) {
            positions[v * 4 + c] =
                Quantize<int16_t>((mesh.positions[v * 3 + c] - centre[c]) / half[c], 32767);
            normals[v * 4 + c] = Quantize<int8_t>(mesh.normals[v * 3 + c], 127);
        }
        for (int c = 0; c < 2; ++c)
            uvs[v * 2 + c] = Quantize<uint16_t>(mesh.uvs[v * 2 + c], 65535);
        for (int c = 0; c < 4; ++c)
            colours[v * 4 + c] = Quantize<uint8_t>(mesh.colours[v * 4 + c], 255);
    }
    parts->Attribute("POSITION", parts->Accessor(parts->PlainView(Bytes(positions), 8), 5122,
                                                 "VEC3", n, false, Bounds(positions, 4)));
    parts->Attribute("NORMAL",
                     parts->Accessor(parts->PlainView(Bytes(normals), 4), 5120, "VEC3", n, true));
    parts->Attribute("TEXCOORD_0",
                     parts->Accessor(parts->PlainView(Bytes(uvs), 0), 5123, "VEC2", n, true));
    parts->Attribute("COLOR_0",
                     parts->Accessor(parts->PlainView(Bytes(colours), 0), 5121, "VEC4", n, true));
    std::vector<uint16_t> indices(mesh.indices.begin(), mesh.indices.end());
    int                   view = parts->PlainView(Bytes(indices), 0);
    parts->primitiveExtras =
        ",\"indices\":" +
        std::to_string(parts->Accessor(view, 5123, "SCALAR", indices.size(), false));
    parts->node = ",\"translation\":" + Numbers(centre, 3) + ",\"scale\":" + Numbers(scale, 3);
    parts->extensions = "\"KHR_mesh_quantization\"";
}

// The JSON text, buffer 0's uri left as URI (GltfFile).
std::string Document(const GltfParts& parts) {
    std::string buffers = "{\"byteLength\":" + std::to_string(parts.buffer.size()) + "URI}";
    if (parts.fallbackSize)
        buffers += ",{\"byteLength\":" + std::to_string(parts.fallbackSize) +
                   ",\"extensions\":{\"EXT_meshopt_compression\":{\"fallback\":true}}}";
    std::string extensions;
    if (!parts.extensions.empty())
        extensions = ",\"extensionsUsed\":[" + parts.extensions + "],\"extensionsRequired\":[" +
                     parts.extensions + "]";
    return "{\"asset\":{\"version\":\"2.0\",\"generator\":\"vorn tests\"}" + extensions +
           ",\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"name\":\"part\",\"mesh\":0" +
           parts.node + "}],\"meshes\":[{\"name\":\"part\",\"primitives\":[{\"attributes\":{" +
           parts.attributes + "}" + parts.primitiveExtras +
           ",\"material\":0}]}],\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorFactor\":"
           "[0.8,0.8,0.8,1],\"metallicFactor\":0}}],\"accessors\":[" +
           parts.accessors + "],\"bufferViews\":[" + parts.views + "],\"buffers\":[" + buffers +
           "]}";
}

} // namespace

PlainMesh SampleMesh() {
    // Each face: its normal axis and sign, and the two axes its square spans.
    static const int   faces[6][4] = {{0, 1, 1, 2},  {0, -1, 2, 1}, {1, 1, 2, 0},
                                      {1, -1, 0, 2}, {2, 1, 0, 1},  {2, -1, 1, 0}};
    static const float colours[6][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1},
                                        {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 0.5f}};
    static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    PlainMesh          mesh;
    for (int f = 0; f < 6; ++f) {
        uint32_t first = uint32_t(mesh.VertexCount());
        for (const float* corner : corners) {
            float p[3] = {}, n[3] = {};
            p[faces[f][0]] = 0.5f * faces[f][1];
            n[faces[f][0]] = float(faces[f][1]);
            p[faces[f][2]] = 0.5f * corner[0];
            p[faces[f][3]] = 0.5f * corner[1];
            mesh.positions.insert(mesh.positions.end(), p, p + 3);
            mesh.normals.insert(mesh.normals.end(), n, n + 3);
            mesh.uvs.push_back((corner[0] + 1) / 2);
            mesh.uvs.push_back((corner[1] + 1) / 2);
            mesh.colours.insert(mesh.colours.end(), colours[f], colours[f] + 4);
        }
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
            mesh.indices.push_back(first + k);
    }
    return mesh;
}

const char* VariantName(GltfVariant variant) {
    switch (variant) {
    case GltfVariant::Plain:
        return "plain";
    case GltfVariant::Meshopt:
        return "meshopt";
    case GltfVariant::Draco:
        return "draco";
    case GltfVariant::Quantized:
        return "quantized";
    }
    return "?";
}

std::string CompressedGltf(const PlainMesh& mesh, GltfVariant variant, GltfContainer container) {
    GltfParts parts;
    switch (variant) {
    case GltfVariant::Plain:
        WritePlain(mesh, &parts);
        break;
    case GltfVariant::Meshopt:
        WriteMeshopt(mesh, &parts);
        break;
    case GltfVariant::Draco:
        WriteDraco(mesh, &parts);
        break;
    case GltfVariant::Quantized:
        WriteQuantized(mesh, &parts);
        break;
    }
    parts.Pad();
    return GltfFile(Document(parts), parts.buffer, container);
}

std::string GltfFile(const std::string& json, const std::string& bin, GltfContainer container) {
    size_t      at = json.find("URI");
    std::string uri = container == GltfContainer::Glb
                          ? ""
                          : ",\"uri\":\"data:application/octet-stream;base64," + Base64(bin) + "\"";
    std::string text =
        at == std::string::npos ? json : json.substr(0, at) + uri + json.substr(at + 3);
    return container == GltfContainer::Glb ? Glb(text, bin) : text;
}

std::string MeshoptVertices(const void* data, size_t count, size_t stride) {
    std::string out(meshopt_encodeVertexBufferBound(count, stride), '\0');
    out.resize(meshopt_encodeVertexBuffer(reinterpret_cast<unsigned char*>(&out[0]), out.size(),
                                          data, count, stride));
    return out;
}

std::string MeshoptTriangles(const std::vector<uint32_t>& indices, size_t vertexCount) {
    std::string out(meshopt_encodeIndexBufferBound(indices.size(), vertexCount), '\0');
    out.resize(meshopt_encodeIndexBuffer(reinterpret_cast<unsigned char*>(&out[0]), out.size(),
                                         indices.data(), indices.size()));
    return out;
}

std::string MeshoptIndices(const std::vector<uint32_t>& indices, size_t vertexCount) {
    std::string out(meshopt_encodeIndexSequenceBound(indices.size(), vertexCount), '\0');
    out.resize(meshopt_encodeIndexSequence(reinterpret_cast<unsigned char*>(&out[0]), out.size(),
                                           indices.data(), indices.size()));
    return out;
}

std::vector<int8_t> OctahedralBytes(const std::vector<float>& normals) {
    size_t             n = normals.size() / 3;
    std::vector<float> four(n * 4, 1.0f);
    for (size_t v = 0; v < n; ++v)
        std::copy(&normals[v * 3], &normals[v * 3] + 3, &four[v * 4]);
    std::vector<int8_t> out(n * 4);
    meshopt_encodeFilterOct(out.data(), n, 4, 8, four.data());
    return out;
}

std::vector<uint32_t> ExponentialWords(const std::vector<float>& values, size_t components) {
    std::vector<uint32_t> out(values.size());
    meshopt_encodeFilterExp(out.data(), values.size() / components, components * 4, 15,
                            values.data());
    return out;
}

std::vector<int16_t> QuaternionShorts(const std::vector<float>& quaternions) {
    std::vector<int16_t> out(quaternions.size());
    meshopt_encodeFilterQuat(out.data(), quaternions.size() / 4, 8, 12, quaternions.data());
    return out;
}

namespace {

int AddDracoAttribute(draco::PointCloud* cloud, draco::GeometryAttribute::Type type,
                      const std::vector<float>& values, int components, bool asBytes) {
    size_t                   n = cloud->num_points();
    draco::GeometryAttribute attribute;
    draco::DataType          data = asBytes ? draco::DT_UINT8 : draco::DT_FLOAT32;
    size_t                   size = asBytes ? 1 : 4;
    attribute.Init(type, nullptr, uint8_t(components), data, asBytes, int64_t(size * components),
                   0);
    int id = cloud->AddAttribute(attribute, true, uint32_t(n));
    for (size_t v = 0; v < n; ++v) {
        uint8_t bytes[4];
        for (int c = 0; c < components && asBytes; ++c)
            bytes[c] = Quantize<uint8_t>(values[v * components + c], 255);
        cloud->attribute(id)->SetAttributeValue(draco::AttributeValueIndex(uint32_t(v)),
                                                asBytes ? static_cast<const void*>(bytes)
                                                        : &values[v * components]);
    }
    return int(cloud->attribute(id)->unique_id());
}

} // namespace

DracoEncoded DracoEncode(const PlainMesh& mesh, bool pointCloud, bool byteColours) {
    std::unique_ptr<draco::PointCloud> cloud;
    draco::Mesh*                       triangles = nullptr;
    if (pointCloud) {
        cloud.reset(new draco::PointCloud());
    } else {
        triangles = new draco::Mesh();
        cloud.reset(triangles);
    }
    cloud->set_num_points(uint32_t(mesh.VertexCount()));
    DracoEncoded out;
    out.positionId = AddDracoAttribute(cloud.get(), draco::GeometryAttribute::POSITION,
                                       mesh.positions, 3, false);
    out.normalId =
        AddDracoAttribute(cloud.get(), draco::GeometryAttribute::NORMAL, mesh.normals, 3, false);
    out.uvId =
        AddDracoAttribute(cloud.get(), draco::GeometryAttribute::TEX_COORD, mesh.uvs, 2, false);
    out.colourId = AddDracoAttribute(cloud.get(), draco::GeometryAttribute::COLOR, mesh.colours, 4,
                                     byteColours);
    for (size_t i = 0; triangles && i + 2 < mesh.indices.size(); i += 3)
        triangles->AddFace({draco::PointIndex(mesh.indices[i]),
                            draco::PointIndex(mesh.indices[i + 1]),
                            draco::PointIndex(mesh.indices[i + 2])});
    draco::Encoder encoder;
    encoder.SetAttributeQuantization(draco::GeometryAttribute::POSITION, 14);
    encoder.SetAttributeQuantization(draco::GeometryAttribute::NORMAL, 10);
    encoder.SetAttributeQuantization(draco::GeometryAttribute::TEX_COORD, 12);
    encoder.SetAttributeQuantization(draco::GeometryAttribute::COLOR, 10);
    draco::EncoderBuffer buffer;
    draco::Status        status = triangles ? encoder.EncodeMeshToBuffer(*triangles, &buffer)
                                            : encoder.EncodePointCloudToBuffer(*cloud, &buffer);
    if (!status.ok())
        return out;
    out.bytes = Raw(buffer.data(), buffer.size());
    // The decoder's own counts, which the accessors must give.
    draco::DecoderBuffer input;
    input.Init(buffer.data(), buffer.size());
    draco::Decoder decoder;
    auto           decoded = decoder.DecodePointCloudFromBuffer(&input);
    if (decoded.ok()) {
        out.vertexCount = decoded.value()->num_points();
        if (auto* faces = dynamic_cast<const draco::Mesh*>(decoded.value().get()))
            out.triangleCount = faces->num_faces();
    }
    return out;
}
