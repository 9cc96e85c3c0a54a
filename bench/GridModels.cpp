// The grid writers: a row at a time, so that a grid of tens of millions of triangles is written
// in seconds without holding it whole (but for the glTF, whose chunks are sized first).
#include "GridModels.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

double Height(int i, int j) {
    return 0.08 * std::sin(i * 0.05) * std::cos(j * 0.07);
}

// The grid's corner (i, j).
void Corner(int i, int j, int n, float* xyz) {
    xyz[0] = float(2.0 * i / n - 1), xyz[1] = float(2.0 * j / n - 1), xyz[2] = float(Height(i, j));
}

// The unit normal of the triangle abc, counter-clockwise seen from its front.
void Facet(const float* a, const float* b, const float* c, float* normal) {
    float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
          v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k)
        normal[k] = length > 0 ? n[k] / length : 0;
}

} // namespace

bool WriteGridObj(const std::string& path, int n) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            std::fprintf(file, "v %.6f %.6f %.6f\n", 2.0 * i / n - 1, 2.0 * j / n - 1,
                         Height(i, j));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 1, d = c + 1;
            std::fprintf(file, "f %d %d %d\nf %d %d %d\n", a, b, d, a, d, c);
        }
    return std::fclose(file) == 0;
}

bool WriteGridGlb(const std::string& path, int n) {
    size_t             vertices = size_t(n + 1) * (n + 1), indices = size_t(n) * n * 6;
    std::vector<float> data;
    data.reserve(vertices * 6);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            data.insert(data.end(),
                        {float(2.0 * i / n - 1), float(2.0 * j / n - 1), float(Height(i, j))});
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            // The surface's gradient by central differences, in grid units of 2/n.
            double dx = (Height(i + 1, j) - Height(i - 1, j)) * n / 4,
                   dy = (Height(i, j + 1) - Height(i, j - 1)) * n / 4;
            double length = std::sqrt(dx * dx + dy * dy + 1);
            data.insert(data.end(), {float(-dx / length), float(-dy / length), float(1 / length)});
        }
    std::vector<uint32_t> index;
    index.reserve(indices);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            index.insert(index.end(), {a, b, d, a, d, c});
        }
    size_t      floats = data.size() * 4, binary = floats + index.size() * 4;
    std::string json =
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2}]}],)"
        R"("buffers":[{"byteLength":)" +
        std::to_string(binary) + R"(}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" +
        std::to_string(floats) + R"(,"byteStride":12},{"buffer":0,"byteOffset":)" +
        std::to_string(floats) + R"(,"byteLength":)" + std::to_string(index.size() * 4) +
        R"(}],"accessors":[{"bufferView":0,"componentType":5126,"count":)" +
        std::to_string(vertices) +
        R"(,"type":"VEC3","min":[-1,-1,-0.08],"max":[1,1,0.08]},)"
        R"({"bufferView":0,"byteOffset":)" +
        std::to_string(vertices * 12) + R"(,"componentType":5126,"count":)" +
        std::to_string(vertices) +
        R"(,"type":"VEC3"},)"
        R"({"bufferView":1,"componentType":5125,"count":)" +
        std::to_string(index.size()) + R"(,"type":"SCALAR"}]})";
    while (json.size() % 4)
        json += ' ';
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    auto word = [&](uint32_t w) { std::fwrite(&w, 4, 1, file); };
    word(0x46546C67); // "glTF"
    word(2);
    word(uint32_t(12 + 8 + json.size() + 8 + binary));
    word(uint32_t(json.size()));
    word(0x4E4F534A); // "JSON"
    std::fwrite(json.data(), 1, json.size(), file);
    word(uint32_t(binary));
    word(0x004E4942); // "BIN"
    std::fwrite(data.data(), 4, data.size(), file);
    std::fwrite(index.data(), 4, index.size(), file);
    return std::fclose(file) == 0;
}

bool WriteGridStl(const std::string& path, int n) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    char header[80] = "vorn benchmark grid";
    std::fwrite(header, 1, sizeof header, file);
    uint32_t count = uint32_t(2 * int64_t(n) * n);
    std::fwrite(&count, 4, 1, file);
    std::vector<unsigned char> row(size_t(n) * 2 * 50);
    for (int j = 0; j < n; ++j) {
        unsigned char* at = row.data();
        for (int i = 0; i < n; ++i) {
            float a[3], b[3], c[3], d[3];
            Corner(i, j, n, a), Corner(i + 1, j, n, b), Corner(i, j + 1, n, c);
            Corner(i + 1, j + 1, n, d);
            const float* triangles[2][3] = {{a, b, d}, {a, d, c}};
            for (auto& corners : triangles) {
                float normal[3];
                Facet(corners[0], corners[1], corners[2], normal);
                std::memcpy(at, normal, 12);
                for (int k = 0; k < 3; ++k)
                    std::memcpy(at + 12 + 12 * k, corners[k], 12);
                at[48] = at[49] = 0;
                at += 50;
            }
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    return std::fclose(file) == 0;
}

bool WriteGridPly(const std::string& path, int n) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    int64_t vertices = int64_t(n + 1) * (n + 1), faces = 2 * int64_t(n) * n;
    std::fprintf(file,
                 "ply\nformat binary_little_endian 1.0\nelement vertex %lld\n"
                 "property float x\nproperty float y\nproperty float z\nelement face %lld\n"
                 "property list uchar int vertex_indices\nend_header\n",
                 (long long)vertices, (long long)faces);
    std::vector<float> positions(size_t(n + 1) * 3);
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i)
            Corner(i, j, n, &positions[size_t(i) * 3]);
        std::fwrite(positions.data(), 4, positions.size(), file);
    }
    std::vector<unsigned char> row(size_t(n) * 2 * 13);
    for (int j = 0; j < n; ++j) {
        unsigned char* at = row.data();
        for (int i = 0; i < n; ++i) {
            int32_t       a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            const int32_t triangles[2][3] = {{a, b, d}, {a, d, c}};
            for (const auto& face : triangles) {
                *at++ = 3;
                std::memcpy(at, face, 12);
                at += 12;
            }
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    return std::fclose(file) == 0;
}
