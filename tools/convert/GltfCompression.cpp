// The decoders of compressed glTF geometry over Debian's libmeshoptimizer and libdraco: every count
// and stride is checked before either library is called or anything is allocated. No JSON here,
// and no knowledge of accessors beyond the normalization a Draco attribute is asked for.
#include "tools/convert/GltfCompression.h"

#include <draco/compression/decode.h>
#include <draco/mesh/mesh.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

namespace {

// ---- EXT_meshopt_compression ------------------------------------------------------------------

enum class MeshoptMode { Attributes, Triangles, Indices, Unknown };
enum class MeshoptFilter { None, Octahedral, Quaternion, Exponential, Unknown };

MeshoptMode ModeNamed(const std::string& name) {
    if (name == "ATTRIBUTES")
        return MeshoptMode::Attributes;
    if (name == "TRIANGLES")
        return MeshoptMode::Triangles;
    if (name == "INDICES")
        return MeshoptMode::Indices;
    return MeshoptMode::Unknown;
}

MeshoptFilter FilterNamed(const std::string& name) {
    if (name.empty() || name == "NONE")
        return MeshoptFilter::None;
    if (name == "OCTAHEDRAL")
        return MeshoptFilter::Octahedral;
    if (name == "QUATERNION")
        return MeshoptFilter::Quaternion;
    if (name == "EXPONENTIAL")
        return MeshoptFilter::Exponential;
    return MeshoptFilter::Unknown;
}

// The strides each mode and filter allow: attributes in whole 4-byte words up to 256 bytes,
// indices of 2 or 4 bytes (triangles in whole triangles); filters only on attributes.
bool StrideAllowed(MeshoptMode mode, MeshoptFilter filter, uint64_t count, uint64_t stride) {
    switch (mode) {
    case MeshoptMode::Attributes:
        if (stride == 0 || stride > 256 || stride % 4 != 0)
            return false;
        if (filter == MeshoptFilter::Octahedral)
            return stride == 4 || stride == 8;
        if (filter == MeshoptFilter::Quaternion)
            return stride == 8;
        return true;
    case MeshoptMode::Triangles:
        return filter == MeshoptFilter::None && (stride == 2 || stride == 4) && count % 3 == 0;
    case MeshoptMode::Indices:
        return filter == MeshoptFilter::None && (stride == 2 || stride == 4);
    case MeshoptMode::Unknown:
        break;
    }
    return false;
}

// The fewest bytes that can hold count elements in a mode: the vertex codec spends at least two
// bits per 16 elements of each byte of the stride, the triangle codec one code byte per triangle,
// the index codec one byte per index. A claim beyond these is refused before anything is made.
bool SizeCanHold(MeshoptMode mode, uint64_t count, uint64_t stride, size_t size) {
    switch (mode) {
    case MeshoptMode::Attributes:
        return count / 64 * stride <= size;
    case MeshoptMode::Triangles:
        return count / 3 <= size;
    case MeshoptMode::Indices:
        return count <= size;
    case MeshoptMode::Unknown:
        break;
    }
    return false;
}

int DecodeMeshoptBytes(MeshoptMode mode, unsigned char* target, size_t count, size_t stride,
                       const unsigned char* source, size_t size) {
    switch (mode) {
    case MeshoptMode::Attributes:
        return meshopt_decodeVertexBuffer(target, count, stride, source, size);
    case MeshoptMode::Triangles:
        return meshopt_decodeIndexBuffer(target, count, stride, source, size);
    case MeshoptMode::Indices:
        return meshopt_decodeIndexSequence(target, count, stride, source, size);
    case MeshoptMode::Unknown:
        break;
    }
    return -1;
}

void ApplyFilter(MeshoptFilter filter, unsigned char* data, size_t count, size_t stride) {
    switch (filter) {
    case MeshoptFilter::Octahedral:
        meshopt_decodeFilterOct(data, count, stride);
        break;
    case MeshoptFilter::Quaternion:
        meshopt_decodeFilterQuat(data, count, stride);
        break;
    case MeshoptFilter::Exponential:
        meshopt_decodeFilterExp(data, count, stride);
        break;
    case MeshoptFilter::None:
    case MeshoptFilter::Unknown:
        break;
    }
}

// ---- KHR_draco_mesh_compression ---------------------------------------------------------------

// Reads the counts at the front of Draco data, which the library sizes its arrays by before it
// reads the data they describe: a few bytes can claim billions of points. Little-endian integers
// and LEB128 varints, as the bitstream writes them.
class DracoHeader {
public:
    DracoHeader(const unsigned char* bytes, size_t size) : at(bytes), end(bytes + size) {}

