// Small models of the kinds users open, written here and opened with vorn-demo for real through
// Mesa with SDL's offscreen driver, lit on the viewer's gradient as a user sees them: a surface
// without a material shades across its whole range without turning white; vertex colours show; a
// mask hides its see-through texels' colour too; a model far from the origin looks as it does at
// the origin; a WebP image as its PNG twin; an image named in another case and slash is found.
#include "CompressedGltf.h"
#include "GltfText.h"
#include "ImageFiles.h"
#include "support/Picture.h"
#include "support/Process.h"
#include "support/SmallModels.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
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

// An ASCII PLY file of the triangles (a vertex per corner, no normals), without colours or with
// the upper half red and the lower half blue.
void WritePly(const std::string& path, const std::vector<Point>& corners, bool coloured = false) {
    std::ofstream out(path);
    out << "ply\nformat ascii 1.0\nelement vertex " << corners.size()
        << "\nproperty float x\nproperty float y\nproperty float z\n"
        << (coloured ? "property uchar red\nproperty uchar green\nproperty uchar blue\n" : "")
        << "element face " << corners.size() / 3
        << "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const Point& p : corners) {
        out << p.x << ' ' << p.y << ' ' << p.z;
        if (coloured)
            out << (p.y >= 0 ? " 255 0 0" : " 0 0 255");
        out << '\n';
    }
    for (size_t t = 0; t < corners.size(); t += 3)
        out << "3 " << t << ' ' << t + 1 << ' ' << t + 2 << '\n';
}

class LookMesaTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.path.empty()); }

    // The model file opened in vorn-demo as a user opens it, 400x300, the last of two frames.
    std::string Shoot(const std::string& model, const std::string& png,
                      const char* background = nullptr) {
        std::vector<std::string> args = {VORN_DEMO_PATH, "--frames",      "2", "--size", "400x300",
                                         "--screenshot", folder.File(png)};
        if (background)
            args.insert(args.end(), {"--bg", background});
        args.push_back(folder.File(model));
        ProcessResult run = RunProcess(args, {"SDL_VIDEODRIVER=offscreen"}, folder.path);
        EXPECT_EQ(run.status, 0) << run.err;
        return folder.File(png);
    }

    TempFolder folder{"vorn-look"};
};

// The pixels of the model: those that differ from the viewer's gradient, with every neighbour up
// to two pixels away differing too. Model pictures are smoothed, so the outline's pixels mix the
// model's colour with the gradient's blue, on both sides of the outline (the pixel outside it
// takes some of the model, so it no longer looks like the gradient); the colour checks are about
// the surface, not that mix.
template <typename Each> void ModelPixels(const Picture& picture, Each each) {
    auto model = [&](int x, int y) {
        Pixel g = GradientAt(y, picture.height), p = picture.At(x, y);
        return std::abs(p.red - g.red) > 8 || std::abs(p.green - g.green) > 8 ||
               std::abs(p.blue - g.blue) > 8;
    };
    auto inside = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (!model(x + dx, y + dy))
                    return false;
        return true;
    };
    for (int y = 2; y + 2 < picture.height; ++y)
        for (int x = 2; x + 2 < picture.width; ++x)
            if (inside(x, y))
                each(picture.At(x, y));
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

// A sphere with vertex colours, the upper half red and the lower blue: both show, lit.
TEST_F(LookMesaTest, VertexColoursShow) {
    WritePly(folder.File("sphere.ply"), SphereTriangles(), true);
    Picture picture(Shoot("sphere.ply", "sphere.png"));
    ASSERT_NE(picture.pixels, nullptr);
    size_t red = 0, blue = 0, pixels = 0;
    ModelPixels(picture, [&](Pixel p) {
        ++pixels;
        red += p.red > p.green + 60 && p.red > p.blue + 60;
        blue += p.blue > p.red + 60 && p.blue > p.green + 60;
    });
    EXPECT_GT(red, pixels / 8);
    EXPECT_GT(blue, pixels / 8);
}

// An unlit square whose image has a see-through quarter hiding pure blue, drawn with glTF's
// MASK: the hidden blue shows nowhere, not even filtered into the edges of the quarters beside
// it (red, green and yellow, none of them with any blue), and the gradient shows through.
TEST_F(LookMesaTest, AMaskShowsNoHiddenColour) {
    Rgba image = Quarters(64);
    for (int y = 32; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &image.pixels[size_t(y * 64 + x) * 4];
            if (x < 32)
                p[0] = 255, p[1] = 255, p[2] = 0; // yellow in place of blue
            else
                p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 0; // the hidden quarter
        }
    WritePng(folder.File("quarters.png"), image);
    GltfModel square = Square();
    square.images = R"([{"uri":"quarters.png"}])";
    square.textures = R"([{"source":0}])";
    square.material = R"({"alphaMode":"MASK","pbrMetallicRoughness":{"baseColorTexture":)"
                      R"({"index":0}},"extensions":{"KHR_materials_unlit":{}}})";
    square.extensionsUsed = R"(["KHR_materials_unlit"])";
    std::ofstream(folder.File("mask.gltf")) << GltfText(square);
    // On black, so that the outline's smoothing mixes in no blue of its own.
    Picture picture(Shoot("mask.gltf", "mask.png", "0,0,0"));
    ASSERT_NE(picture.pixels, nullptr);
    size_t pixels = 0, tinted = 0, yellow = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            Pixel p = picture.At(x, y);
            if (p.red + p.green + p.blue < 24)
                continue;
            ++pixels;
            tinted += p.blue > std::max(p.red, p.green) / 2 + 30;
            yellow += p.red > 200 && p.green > 200 && p.blue < 60;
        }
    EXPECT_GT(pixels, 5000u);
    EXPECT_GT(yellow, pixels / 5);
    EXPECT_EQ(tinted, 0u) << "the hidden texels' blue shows";
}

// The sphere as a glTF node a million units from the origin, and the same at the origin: the same
// picture, pixel for pixel.
TEST_F(LookMesaTest, AModelFarFromTheOriginLooksAsAtTheOrigin) {
    GltfModel sphere;
    for (const Point& p : SphereTriangles(12, 24)) {
        sphere.positions.insert(sphere.positions.end(), {p.x, p.y, p.z});
        sphere.normals.insert(sphere.normals.end(), {p.x, p.y, p.z});
        sphere.indices.push_back(uint16_t(sphere.indices.size()));
    }
    for (size_t t = 0; t < sphere.indices.size(); t += 3) // counter-clockwise, as glTF has it
        std::swap(sphere.indices[t + 1], sphere.indices[t + 2]);
    sphere.material = R"({"pbrMetallicRoughness":{"baseColorFactor":[0.8,0.6,0.3,1]}})";
    sphere.node = R"("rotation":[0.28,0.6,0,0.748])";
    std::ofstream(folder.File("origin.gltf")) << GltfText(sphere);
    sphere.node += R"(,"translation":[1000000,-2000000,300000])";
    std::ofstream(folder.File("far.gltf")) << GltfText(sphere);
    Picture origin(Shoot("origin.gltf", "origin.png")), far(Shoot("far.gltf", "far.png"));
    ASSERT_NE(origin.pixels, nullptr);
    size_t pixels = 0;
    ModelPixels(origin, [&](Pixel) { ++pixels; });
    EXPECT_GT(pixels, 5000u);
    EXPECT_EQ(far.Differing(origin), 0);
}

// A square showing an image as a PNG and as a WebP (a glTF texture's EXT_texture_webp, with no
// fallback): the same picture, and the image's colours in it.
TEST_F(LookMesaTest, AWebPImageLooksAsItsPng) {
    WritePng(folder.File("quarters.png"), Quarters(64));
    WriteWebP(folder.File("quarters.webp"), Quarters(64));
    GltfModel square = Square();
    square.material = R"({"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}})";
    square.images = R"([{"uri":"quarters.png"}])";
    square.textures = R"([{"source":0}])";
    std::ofstream(folder.File("png.gltf")) << GltfText(square);
    square.images = R"([{"uri":"quarters.webp"}])";
    square.textures = R"([{"extensions":{"EXT_texture_webp":{"source":0}}}])";
    square.extensionsUsed = R"(["EXT_texture_webp"])";
    std::ofstream(folder.File("webp.gltf")) << GltfText(square);
    Picture png(Shoot("png.gltf", "png.png")), webp(Shoot("webp.gltf", "webp.png"));
    ASSERT_NE(png.pixels, nullptr);
    size_t green = 0;
    ModelPixels(png, [&](Pixel p) { green += p.green > p.red + 60 && p.green > p.blue + 60; });
    EXPECT_GT(green, 1000u);
    EXPECT_EQ(webp.Differing(png), 0);
}

// An OBJ whose library names "textures\Quarters.PNG" beside a file textures/quarters.png: the
// image is found and its colours show.
TEST_F(LookMesaTest, AnImageNamedInAnotherCaseAndSlashIsFound) {
    std::filesystem::create_directories(folder.File("textures"));
    WritePng(folder.File("textures/quarters.png"), Quarters(64));
    std::ofstream(folder.File("square.mtl"))
        << "newmtl pic\nKd 1 1 1\nmap_Kd textures\\Quarters.PNG\n";
    std::ofstream(folder.File("square.obj"))
        << "mtllib square.mtl\nusemtl pic\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\nf 1/1/1 2/2/1 3/3/1 4/4/1\n";
    Picture picture(Shoot("square.obj", "square.png"));
    ASSERT_NE(picture.pixels, nullptr);
    size_t red = 0, green = 0, blue = 0;
    ModelPixels(picture, [&](Pixel p) {
        red += p.red > p.green + 60 && p.red > p.blue + 60;
        green += p.green > p.red + 60 && p.green > p.blue + 60;
        blue += p.blue > p.red + 60 && p.blue > p.green + 60;
    });
    EXPECT_GT(red, 1000u);
    EXPECT_GT(green, 1000u);
    EXPECT_GT(blue, 1000u);
}

} // namespace

// The sample cube as web tools write it compressed or quantized, in text and binary files: each
// draws the picture of its plain control, but for the few pixels that the lossy encodings (Draco's
// and the quantized positions, 8-bit octahedral normals) move along the outline and in the shading.
TEST_F(LookMesaTest, ACompressedOrQuantizedMeshLooksAsItsPlainControl) {
    PlainMesh mesh = SampleMesh();
    for (GltfContainer container : {GltfContainer::Text, GltfContainer::Glb}) {
        std::string extension = container == GltfContainer::Glb ? ".glb" : ".gltf";
        std::ofstream(folder.File("plain" + extension), std::ios::binary)
            << CompressedGltf(mesh, GltfVariant::Plain, container);
        Picture plain(Shoot("plain" + extension, "plain" + extension + ".png"));
        ASSERT_NE(plain.pixels, nullptr);
        size_t coloured = 0;
        ModelPixels(plain, [&](Pixel p) { coloured += std::max({p.red, p.green, p.blue}) > 100; });
        EXPECT_GT(coloured, 5000u) << extension;
        for (GltfVariant variant :
             {GltfVariant::Meshopt, GltfVariant::Draco, GltfVariant::Quantized}) {
            std::string name = VariantName(variant) + extension;
            std::ofstream(folder.File(name), std::ios::binary)
                << CompressedGltf(mesh, variant, container);
            Picture picture(Shoot(name, name + ".png"));
            ASSERT_EQ(picture.width * picture.height, plain.width * plain.height) << name;
            long apart = 0; // pixels with a channel more than 24 levels from the control's
            for (int i = 0; i < plain.width * plain.height * 3; i += 3)
                apart += std::abs(picture.pixels[i] - plain.pixels[i]) > 24 ||
                         std::abs(picture.pixels[i + 1] - plain.pixels[i + 1]) > 24 ||
                         std::abs(picture.pixels[i + 2] - plain.pixels[i + 2]) > 24;
            EXPECT_LT(apart, 400) << name;
        }
    }
}
