// The sample arm: joints, meshes built from boxes and cylinders, and the animation; the textures
// are painted in SampleTextures.cpp.
// Every triangle is laid out counter-clockwise about its outward normal and stored the other way
// round: the engine takes clockwise triangles as front faces.
#include "tools/Sample.h"

#include "math/Math.h"
#include "tools/Commands.h"
#include "tools/content/FileBytes.h"
#include "tools/content/KnxWriter.h"
#include "tools/content/MesWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

const char* const sceneFile = "2.MES";
const char* const animationFile = "2.KNX";

const float pi = 3.14159265358979f;
const float degree = pi / 180.0f;

// One node: its rest pose as Euler angles in degrees (applied x, then y, then z) and how far each
// angle swings over the loop: rest + swing sin(harmonic phase + offset).
struct Joint {
    const char* name;
    int32_t     parent;
    Vector3     position;
    Vector3     rest;
    Vector3     swing;
    int         harmonic;
    float       offset;
};

enum { Base, Shoulder, UpperArm, Forearm, Wrist, FingerL, FingerR };

const Joint joints[] = {
    {"Base", -1, {0.0f, -2.7f, 0.0f}, {0, 20, 0}, {0, 0, 0}, 1, 0.0f},
    {"Shoulder", Base, {0.0f, 0.36f, 0.0f}, {0, 15, 0}, {0, 40, 0}, 1, 0.0f},
    {"UpperArm", Shoulder, {0.0f, 0.6f, 0.0f}, {0, 0, 20}, {0, 0, 15}, 1, 0.8f},
    {"Forearm", UpperArm, {0.0f, 2.4f, 0.0f}, {0, 0, -70}, {0, 0, 25}, 1, 0.0f},
    {"Wrist", Forearm, {0.0f, 2.0f, 0.0f}, {0, 0, -25}, {0, 60, 15}, 1, 1.0f},
    {"FingerL", Wrist, {-0.24f, 0.6f, 0.0f}, {0, 0, 12}, {0, 0, 12}, 2, 0.0f},
    {"FingerR", Wrist, {0.24f, 0.6f, 0.0f}, {0, 0, -12}, {0, 0, -12}, 2, 0.0f},
};

Quaternion Rotation(const Vector3& degrees) {
    Vector3    radians = {degrees.x * degree, degrees.y * degree, degrees.z * degree};
    Quaternion q;
    QuaternionFromEuler(&radians, &q);
    return q;
}

// Key k of a joint. Key frameCount - 1 takes phase 0 again, so it equals key 0 bit for bit.
PoseKey JointKey(const Joint& joint, unsigned k) {
    unsigned intervals = sampleFrameCount - 1;
    float    phase = 2.0f * pi * static_cast<float>(k % intervals) / static_cast<float>(intervals);
    float    wave = std::sin(static_cast<float>(joint.harmonic) * phase + joint.offset);
    Vector3  angles = {joint.rest.x + joint.swing.x * wave, joint.rest.y + joint.swing.y * wave,
                       joint.rest.z + joint.swing.z * wave};
    return PoseKey{joint.position, Rotation(angles)};
}

