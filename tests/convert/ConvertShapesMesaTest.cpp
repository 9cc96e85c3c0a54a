// glTF models that change their meshes' shapes or are not made of faces, written here and opened
// with vorn-demo for real through Mesa with SDL's offscreen driver, each beside a control that
// holds the shape it must take: a tube bent at its elbow by a two-joint skin looks as the same
// tube bent beforehand; a box whose morph target lifts its top looks as the lifted box; points and
// lines show in their colours, beside faces too.
#include "GltfText.h"
#include "support/Picture.h"
#include "support/Process.h"
#include "support/SmallModels.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

const double pi = 3.14159265358979323846;

// The buffer and accessors of a glTF text being written: each Add appends one tightly packed
// accessor on a view of its own and gives its index.
class Accessors {
public:
    template <typename T>
    int Add(const std::vector<T>& values, int componentType, const char* type, size_t count,
            const std::string& extra = "") {
        while (buffer.size() % 4)
            buffer += '\0';
        std::string sep = list.empty() ? "" : ",";
        views += sep + "{\"buffer\":0,\"byteOffset\":" + std::to_string(buffer.size()) +
                 ",\"byteLength\":" + std::to_string(values.size() * sizeof(T)) + "}";
        list += sep + "{\"bufferView\":" + std::to_string(index) +
                ",\"componentType\":" + std::to_string(componentType) +
                ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"" + extra + "}";
        buffer += Bytes(values);
        return index++;
    }
    // Positions with the bounds glTF asks of them.
    int AddPositions(const std::vector<float>& xyz) {
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (size_t i = 0; i < xyz.size(); ++i) {
            lo[i % 3] = std::min(lo[i % 3], xyz[i]);
            hi[i % 3] = std::max(hi[i % 3], xyz[i]);
        }
        auto n = [](float v) { return std::to_string(double(v)); };
        return Add(xyz, 5126, "VEC3", xyz.size() / 3,
                   ",\"min\":[" + n(lo[0]) + "," + n(lo[1]) + "," + n(lo[2]) + "],\"max\":[" +
                       n(hi[0]) + "," + n(hi[1]) + "," + n(hi[2]) + "]");
    }
    // The document's accessors, views and buffer members, to close a glTF text with.
    std::string Members() const {
        return "\"accessors\":[" + list + "],\"bufferViews\":[" + views +
               "],\"buffers\":[{\"byteLength\":" + std::to_string(buffer.size()) +
               ",\"uri\":\"data:application/octet-stream;base64," + Base64(buffer) + "\"}]";
    }

private:
    std::string buffer, views, list;
    int         index = 0;
};

const char* header = R"({"asset":{"version":"2.0"},"scene":0,)";

struct Tube {
    std::vector<float>    positions, normals;
    std::vector<float>    elbow; // each vertex's weight of the lower joint, 0 to 1
    std::vector<uint16_t> indices;
};

// A tube of radius 0.15 along x from 0 to 2, in rings of 16 vertices 0.05 apart, faces outward
// and counter-clockwise. The lower joint's weight rises smoothly from 0 at x = 0.7 to 1 at 1.3.
Tube MakeTube() {
    Tube      tube;
    const int rings = 41, sides = 16;
    for (int r = 0; r < rings; ++r) {
        float x = 2.0f * r / (rings - 1);
        float t = std::clamp((x - 0.7f) / 0.6f, 0.0f, 1.0f);
        for (int s = 0; s < sides; ++s) {
            double a = 2 * pi * s / sides;
            float  c = float(std::cos(a)), d = float(std::sin(a));
            tube.positions.insert(tube.positions.end(), {x, 0.15f * c, 0.15f * d});
            tube.normals.insert(tube.normals.end(), {0, c, d});
            tube.elbow.push_back(t * t * (3 - 2 * t));
        }
    }
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            auto at = [&](int rr, int ss) { return uint16_t(rr * sides + (ss % sides)); };
            for (uint16_t i : {at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r, s), at(r + 1, s + 1),
                               at(r + 1, s)})
                tube.indices.push_back(i);
        }
    return tube;
}

