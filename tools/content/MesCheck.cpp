// The .MES rules, record by record, with the byte offset of each problem.
#include "tools/content/MesCheck.h"

#include <cmath>
#include <cstring>

namespace {

const int32_t formatVersion = 100;
const size_t  nameLimit = 79;    // material, mesh and face-group material names
const size_t  textureLimit = 75; // texture names: the name, ".TGA" and a zero fit 80 characters
const int64_t nodeBytes = 33;    // a node record with an empty name
const int64_t vertexBytes = 36;  // the vertex and its node index
const int64_t minMeshBytes = 9;  // an empty name and two zero counts
const int64_t minGroupBytes = 5; // an empty name and a zero face count
const int64_t minFaceBytes = 4;  // a zero index count
const float   unitTolerance = 1e-3f;

// A cursor over the file's bytes that ends the walk, with a problem, where the file ends early.
struct Walk {
    const std::vector<uint8_t>& bytes;
    std::vector<std::string>*   problems;
    size_t                      at = 0;

    void Problem(const std::string& place, size_t offset, const std::string& text) {
        problems->push_back(place + " at byte " + std::to_string(offset) + ": " + text);
    }
    int64_t Left() const { return static_cast<int64_t>(bytes.size() - at); }
    bool    Need(size_t count, const std::string& place, const char* what) {
           if (bytes.size() - at >= count)
            return true;
        Problem(place, at,
                   std::string("the file ends early (") + what + " needs " + std::to_string(count) +
                       " bytes, " + std::to_string(bytes.size() - at) + " left)");
           return false;
    }
    bool Word(int32_t* value, const std::string& place, const char* what) {
        if (!Need(4, place, what))
            return false;
        uint32_t v = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                     static_cast<uint32_t>(bytes[at + 3]) << 24;
        std::memcpy(value, &v, 4);
        at += 4;
        return true;
    }
    bool Float(float* value, const std::string& place, const char* what) {
        int32_t word;
        if (!Word(&word, place, what))
            return false;
        std::memcpy(value, &word, 4);
        return true;
    }
    bool Floats(float* values, int count, const std::string& place, const char* what) {
        for (int i = 0; i < count; ++i) {
            if (!Float(&values[i], place, what))
                return false;
        }
        return true;
    }
    // A length byte and its characters; a name over limit is listed and still read.
    bool Text(std::string* text, size_t limit, const std::string& place, const char* what) {
        size_t start = at;
        if (!Need(1, place, what) || !Need(1 + size_t{bytes[at]}, place, what))
            return false;
        size_t length = bytes[at];
        text->assign(bytes.begin() + at + 1, bytes.begin() + at + 1 + length);
        at += 1 + length;
        if (length > limit)
            Problem(place, start,
                    std::string(what) + " is " + std::to_string(length) +
                        " characters long (at most " + std::to_string(limit) + ")");
        return true;
    }
    // A count that sizes a run of records of at least least bytes each: never negative, and the
    // records must fit in the bytes left.
    bool Count(int32_t* count, int64_t least, const std::string& place, const char* what) {
        size_t start = at;
        if (!Word(count, place, what))
            return false;
        if (*count < 0) {
            Problem(place, start,
                    std::string(what) + " " + std::to_string(*count) + " is negative");
            return false;
        }
        if (*count * least > Left()) {
            Problem(place, start,
                    std::string(what) + " " + std::to_string(*count) + " needs at least " +
                        std::to_string(*count * least) + " bytes, " + std::to_string(Left()) +
                        " left");
            return false;
        }
        return true;
    }
};

// A problem that may repeat within one record: named at its first place, with a count.
struct Repeated {
    std::string place, text;
    size_t      offset = 0, count = 0;