Vector3 Add(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector3 Scale(Vector3 a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}

// Unit axis vectors: +x, +y, +z.
const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Adds vertices and triangles to one mesh; each primitive becomes one face of the current group.
class MeshBuilder {
public:
    MeshBuilder(MesMesh* target, const char* name) : mesh(target) { mesh->name = name; }

    // Primitives after this go to the face group of that material (created on first use).
    void Group(const char* material) {
        for (size_t i = 0; i < mesh->faceGroups.size(); ++i) {
            if (mesh->faceGroups[i].material == material) {
                group = i;
                return;
            }
        }
        mesh->faceGroups.push_back(MesFaceGroup{material, {}});
        group = mesh->faceGroups.size() - 1;
    }

    // An axis-aligned box in the node's coordinates, each side textured with the whole image.
    void Box(int32_t node, Vector3 lo, Vector3 hi) {
        Begin();
        Vector3 centre = Scale(Add(lo, hi), 0.5f);
        Vector3 half = Scale(Add(hi, Scale(lo, -1.0f)), 0.5f);
        // Each side: outward normal n and in-plane axes u, v with u x v = n.
        const Vector3 sides[6][3] = {
            {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
            {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
            {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        };
        for (const auto& side : sides) {
            Vector3     n = side[0], u = side[1], v = side[2];
            Vector3     faceCentre = Add(centre, Along(n, half));
            Vector3     du = Along(u, half), dv = Along(v, half);
            int32_t     corner[4];
            const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int c = 0; c < 4; ++c) {
                Vector3 p = Add(faceCentre, Add(Scale(du, signs[c][0]), Scale(dv, signs[c][1])));
                corner[c] =
                    Vertex(node, p, n, 0.5f + 0.5f * signs[c][0], 0.5f - 0.5f * signs[c][1]);
            }
            Triangle(corner[0], corner[1], corner[2]);
            Triangle(corner[0], corner[2], corner[3]);
        }
    }

    // A closed cylinder around the given axis (0 x, 1 y, 2 z) through centre: smooth sides with
    // the image wrapped once around, flat caps with the image laid across.
    void Cylinder(int32_t node, int axis, Vector3 centre, float radius, float halfLength,
                  int segments) {
        Begin();
        Vector3 a = axes[axis], e1 = axes[(axis + 1) % 3], e2 = axes[(axis + 2) % 3]; // e1 x e2 = a
        Vector3 top = Add(centre, Scale(a, halfLength)),
                bottom = Add(centre, Scale(a, -halfLength));
        int32_t first = static_cast<int32_t>(mesh->vertices.size());
        for (int i = 0; i <= segments; ++i) {
            float   angle = 2.0f * pi * static_cast<float>(i) / static_cast<float>(segments);
            Vector3 radial = Add(Scale(e1, std::cos(angle)), Scale(e2, std::sin(angle)));
            float   s = static_cast<float>(i) / static_cast<float>(segments);
            Vertex(node, Add(bottom, Scale(radial, radius)), radial, s, 1.0f);
            Vertex(node, Add(top, Scale(radial, radius)), radial, s, 0.0f);
        }
        for (int i = 0; i < segments; ++i) {
            int32_t b0 = first + 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
            Triangle(b0, b1, t1);
            Triangle(b0, t1, t0);
        }
        Cap(node, top, a, e1, e2, radius, segments, false);
        Cap(node, bottom, Scale(a, -1.0f), e1, e2, radius, segments, true);
    }

private:
    // Starts a new face in the current group.
    void Begin() { mesh->faceGroups[group].faces.emplace_back(); }

    // The component of half along the axis direction d (one of +-x, +-y, +-z), as a vector.
    static Vector3 Along(Vector3 d, Vector3 half) {
        return {d.x * half.x, d.y * half.y, d.z * half.z};
    }

    int32_t Vertex(int32_t node, Vector3 p, Vector3 n, float s, float t) {
        mesh->vertices.push_back(MeshVertex{s, t, n.x, n.y, n.z, p.x, p.y, p.z});
        mesh->vertexNodes.push_back(node);
        return static_cast<int32_t>(mesh->vertices.size() - 1);
    }

    // a, b, c run counter-clockwise about the outward normal; they are stored clockwise.
    void Triangle(int32_t a, int32_t b, int32_t c) {
        std::vector<int32_t>& face = mesh->faceGroups[group].faces.back();
        face.push_back(a), face.push_back(c), face.push_back(b);
    }

    // A disc of the given normal; reversed when the ring runs clockwise about it (e1 x e2 = -n).
    void Cap(int32_t node, Vector3 centre, Vector3 n, Vector3 e1, Vector3 e2, float radius,
             int segments, bool reversed) {
        int32_t middle = Vertex(node, centre, n, 0.5f, 0.5f);
        int32_t ring = middle + 1;
        for (int i = 0; i <= segments; ++i) {
            float angle = 2.0f * pi * static_cast<float>(i) / static_cast<float>(segments);
            float c = std::cos(angle), s = std::sin(angle);
            Vertex(node, Add(centre, Add(Scale(e1, radius * c), Scale(e2, radius * s))), n,
                   0.5f + 0.5f * c, 0.5f - 0.5f * s);
        }
        for (int i = 0; i < segments; ++i) {
            if (reversed)
                Triangle(middle, ring + i + 1, ring + i);
            else
                Triangle(middle, ring + i, ring + i + 1);
        }
    }

    MesMesh* mesh;
    size_t   group = 0;
};

MesMaterial Material(const char* name, const char* texture, Vector3 colour, float shininess) {
    MesMaterial m{name, {}, {}, {}, shininess, texture, {}};
    const float rgb[3] = {colour.x, colour.y, colour.z};
    for (int i = 0; i < 3; ++i) {
        m.ambient[i] = 0.25f * rgb[i];
        m.diffuse[i] = rgb[i];
        m.specular[i] = 0.6f;
    }
    m.ambient[3] = m.diffuse[3] = m.specular[3] = 1.0f;
    return m;
}

void BuildBase(MesMesh* mesh) {
    MeshBuilder b(mesh, "Base");
    b.Group("Steel");
    b.Cylinder(Base, 1, {0.0f, -0.12f, 0.0f}, 1.8f, 0.18f, 40);
    b.Group("Rubber");
    b.Cylinder(Base, 1, {0.0f, 0.21f, 0.0f}, 0.65f, 0.15f, 24);
}

void BuildArm(MesMesh* mesh) {
    MeshBuilder b(mesh, "Arm");
    b.Group("Paint");
    b.Cylinder(Shoulder, 1, {0.0f, 0.3f, 0.0f}, 0.52f, 0.3f, 28);
    b.Box(UpperArm, {-0.26f, 0.0f, -0.23f}, {0.26f, 2.4f, 0.23f});
    b.Box(Forearm, {-0.21f, 0.0f, -0.2f}, {0.21f, 2.0f, 0.2f});
    b.Group("Rubber");
    b.Cylinder(UpperArm, 2, {0.0f, 0.0f, 0.0f}, 0.38f, 0.34f, 24);
    b.Cylinder(Forearm, 2, {0.0f, 0.0f, 0.0f}, 0.33f, 0.3f, 24);
}

void BuildHand(MesMesh* mesh) {
    MeshBuilder b(mesh, "Hand");
    b.Group("Brass");
    b.Cylinder(Wrist, 1, {0.0f, 0.12f, 0.0f}, 0.24f, 0.12f, 20);
    b.Box(Wrist, {-0.38f, 0.24f, -0.18f}, {0.38f, 0.6f, 0.18f});
    b.Group("Rubber");
    b.Box(FingerL, {-0.07f, 0.0f, -0.12f}, {0.07f, 0.65f, 0.12f});
    b.Box(FingerR, {-0.07f, 0.0f, -0.12f}, {0.07f, 0.65f, 0.12f});
}

} // namespace

void BuildSampleScene(MesScene* scene) {
    *scene = MesScene();
    scene->materials = {
        Material("Steel", "STEEL", {0.6f, 0.65f, 0.75f}, 40.0f),
        Material("Paint", "PAINT", {0.95f, 0.5f, 0.1f}, 20.0f),
        Material("Rubber", "RUBBER", {0.2f, 0.2f, 0.2f}, 2.0f),
        Material("Brass", "BRASS", {0.85f, 0.65f, 0.25f}, 60.0f),
    };
    for (const Joint& joint : joints)
        scene->nodes.push_back(
            MesNode{joint.name, joint.parent, {joint.position, Rotation(joint.rest)}});
    scene->meshes.resize(3);
    BuildBase(&scene->meshes[0]);
    BuildArm(&scene->meshes[1]);
    BuildHand(&scene->meshes[2]);
}

void BuildSampleAnimation(const MesScene& scene, KnxAnimation* animation) {
    *animation = KnxAnimation();
    animation->frameCount = sampleFrameCount;
    for (size_t i = 0; i < scene.nodes.size() && i < sizeof joints / sizeof joints[0]; ++i) {
        KnxTrackData track{scene.nodes[i].name, scene.nodes[i].parent, {}};
        for (unsigned k = 0; k < sampleFrameCount; ++k)
            track.keys.push_back(JointKey(joints[i], k));
        animation->tracks.push_back(track);
    }
}

std::vector<std::string> SampleFileNames() {
    std::vector<std::string> names = {sceneFile, animationFile};
    for (const std::string& texture : SampleTextureFileNames())
        names.push_back(texture);
    return names;
}

bool WriteSample(const std::string& dir, std::vector<std::string>* written, std::string* problem) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        *problem = dir + ": cannot create (" + error.message() + ")";
        return false;
    }
    MesScene     scene;
    KnxAnimation animation;
    BuildSampleScene(&scene);
    BuildSampleAnimation(scene, &animation);
    std::string              mes = dir + "/" + sceneFile, knx = dir + "/" + animationFile, failed;
    StagedFiles              files;
    std::vector<std::string> staged{mes, knx};
    if (!WriteMes(&files, mes, scene, problem)) {
        *problem = mes + ": " + *problem;
        return false;
    }
    if (!WriteKnx(&files, knx, animation, problem)) {
        *problem = knx + ": " + *problem;
        return false;
    }
    if (!WriteSampleTextures(&files, dir, &staged, problem))
        return false;
    if (!files.Commit(&failed, problem)) {
        *problem = failed + ": " + *problem;
        return false;
    }
    written->insert(written->end(), staged.begin(), staged.end());
    return true;
}