// The tube bent 90 degrees about z at the elbow (1, 0, 0) as a skin with those weights bends it:
// each vertex blended between staying and turning about the elbow. rigid: each vertex wholly
// where its heavier joint takes it instead.
Tube Bent(Tube tube, bool rigid) {
    for (size_t v = 0; v < tube.elbow.size(); ++v) {
        float w = tube.elbow[v];
        if (rigid)
            w = w > 0.5f ? 1.0f : 0.0f;
        float* p = &tube.positions[3 * v];
        float* n = &tube.normals[3 * v];
        // Turned about z by 90 degrees around the elbow: (x, y) -> (1 - y, x - 1).
        float turned[3] = {1 - p[1], p[0] - 1, p[2]}, turnedNormal[3] = {-n[1], n[0], n[2]};
        float blended[3];
        for (int i = 0; i < 3; ++i) {
            p[i] = (1 - w) * p[i] + w * turned[i];
            blended[i] = (1 - w) * n[i] + w * turnedNormal[i];
        }
        float length =
            std::sqrt(blended[0] * blended[0] + blended[1] * blended[1] + blended[2] * blended[2]);
        for (int i = 0; i < 3; ++i)
            n[i] = blended[i] / length;
    }
    return tube;
}

const char* tubeMaterial =
    R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0.8,0.6,0.3,1]}}])";

// The tube as a plain mesh on one node.
std::string PlainTube(const Tube& tube) {
    Accessors   a;
    int         position = a.AddPositions(tube.positions);
    int         normal = a.Add(tube.normals, 5126, "VEC3", tube.normals.size() / 3);
    int         index = a.Add(tube.indices, 5123, "SCALAR", tube.indices.size());
    std::string text = std::string(header) + R"("scenes":[{"nodes":[0]}],)" +
                       R"("nodes":[{"name":"arm","mesh":0}],)" +
                       R"("meshes":[{"primitives":[{"attributes":{"POSITION":)" +
                       std::to_string(position) + R"(,"NORMAL":)" + std::to_string(normal) +
                       R"(},"indices":)" + std::to_string(index) + R"(,"material":0}]}],)" +
                       tubeMaterial + "," + a.Members() + "}";
    return text;
}

// The straight tube skinned to two joints, the lower one turned 90 degrees about z at the elbow.
std::string SkinnedTube(const Tube& tube) {
    Accessors             a;
    std::vector<uint16_t> joints;
    std::vector<float>    weights;
    for (float w : tube.elbow) {
        joints.insert(joints.end(), {0, 1, 0, 0});
        weights.insert(weights.end(), {1 - w, w, 0, 0});
    }
    std::vector<float> inverseBinds = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0,  0, 0, 1,
                                       1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1};
    int                position = a.AddPositions(tube.positions);
    int                normal = a.Add(tube.normals, 5126, "VEC3", tube.normals.size() / 3);
    int                joint = a.Add(joints, 5123, "VEC4", tube.elbow.size());
    int                weight = a.Add(weights, 5126, "VEC4", tube.elbow.size());
    int                index = a.Add(tube.indices, 5123, "SCALAR", tube.indices.size());
    int                bind = a.Add(inverseBinds, 5126, "MAT4", 2);
    return std::string(header) + R"("scenes":[{"nodes":[0,1]}],)" +
           R"("nodes":[{"name":"arm","mesh":0,"skin":0},{"name":"upper","children":[2]},)" +
           R"({"name":"lower","translation":[1,0,0],"rotation":[0,0,0.70710678,0.70710678]}],)" +
           R"("skins":[{"joints":[1,2],"inverseBindMatrices":)" + std::to_string(bind) +
           R"(}],"meshes":[{"primitives":[{"attributes":{"POSITION":)" + std::to_string(position) +
           R"(,"NORMAL":)" + std::to_string(normal) + R"(,"JOINTS_0":)" + std::to_string(joint) +
           R"(,"WEIGHTS_0":)" + std::to_string(weight) + R"(},"indices":)" + std::to_string(index) +
           R"(,"material":0}]}],)" + tubeMaterial + "," + a.Members() + "}";
}

