// Small models of the kinds users open, written here and opened with vorn-demo for real through
// Mesa with SDL's offscreen driver, lit on the viewer's gradient as a user sees them: a surface
// without a material shades across its whole range without turning white.
#include "support/Picture.h"
#include "support/Process.h"
#include "support/SmallModels.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

const double pi = 3.14159265358979323846;

struct Point {
    float x, y, z;
};

// The unit sphere's triangles, counter-clockwise seen from outside, three corners each.
std::vector<Point> SphereTriangles(int stacks = 24, int slices = 48) {
    auto at = [&](int i, int j) {
        double a = pi * i / stacks, b = 2.0 * pi * j / slices;
        return Point{float(std::sin(a) * std::cos(b)), float(std::cos(a)),
                     float(std::sin(a) * std::sin(b))};
    };
    std::vector<Point> corners;
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j)
            for (Point p : {at(i, j), at(i + 1, j + 1), at(i + 1, j), at(i, j), at(i, j + 1),
                            at(i + 1, j + 1)})
                corners.push_back(p);
    return corners;
}

// A binary STL file of the triangles, each with its face normal.
void WriteStl(const std::string& path, const std::vector<Point>& corners) {
    std::ofstream out(path, std::ios::binary);
    char          header[80] = "sphere";
    uint32_t      count = uint32_t(corners.size() / 3);
    out.write(header, sizeof header);
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (size_t t = 0; t < corners.size(); t += 3) {
        const Point &a = corners[t], &b = corners[t + 1], &c = corners[t + 2];
        float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                      u[0] * v[1] - u[1] * v[0]};
        out.write(reinterpret_cast<const char*>(n), 12);
        for (const Point* p : {&a, &b, &c})
            out.write(reinterpret_cast<const char*>(p), 12);
        out.write("\0\0", 2);
    }
}

// An ASCII PLY file of the triangles (a vertex per corner, no normals, no colours).
void WritePly(const std::string& path, const std::vector<Point>& corners) {
    std::ofstream out(path);
    out << "ply\nformat ascii 1.0\nelement vertex " << corners.size()
        << "\nproperty float x\nproperty float y\nproperty float z\nelement face "
        << corners.size() / 3 << "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const Point& p : corners)
        out << p.x << ' ' << p.y << ' ' << p.z << '\n';
    for (size_t t = 0; t < corners.size(); t += 3)
        out << "3 " << t << ' ' << t + 1 << ' ' << t + 2 << '\n';
}

class LookMesaTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.path.empty()); }

    // The model file opened in vorn-demo as a user opens it, 400x300, the last of two frames.
    std::string Shoot(const std::string& model, const std::string& png) {
        ProcessResult run = RunProcess({VORN_DEMO_PATH, "--frames", "2", "--size", "400x300",
                                        "--screenshot", folder.File(png), folder.File(model)},
                                       {"SDL_VIDEODRIVER=offscreen"}, folder.path);
        EXPECT_EQ(run.status, 0) << run.err;
        return folder.File(png);
    }

    TempFolder folder{"vorn-look"};
};

// The pixels of the model: those that differ from the viewer's gradient.
template <typename Each> void ModelPixels(const Picture& picture, Each each) {
    for (int y = 0; y < picture.height; ++y) {
        Pixel g = GradientAt(y, picture.height);
        for (int x = 0; x < picture.width; ++x) {
            Pixel p = picture.At(x, y);
            if (std::abs(p.red - g.red) > 8 || std::abs(p.green - g.green) > 8 ||
                std::abs(p.blue - g.blue) > 8)
                each(p);
        }
    }
}

// A sphere without a material, as STL, PLY and OBJ: light grey, lit across a wide range of grey
// levels, white at most in the highlight's few pixels, never a flat silhouette.
TEST_F(LookMesaTest, ASurfaceWithoutAMaterialShowsItsShape) {
    std::vector<Point> sphere = SphereTriangles();
    WriteStl(folder.File("sphere.stl"), sphere);
    WritePly(folder.File("sphere.ply"), sphere);
    WriteSphereObj(folder.File("sphere.obj"));
    for (const char* model : {"sphere.stl", "sphere.ply", "sphere.obj"}) {
        SCOPED_TRACE(model);
        Picture picture(Shoot(model, std::string(model) + ".png"));
        ASSERT_NE(picture.pixels, nullptr);
        std::set<int> levels;
        size_t        pixels = 0, white = 0, coloured = 0;
        ModelPixels(picture, [&](Pixel p) {
            ++pixels;
            levels.insert(p.red);
            white += p.red >= 254;
            coloured += p.red != p.green || p.green != p.blue;
        });
        ASSERT_GT(pixels, 5000u);
        EXPECT_GE(levels.size(), 30u);
        EXPECT_LT(white, pixels / 100) << "a flat white patch";
        EXPECT_EQ(coloured, 0u);
        EXPECT_GT(*levels.rbegin(), 170) << "not light grey where it faces the light";
    }
}

} // namespace
