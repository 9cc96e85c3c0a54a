// The .MES rules, record by record, and the extras block after them, with the byte offset of each
// problem.
#include "tools/content/MesCheck.h"

#include "io/MesFormat.h"
#include "io/TGAImage.h"
#include "math/Math.h"
#include "resource/Kernel.h"
#include "tools/content/FileBytes.h"
#include "tools/content/KnxCheck.h"
#include "tools/content/TgaCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const size_t nameLimit = mesMaxNameLength;
const size_t textureLimit = mesMaxTextureNameLength;
const size_t nodeNameLimit = mesMaxNodeNameLength;
const float  unitTolerance = 1e-3f;

// A cursor over the file's bytes that ends the walk, with a problem, where the file ends early.
// Each problem is an error unless it is marked as a warning (the file loads, but may draw
// unexpectedly); world holds the nodes' rest-pose world matrices once the nodes are read.
struct Walk {
    const std::vector<uint8_t>& bytes;
    std::vector<std::string>*   problems;
    size_t                      at = 0;
    std::vector<bool>           isWarning; // one mark per problem
    std::vector<Matrix34>       world;

    void Problem(const std::string& place, size_t offset, const std::string& text) {
        problems->push_back(place + " at byte " + std::to_string(offset) + ": " + text);
        isWarning.push_back(false);
    }
    void Warning(const std::string& place, size_t offset, const std::string& text) {
        Problem(place, offset, text);
        isWarning.back() = true;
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
    void Report(Walk& in, const char* kind, bool warning = false) {
        if (count > 1)
            text += " (" + std::to_string(count) + " " + kind + " in all)";
        if (count > 0 && warning)
            in.Warning(place, offset, text);
        else if (count > 0)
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

bool AllFinite(const float* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

// The rest pose's world matrix of every node: a root's (or a misplaced parent's) own pose, else
// its parent's times its own.
void RestWorld(const MesScene& scene, std::vector<Matrix34>* world) {
    world->resize(scene.nodes.size());
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        const MesNode& node = scene.nodes[i];
        Matrix34       local;
        QuaternionToMatrix(&node.pose.rotation, &local);
        local.m[3] = node.pose.position.x;
        local.m[7] = node.pose.position.y;
        local.m[11] = node.pose.position.z;
        if (node.parent >= 0 && static_cast<size_t>(node.parent) < i)
            MatrixMultiply(&(*world)[node.parent], &local, &(*world)[i]);
        else
            (*world)[i] = local;
    }
}

bool Header(Walk& in) {
    std::string tag;
    if (!in.Text(&tag, 255, "header", "tag"))
        return false;
    if (tag.size() < mesTagLength || tag.compare(0, mesTagLength, mesTag) != 0) {
        in.Problem("header", 0, "bad tag " + Quoted(tag) + " (expected " + Quoted(mesTag) + ")");
        return false;
    }
    size_t  versionAt = in.at;
    int32_t version = 0;
    if (!in.Word(&version, "header", "version"))
        return false;
    if (version != mesVersion) {
        in.Problem("header", versionAt,
                   "bad version " + std::to_string(version) + " (expected " +
                       std::to_string(mesVersion) + ")");
        return false;
    }
    return true;
}

bool Material(Walk& in, int32_t index, MesMaterial* m) {
    std::string place = "material " + std::to_string(index);
    if (!in.Text(&m->name, nameLimit, place, "material name"))
        return false;
    place += " " + Quoted(m->name);
    size_t coloursAt = in.at;
    if (!in.Floats(m->ambient, 4, place, "ambient colour") ||
        !in.Floats(m->diffuse, 4, place, "diffuse colour") ||
        !in.Floats(m->specular, 4, place, "specular colour") ||
        !in.Float(&m->shininess, place, "shininess"))
        return false;
    if (!AllFinite(m->ambient, 4) || !AllFinite(m->diffuse, 4) || !AllFinite(m->specular, 4) ||
        !AllFinite(&m->shininess, 1))
        in.Warning(place, coloursAt, "a colour or the shininess is not a finite number");
    return in.Text(&m->texture, textureLimit, place, "texture name");
}

bool Materials(Walk& in, MesScene* scene) {
    size_t  countAt = in.at;
    int32_t count = 0;
    if (!in.Word(&count, "material list", "material count"))
        return false;
    if (count < 0) // the registry reads no material for it; the format still wants 0 or more
        in.Warning("material list", countAt,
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
    if (!in.Text(&node->name, nodeNameLimit, place, "node name"))
        return false;
    place += " " + Quoted(node->name);
    size_t parentAt = in.at;
    if (!in.Word(&node->parent, place, "parent"))
        return false;
    if (node->parent < -1 || node->parent >= index)
        in.Problem(place, parentAt,
                   "parent " + std::to_string(node->parent) +
                       " is not -1 or an earlier node (-1 to " + std::to_string(index - 1) + ")");
    size_t   rotationAt = in.at + 12; // after the position's three floats
    Vector3& p = node->pose.position;
    if (!in.Float(&p.x, place, "rest position") || !in.Float(&p.y, place, "rest position") ||
        !in.Float(&p.z, place, "rest position"))
        return false;
    Quaternion& q = node->pose.rotation;
    if (!in.Float(&q.x, place, "rest rotation") || !in.Float(&q.y, place, "rest rotation") ||
        !in.Float(&q.z, place, "rest rotation") || !in.Float(&q.w, place, "rest rotation"))
        return false;
    if (!IsUnit(q))
        in.Warning(place, rotationAt, "rest rotation is not a unit quaternion");
    if (!AllFinite(&p.x, 3) || !AllFinite(&q.x, 4))
        in.Warning(place, rotationAt - 12, "rest pose holds a number that is not finite");
    return true;
}

bool Nodes(Walk& in, MesScene* scene) {
    int32_t count = 0;
    if (!in.Count(&count, mesMinNodeBytes, "node list", "node count"))
        return false;
    scene->nodes.resize(count);
    for (int32_t i = 0; i < count; ++i) {
        if (!Node(in, i, &scene->nodes[i]))
            return false;
    }
    RestWorld(*scene, &in.world);
    return true;
}

bool Vertices(Walk& in, const std::string& place, int32_t nodeCount, MesMesh* mesh) {
    int32_t count = 0;
    if (!in.Count(&count, mesVertexBytes + mesVertexNodeBytes, place, "vertex count"))
        return false;
    mesh->vertices.resize(count);
    mesh->vertexNodes.resize(count);
    for (MeshVertex& v : mesh->vertices) {
        float* fields[8] = {&v.s, &v.t, &v.nx, &v.ny, &v.nz, &v.x, &v.y, &v.z};
        for (float* field : fields)
            in.Float(field, place, "vertex"); // the count was checked against the bytes left
    }
    Repeated notFinite;
    for (int32_t i = 0; i < count; ++i) {
        const MeshVertex& v = mesh->vertices[i];
        const float       fields[8] = {v.s, v.t, v.nx, v.ny, v.nz, v.x, v.y, v.z};
        if (!AllFinite(fields, 8))
            notFinite.Add(place + ", vertex " + std::to_string(i),
                          in.at - (count - static_cast<size_t>(i)) * mesVertexBytes,
                          "a position, normal or texture coordinate is not a finite number");
    }
    notFinite.Report(in, "vertices", true);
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

// A vertex's position and normal in the rest pose's world frame (its node's rest matrix); false
// when its node is out of range.
bool RestCorner(const Walk& in, const MesMesh& mesh, int32_t index, Vector3* position,
                Vector3* normal) {
    int32_t node = mesh.vertexNodes[index];
    if (node < 0 || static_cast<size_t>(node) >= in.world.size())
        return false;
    const Matrix34&   m = in.world[node];
    const MeshVertex& v = mesh.vertices[index];
    Vector3           local{v.x, v.y, v.z}, direction{v.nx, v.ny, v.nz}, moved;
    VectorTransform(&local, &m, position);
    VectorTransform(&direction, &m, &moved); // rotated, then moved by the translation
    *normal = Vector3{moved.x - m.m[3], moved.y - m.m[7], moved.z - m.m[11]};
    return true;
}

// Triangles whose corners turn counter-clockwise about all three of their vertex normals, judged
// in the rest pose's world frame: their visible side would be culled.
void CheckWinding(Walk& in, const std::string& place, size_t at, const MesMesh& mesh,
                  const std::vector<int32_t>& face, Repeated* wound) {
    int32_t count = static_cast<int32_t>(mesh.vertices.size());
    for (size_t i = 0; i + 2 < face.size(); i += 3) {
        Vector3 p[3], n[3];
        bool    placed = true;
        for (int k = 0; k < 3; ++k)
            placed = placed && face[i + k] >= 0 && face[i + k] < count &&
                     RestCorner(in, mesh, face[i + k], &p[k], &n[k]);
        if (!placed)
            continue;
        Vector3 a, b, cross;
        VectorSubtract(&p[1], &p[0], &a);
        VectorSubtract(&p[2], &p[0], &b);
        cross = Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        bool against = true;
        for (const Vector3& normal : n)
            against = against && VectorDot(&cross, &normal) > 0.0f;
        if (against)
            wound->Add(place + ", triangle " + std::to_string(i / 3), at + 4 + mesIndexBytes * i,
                       "wound counter-clockwise about its vertex normals (culled when it faces "
                       "the viewer)");
    }
}

bool Face(Walk& in, const std::string& place, const MesMesh& mesh, std::vector<int32_t>* face,
          Repeated* badIndex, Repeated* wound) {
    size_t  countAt = in.at;
    int32_t count = 0;
    if (!in.Count(&count, mesIndexBytes, place, "index count"))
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
    if (!in.Count(&count, mesMinFaceBytes, place, "face count"))
        return false;
    group->faces.resize(count);
    Repeated badIndex, wound;
    for (int32_t i = 0; i < count; ++i) {
        if (!Face(in, place + ", face " + std::to_string(i), mesh, &group->faces[i], &badIndex,
                  &wound))
            return false;
    }
    badIndex.Report(in, "indices");
    wound.Report(in, "triangles", true);
    return true;
}

bool Mesh(Walk& in, int32_t index, MesScene* scene, MesMesh* mesh) {
    std::string place = "mesh " + std::to_string(index);
    if (!in.Text(&mesh->name, nameLimit, place, "mesh name"))
        return false;
    place += " " + Quoted(mesh->name);
    int32_t groups = 0;
    if (!Vertices(in, place, static_cast<int32_t>(scene->nodes.size()), mesh) ||
        !in.Count(&groups, mesMinFaceGroupBytes, place, "face-group count"))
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
    if (!in.Count(&count, mesMinMeshBytes, "mesh list", "mesh count"))
        return false;
    scene->meshes.resize(count);
    for (int32_t i = 0; i < count; ++i) {
        if (!Mesh(in, i, scene, &scene->meshes[i]))
            return false;
    }
    return true;
}

// A chunk id as it can be printed: a byte outside printable ASCII becomes '?'.
std::string Printable(std::string text) {
    for (char& c : text)
        c = c >= 0x20 && c < 0x7F ? c : '?';
    return text;
}

// The extras block after the last mesh (docs/mes-extras.md). The engine takes it whole or not at
// all, so its first problem is one warning and the scene gets none of it; what it holds goes into
// the scene's materials and meshes only once all of it has been read.
struct ExtrasWalk {
    Walk&                                                 in;
    MesScene*                                             scene;
    std::vector<std::pair<size_t, MesMaterialExtras>>     materials; // by material index
    std::vector<std::pair<size_t, std::vector<uint32_t>>> colours;   // by mesh index
    std::vector<std::pair<size_t, MesSkin>>               skins;
    std::vector<std::pair<size_t, MesMorphs>>             morphs;
    std::vector<std::pair<size_t, MesPrimitives>>         primitives;
    std::vector<std::string>                              chunks;

    size_t Left() const { return in.bytes.size() - in.at; }

    bool Fail(const std::string& place, size_t offset, const std::string& text) {
        in.Warning(place, offset, text + " (the block is ignored)");
        return false;
    }
    // Four bytes at the walk's place as an integer; a warning when fewer are left (in limit).
    bool Word(int32_t* value, size_t limit, const std::string& place, const char* what) {
        if (limit - in.at < 4)
            return Fail(place, in.at,
                        std::string(limit == in.bytes.size() ? "the file" : "the chunk") +
                            " ends early (" + what + " needs 4 bytes, " +
                            std::to_string(limit - in.at) + " left)");
        return in.Word(value, place, what);
    }
    uint8_t Byte() { return in.bytes[in.at++]; } // within a size checked before
    // A count of records of recordBytes each (at least), within limit and at most most.
    bool Count(int32_t* count, int64_t recordBytes, size_t limit, int64_t most,
               const std::string& place, const char* what) {
        size_t at = in.at;
        if (!Word(count, limit, place, what))
            return false;
        if (*count < 0)
            return Fail(place, at,
                        std::string(what) + " " + std::to_string(*count) + " is negative");
        if (*count > most)
            return Fail(place, at,
                        std::string(what) + " " + std::to_string(*count) + " is more than the " +
                            std::to_string(most) + " the scene has");
        if (*count * recordBytes > static_cast<int64_t>(limit - in.at))
            return Fail(place, at,
                        std::string(what) + " " + std::to_string(*count) + " needs at least " +
                            std::to_string(*count * recordBytes) + " bytes, " +
                            std::to_string(limit - in.at) + " left");
        return true;
    }

    bool Header(int32_t* chunkCount) {
        in.at += 1 + mesExtrasTagLength; // the tag was recognised before the walk began
        size_t  versionAt = in.at;
        int32_t version = 0;
        if (!Word(&version, in.bytes.size(), "extras block", "version"))
            return false;
        if (version != mesExtrasVersion)
            return Fail("extras block", versionAt,
                        "bad version " + std::to_string(version) + " (expected " +
                            std::to_string(mesExtrasVersion) + ")");
        return Count(chunkCount, mesChunkHeaderBytes, in.bytes.size(), INT32_MAX, "extras block",
                     "chunk count");
    }

    bool Material(size_t end, int32_t index, int32_t previous, int32_t* material) {
        std::string       place = "extras block, MATL record " + std::to_string(index);
        size_t            at = in.at;
        int32_t           count = static_cast<int32_t>(scene->materials.size());
        MesMaterialExtras e;
        if (!Word(material, end, place, "material index"))
            return false;
        if (*material < 0 || *material >= count)
            return Fail(place, at,
                        "material index " + std::to_string(*material) +
                            " names no material (0 to " + std::to_string(count - 1) + ")");
        if (*material <= previous)
            return Fail(place, at,
                        "material index " + std::to_string(*material) +
                            " does not follow the one before it (" + std::to_string(previous) +
                            ")");
        size_t  modeAt = in.at;
        uint8_t mode = Byte(); // the count was checked against the chunk's size
        if (mode > mesAlphaBlend)
            return Fail(place, modeAt, "alpha mode " + std::to_string(mode) + " is not 0, 1 or 2");
        e.alphaMode = static_cast<MesAlphaMode>(mode);
        size_t numbersAt = in.at;
        in.Float(&e.alphaCutoff, place, "alpha cutoff");
        in.Floats(e.emissive, 3, place, "emissive colour");
        if (!AllFinite(&e.alphaCutoff, 1) || !AllFinite(e.emissive, 3))
            return Fail(place, numbersAt,
                        "the alpha cutoff or the emissive colour is not a finite number");
        uint8_t flags = Byte();
        e.unlit = (flags & mesFlagUnlit) != 0;
        e.oneSided = (flags & mesFlagOneSided) != 0;
        materials.emplace_back(static_cast<size_t>(*material), e);
        return true;
    }

    bool Materials(size_t end) {
        int32_t count = 0;
        size_t  countAt = in.at;
        if (!Count(&count, mesMaterialExtrasBytes, end,
                   static_cast<int64_t>(scene->materials.size()), "extras block, MATL chunk",
                   "record count"))
            return false;
        if (count * mesMaterialExtrasBytes != static_cast<int64_t>(end - in.at))
            return Fail("extras block, MATL chunk", countAt,
                        std::to_string(count) + " records take " +
                            std::to_string(count * mesMaterialExtrasBytes) +
                            " bytes, but the chunk holds " + std::to_string(end - in.at) +
                            " after its count");
        for (int32_t i = 0, material = -1; i < count; ++i) {
            if (!Material(end, i, material, &material))
                return false;
        }
        return true;
    }

    // A record's mesh index (naming a mesh, after previous) and, when withVertices, its vertex
    // count (the mesh's).
    bool MeshHead(size_t end, const std::string& place, int32_t previous, bool withVertices,
                  int32_t* mesh) {
        size_t  at = in.at;
        int32_t count = static_cast<int32_t>(scene->meshes.size()), vertices = 0;
        if (!Word(mesh, end, place, "mesh index"))
            return false;
        if (*mesh < 0 || *mesh >= count)
            return Fail(place, at,
                        "mesh index " + std::to_string(*mesh) + " names no mesh (0 to " +
                            std::to_string(count - 1) + ")");
        if (*mesh <= previous)
            return Fail(place, at,
                        "mesh index " + std::to_string(*mesh) +
                            " does not follow the one before it (" + std::to_string(previous) +
                            ")");
        if (!withVertices)
            return true;
        size_t countAt = in.at;
        if (!Word(&vertices, end, place, "vertex count"))
            return false;
        const MesMesh& target = scene->meshes[*mesh];
        if (vertices < 0 || static_cast<size_t>(vertices) != target.vertices.size())
            return Fail(place, countAt,
                        "vertex count " + std::to_string(vertices) + " is not the " +
                            std::to_string(target.vertices.size()) + " of mesh " +
                            std::to_string(*mesh) + " " + Quoted(target.name));
        return true;
    }
    // The bytes of a record's rest, within the chunk.
    bool Room(size_t end, int64_t bytes, const std::string& place, const char* what) {
        if (bytes <= static_cast<int64_t>(end - in.at))
            return true;
        return Fail(place, in.at,
                    std::string(what) + " need " + std::to_string(bytes) +
                        " bytes, the chunk has " + std::to_string(end - in.at) + " left");
    }

    bool Colours(size_t end, int32_t index, int32_t previous, int32_t* mesh) {
        std::string place = "extras block, VCOL record " + std::to_string(index);
        if (!MeshHead(end, place, previous, true, mesh))
            return false;
        size_t vertices = scene->meshes[*mesh].vertices.size();
        if (!Room(end, int64_t(vertices) * mesColourBytes, place, "the colours"))
            return false;
        std::vector<uint32_t> values(vertices);
        for (uint32_t& value : values) {
            int32_t word = 0;
            in.Word(&word, place, "colour");
            value = static_cast<uint32_t>(word);
        }
        colours.emplace_back(static_cast<size_t>(*mesh), std::move(values));
        return true;
    }

    bool ColourChunk(size_t end) {
        int32_t count = 0;
        if (!Count(&count, mesMinColoursBytes, end, static_cast<int64_t>(scene->meshes.size()),
                   "extras block, VCOL chunk", "record count"))
            return false;
        for (int32_t i = 0, mesh = -1; i < count; ++i) {
            if (!Colours(end, i, mesh, &mesh))
                return false;
        }
        if (in.at != end)
            return Fail("extras block, VCOL chunk", in.at,
                        std::to_string(end - in.at) + " bytes of the chunk follow its last record");
        return true;
    }

    float NextFloat() {
        float value = 0.0f;
        in.Float(&value, "", ""); // within a size checked before
        return value;
    }
    bool Vectors(size_t count, const std::string& place, const char* what,
                 std::vector<Vector3>* out) {
        size_t at = in.at;
        out->resize(count);
        for (Vector3& v : *out) {
            v.x = NextFloat(), v.y = NextFloat(), v.z = NextFloat();
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                return Fail(place, at + 12 * static_cast<size_t>(&v - out->data()),
                            std::string(what) + " holds a number that is not finite");
        }
        return true;
    }

    bool Skin(size_t end, int32_t index, int32_t previous, int32_t* mesh) {
        std::string place = "extras block, SKIN record " + std::to_string(index);
        int32_t     joints = 0;
        if (!MeshHead(end, place, previous, true, mesh))
            return false;
        size_t countAt = in.at;
        if (!Word(&joints, end, place, "joint count"))
            return false;
        if (joints < 1 || joints > mesMaxSkinJoints)
            return Fail(place, countAt,
                        "joint count " + std::to_string(joints) + " is not 1 to " +
                            std::to_string(mesMaxSkinJoints));
        size_t vertices = scene->meshes[*mesh].vertices.size();
        if (!Room(end,
                  mesSkinJointBytes * joints +
                      (mesSkinVertexBytes + mesSkinInfluenceBytes) * int64_t(vertices),
                  place, "the joints and vertices"))
            return false;
        MesSkin skin;
        skin.joints.resize(static_cast<size_t>(joints));
        for (MesSkinJoint& joint : skin.joints) {
            size_t at = in.at;
            in.Word(&joint.node, place, "joint node");
            if (joint.node < 0 || static_cast<size_t>(joint.node) >= scene->nodes.size())
                return Fail(place, at,
                            "joint node " + std::to_string(joint.node) + " names no node (0 to " +
                                std::to_string(int64_t(scene->nodes.size()) - 1) + ")");
            for (float& value : joint.bind)
                value = NextFloat();
            if (!AllFinite(joint.bind, 12))
                return Fail(place, at + 4, "a bind matrix holds a number that is not finite");
        }
        skin.positions.resize(vertices), skin.normals.resize(vertices);
        size_t verticesAt = in.at;
        for (size_t v = 0; v < vertices; ++v) {
            Vector3 &p = skin.positions[v], &n = skin.normals[v];
            p.x = NextFloat(), p.y = NextFloat(), p.z = NextFloat();
            n.x = NextFloat(), n.y = NextFloat(), n.z = NextFloat();
            const float fields[6] = {p.x, p.y, p.z, n.x, n.y, n.z};
            if (!AllFinite(fields, 6))
                return Fail(place, verticesAt + 24 * v,
                            "vertex " + std::to_string(v) + " holds a number that is not finite");
        }
        skin.influences.resize(vertices);
        for (size_t v = 0; v < vertices; ++v) {
            size_t        at = in.at;
            MesInfluence& influence = skin.influences[v];
            for (uint16_t& joint : influence.joints) {
                joint = static_cast<uint16_t>(in.bytes[in.at] | in.bytes[in.at + 1] << 8);
                in.at += 2;
            }
            float sum = 0.0f;
            for (float& weight : influence.weights)
                weight = NextFloat(), sum += weight;
            for (int i = 0; i < 4; ++i) {
                if (influence.joints[i] >= joints)
                    return Fail(place, at + 2 * i,
                                "vertex " + std::to_string(v) + ": joint " +
                                    std::to_string(influence.joints[i]) +
                                    " is not below the joint count " + std::to_string(joints));
                if (!(influence.weights[i] >= 0.0f && influence.weights[i] <= 1.0f))
                    return Fail(place, at + 8 + 4 * i,
                                "vertex " + std::to_string(v) + ": weight " +
                                    std::to_string(influence.weights[i]) + " is not 0 to 1");
            }
            if (!(std::fabs(sum - 1.0f) <= mesSkinWeightSlack))
                return Fail(place, at + 8,
                            "vertex " + std::to_string(v) + ": the weights sum to " +
                                std::to_string(sum) + ", not 1");
        }
        skins.emplace_back(static_cast<size_t>(*mesh), std::move(skin));
        return true;
    }

    bool Morphs(size_t end, int32_t index, int32_t previous, int32_t* mesh) {
        std::string place = "extras block, MORF record " + std::to_string(index);
        int32_t     targets = 0;
        if (!MeshHead(end, place, previous, true, mesh))
            return false;
        size_t countAt = in.at;
        if (!Word(&targets, end, place, "target count"))
            return false;
        if (targets < 1 || !Room(end, 4 * int64_t(targets) + 1, place, "the weights and flags"))
            return targets < 1
                       ? Fail(place, countAt,
                              "target count " + std::to_string(targets) + " is not 1 or more")
                       : false;
        MesMorphs morph;
        size_t    weightsAt = in.at;
        morph.weights.resize(static_cast<size_t>(targets));
        for (float& weight : morph.weights)
            weight = NextFloat();
        if (!AllFinite(morph.weights.data(), targets))
            return Fail(place, weightsAt, "a weight is not a finite number");
        size_t  flagsAt = in.at;
        uint8_t flags = Byte();
        if (flags & ~mesMorphNormals)
            return Fail(place, flagsAt, "flags " + std::to_string(flags) + " hold an unknown bit");
        size_t  vertices = scene->meshes[*mesh].vertices.size();
        int64_t lists = (flags & mesMorphNormals) ? 2 : 1;
        // Per target first, so that a target count past what the chunk holds cannot overflow.
        int64_t perTarget = 12 * int64_t(vertices) * lists;
        if (perTarget > 0 && targets > static_cast<int64_t>(end - in.at) / perTarget)
            return Fail(place, in.at,
                        "the offsets of " + std::to_string(targets) +
                            " targets need more than the " + std::to_string(end - in.at) +
                            " bytes the chunk has left");
        size_t offsets = static_cast<size_t>(targets) * vertices;
        if (!Room(end, 12 * int64_t(offsets) * lists, place, "the offsets") ||
            !Vectors(offsets, place, "a position offset", &morph.positions))
            return false;
        if ((flags & mesMorphNormals) &&
            !Vectors(offsets, place, "a normal offset", &morph.normals))
            return false;
        morphs.emplace_back(static_cast<size_t>(*mesh), std::move(morph));
        return true;
    }

    bool Primitives(size_t end, int32_t index, int32_t previous, int32_t* mesh) {
        std::string place = "extras block, PRIM record " + std::to_string(index);
        if (!MeshHead(end, place, previous, false, mesh) ||
            !Room(end, 1 + 4 + 4, place, "the kind, material and index count"))
            return false;
        MesPrimitives made;
        size_t        kindAt = in.at;
        made.kind = Byte();
        if (made.kind != mesPrimitivePoints && made.kind != mesPrimitiveLines)
            return Fail(place, kindAt, "kind " + std::to_string(made.kind) + " is not 1 or 2");
        size_t  materialAt = in.at;
        int32_t materials = static_cast<int32_t>(scene->materials.size()), count = 0;
        in.Word(&made.material, place, "material");
        if (made.material < 0 || made.material >= materials)
            return Fail(place, materialAt,
                        "material index " + std::to_string(made.material) +
                            " names no material (0 to " + std::to_string(materials - 1) + ")");
        size_t countAt = in.at;
        in.Word(&count, place, "index count");
        if (count < 0 || (made.kind == mesPrimitiveLines && count % 2 != 0))
            return Fail(place, countAt,
                        "index count " + std::to_string(count) +
                            (count < 0 ? " is negative" : " is odd for lines"));
        if (!Room(end, 4 * int64_t(count), place, "the indices"))
            return false;
        int32_t vertices = static_cast<int32_t>(scene->meshes[*mesh].vertices.size());
        made.indices.resize(static_cast<size_t>(count));
        for (int32_t& vertex : made.indices) {
            size_t at = in.at;
            in.Word(&vertex, place, "index");
            if (vertex < 0 || vertex >= vertices)
                return Fail(place, at,
                            "vertex index " + std::to_string(vertex) + " out of range (0 to " +
                                std::to_string(vertices - 1) + ")");
        }
        primitives.emplace_back(static_cast<size_t>(*mesh), std::move(made));
        return true;
    }

    // A chunk of per-mesh records read by record, which fills its size exactly.
    bool MeshRecords(size_t end, const char* id, int64_t least,
                     bool (ExtrasWalk::*record)(size_t, int32_t, int32_t, int32_t*)) {
        int32_t     count = 0;
        std::string place = std::string("extras block, ") + id + " chunk";
        if (!Count(&count, least, end, static_cast<int64_t>(scene->meshes.size()), place,
                   "record count"))
            return false;
        for (int32_t i = 0, mesh = -1; i < count; ++i) {
            if (!(this->*record)(end, i, mesh, &mesh))
                return false;
        }
        if (in.at != end)
            return Fail(place, in.at,
                        std::to_string(end - in.at) + " bytes of the chunk follow its last record");
        return true;
    }

    bool Chunk(int32_t index) {
        std::string place = "extras block, chunk " + std::to_string(index);
        size_t      idAt = in.at;
        if (Left() < static_cast<size_t>(mesChunkHeaderBytes))
            return Fail(place, idAt,
                        "the file ends early (the chunk's id and size need 8 bytes, " +
                            std::to_string(Left()) + " left)");
        std::string id(in.bytes.begin() + idAt, in.bytes.begin() + idAt + mesChunkIdLength);
        in.at += mesChunkIdLength;
        place += " " + Quoted(Printable(id));
        size_t  sizeAt = in.at;
        int32_t word = 0;
        in.Word(&word, place, "size");
        uint32_t size = static_cast<uint32_t>(word);
        if (size > Left())
            return Fail(place, sizeAt,
                        "size " + std::to_string(size) + " runs past the end of the file (" +
                            std::to_string(Left()) + " bytes left)");
        bool known = id == mesChunkMaterials || id == mesChunkColours || id == mesChunkSkins ||
                     id == mesChunkMorphs || id == mesChunkPrimitives;
        if (known && std::find(chunks.begin(), chunks.end(), id) != chunks.end())
            return Fail(place, idAt, "a second " + Quoted(id) + " chunk (each id appears once)");
        chunks.push_back(Printable(id));
        size_t end = in.at + size;
        if (id == mesChunkMaterials)
            return Materials(end);
        if (id == mesChunkColours)
            return ColourChunk(end);
        if (id == mesChunkSkins)
            return MeshRecords(end, mesChunkSkins, mesMinSkinBytes, &ExtrasWalk::Skin);
        if (id == mesChunkMorphs)
            return MeshRecords(end, mesChunkMorphs, mesMinMorphBytes, &ExtrasWalk::Morphs);
        if (id == mesChunkPrimitives)
            return MeshRecords(end, mesChunkPrimitives, mesMinPrimitivesBytes,
                               &ExtrasWalk::Primitives);
        in.at = end; // a chunk of a later version: passed over by its size
        return true;
    }

    bool Read() {
        int32_t chunkCount = 0;
        if (!Header(&chunkCount))
            return false;
        for (int32_t i = 0; i < chunkCount; ++i) {
            if (!Chunk(i))
                return false;
        }
        if (in.at != in.bytes.size())
            return Fail("extras block", in.at,
                        std::to_string(Left()) + " bytes follow the last chunk");
        return true;
    }

    void Store() {
        for (auto& [index, extras] : materials)
            scene->materials[index].extras = extras;
        for (auto& [index, values] : colours)
            scene->meshes[index].colours = std::move(values);
        for (auto& [index, skin] : skins)
            scene->meshes[index].skin = std::move(skin);
        for (auto& [index, morph] : morphs)
            scene->meshes[index].morphs = std::move(morph);
        for (auto& [index, made] : primitives)
            scene->meshes[index].primitives = std::move(made);
        scene->extras.present = true;
        scene->extras.chunks = chunks;
    }
};

// Whether the bytes at the walk's place begin with the extras block's tag.
bool AtExtrasTag(const Walk& in) {
    size_t left = in.bytes.size() - in.at;
    return left >= 1 + static_cast<size_t>(mesExtrasTagLength) &&
           in.bytes[in.at] == mesExtrasTagLength &&
           !std::memcmp(&in.bytes[in.at + 1], mesExtrasTag, mesExtrasTagLength);
}

// What follows the last mesh: nothing, the extras block, or bytes that are not one.
void AfterMeshes(Walk& in, MesScene* scene) {
    if (in.at == in.bytes.size())
        return;
    if (!AtExtrasTag(in)) {
        in.Warning("end", in.at,
                   std::to_string(in.bytes.size() - in.at) + " bytes follow the last mesh");
        return;
    }
    ExtrasWalk extras{in, scene, {}, {}, {}, {}, {}, {}};
    if (extras.Read())
        extras.Store();
}

} // namespace

namespace {

// The walk over the whole file; marks says which problems are warnings.
bool WalkMes(const std::vector<uint8_t>& bytes, MesScene* scene, std::vector<std::string>* problems,
             std::vector<bool>* marks) {
    *scene = MesScene();
    problems->clear();
    Walk in{bytes, problems, 0, {}, {}};
    bool read = Header(in) && Materials(in, scene) && Nodes(in, scene) && Meshes(in, scene);
    if (read)
        AfterMeshes(in, scene);
    *marks = in.isWarning;
    return read;
}

// A texture that the engine would not find or not read, as a warning.
void CheckTexture(const std::string& name, const char* scenePath, Findings* findings) {
    std::string   path, places;
    TextureLookup lookup = CKernel::FindTextureFile(name.c_str(), scenePath, &path, &places);
    std::string   texture = "texture " + Quoted(name);
    if (lookup == TextureLookupRefused) {
        findings->warnings.push_back(texture +
                                     " is refused: the name leaves the scene's folder and the "
                                     "working folder (an absolute path, a drive or a \"..\" part)");
        return;
    }
    if (lookup == TextureLookupMissing) {
        findings->warnings.push_back(texture + " not found (looked for " + name + ".TGA in " +
                                     places + ")");
        return;
    }
    TgaFacts    facts;
    std::string problem;
    CTGAImage   image;
    if (!ReadTgaFacts(path.c_str(), &facts, &problem) || !CheckTgaFacts(facts, &problem) ||
        !image.Load(path.c_str()))
        findings->warnings.push_back(
            texture + ": " + path + " is refused by the TGA reader (" +
            (problem.empty() ? "the pixel data ends before the last pixel" : problem) + ")");
}

} // namespace

bool CheckMesBytes(const std::vector<uint8_t>& bytes, MesScene* scene,
                   std::vector<std::string>* problems, bool* complete) {
    std::vector<bool> marks;
    bool              read = WalkMes(bytes, scene, problems, &marks);
    if (complete)
        *complete = read;
    return problems->empty();
}

bool CheckMesFindings(const std::vector<uint8_t>& bytes, MesScene* scene, Findings* findings,
                      bool* complete) {
    std::vector<std::string> problems;
    std::vector<bool>        marks;
    bool                     read = WalkMes(bytes, scene, &problems, &marks);
    for (size_t i = 0; i < problems.size(); ++i)
        (marks[i] ? findings->warnings : findings->errors).push_back(problems[i]);
    std::string ignored;
    if (!findings->errors.empty() && CheckKnxBytes(bytes, &ignored)) {
        findings->errors.assign(1, "the file looks like a keyframe animation (.KNX), not a mesh "
                                   "scene (.MES): " +
                                       findings->errors.front());
        findings->warnings.clear();
    }
    if (complete)
        *complete = read;
    return findings->errors.empty();
}

bool CheckMesFile(const char* path, MesScene* scene, Findings* findings, bool* complete) {
    std::vector<uint8_t> bytes;
    std::string          problem;
    *findings = Findings();
    if (complete)
        *complete = false;
    if (!ReadWholeFile(path, &bytes, &problem)) {
        findings->errors.push_back(problem);
        return false;
    }
    bool loads = CheckMesFindings(bytes, scene, findings, complete);
    if (!loads)
        return false;
    std::vector<std::string> textures; // each name once, in order of first use
    for (const MesMaterial& material : scene->materials) {
        if (material.texture.empty() ||
            std::find(textures.begin(), textures.end(), material.texture) != textures.end())
            continue;
        textures.push_back(material.texture);
        CheckTexture(material.texture, path, findings);
    }
    return true;
}