// A box from -0.5 to 0.5, four vertices a face with the face's normal; with a target that lifts
// its top by lift (weight as given), or with its top where the target at weight 1 puts it.
std::string Box(bool morphed, float lift, float weight) {
    std::vector<float>    positions, normals, deltas;
    std::vector<uint16_t> indices;
    for (int axis = 0; axis < 3; ++axis)
        for (int side : {-1, 1}) {
            // The face's corners counter-clockwise seen from outside.
            int   u = (axis + 1) % 3, v = (axis + 2) % 3;
            float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            auto  base = uint16_t(positions.size() / 3);
            for (auto& c : corners) {
                float p[3], n[3] = {0, 0, 0};
                p[axis] = 0.5f * side;
                p[u] = 0.5f * c[0] * side;
                p[v] = 0.5f * c[1];
                n[axis] = float(side);
                float up = p[1] > 0 ? lift : 0;
                if (!morphed)
                    p[1] += up;
                positions.insert(positions.end(), p, p + 3);
                normals.insert(normals.end(), n, n + 3);
                deltas.insert(deltas.end(), {0, up, 0});
            }
            for (int i : {0, 1, 2, 0, 2, 3})
                indices.push_back(uint16_t(base + i));
        }
    Accessors   a;
    int         position = a.AddPositions(positions);
    int         normal = a.Add(normals, 5126, "VEC3", normals.size() / 3);
    int         index = a.Add(indices, 5123, "SCALAR", indices.size());
    std::string targets;
    if (morphed) {
        // A target's positions need their bounds too.
        int delta = a.AddPositions(deltas);
        targets = R"(,"targets":[{"POSITION":)" + std::to_string(delta) + "}]";
    }
    return std::string(header) + R"("scenes":[{"nodes":[0]}],)" +
           R"("nodes":[{"name":"box","mesh":0,"rotation":[0.2,0.3,0,0.93273791]}],)" +
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":)" + std::to_string(position) +
           R"(,"NORMAL":)" + std::to_string(normal) + R"(},"indices":)" + std::to_string(index) +
           R"(,"material":0)" + targets + "}]" +
           (morphed ? R"(,"weights":[)" + std::to_string(weight) + "]" : "") + "}]," +
           tubeMaterial + "," + a.Members() + "}";
}

class ShapesMesaTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.path.empty()); }

    // The glTF text written as a file and opened in vorn-demo as a user opens it, 400x300, the
    // last of two frames.
    std::string Shoot(const std::string& name, const std::string& text) {
        std::ofstream(folder.File(name + ".gltf")) << text;
        std::string   png = folder.File(name + ".png");
        ProcessResult run = RunProcess({VORN_DEMO_PATH, "--frames", "2", "--size", "400x300",
                                        "--screenshot", png, folder.File(name + ".gltf")},
                                       {"SDL_VIDEODRIVER=offscreen"}, folder.path);
        EXPECT_EQ(run.status, 0) << run.err;
        return png;
    }

    // Pixels that are not the viewer's gradient.
    static size_t ModelPixels(const Picture& picture) {
        size_t count = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                Pixel g = GradientAt(y, picture.height), p = picture.At(x, y);
                count += std::abs(p.red - g.red) > 8 || std::abs(p.green - g.green) > 8 ||
                         std::abs(p.blue - g.blue) > 8;
            }
        return count;
    }

    TempFolder folder{"vorn-shapes"};
};

// The skinned tube bends smoothly at its elbow: its picture is the tube bent beforehand and drawn
// without a skin, within a few pixels of rounding along the outline, and far from the tube that
// each vertex's heavier joint alone would bend (a kink with a pinched wedge).
TEST_F(ShapesMesaTest, ATwoJointSkinBendsAsThePreBentMesh) {
    Tube    tube = MakeTube();
    Picture skinned(Shoot("skinned", SkinnedTube(tube)));
    Picture smooth(Shoot("smooth", PlainTube(Bent(tube, false))));
    Picture rigid(Shoot("rigid", PlainTube(Bent(tube, true))));
    ASSERT_NE(skinned.pixels, nullptr);
    size_t pixels = ModelPixels(smooth);
    ASSERT_GT(pixels, 3000u);
    long near = skinned.Differing(smooth), kinked = rigid.Differing(smooth);
    EXPECT_LT(near, long(pixels / 100)) << "of " << pixels;
    EXPECT_GT(kinked, long(pixels / 20)) << "the control cannot tell a kink from a bend";
}

// A box whose one target lifts its top by one, at weight 1 (the file's default weight), looks as
// the box made with its top there; at weight 0 as the plain box.
TEST_F(ShapesMesaTest, AMorphTargetAtItsDefaultWeightTakesTheTargetsShape) {
    Picture lifted(Shoot("lifted", Box(true, 1, 1))), control(Shoot("control", Box(false, 1, 1)));
    Picture rest(Shoot("rest", Box(true, 1, 0))), plain(Shoot("plain", Box(false, 0, 0)));
    ASSERT_NE(lifted.pixels, nullptr);
    size_t pixels = ModelPixels(control);
    ASSERT_GT(pixels, 3000u);
    EXPECT_LT(lifted.Differing(control), long(pixels / 100));
    EXPECT_LT(rest.Differing(plain), long(ModelPixels(plain) / 100));
    EXPECT_GT(lifted.Differing(plain), long(pixels / 10));
}