    void Add(const std::string& where, size_t at, const std::string& what) {
        if (count++ == 0)
            place = where, offset = at, text = what;
    }
    void Report(Walk& in, const char* kind) {
        if (count > 1)
            text += " (" + std::to_string(count) + " " + kind + " in all)";
        if (count > 0)
            in.Problem(place, offset, text);
    }
};

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

bool IsUnit(const Quaternion& q) {
    float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return std::fabs(length - 1.0f) <= unitTolerance; // false for NaN too
}

bool Header(Walk& in) {
    std::string tag;
    if (!in.Text(&tag, 255, "header", "tag"))
        return false;
    if (tag.size() < 4 || tag.compare(0, 4, "RIFF") != 0) {
        in.Problem("header", 0, "bad tag " + Quoted(tag) + " (expected \"RIFF\")");
        return false;
    }
    size_t  versionAt = in.at;
    int32_t version = 0;
    if (!in.Word(&version, "header", "version"))
        return false;
    if (version != formatVersion) {
        in.Problem("header", versionAt,
                   "bad version " + std::to_string(version) + " (expected 100)");
        return false;
    }
    return true;
}

bool Material(Walk& in, int32_t index, MesMaterial* m) {
    std::string place = "material " + std::to_string(index);
    if (!in.Text(&m->name, nameLimit, place, "material name"))
        return false;
    place += " " + Quoted(m->name);
    return in.Floats(m->ambient, 4, place, "ambient colour") &&
           in.Floats(m->diffuse, 4, place, "diffuse colour") &&
           in.Floats(m->specular, 4, place, "specular colour") &&
           in.Float(&m->shininess, place, "shininess") &&
           in.Text(&m->texture, textureLimit, place, "texture name");
}

bool Materials(Walk& in, MesScene* scene) {
    size_t  countAt = in.at;
    int32_t count = 0;
    if (!in.Word(&count, "material list", "material count"))
        return false;
    if (count < 0) // the registry reads no material for it; the format still wants 0 or more
        in.Problem("material list", countAt,
                   "material count " + std::to_string(count) + " is negative (read as none)");
    for (int32_t i = 0; i < count; ++i) {
        scene->materials.emplace_back();
        if (!Material(in, i, &scene->materials.back()))
            return false;
    }
    return true;
}

bool Node(Walk& in, int32_t index, MesNode* node) {
    std::string place = "node " + std::to_string(index);
    if (!in.Text(&node->name, 255, place, "node name"))
        return false;
    place += " " + Quoted(node->name);
    size_t parentAt = in.at;
    if (!in.Word(&node->parent, place, "parent"))
        return false;
    if (node->parent < -1 || node->parent >= index)
        in.Problem(place, parentAt,
                   "parent " + std::to_string(node->parent) +
                       " is not -1 or an earlier node (-1 to " + std::to_string(index - 1) + ")");
    size_t   rotationAt = in.at + 12;
    Vector3& p = node->pose.position;
    if (!in.Float(&p.x, place, "rest position") || !in.Float(&p.y, place, "rest position") ||
        !in.Float(&p.z, place, "rest position"))
        return false;
    Quaternion& q = node->pose.rotation;
    if (!in.Float(&q.x, place, "rest rotation") || !in.Float(&q.y, place, "rest rotation") ||
        !in.Float(&q.z, place, "rest rotation") || !in.Float(&q.w, place, "rest rotation"))
        return false;
    if (!IsUnit(q))
        in.Problem(place, rotationAt, "rest rotation is not a unit quaternion");
    return true;
}

bool Nodes(Walk& in, MesScene* scene) {
    int32_t count = 0;
    if (!in.Count(&count, nodeBytes, "node list", "node count"))
        return false;
    scene->nodes.resize(count);
    for (int32_t i = 0; i < count; ++i) {
        if (!Node(in, i, &scene->nodes[i]))
            return false;
    }
    return true;
}

bool Vertices(Walk& in, const std::string& place, int32_t nodeCount, MesMesh* mesh) {
    int32_t count = 0;
    if (!in.Count(&count, vertexBytes, place, "vertex count"))
        return false;
    mesh->vertices.resize(count);
    mesh->vertexNodes.resize(count);
    for (MeshVertex& v : mesh->vertices) {
        float* fields[8] = {&v.s, &v.t, &v.nx, &v.ny, &v.nz, &v.x, &v.y, &v.z};
        for (float* field : fields)
            in.Float(field, place, "vertex"); // the count was checked against the bytes left
    }
    Repeated badNode;
    for (int32_t i = 0; i < count; ++i) {
        size_t at = in.at;
        in.Word(&mesh->vertexNodes[i], place, "vertex node index");
        int32_t node = mesh->vertexNodes[i];
        if (node < 0 || node >= nodeCount)
            badNode.Add(place + ", vertex " + std::to_string(i), at,
                        "node index " + std::to_string(node) + " out of range (0 to " +
                            std::to_string(nodeCount - 1) + ")");
    }
    badNode.Report(in, "vertices");
    return true;
}

// Triangles whose corners turn counter-clockwise about all three of their vertex normals: their
// visible side would be culled.
void CheckWinding(Walk& in, const std::string& place, size_t at, const MesMesh& mesh,
                  const std::vector<int32_t>& face, Repeated* wound) {
    int32_t count = static_cast<int32_t>(mesh.vertices.size());
    for (size_t i = 0; i + 2 < face.size(); i += 3) {
        if (face[i] < 0 || face[i] >= count || face[i + 1] < 0 || face[i + 1] >= count ||
            face[i + 2] < 0 || face[i + 2] >= count)
            continue;
        const MeshVertex* v[3] = {&mesh.vertices[face[i]], &mesh.vertices[face[i + 1]],
                                  &mesh.vertices[face[i + 2]]};
        float             ax = v[1]->x - v[0]->x, ay = v[1]->y - v[0]->y, az = v[1]->z - v[0]->z;
        float             bx = v[2]->x - v[0]->x, by = v[2]->y - v[0]->y, bz = v[2]->z - v[0]->z;
        float             nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
        bool              against = true;
        for (const MeshVertex* corner : v)
            against = against && nx * corner->nx + ny * corner->ny + nz * corner->nz > 0.0f;
        if (against)
            wound->Add(place + ", triangle " + std::to_string(i / 3), at + 4 + 4 * i,
                       "wound counter-clockwise about its vertex normals (culled when it faces "
                       "the viewer)");
    }
}

bool Face(Walk& in, const std::string& place, const MesMesh& mesh, std::vector<int32_t>* face,
          Repeated* badIndex, Repeated* wound) {
    size_t  countAt = in.at;
    int32_t count = 0;
    if (!in.Count(&count, 4, place, "index count"))
        return false;
    if (count % 3 != 0)
        in.Problem(place, countAt,
                   "index count " + std::to_string(count) + " is not a multiple of 3");
    face->resize(count);
    int32_t vertexCount = static_cast<int32_t>(mesh.vertices.size());
    for (int32_t i = 0; i < count; ++i) {
        size_t at = in.at;
        in.Word(&(*face)[i], place, "index");
        if ((*face)[i] < 0 || (*face)[i] >= vertexCount)
            badIndex->Add(place + ", index " + std::to_string(i), at,
                          "vertex index " + std::to_string((*face)[i]) + " out of range (0 to " +
                              std::to_string(vertexCount - 1) + ")");
    }
    CheckWinding(in, place, countAt, mesh, *face, wound);
    return true;
}

bool FaceGroup(Walk& in, const std::string& meshPlace, int32_t index, const MesScene& scene,
               const MesMesh& mesh, MesFaceGroup* group) {
    std::string place = meshPlace + ", face group " + std::to_string(index);
    size_t      nameAt = in.at;
    if (!in.Text(&group->material, nameLimit, place, "material name"))
        return false;
    bool known = false;
    for (const MesMaterial& material : scene.materials)
        known = known || material.name == group->material;
    if (!known)
        in.Problem(place, nameAt, "material " + Quoted(group->material) + " is not in the file");
    int32_t count = 0;
    if (!in.Count(&count, minFaceBytes, place, "face count"))
        return false;
    group->faces.resize(count);
    Repeated badIndex, wound;
    for (int32_t i = 0; i < count; ++i) {
        if (!Face(in, place + ", face " + std::to_string(i), mesh, &group->faces[i], &badIndex,
                  &wound))
            return false;
    }
    badIndex.Report(in, "indices");
    wound.Report(in, "triangles");
    return true;
}

bool Mesh(Walk& in, int32_t index, MesScene* scene, MesMesh* mesh) {
    std::string place = "mesh " + std::to_string(index);
    if (!in.Text(&mesh->name, nameLimit, place, "mesh name"))
        return false;
    place += " " + Quoted(mesh->name);
    int32_t groups = 0;
    if (!Vertices(in, place, static_cast<int32_t>(scene->nodes.size()), mesh) ||
        !in.Count(&groups, minGroupBytes, place, "face-group count"))
        return false;
    mesh->faceGroups.resize(groups);
    for (int32_t i = 0; i < groups; ++i) {
        if (!FaceGroup(in, place, i, *scene, *mesh, &mesh->faceGroups[i]))
            return false;
    }
    return true;
}

bool Meshes(Walk& in, MesScene* scene) {
    int32_t count = 0;
    if (!in.Count(&count, minMeshBytes, "mesh list", "mesh count"))
        return false;
    scene->meshes.resize(count);
    for (int32_t i = 0; i < count; ++i) {
        if (!Mesh(in, i, scene, &scene->meshes[i]))
            return false;
    }
    return true;
}

} // namespace

bool CheckMesBytes(const std::vector<uint8_t>& bytes, MesScene* scene,
                   std::vector<std::string>* problems, bool* complete) {
    *scene = MesScene();
    problems->clear();
    Walk in{bytes, problems};
    bool read = Header(in) && Materials(in, scene) && Nodes(in, scene) && Meshes(in, scene);
    if (read && in.at != bytes.size())
        in.Problem("end", in.at,
                   std::to_string(bytes.size() - in.at) + " bytes follow the last mesh");
    if (complete)
        *complete = read;
    return problems->empty();
}
