// Mesh scene: Animate plus Deform over a million vertices beside a STREAM-style triad (memory
// bandwidth), each vertex following one node or blended from four joints of a skin, and loading a
// ~100 MB .MES beside one fread of the same file, for two shapes of scene: millions of one-triangle
// faces, and a converted model's few large face records. Each run reports both measures and their
// ratio. No OpenGL: the scenes are posed and loaded, never drawn.
#include "io/MesFormat.h"
#include "math/Math.h"
#include "resource/Kernel.h"
#include "scene/KeyNode.h"
#include "scene/Mesh.h"
#include "scene/MeshFrame.h"
#include "scene/MeshSkin.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

const int32_t nodes = 64;
const int32_t meshes = 16;
const int32_t verticesPerMesh = 65536; // 16 x 65536 = 1,048,576 vertices

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double ProcessorSeconds(std::clock_t since) {
    return static_cast<double>(std::clock() - since) / CLOCKS_PER_SEC;
}

// A little linear congruential generator, so the scene is the same on every run.
struct Random {
    uint32_t state = 12345;
    uint32_t Next() { return state = state * 1664525u + 1013904223u; }
    float    Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }
};

PoseKey TurnedPose(Random& random) {
    float angle = random.Unit() * 3.0f, half = angle / 2;
    return PoseKey{{random.Unit(), random.Unit(), random.Unit()},
                   {0.0f, std::sin(half), 0.0f, std::cos(half)}};
}

// 64 nodes in a chain of branches (each node's parent is half its index), every rest pose turned;
// 16 meshes whose vertices follow nodes chosen at random.
void BuildScene(CMeshFrame* frame) {
    Random random;
    frame->nodeCount = nodes;
    frame->nodes = new CKeyNode[nodes];
    frame->nodeMatrices = new Matrix34[nodes];
    for (int32_t i = 0; i < nodes; ++i) {
        frame->nodes[i].parent = i == 0 ? -1 : i / 2;
        frame->nodes[i].pose = TurnedPose(random);
    }
    frame->meshCount = meshes;
    frame->meshes = new CMesh[meshes];
    for (int32_t m = 0; m < meshes; ++m) {
        CMesh& mesh = frame->meshes[m];
        mesh.SetNodeMatrices(frame->nodeMatrices);
        mesh.vertexCount = verticesPerMesh;
        mesh.vertices = new MeshVertex[verticesPerMesh];
        mesh.vertexNodes = new int32_t[verticesPerMesh];
        mesh.restPositions = new Vector3[verticesPerMesh];
        for (int32_t v = 0; v < verticesPerMesh; ++v) {
            float x = random.Unit(), y = random.Unit(), z = random.Unit();
            mesh.vertices[v] = MeshVertex{x, y, 0.0f, 1.0f, 0.0f, x, y, z};
            mesh.restPositions[v] = Vector3{x, y, z};
            mesh.vertexNodes[v] = static_cast<int32_t>(random.Next() % nodes);
        }
    }
}

// The same scene with every mesh skinned: 64 joints (one per node, the bind matrices turned and
// moved), each vertex following four of them chosen at random, weighted 0.4, 0.3, 0.2 and 0.1.
void SkinScene(CMeshFrame* frame) {
    Random random;
    for (int32_t m = 0; m < meshes; ++m) {
        CMesh&    mesh = frame->meshes[m];
        MeshSkin* skin = mesh.skin = new MeshSkin;
        skin->jointCount = nodes;
        skin->jointNodes = new int32_t[nodes];
        skin->bindMatrices = new Matrix34[nodes];
        skin->palette = new SkinColumns[nodes];
        for (int32_t j = 0; j < nodes; ++j) {
            PoseKey pose = TurnedPose(random);
            skin->jointNodes[j] = j;
            QuaternionToMatrix(&pose.rotation, &skin->bindMatrices[j]);
            skin->bindMatrices[j].m[3] = pose.position.x;
            skin->bindMatrices[j].m[7] = pose.position.y;
            skin->bindMatrices[j].m[11] = pose.position.z;
        }
        skin->positions = new Vector3[verticesPerMesh];
        skin->normals = new Vector3[verticesPerMesh];
        skin->influences = new SkinInfluence[verticesPerMesh];
        for (int32_t v = 0; v < verticesPerMesh; ++v) {
            skin->positions[v] = mesh.restPositions[v];
            skin->normals[v] = Vector3{0.0f, 0.0f, 1.0f};
            SkinInfluence& f = skin->influences[v];
            for (int k = 0; k < 4; ++k)
                f.joints[k] = static_cast<uint16_t>(random.Next() % nodes);
            f.weights[0] = 0.4f, f.weights[1] = 0.3f, f.weights[2] = 0.2f, f.weights[3] = 0.1f;
        }
    }
}

