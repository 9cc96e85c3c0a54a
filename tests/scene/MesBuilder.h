// Builds mesh scene files (.MES) for tests, field by field, with the extras block after them when
// the scene has one, and remembers where each count, parent, index and extras field landed so
// that a test can overwrite one field of a valid file.
#pragma once

#include "io/MesFormat.h"
#include "math/Types.h"
#include "support/TempFile.h"

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct MesMaterial {
    std::string name;
    std::string texture; // empty: no texture
    float       ambient[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    float       diffuse[4] = {0.4f, 0.5f, 0.6f, 1.0f};
    float       specular[4] = {0.7f, 0.8f, 0.9f, 1.0f};
    float       shininess = 12.0f;
};

struct MesNode {
    std::string name;
    int32_t     parent = -1;
    PoseKey     pose = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
};

struct MesGroup {
    std::string                       material;
    std::vector<std::vector<int32_t>> faces; // each face's indices
};

struct MesMesh {
    std::string             name;
    std::vector<MeshVertex> vertices;
    std::vector<int32_t>    vertexNodes; // one per vertex
    std::vector<MesGroup>   groups;
};

// One record of the extras block's MATL chunk.
struct MesMaterialRecord {
    int32_t material = 0;
    uint8_t alphaMode = mesAlphaOpaque;
    float   alphaCutoff = 0.5f;
    float   emissive[3] = {0.0f, 0.0f, 0.0f};
    uint8_t flags = 0; // mesFlagUnlit, mesFlagOneSided
};

// One record of the VCOL chunk: red, green, blue, alpha per vertex; vertexCount -1 writes
// rgba.size() / 4.
struct MesColourRecord {
    int32_t              mesh = 0;
    std::vector<uint8_t> rgba;
    int32_t              vertexCount = -1;
};

// The extras block: the MATL chunk when it has records, then the VCOL chunk when it has records,
// then the other chunks as given (id and payload).
struct MesExtras {
    std::string                                               tag = mesExtrasTag;
    int32_t                                                   version = mesExtrasVersion;
    std::vector<MesMaterialRecord>                            materials;
    std::vector<MesColourRecord>                              colours;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> others;
};

struct MesScene {
    std::string              tag = mesTag;
    int32_t                  version = mesVersion;
    std::vector<MesMaterial> materials;
    std::vector<MesNode>     nodes;
    std::vector<MesMesh>     meshes;
    std::optional<MesExtras> extras; // the block after the last mesh, when there is one
};

// The file's bytes and the offsets of its patchable fields, named "nodeCount", "meshCount",
// "materialCount", "node1.parent", "mesh0.vertexCount", "mesh0.vertexNode2",
// "mesh0.groupCount", "mesh0.group1.faceCount", "mesh0.group1.face0.indexCount",
// "mesh0.group1.face0.index2", ...; in the extras block "extras" (its tag), "extras.version",
// "extras.chunkCount", "MATL.size", "MATL.count", "MATL.record1.material",
// "MATL.record1.alphaMode" (a byte), "MATL.record1.cutoff", "MATL.record1.emissive",
// "MATL.record1.flags" (a byte), "VCOL.size", "VCOL.count", "VCOL.record0.mesh",
// "VCOL.record0.vertexCount", "VCOL.record0.colours", and each chunk's id as "<id>.id".
struct MesFile {
    std::vector<uint8_t>          bytes;
    std::map<std::string, size_t> at;

    MesFile& Patch(const std::string& field, int32_t value) {
        std::memcpy(&bytes.at(at.at(field)), &value, 4);
        return *this;
    }
    MesFile& PatchFloat(const std::string& field, float value) {
        std::memcpy(&bytes.at(at.at(field)), &value, 4);
        return *this;
    }
    MesFile& PatchByte(const std::string& field, uint8_t value) {
        bytes.at(at.at(field)) = value;
        return *this;
    }
};

inline MeshVertex MakeVertex(float seed) {
    return MeshVertex{seed, seed + 0.5f, 0.0f, 0.0f, 1.0f, seed, seed * 2, seed * 3};
}

// A grey untextured material (diffuse 0.8, no specular) and one mesh "quad" on the one node
// "turning": a quad over [-halfWidth, halfWidth] x [-1, 1] at z = 0 facing +z, wound clockwise
// seen from +z. Lit, its shading shows where the node has turned it.
inline MesScene GreyQuadOnATurningNode(float halfWidth) {
    MesScene scene;
    scene.materials = {{"grey", ""}};
    for (int i = 0; i < 3; ++i)
        scene.materials[0].diffuse[i] = 0.8f, scene.materials[0].specular[i] = 0.0f;
    scene.nodes = {{"turning", -1}};
    MesMesh mesh;
    mesh.name = "quad";
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& c : corners) {
        mesh.vertices.push_back(MeshVertex{0, 0, 0, 0, 1, c[0] * halfWidth, c[1], 0});
        mesh.vertexNodes.push_back(0);
    }
    mesh.groups.push_back({"grey", {{0, 1, 2}, {0, 2, 3}}});
    scene.meshes = {mesh};
    return scene;
}

