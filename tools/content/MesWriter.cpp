// The .MES writer: one function per record kind, in file order, then the extras block when the
// scene calls for one.
#include "tools/content/MesWriter.h"

#include "io/MesFormat.h"
#include "tools/content/FileBytes.h"

#include <cstddef>
#include <cstdint>

namespace {

static_assert(MesAlphaOpaque == mesAlphaOpaque && MesAlphaMask == mesAlphaMask &&
                  MesAlphaBlend == mesAlphaBlend,
              "the tools' alpha modes are the format's");

bool Count(ByteOut& out, size_t count, const std::string& what, std::string* problem) {
    if (count > INT32_MAX) {
        *problem = what + " holds more than 2^31 - 1 entries";
        return false;
    }
    out.I32(static_cast<int32_t>(count));
    return true;
}

void Pose(ByteOut& out, const PoseKey& pose) {
    out.F32(pose.position.x), out.F32(pose.position.y), out.F32(pose.position.z);
    out.F32(pose.rotation.x), out.F32(pose.rotation.y), out.F32(pose.rotation.z);
    out.F32(pose.rotation.w);
}

void Material(ByteOut& out, const MesMaterial& material) {
    out.Text(material.name);
    out.F32s(material.ambient, 4);
    out.F32s(material.diffuse, 4);
    out.F32s(material.specular, 4);
    out.F32(material.shininess);
    out.Text(material.texture);
}

bool FaceGroup(ByteOut& out, const MesFaceGroup& group, std::string* problem) {
    out.Text(group.material);
    if (!Count(out, group.faces.size(), "a face group", problem))
        return false;
    for (const std::vector<int32_t>& face : group.faces) {
        if (!Count(out, face.size(), "a face", problem))
            return false;
        out.I32s(face.data(), face.size());
    }
    return true;
}

bool Mesh(ByteOut& out, const MesMesh& mesh, std::string* problem) {
    if (mesh.vertexNodes.size() != mesh.vertices.size()) {
        *problem = "mesh \"" + mesh.name + "\" has " + std::to_string(mesh.vertices.size()) +
                   " vertices but " + std::to_string(mesh.vertexNodes.size()) + " node indices";
        return false;
    }
    out.Text(mesh.name);
    if (!Count(out, mesh.vertices.size(), "mesh \"" + mesh.name + "\"", problem))
        return false;
    // A vertex is its eight fields in file order without padding, so on a little-endian host
    // the array is the records as they are written.
    static_assert(sizeof(MeshVertex) == mesVertexBytes && offsetof(MeshVertex, z) == 28,
                  "eight floats");
    if (LittleEndianHost()) {
        if (!mesh.vertices.empty())
            out.Raw(mesh.vertices.data(), mesh.vertices.size() * sizeof(MeshVertex));
    } else {
        for (const MeshVertex& v : mesh.vertices) {
            const float fields[8] = {v.s, v.t, v.nx, v.ny, v.nz, v.x, v.y, v.z};
            out.F32s(fields, 8);
        }
    }
    out.I32s(mesh.vertexNodes.data(), mesh.vertexNodes.size());
    if (!Count(out, mesh.faceGroups.size(), "mesh \"" + mesh.name + "\"", problem))
        return false;
    for (const MesFaceGroup& group : mesh.faceGroups) {
        if (!FaceGroup(out, group, problem))
            return false;
    }
    return true;
}

bool HasColours(const MesMesh& mesh) {
    return !mesh.colours.empty();
}

// The MATL chunk's records: one for each material whose extras are not the default.
void MaterialRecords(ByteOut& out, const MesScene& scene) {
    for (size_t i = 0; i < scene.materials.size(); ++i) {
        const MesMaterialExtras& e = scene.materials[i].extras;
        if (e.IsDefault())
            continue;
        out.I32(static_cast<int32_t>(i));
        out.U8(e.alphaMode);
        out.F32(e.alphaCutoff);
        out.F32s(e.emissive, 3);
        out.U8(static_cast<uint8_t>((e.unlit ? mesFlagUnlit : 0) |
                                    (e.oneSided ? mesFlagOneSided : 0)));
    }
}

void ColourRecord(ByteOut& out, const MesMesh& mesh) {
    out.U32s(mesh.colours.data(), mesh.colours.size());
}

void Vectors(ByteOut& out, const std::vector<Vector3>& vectors) {
    for (const Vector3& v : vectors)
        out.F32(v.x), out.F32(v.y), out.F32(v.z);
}

void SkinRecord(ByteOut& out, const MesMesh& mesh) {
    const MesSkin& skin = mesh.skin;
    out.I32(static_cast<int32_t>(skin.joints.size()));
    for (const MesSkinJoint& joint : skin.joints) {
        out.I32(joint.node);
        out.F32s(joint.bind, 12);
    }
    for (size_t v = 0; v < skin.positions.size(); ++v) {
        const Vector3 &p = skin.positions[v], &n = skin.normals[v];
        const float    fields[6] = {p.x, p.y, p.z, n.x, n.y, n.z};
        out.F32s(fields, 6);
    }
    for (const MesInfluence& influence : skin.influences) {
        for (uint16_t joint : influence.joints)
            out.U16(joint);
        out.F32s(influence.weights, 4);
    }
}

void MorphRecord(ByteOut& out, const MesMesh& mesh) {
    const MesMorphs& morphs = mesh.morphs;
    out.I32(static_cast<int32_t>(morphs.weights.size()));
    out.F32s(morphs.weights.data(), morphs.weights.size());
    out.U8(morphs.normals.empty() ? 0 : mesMorphNormals);
    Vectors(out, morphs.positions);
    Vectors(out, morphs.normals);
}

void PrimitiveRecord(ByteOut& out, const MesMesh& mesh) {
    const MesPrimitives& primitives = mesh.primitives;
    out.U8(primitives.kind);
    out.I32(primitives.material);
    out.I32(static_cast<int32_t>(primitives.indices.size()));
    out.I32s(primitives.indices.data(), primitives.indices.size());
}

// One chunk of per-mesh records: which meshes have one, the bytes of a record after its mesh
// index and vertex count (or, for PRIM, after its mesh index alone), the record's writer, and
// what a mismatch of its lists says.
struct MeshChunk {
    const char* id;
    bool (*has)(const MesMesh&);
    // The record's bytes after the mesh index; -1 when its lists do not match the vertices.
    int64_t (*bytes)(const MesMesh&);
    void (*write)(ByteOut&, const MesMesh&);
    bool        withVertexCount; // the record's mesh index is followed by the mesh's vertex count
    const char* what;            // names the lists in problems
    size_t (*listSize)(const MesMesh&); // the entries of the list that must match the vertices
};

int64_t ColourBytes(const MesMesh& mesh) {
    return mesh.colours.size() == mesh.vertices.size()
               ? 4 + mesColourBytes * int64_t(mesh.colours.size())
               : -1;
}

int64_t SkinBytes(const MesMesh& mesh) {
    const MesSkin& skin = mesh.skin;
    size_t         v = mesh.vertices.size();
    if (skin.positions.size() != v || skin.normals.size() != v || skin.influences.size() != v)
        return -1;
    return 4 + 4 + mesSkinJointBytes * int64_t(skin.joints.size()) +
           (mesSkinVertexBytes + mesSkinInfluenceBytes) * int64_t(v);
}

int64_t MorphBytes(const MesMesh& mesh) {
    const MesMorphs& morphs = mesh.morphs;
    int64_t          offsets = int64_t(morphs.weights.size()) * int64_t(mesh.vertices.size());
    if (int64_t(morphs.positions.size()) != offsets ||
        (!morphs.normals.empty() && int64_t(morphs.normals.size()) != offsets))
        return -1;
    return 4 + 4 + 4 * int64_t(morphs.weights.size()) + 1 +
           12 * offsets * (morphs.normals.empty() ? 1 : 2);
}

int64_t PrimitiveBytes(const MesMesh& mesh) {
    return 1 + 4 + 4 + 4 * int64_t(mesh.primitives.indices.size());
}

const MeshChunk meshChunks[] = {
    {mesChunkColours, HasColours, ColourBytes, ColourRecord, true, "colours",
     [](const MesMesh& m) { return m.colours.size(); }},
    {mesChunkSkins, [](const MesMesh& m) { return !m.skin.joints.empty(); }, SkinBytes, SkinRecord,
     true, "skin vertices", [](const MesMesh& m) { return m.skin.positions.size(); }},
    {mesChunkMorphs, [](const MesMesh& m) { return !m.morphs.weights.empty(); }, MorphBytes,
     MorphRecord, true, "morph offsets",
     [](const MesMesh& m) { return m.morphs.positions.size(); }},
    {mesChunkPrimitives, [](const MesMesh& m) { return m.primitives.kind != 0; }, PrimitiveBytes,
     PrimitiveRecord, false, "primitives", nullptr},
};

// A chunk's payload size and record count, or false with the problem.
struct ChunkSize {
    int64_t bytes = 4, records = 0; // the payload starts with its count
};

bool SizeMeshChunk(const MeshChunk& chunk, const MesScene& scene, ChunkSize* size,
                   std::string* problem) {
    for (const MesMesh& mesh : scene.meshes) {
        if (!chunk.has(mesh))
            continue;
        int64_t bytes = chunk.bytes(mesh);
        if (bytes < 0) {
            *problem = "mesh \"" + mesh.name + "\" has " + std::to_string(mesh.vertices.size()) +
                       " vertices but " + std::to_string(chunk.listSize(mesh)) + " " + chunk.what;
            return false;
        }
        ++size->records, size->bytes += 4 + bytes;
    }
    if (size->bytes > UINT32_MAX) {
        *problem = std::string("the ") + chunk.what + " take more than 2^32 - 1 bytes";
        return false;
    }
    return true;
}

void MeshChunkOut(ByteOut& out, const MeshChunk& chunk, const MesScene& scene,
                  const ChunkSize& size) {
    out.Raw(chunk.id, mesChunkIdLength);
    out.U32(uint32_t(size.bytes));
    out.I32(int32_t(size.records));
    for (size_t i = 0; i < scene.meshes.size(); ++i) {
        const MesMesh& mesh = scene.meshes[i];
        if (!chunk.has(mesh))
            continue;
        out.I32(static_cast<int32_t>(i));
        if (chunk.withVertexCount)
            out.I32(static_cast<int32_t>(mesh.vertices.size()));
        chunk.write(out, mesh);
    }
}

// The extras block, when some material's extras differ from the default or some mesh has
// colours, a skin, morph targets or primitives; nothing otherwise, so that such a scene's file
// is what it was before the block.
bool Extras(ByteOut& out, const MesScene& scene, std::string* problem) {
    ChunkSize materials;
    for (const MesMaterial& material : scene.materials) {
        if (!material.extras.IsDefault())
            ++materials.records, materials.bytes += mesMaterialExtrasBytes;
    }
    constexpr size_t meshChunkCount = sizeof meshChunks / sizeof meshChunks[0];
    ChunkSize        sizes[meshChunkCount];
    int32_t          chunks = materials.records > 0;
    for (size_t c = 0; c < meshChunkCount; ++c) {
        if (!SizeMeshChunk(meshChunks[c], scene, &sizes[c], problem))
            return false;
        chunks += sizes[c].records > 0;
    }
    if (chunks == 0)
        return true;
    out.Text(mesExtrasTag);
    out.I32(mesExtrasVersion);
    out.I32(chunks);
    if (materials.records > 0) {
        out.Raw(mesChunkMaterials, mesChunkIdLength);
        out.U32(uint32_t(materials.bytes));
        out.I32(int32_t(materials.records));
        MaterialRecords(out, scene);
    }
    for (size_t c = 0; c < meshChunkCount; ++c) {
        if (sizes[c].records > 0)
            MeshChunkOut(out, meshChunks[c], scene, sizes[c]);
    }
    return true;
}

// The whole file into out; false with the problem when the scene cannot be represented.
bool Lay(ByteOut& out, const MesScene& scene, std::string* problem) {
    out.Text(mesTag);
    out.I32(mesVersion);
    if (!Count(out, scene.materials.size(), "the material list", problem))
        return false;
    for (const MesMaterial& material : scene.materials)
        Material(out, material);
    if (!Count(out, scene.nodes.size(), "the node list", problem))
        return false;
    for (const MesNode& node : scene.nodes) {
        out.Text(node.name);
        out.I32(node.parent);
        Pose(out, node.pose);
    }
    if (!Count(out, scene.meshes.size(), "the mesh list", problem))
        return false;
    for (const MesMesh& mesh : scene.meshes) {
        if (!Mesh(out, mesh, problem))
            return false;
    }
    if (!Extras(out, scene, problem))
        return false;
    if (out.Failed()) {
        *problem = "a name is longer than 255 characters";
        return false;
    }
    return true;
}

} // namespace

// A counting pass sizes the file, so the bytes are laid out once into one allocation.
bool EncodeMes(const MesScene& scene, std::vector<uint8_t>* bytes, std::string* problem) {
    ByteOut size = ByteOut::Counting();
    if (!Lay(size, scene, problem))
        return false;
    ByteOut out;
    out.Reserve(size.Size());
    Lay(out, scene, problem);
    out.Take(bytes);
    return true;
}

bool WriteMes(const char* path, const MesScene& scene, std::string* problem) {
    std::vector<uint8_t> bytes;
    return EncodeMes(scene, &bytes, problem) && WriteWholeFile(path, bytes, problem);
}

bool WriteMes(StagedFiles* files, const std::string& path, const MesScene& scene,
              std::string* problem) {
    std::vector<uint8_t> bytes;
    return EncodeMes(scene, &bytes, problem) && files->Write(path, bytes, problem);
}
