// Builds mesh scene files (.MES) for tests, field by field, and remembers where each count,
// parent and index landed so that a test can overwrite one field of a valid file.
#pragma once

#include "io/MesFormat.h"
#include "math/Types.h"
#include "support/TempFile.h"

#include <cstring>
#include <map>
#include <string>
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

struct MesScene {
    std::string              tag = mesTag;
    int32_t                  version = mesVersion;
    std::vector<MesMaterial> materials;
    std::vector<MesNode>     nodes;
    std::vector<MesMesh>     meshes;
};

// The file's bytes and the offsets of its patchable fields, named "nodeCount", "meshCount",
// "materialCount", "node1.parent", "mesh0.vertexCount", "mesh0.vertexNode2",
// "mesh0.groupCount", "mesh0.group1.faceCount", "mesh0.group1.face0.indexCount",
// "mesh0.group1.face0.index2", ...
struct MesFile {
    std::vector<uint8_t>          bytes;
    std::map<std::string, size_t> at;

    MesFile& Patch(const std::string& field, int32_t value) {
        std::memcpy(&bytes.at(at.at(field)), &value, 4);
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
    file.bytes = w.bytes;
    return file;
}