// The extras block onto w, each field marked in at by its offset in w.
inline void BuildExtras(const MesExtras& extras, ByteWriter& w, std::map<std::string, size_t>& at) {
    auto mark = [&](const std::string& field) { at[field] = w.bytes.size(); };
    mark("extras");
    w.Text(extras.tag);
    mark("extras.version");
    w.I32(extras.version);
    mark("extras.chunkCount");
    w.I32(static_cast<int32_t>(!extras.materials.empty() + !extras.colours.empty() +
                               extras.others.size()));
    auto chunk = [&](const std::string& id, const std::vector<uint8_t>& payload) {
        mark(id + ".id");
        w.Raw(id.data(), id.size());
        mark(id + ".size");
        w.U32(static_cast<uint32_t>(payload.size()));
        return w.bytes.size();
    };
    if (!extras.materials.empty()) {
        ByteWriter p;
        p.I32(static_cast<int32_t>(extras.materials.size()));
        for (const MesMaterialRecord& r : extras.materials)
            p.I32(r.material).U8(r.alphaMode).F32(r.alphaCutoff).Raw(r.emissive, 12).U8(r.flags);
        size_t start = chunk(mesChunkMaterials, p.bytes);
        at["MATL.count"] = start;
        for (size_t i = 0; i < extras.materials.size(); ++i) {
            std::string r = "MATL.record" + std::to_string(i);
            size_t      record = start + 4 + i * mesMaterialExtrasBytes;
            at[r + ".material"] = record, at[r + ".alphaMode"] = record + 4;
            at[r + ".cutoff"] = record + 5, at[r + ".emissive"] = record + 9;
            at[r + ".flags"] = record + 21;
        }
        w.Raw(p.bytes.data(), p.bytes.size());
    }
    if (!extras.colours.empty()) {
        ByteWriter p;
        p.I32(static_cast<int32_t>(extras.colours.size()));
        std::vector<size_t> records;
        for (const MesColourRecord& r : extras.colours) {
            records.push_back(p.bytes.size());
            int32_t count = r.vertexCount >= 0 ? r.vertexCount : int32_t(r.rgba.size() / 4);
            p.I32(r.mesh).I32(count).Raw(r.rgba.data(), r.rgba.size());
        }
        size_t start = chunk(mesChunkColours, p.bytes);
        at["VCOL.count"] = start;
        for (size_t i = 0; i < records.size(); ++i) {
            std::string r = "VCOL.record" + std::to_string(i);
            at[r + ".mesh"] = start + records[i], at[r + ".vertexCount"] = start + records[i] + 4;
            at[r + ".colours"] = start + records[i] + 8;
        }
        w.Raw(p.bytes.data(), p.bytes.size());
    }
    for (const auto& [id, payload] : extras.others) {
        chunk(id, payload);
        w.Raw(payload.data(), payload.size());
    }
}

inline MesFile BuildMes(const MesScene& scene) {
    MesFile    file;
    ByteWriter w;
    auto       mark = [&](const std::string& field) { file.at[field] = w.bytes.size(); };
    auto       count = [&](const std::string& field, size_t n) {
        mark(field);
        w.I32(static_cast<int32_t>(n));
    };
    w.Text(scene.tag).I32(scene.version);
    count("materialCount", scene.materials.size());
    for (const MesMaterial& m : scene.materials) {
        w.Text(m.name).Raw(m.ambient, 16).Raw(m.diffuse, 16).Raw(m.specular, 16).F32(m.shininess);
        w.Text(m.texture);
    }
    count("nodeCount", scene.nodes.size());
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        std::string n = "node" + std::to_string(i);
        w.Text(scene.nodes[i].name);
        mark(n + ".parent");
        w.I32(scene.nodes[i].parent).Raw(&scene.nodes[i].pose, sizeof(PoseKey));
    }
    count("meshCount", scene.meshes.size());
    for (size_t i = 0; i < scene.meshes.size(); ++i) {
        const MesMesh& mesh = scene.meshes[i];
        std::string    m = "mesh" + std::to_string(i);
        w.Text(mesh.name);
        count(m + ".vertexCount", mesh.vertices.size());
        w.Raw(mesh.vertices.data(), mesh.vertices.size() * sizeof(MeshVertex));
        for (size_t v = 0; v < mesh.vertexNodes.size(); ++v) {
            mark(m + ".vertexNode" + std::to_string(v));
            w.I32(mesh.vertexNodes[v]);
        }
        count(m + ".groupCount", mesh.groups.size());
        for (size_t g = 0; g < mesh.groups.size(); ++g) {
            std::string gn = m + ".group" + std::to_string(g);
            w.Text(mesh.groups[g].material);
            count(gn + ".faceCount", mesh.groups[g].faces.size());
            for (size_t f = 0; f < mesh.groups[g].faces.size(); ++f) {
                const std::vector<int32_t>& face = mesh.groups[g].faces[f];
                std::string                 fn = gn + ".face" + std::to_string(f);
                count(fn + ".indexCount", face.size());
                for (size_t k = 0; k < face.size(); ++k) {
                    mark(fn + ".index" + std::to_string(k));
                    w.I32(face[k]);
                }
            }
        }
    }
    if (scene.extras)
        BuildExtras(*scene.extras, w, file.at);
    file.bytes = w.bytes;
    return file;
}

// The same colour for each of count vertices.
inline std::vector<uint8_t> SameColour(size_t count, uint8_t r, uint8_t g, uint8_t b,
                                       uint8_t a = 255) {
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < count; ++i)
        rgba.insert(rgba.end(), {r, g, b, a});
    return rgba;
}