// a = b + s c over arrays each as large as the scene's vertex array.
void Triad(std::vector<float>& a, const std::vector<float>& b, const std::vector<float>& c,
           float s) {
    size_t n = a.size();
    for (size_t i = 0; i < n; ++i)
        a[i] = b[i] + s * c[i];
}

// Bytes are counted as cache lines move them, the line read before a partial or full write
// included: per vertex its rest position (12) and node index (4) read, and its 32-byte vertex
// read and written back (the position is a part of it); per triad element 4 bytes from each of b
// and c, and a's 4 bytes read and written.
// A skinned vertex reads its skin position (12) and its four joints and weights (24) instead of
// the rest position and node index.
const double deformBytesPerVertex = 12 + 4 + 32 + 32;
const double skinnedBytesPerVertex = 12 + 24 + 32 + 32;
const double triadBytesPerElement = 4 + 4 + 4 + 4;

// Argument 0: each vertex follows one node; 1: four joints of a skin.
void BM_AnimateDeform(benchmark::State& state) {
    CMeshFrame frame;
    BuildScene(&frame);
    bool skinned = state.range(0) == 1;
    if (skinned)
        SkinScene(&frame);
    const double       bytesPerVertex = skinned ? skinnedBytesPerVertex : deformBytesPerVertex;
    const double       vertices = double{meshes} * verticesPerMesh;
    size_t             elements = static_cast<size_t>(vertices) * sizeof(MeshVertex) / 4;
    std::vector<float> a(elements, 0.0f), b(elements, 1.0f), c(elements, 2.0f);
    double             animate = 0, triad = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        frame.Animate();
        benchmark::ClobberMemory();
        animate += Seconds(start);
        start = std::chrono::steady_clock::now();
        Triad(a, b, c, 3.0f);
        benchmark::ClobberMemory();
        triad += Seconds(start);
    }
    double runs = static_cast<double>(state.iterations());
    double deformRate = vertices * bytesPerVertex * runs / animate;
    double triadRate = static_cast<double>(elements) * triadBytesPerElement * runs / triad;
    state.counters["Mvertices/s"] = vertices * runs / animate / 1e6;
    state.counters["deform_GB/s"] = deformRate / 1e9;
    state.counters["triad_GB/s"] = triadRate / 1e9;
    state.counters["deform/triad"] = deformRate / triadRate;
    state.SetLabel(skinned ? "1,048,576 vertices, four of 64 joints each; triad over 3 x 32 MiB"
                           : "1,048,576 vertices over 64 nodes; triad over 3 x 32 MiB");
}
BENCHMARK(BM_AnimateDeform)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

// How a written scene is made: mesh m has Vertices(m) vertices and Groups(m) face groups, the
// group g of material g, each of Faces(m) faces of Triangles(m) triangles.
struct SceneShape {
    int32_t meshCount;
    int32_t (*Vertices)(int32_t mesh);
    int32_t (*Groups)(int32_t mesh);
    int32_t (*Faces)(int32_t mesh);
    int32_t (*Triangles)(int32_t mesh);
    const char* label;
};

const int32_t materials = 4;

