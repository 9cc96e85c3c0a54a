// Decoders of glTF's compressed geometry, for the converter's own glTF reader: buffer views of
// EXT_meshopt_compression and primitives of KHR_draco_mesh_compression. Each checks what it is
// given (sizes, counts, the decoder's own verdict) and fails with one line of reason, never
// reading or writing beyond the bytes it was handed nor allocating beyond what the counts it was
// given need. It knows no JSON and no importer type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One EXT_meshopt_compression buffer view: count elements of stride bytes decoded from size bytes
// at source into out (count x stride bytes). mode is the extension's "ATTRIBUTES", "TRIANGLES" or
// "INDICES"; filter its "NONE", "OCTAHEDRAL", "QUATERNION" or "EXPONENTIAL". False, with the
// reason in problem, for an unknown mode or filter, a stride the mode or filter does not allow,
// a count beyond limit elements, or data the decoder refuses.
bool DecodeMeshoptView(const unsigned char* source, size_t size, uint64_t count, uint64_t stride,
                       const std::string& mode, const std::string& filter, uint64_t limit,
                       std::vector<unsigned char>* out, std::string* problem);

// An attribute the extension names: its glTF name ("POSITION"), the Draco unique id it gives, and
// how the glTF accessor reads (normalized integers are mapped to 0..1, or -1..1 when signed, as
// the accessor says).
struct DracoRequest {
    std::string name;
    int         id = 0;
    bool        normalized = false;
};

struct DracoAttribute {
    std::string        name;
    uint32_t           components = 0; // per vertex
    std::vector<float> values;         // vertexCount x components
};

// A decoded primitive: its vertices' attributes and, for a mesh, three corner indices per
// triangle (a point cloud has none).
struct DracoPrimitive {
    uint64_t                    vertexCount = 0;
    std::vector<uint32_t>       indices;
    std::vector<DracoAttribute> attributes; // in the order requested
};

// Decodes the bytes of a KHR_draco_mesh_compression buffer view. False, with the reason, when the
// decoder refuses them, a requested id names no attribute, or the result holds more than limit
// vertices or triangles.
bool DecodeDracoPrimitive(const unsigned char* bytes, size_t size,
                          const std::vector<DracoRequest>& requests, uint64_t limit,
                          DracoPrimitive* out, std::string* problem);