    bool Byte(uint32_t* out) {
        if (at == end)
            return false;
        *out = *at++;
        return true;
    }
    bool Word(uint32_t* out, int bytes) {
        *out = 0;
        for (int i = 0; i < bytes; ++i) {
            uint32_t b;
            if (!Byte(&b))
                return false;
            *out |= b << (8 * i);
        }
        return true;
    }
    bool Varint(uint64_t* out) {
        *out = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint32_t b;
            if (!Byte(&b))
                return false;
            *out |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool Skip(uint64_t bytes) {
        if (bytes > uint64_t(end - at))
            return false;
        at += bytes;
        return true;
    }
    // One metadata block: its entries (a key and a value of a length byte each) and its named
    // sub-blocks, nested at most depth deep.
    bool SkipMetadata(int depth) {
        uint64_t entries, blocks;
        uint32_t length;
        if (depth == 0 || !Varint(&entries))
            return false;
        for (uint64_t i = 0; i < entries; ++i)
            for (int part = 0; part < 2; ++part)
                if (!Byte(&length) || !Skip(length))
                    return false;
        if (!Varint(&blocks))
            return false;
        for (uint64_t i = 0; i < blocks; ++i)
            if (!Byte(&length) || !Skip(length) || !SkipMetadata(depth - 1))
                return false;
        return true;
    }
    bool SkipAllMetadata() {
        uint64_t attributes, id;
        if (!Varint(&attributes))
            return false;
        for (uint64_t i = 0; i < attributes; ++i)
            if (!Varint(&id) || !SkipMetadata(32))
                return false;
        return SkipMetadata(32);
    }

private:
    const unsigned char *at, *end;
};

// False, with the reason, when the data's own counts of points, vertices or triangles pass the
// limit, or the bitstream is older than version 2.2 (whose counts are laid out otherwise). Data
// too short to hold its counts is left for the decoder to refuse.
bool DracoCountsWithin(const unsigned char* bytes, size_t size, uint64_t limit,
                       std::string* problem) {
    if (size < 11 || std::memcmp(bytes, "DRACO", 5) != 0)
        return true;
    DracoHeader header(bytes + 5, size - 5);
    uint32_t    major = 0, minor = 0, type = 0, method = 0, flags = 0;
    header.Byte(&major), header.Byte(&minor), header.Byte(&type), header.Byte(&method);
    header.Word(&flags, 2);
    if (major * 256 + minor < 2 * 256 + 2) {
        *problem = "Draco data of version " + std::to_string(major) + "." + std::to_string(minor) +
                   " is not read (2.2 and later are)";
        return false;
    }
    if ((flags & 0x8000) && !header.SkipAllMetadata())
        return true;
    uint64_t counts[2] = {0, 0};
    uint32_t word;
    if (type == draco::POINT_CLOUD) {
        if (!header.Word(&word, 4))
            return true;
        counts[0] = word; // points, read unsigned: a negative count is beyond the limit
    } else if (method == draco::MESH_SEQUENTIAL_ENCODING) {
        if (!header.Varint(&counts[0]) || !header.Varint(&counts[1]))
            return true; // faces, points
    } else {
        uint32_t traversal;
        if (!header.Byte(&traversal) || !header.Varint(&counts[0]) || !header.Varint(&counts[1]))
            return true; // vertices, faces
    }
    if (counts[0] <= limit && counts[1] <= limit)
        return true;
    *problem = "the Draco data claims " + std::to_string(std::max(counts[0], counts[1])) +
               " vertices or triangles, beyond the limit of " + std::to_string(limit);
    return false;
}

// One component of type T as the glTF accessor reads it: normalized bytes and shorts map to
// 0..1 (unsigned) or -1..1 (signed, the most negative value clamped), anything else as it is.
template <typename T> float ComponentValue(const uint8_t* at, bool normalized) {
    T value;
    std::memcpy(&value, at, sizeof value);
    if (!normalized || !std::is_integral<T>::value || sizeof(T) > 2)
        return static_cast<float>(value);
    const float most = static_cast<float>(std::numeric_limits<T>::max());
    const float scaled = static_cast<float>(value) / most;
    return scaled < -1.0f ? -1.0f : scaled;
}

template <typename T>
bool ConvertValues(const draco::PointAttribute& attribute, uint64_t points, bool normalized,
                   float* out) {
    const uint32_t                     components = attribute.num_components();
    const uint8_t*                     begin = attribute.buffer()->data();
    const uint8_t*                     end = begin + attribute.buffer()->data_size();
    const size_t                       bytes = components * sizeof(T);
    const bool                         identity = attribute.is_mapping_identity();
    const draco::PointIndex::ValueType mapped = attribute.indices_map_size();
    for (uint64_t point = 0; point < points; ++point) {
        if (!identity && point >= mapped)
            return false;
        const draco::AttributeValueIndex value =
            attribute.mapped_index(draco::PointIndex(static_cast<uint32_t>(point)));
        if (value.value() >= attribute.size())
            return false;
        const uint8_t* at = attribute.GetAddress(value);
        if (at < begin || at > end || static_cast<size_t>(end - at) < bytes)
            return false;
        for (uint32_t c = 0; c < components; ++c)
            out[point * components + c] = ComponentValue<T>(at + c * sizeof(T), normalized);
    }
    return true;
}

// The attribute's values for every point as floats; false for a data type glTF has no accessor
// for, or values the decoder left out of its buffer.
bool ReadAttribute(const draco::PointAttribute& attribute, uint64_t points, bool normalized,
                   float* out) {
    switch (attribute.data_type()) {
    case draco::DT_INT8:
        return ConvertValues<int8_t>(attribute, points, normalized, out);
    case draco::DT_UINT8:
        return ConvertValues<uint8_t>(attribute, points, normalized, out);
    case draco::DT_INT16:
        return ConvertValues<int16_t>(attribute, points, normalized, out);
    case draco::DT_UINT16:
        return ConvertValues<uint16_t>(attribute, points, normalized, out);
    case draco::DT_UINT32:
        return ConvertValues<uint32_t>(attribute, points, normalized, out);
    case draco::DT_FLOAT32:
        return ConvertValues<float>(attribute, points, normalized, out);
    default:
        return false;
    }
}

bool ReadAttributes(const draco::PointCloud& cloud, const std::vector<DracoRequest>& requests,
                    DracoPrimitive* out, std::string* problem) {
    for (const DracoRequest& request : requests) {
        const draco::PointAttribute* attribute =
            request.id < 0 ? nullptr : cloud.GetAttributeByUniqueId(request.id);
        if (!attribute) {
            *problem = "no compressed attribute has the id " + std::to_string(request.id) +
                       " given for " + request.name;
            return false;
        }
        DracoAttribute decoded;
        decoded.name = request.name;
        decoded.components = attribute->num_components();
        if (decoded.components == 0 || decoded.components > 16) {
            *problem = "the compressed attribute " + request.name + " has " +
                       std::to_string(decoded.components) + " components";
            return false;
        }
        decoded.values.resize(out->vertexCount * decoded.components);
        if (!ReadAttribute(*attribute, out->vertexCount, request.normalized,
                           decoded.values.data())) {
            *problem = "the compressed attribute " + request.name + " cannot be read";
            return false;
        }
        out->attributes.push_back(std::move(decoded));
    }
    return true;
}

bool ReadFaces(const draco::Mesh& mesh, DracoPrimitive* out, std::string* problem) {
    out->indices.resize(static_cast<size_t>(mesh.num_faces()) * 3);
    for (uint32_t f = 0; f < mesh.num_faces(); ++f) {
        const draco::Mesh::Face& face = mesh.face(draco::FaceIndex(f));
        for (int corner = 0; corner < 3; ++corner) {
            const uint32_t point = face[corner].value();
            if (point >= out->vertexCount) {
                *problem = "a compressed triangle names a vertex beyond the " +
                           std::to_string(out->vertexCount) + " decoded";
                return false;
            }
            out->indices[f * 3 + corner] = point;
        }
    }
    return true;
}

} // namespace

bool DecodeMeshoptView(const unsigned char* source, size_t size, uint64_t count, uint64_t stride,
                       const std::string& mode, const std::string& filter, uint64_t limit,
                       std::vector<unsigned char>* out, std::string* problem) {
    const MeshoptMode   modeValue = ModeNamed(mode);
    const MeshoptFilter filterValue = FilterNamed(filter);
    if (modeValue == MeshoptMode::Unknown) {
        *problem = "unknown meshopt compression mode \"" + mode + "\"";
        return false;
    }
    if (filterValue == MeshoptFilter::Unknown) {
        *problem = "unknown meshopt compression filter \"" + filter + "\"";
        return false;
    }
    if (!StrideAllowed(modeValue, filterValue, count, stride)) {
        *problem = "meshopt " + mode + " data with filter " + (filter.empty() ? "NONE" : filter) +
                   " cannot have " + std::to_string(count) + " elements of stride " +
                   std::to_string(stride);
        return false;
    }
    if (count > limit) {
        *problem = "meshopt data of " + std::to_string(count) +
                   " elements is beyond the limit of " + std::to_string(limit);
        return false;
    }
    if (!SizeCanHold(modeValue, count, stride, size)) {
        *problem = "meshopt data of " + std::to_string(size) + " bytes cannot hold " +
                   std::to_string(count) + " elements";
        return false;
    }
    std::vector<unsigned char> decoded(count * stride);
    if (DecodeMeshoptBytes(modeValue, decoded.data(), count, stride, source, size) != 0) {
        *problem = "meshopt " + mode + " data is malformed";
        return false;
    }
    ApplyFilter(filterValue, decoded.data(), count, stride);
    out->swap(decoded);
    return true;
}

bool DecodeDracoPrimitive(const unsigned char* bytes, size_t size,
                          const std::vector<DracoRequest>& requests, uint64_t limit,
                          DracoPrimitive* out, std::string* problem) {
    if (!DracoCountsWithin(bytes, size, limit, problem))
        return false;
    draco::DecoderBuffer buffer;
    buffer.Init(reinterpret_cast<const char*>(bytes), size);
    auto type = draco::Decoder::GetEncodedGeometryType(&buffer);
    if (!type.ok() ||
        (type.value() != draco::TRIANGULAR_MESH && type.value() != draco::POINT_CLOUD)) {
        *problem = "the Draco data is neither a mesh nor a point cloud";
        return false;
    }
    draco::Decoder                     decoder;
    std::unique_ptr<draco::PointCloud> cloud;
    const draco::Mesh*                 mesh = nullptr;
    if (type.value() == draco::TRIANGULAR_MESH) {
        auto decoded = decoder.DecodeMeshFromBuffer(&buffer);
        if (decoded.ok()) {
            mesh = decoded.value().get();
            cloud = std::move(decoded).value();
        }
    } else {
        auto decoded = decoder.DecodePointCloudFromBuffer(&buffer);
        if (decoded.ok())
            cloud = std::move(decoded).value();
    }
    if (!cloud) {
        *problem = "the Draco decoder refuses the data";
        return false;
    }
    const uint64_t faces = mesh ? mesh->num_faces() : 0;
    if (cloud->num_points() > limit || faces > limit) {
        *problem = "the Draco data holds " + std::to_string(cloud->num_points()) +
                   " vertices and " + std::to_string(faces) + " triangles, beyond the limit of " +
                   std::to_string(limit);
        return false;
    }
    DracoPrimitive primitive;
    primitive.vertexCount = cloud->num_points();
    if ((mesh && !ReadFaces(*mesh, &primitive, problem)) ||
        !ReadAttributes(*cloud, requests, &primitive, problem))
        return false;
    *out = std::move(primitive);
    return true;
}