// A scene of about 100 MB in /tmp: four materials without texture, 64 nodes, and the shape's
// meshes, whose triangles run along their vertices. Returns the path, or "" on failure.
std::string WriteScene(const SceneShape& shape) {
    std::string path = "/tmp/vorn-bench-scene.MES";
    FILE*       file = std::fopen(path.c_str(), "wb");
    if (!file)
        return "";
    auto word = [&](int32_t value) { std::fwrite(&value, 4, 1, file); };
    auto text = [&](const std::string& s) {
        std::fputc(static_cast<int>(s.size()), file);
        std::fputs(s.c_str(), file);
    };
    Random random;
    text(mesTag), word(mesVersion), word(materials);
    for (int32_t i = 0; i < materials; ++i) {
        text("material" + std::to_string(i));
        std::vector<float> colours(13, 0.5f);
        std::fwrite(colours.data(), 4, 13, file);
        text("");
    }
    word(nodes);
    for (int32_t i = 0; i < nodes; ++i) {
        PoseKey pose = TurnedPose(random);
        text("node"), word(i == 0 ? -1 : i / 2);
        std::fwrite(&pose, sizeof pose, 1, file);
    }
    word(shape.meshCount);
    for (int32_t m = 0; m < shape.meshCount; ++m) {
        int32_t                 count = shape.Vertices(m);
        std::vector<MeshVertex> vertices(static_cast<size_t>(count));
        std::vector<int32_t>    vertexNodes(static_cast<size_t>(count));
        for (int32_t v = 0; v < count; ++v) {
            float x = random.Unit(), y = random.Unit(), z = random.Unit();
            vertices[v] = MeshVertex{x, y, 0.0f, 1.0f, 0.0f, x, y, z};
            vertexNodes[v] = static_cast<int32_t>(random.Next() % nodes);
        }
        text("mesh" + std::to_string(m)), word(count);
        std::fwrite(vertices.data(), sizeof(MeshVertex), vertices.size(), file);
        std::fwrite(vertexNodes.data(), 4, vertexNodes.size(), file);
        int32_t              t = 0, triangles = shape.Triangles(m);
        std::vector<int32_t> face;
        word(shape.Groups(m));
        for (int32_t g = 0; g < shape.Groups(m); ++g) {
            text("material" + std::to_string(g)), word(shape.Faces(m));
            for (int32_t f = 0; f < shape.Faces(m); ++f) {
                face.assign(1, 3 * triangles);
                for (int32_t i = 0; i < triangles; ++i, ++t) {
                    for (int32_t k = 0; k < 3; ++k)
                        face.push_back((t / 2 + k) % count);
                }
                std::fwrite(face.data(), 4, face.size(), file);
            }
        }
    }
    bool written = std::fclose(file) == 0;
    return written ? path : "";
}

// 24 meshes of 65536 vertices, each with one face group of 131072 one-triangle faces.
const SceneShape oneTriangleFaces = {24,
                                     [](int32_t) { return verticesPerMesh; },
                                     [](int32_t) { return 1; },
                                     [](int32_t) { return 2 * verticesPerMesh; },
                                     [](int32_t) { return 1; },
                                     "24 meshes, 1,572,864 vertices, 3,145,728 one-triangle faces"};

// As the converter writes: 400 meshes of 1024 to 7936 vertices and twice as many triangles,
// each using one to four materials, with all of a material's triangles in one face record.
const SceneShape converted = {
    400,
    [](int32_t m) { return 1024 + 256 * (m % 28); },
    [](int32_t m) { return 1 + m % 4; },
    [](int32_t) { return 1; },
    [](int32_t m) { return 2 * (1024 + 256 * (m % 28)) / (1 + m % 4); },
    "converted: 400 meshes, 1,771,520 vertices, one face record per material"};

void BM_LoadScene(benchmark::State& state) {
    const SceneShape& shape = state.range(0) ? converted : oneTriangleFaces;
    std::string       path = WriteScene(shape);
    if (path.empty()) {
        state.SkipWithError("could not write the scene file");
        return;
    }
    FILE* probe = std::fopen(path.c_str(), "rb");
    std::fseek(probe, 0, SEEK_END);
    long size = std::ftell(probe);
    std::fclose(probe);
    // The shortest processor time of the runs: on a machine shared with other work, waiting for a
    // core is not the loader's time, and load only ever adds time.
    double load = 1e9, read = 1e9;
    for (auto _ : state) {
        CMeshFrame*  frame = new CMeshFrame;
        std::clock_t start = std::clock();
        if (!frame->Load(path.c_str()))
            state.SkipWithError("the scene did not load");
        benchmark::DoNotOptimize(frame->meshes);
        load = std::min(load, ProcessorSeconds(start)); // the teardown is not timed
        delete frame;
        CKernel::ReleaseResources();
        start = std::clock();
        {
            std::vector<uint8_t> buffer(static_cast<size_t>(size));
            FILE*                file = std::fopen(path.c_str(), "rb");
            size_t               got = std::fread(buffer.data(), 1, buffer.size(), file);
            std::fclose(file);
            if (got != buffer.size())
                state.SkipWithError("short fread");
            benchmark::DoNotOptimize(buffer.data());
        }
        read = std::min(read, ProcessorSeconds(start));
    }
    state.counters["MB"] = static_cast<double>(size) / 1e6;
    state.counters["load_ms"] = 1000 * load;
    state.counters["fread_ms"] = 1000 * read;
    state.counters["load/fread"] = load / read;
    state.SetLabel(shape.label);
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace
