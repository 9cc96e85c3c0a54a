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

// The MATL chunk: a record for each material whose extras are not the default.
void MaterialChunk(ByteOut& out, const MesScene& scene, uint32_t size, int32_t count) {
    out.Raw(mesChunkMaterials, mesChunkIdLength);
    out.U32(size);
    out.I32(count);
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

// The VCOL chunk: a record for each mesh with colours.
void ColourChunk(ByteOut& out, const MesScene& scene, uint32_t size, int32_t count) {
    out.Raw(mesChunkColours, mesChunkIdLength);
    out.U32(size);
    out.I32(count);
    for (size_t i = 0; i < scene.meshes.size(); ++i) {
        const MesMesh& mesh = scene.meshes[i];
        if (!HasColours(mesh))
            continue;
        out.I32(static_cast<int32_t>(i));
        out.I32(static_cast<int32_t>(mesh.vertices.size()));
        out.U32s(mesh.colours.data(), mesh.colours.size());
    }
}

// The extras block, when some material's extras differ from the default or some mesh has
// colours; nothing otherwise, so that such a scene's file is what it was before the block.
bool Extras(ByteOut& out, const MesScene& scene, std::string* problem) {
    int64_t materials = 0, meshes = 0;
    int64_t materialBytes = 4, colourBytes = 4; // the payloads, each starting with its count
    for (const MesMaterial& material : scene.materials) {
        if (!material.extras.IsDefault())
            ++materials, materialBytes += mesMaterialExtrasBytes;
    }
    for (const MesMesh& mesh : scene.meshes) {
        if (!HasColours(mesh))
            continue;
        if (mesh.colours.size() != mesh.vertices.size()) {
            *problem = "mesh \"" + mesh.name + "\" has " + std::to_string(mesh.vertices.size()) +
                       " vertices but " + std::to_string(mesh.colours.size()) + " colours";
            return false;
        }
        ++meshes;
        colourBytes += mesMinColoursBytes + mesColourBytes * int64_t(mesh.colours.size());
    }
    if (materialBytes > UINT32_MAX || colourBytes > UINT32_MAX) {
        *problem =
            std::string(materialBytes > UINT32_MAX ? "the material extras" : "the vertex colours") +
            " take more than 2^32 - 1 bytes";
        return false;
    }
    if (materials == 0 && meshes == 0)
        return true;
    out.Text(mesExtrasTag);
    out.I32(mesExtrasVersion);
    out.I32((materials > 0) + (meshes > 0));
    if (materials > 0)
        MaterialChunk(out, scene, uint32_t(materialBytes), int32_t(materials));
    if (meshes > 0)
        ColourChunk(out, scene, uint32_t(colourBytes), int32_t(meshes));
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