namespace {

const char* const usage =
    "usage: vorn-tool sample DIR\n\n"
    "Writes the sample content into DIR (created when missing): 2.MES, an articulated\n"
    "arm on a base plate (seven nodes, three meshes, four materials), 2.KNX, its\n"
    "121-frame animation that loops every 4 seconds, and the textures STEEL.TGA\n"
    "(24-bit), PAINT.TGA (32-bit run-length), RUBBER.TGA (8-bit grey) and BRASS.TGA\n"
    "(24-bit run-length). The files are the same on every run.\n";

} // namespace

int RunSample(int argc, char** argv) {
    if (argc == 1 && (!std::strcmp(argv[0], "--help") || !std::strcmp(argv[0], "-h"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (int status = RefuseOptions("sample", argc, argv, usage))
        return status;
    if (argc != 1) {
        ToolError(argc == 0 ? "sample: missing DIR" : "sample: too many arguments");
        std::fputs(usage, stderr);
        return 2;
    }
    std::vector<std::string> written;
    std::string              problem;
    bool                     done = WriteSample(argv[0], &written, &problem);
    for (const std::string& path : written)
        std::printf("wrote %s\n", path.c_str());
    if (!done) {
        ToolError("%s", problem.c_str());
        return 1;
    }
    return 0;
}
