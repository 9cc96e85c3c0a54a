// glTF files with compressed or quantized geometry, written by the tests as web tools write them,
// from one plain mesh: EXT_meshopt_compression views over a fallback buffer, a
// KHR_draco_mesh_compression primitive, KHR_mesh_quantization attributes, or the plain control.
// The encoders themselves are here too, for the decoders' round trips. Built into a small test
// library (vorn_compressed_gltf) because it links libmeshoptimizer and libdraco; the fuzz seeds
// use it as well. It decodes nothing and checks nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A mesh as plain arrays, per vertex: three position floats, three normal floats, two texture
// coordinates, four colour floats (red, green, blue, alpha in 0..1); three indices per triangle.
struct PlainMesh {
    std::vector<float>    positions, normals, uvs, colours;
    std::vector<uint32_t> indices;
    size_t                VertexCount() const { return positions.size() / 3; }
};

// A unit cube about the origin with a colour, a normal and a full texture square on each face: 24
// vertices, 12 triangles.
PlainMesh SampleMesh();

enum class GltfVariant {
    Plain,     // float attributes and uint16 indices in one buffer
    Meshopt,   // EXT_meshopt_compression (and KHR_mesh_quantization for its octahedral normals)
    Draco,     // KHR_draco_mesh_compression
    Quantized, // KHR_mesh_quantization: int16 positions under a node scale, int8 normals, uint16
               // texture coordinates and uint8 colours, all but the positions normalized
};

enum class GltfContainer {
    Text, // a .gltf file, its buffer a base64 data URI
    Glb,  // a .glb file, its buffer the binary chunk
};

// The mesh as one node of one mesh of one primitive (material 0, a plain grey) in the variant and
// container asked for. A meshopt file also declares the uncompressed fallback buffer without data,
// as gltf-transform's meshopt command does, and requires the extension.
std::string CompressedGltf(const PlainMesh& mesh, GltfVariant variant, GltfContainer container);

// A hand-written document whose buffer 0 has the text URI where its uri member would go, with
// that buffer's bytes, as a file of the container: a base64 data URI in text, the binary chunk
// in a .glb.
std::string GltfFile(const std::string& json, const std::string& bin, GltfContainer container);

// The variant's name, for test names and seed files: "plain", "meshopt", "draco", "quantized".
const char* VariantName(GltfVariant variant);

// ---- The encoders ----------------------------------------------------------------------------

// meshopt's vertex codec over count elements of stride bytes (a multiple of 4, at most 256).
std::string MeshoptVertices(const void* data, size_t count, size_t stride);
// meshopt's triangle codec (the TRIANGLES mode) and index sequence codec (INDICES).
std::string MeshoptTriangles(const std::vector<uint32_t>& indices, size_t vertexCount);
std::string MeshoptIndices(const std::vector<uint32_t>& indices, size_t vertexCount);

// Unit vectors (three floats each) as the OCTAHEDRAL filter's signed bytes, four per vector.
std::vector<int8_t> OctahedralBytes(const std::vector<float>& normals);
// Floats, components at a time, as the EXPONENTIAL filter's words: components x 4 bytes each.
std::vector<uint32_t> ExponentialWords(const std::vector<float>& values, size_t components);
// Unit quaternions (four floats each, w last) as the QUATERNION filter's four shorts.
std::vector<int16_t> QuaternionShorts(const std::vector<float>& quaternions);

// A mesh (or, with pointCloud, only its vertices) in Draco's encoding, with the unique id of each
// attribute and the counts that the decoder will give back (it may order and merge vertices in its
// own way). byteColours stores the colours as normalized uint8 instead of floats.
struct DracoEncoded {
    std::string bytes;
    int         positionId = -1, normalId = -1, uvId = -1, colourId = -1;
    uint64_t    vertexCount = 0, triangleCount = 0;
};
DracoEncoded DracoEncode(const PlainMesh& mesh, bool pointCloud = false, bool byteColours = false);