// Points on a sphere, the upper half red and the lower green by their vertex colours; then the
// same points around a blue square of faces, and a yellow outline of lines by its material: each
// shows in its colour.
TEST_F(ShapesMesaTest, PointsAndLinesShowInTheirColours) {
    std::vector<float> points, colours;
    for (int i = 0; i < 2000; ++i) {
        // A spiral over the sphere, evenly spread.
        double y = 1 - 2 * (i + 0.5) / 2000, r = std::sqrt(1 - y * y), a = i * 2.399963;
        points.insert(points.end(), {float(r * std::cos(a)), float(y), float(r * std::sin(a))});
        colours.insert(colours.end(), {y > 0 ? 1.0f : 0.0f, y > 0 ? 0.0f : 1.0f, 0});
    }
    Accessors   a;
    int         position = a.AddPositions(points);
    int         colour = a.Add(colours, 5126, "VEC3", colours.size() / 3);
    std::string cloud = std::string(header) + R"("scenes":[{"nodes":[0]}],)" +
                        R"("nodes":[{"name":"cloud","mesh":0}],)" +
                        R"("meshes":[{"primitives":[{"attributes":{"POSITION":)" +
                        std::to_string(position) + R"(,"COLOR_0":)" + std::to_string(colour) +
                        R"(},"mode":0}]}],)" + a.Members() + "}";
    auto count = [](const Picture& picture, auto test) {
        return picture.Count(0, 0, picture.width, picture.height,
                             [&](Pixel p, int, int) { return test(p); });
    };
    auto red = [](Pixel p) { return p.red > 150 && p.green < 80 && p.blue < 80; };
    auto green = [](Pixel p) { return p.green > 150 && p.red < 80 && p.blue < 80; };
    auto yellow = [](Pixel p) { return p.red > 150 && p.green > 150 && p.blue < 80; };
    auto blue = [](Pixel p) { return p.blue > 150 && p.red < 80 && p.green < 80; };
    {
        Picture picture(Shoot("cloud", cloud));
        ASSERT_NE(picture.pixels, nullptr);
        EXPECT_GT(count(picture, red), 500);
        EXPECT_GT(count(picture, green), 500);
    }

    // The square of faces (blue), the points around it, and its outline as lines (yellow).
    Accessors          b;
    std::vector<float> square = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
    std::vector<float> outline = {-0.7f, -0.7f, 0, 0.7f, -0.7f, 0, 0.7f, 0.7f, 0, -0.7f, 0.7f, 0};
    int                squarePositions = b.AddPositions(square);
    int  squareIndices = b.Add(std::vector<uint16_t>{0, 1, 2, 0, 2, 3}, 5123, "SCALAR", 6);
    int  outlinePositions = b.AddPositions(outline);
    int  outlineIndices = b.Add(std::vector<uint16_t>{0, 1, 1, 2, 2, 3, 3, 0}, 5123, "SCALAR", 8);
    int  cloudPositions = b.AddPositions(points);
    int  cloudColours = b.Add(colours, 5126, "VEC3", colours.size() / 3);
    auto n = [](int i) { return std::to_string(i); };
    std::string mixed = std::string(header) + R"("scenes":[{"nodes":[0]}],)" +
                        R"("nodes":[{"name":"all","mesh":0}],"meshes":[{"primitives":[)" +
                        R"({"attributes":{"POSITION":)" + n(squarePositions) + R"(},"indices":)" +
                        n(squareIndices) + R"(,"material":0},)" + R"({"attributes":{"POSITION":)" +
                        n(outlinePositions) + R"(},"indices":)" + n(outlineIndices) +
                        R"(,"material":1,"mode":1},)" + R"({"attributes":{"POSITION":)" +
                        n(cloudPositions) + R"(,"COLOR_0":)" + n(cloudColours) +
                        R"(},"mode":0}]}],)" +
                        R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0,0,1,1]},)" +
                        R"("extensions":{"KHR_materials_unlit":{}},"doubleSided":true},)" +
                        R"({"pbrMetallicRoughness":{"baseColorFactor":[1,1,0,1]}}],)" +
                        R"("extensionsUsed":["KHR_materials_unlit"],)" + b.Members() + "}";
    Picture picture(Shoot("mixed", mixed));
    ASSERT_NE(picture.pixels, nullptr);
    EXPECT_GT(count(picture, blue), 2000);
    EXPECT_GT(count(picture, yellow), 100);
    EXPECT_GT(count(picture, red), 300);
    EXPECT_GT(count(picture, green), 300);
}

// A scanner's point cloud as PLY (vertices with colours, no faces), read by the importer: it
// opens and shows its colours.
TEST_F(ShapesMesaTest, APlyPointCloudOpensInItsColours) {
    std::ofstream ply(folder.File("scan.ply"));
    ply << "ply\nformat ascii 1.0\nelement vertex 3000\nproperty float x\nproperty float y\n"
           "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
           "end_header\n";
    for (int i = 0; i < 3000; ++i) {
        double y = 1 - 2 * (i + 0.5) / 3000, r = std::sqrt(1 - y * y), a = i * 2.399963;
        ply << r * std::cos(a) << ' ' << y << ' ' << r * std::sin(a)
            << (y > 0 ? " 255 0 0\n" : " 0 255 0\n");
    }
    ply.close();
    std::string   png = folder.File("scan.png");
    ProcessResult run = RunProcess({VORN_DEMO_PATH, "--frames", "2", "--size", "400x300",
                                    "--screenshot", png, folder.File("scan.ply")},
                                   {"SDL_VIDEODRIVER=offscreen"}, folder.path);
    ASSERT_EQ(run.status, 0) << run.err;
    Picture picture(png);
    ASSERT_NE(picture.pixels, nullptr);
    int red = picture.Count(0, 0, picture.width, picture.height, [](Pixel p, int, int) {
        return p.red > 150 && p.green < 80 && p.blue < 80;
    });
    int green = picture.Count(0, 0, picture.width, picture.height, [](Pixel p, int, int) {
        return p.green > 150 && p.red < 80 && p.blue < 80;
    });
    EXPECT_GT(red, 500);
    EXPECT_GT(green, 500);
}

} // namespace
