// SmoothEdges on small synthetic pictures: a slanted edge gains colours between its two sides,
// while what lies along the pixel grid (flat areas, straight edges, thin lines, upright corners)
// keeps every byte.
#include "app/EdgeSmoothing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace {

const int32_t kSize = 24;

// kSize x kSize RGBA: dark red where inside(x, y) is false, light cyan where it is true.
std::vector<uint8_t> Picture(const std::function<bool(int32_t, int32_t)>& inside) {
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            for (uint8_t value : inside(x, y) ? std::vector<uint8_t>{200, 250, 240, 255}
                                              : std::vector<uint8_t>{60, 10, 20, 255})
                pixels.push_back(value);
    return pixels;
}

TEST(EdgeSmoothingTest, WhatLiesAlongThePixelGridKeepsEveryByte) {
    const struct {
        const char*                           name;
        std::function<bool(int32_t, int32_t)> inside;
    } cases[] = {
        {"flat", [](int32_t, int32_t) { return false; }},
        {"vertical edge", [](int32_t x, int32_t) { return x >= 11; }},
        {"horizontal edge", [](int32_t, int32_t y) { return y >= 5; }},
        {"vertical line one pixel wide", [](int32_t x, int32_t) { return x == 7; }},
        {"horizontal line one pixel wide", [](int32_t, int32_t y) { return y == 12; }},
        {"upright rectangle",
         [](int32_t x, int32_t y) { return x >= 4 && x < 17 && y >= 6 && y < 19; }},
        {"checker of single pixels", [](int32_t x, int32_t y) { return (x + y) % 2 == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> pixels = Picture(c.inside), drawn = pixels;
        ASSERT_TRUE(SmoothEdges(pixels.data(), kSize, kSize));
        EXPECT_EQ(pixels, drawn);
    }
}

// Pixels away from the edge keep their colour; the pixels beside it take colours between the two
// sides, on the line between them, in several steps (not one fixed blend).
TEST(EdgeSmoothingTest, ASlantedEdgeGainsColoursBetweenItsSides) {
    const struct {
        const char*                           name;
        std::function<bool(int32_t, int32_t)> inside;
    } cases[] = {
        {"shallow", [](int32_t x, int32_t y) { return 4 * y > x + 40; }},
        {"steep", [](int32_t x, int32_t y) { return 3 * x > y + 20; }},
        {"diagonal", [](int32_t x, int32_t y) { return y > x; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> pixels = Picture(c.inside), drawn = pixels;
        ASSERT_TRUE(SmoothEdges(pixels.data(), kSize, kSize));
        std::set<int> reds;
        for (int32_t y = 0; y < kSize; ++y) {
            for (int32_t x = 0; x < kSize; ++x) {
                const uint8_t* p = &pixels[(y * kSize + x) * 4];
                const uint8_t* was = &drawn[(y * kSize + x) * 4];
                bool           border = false;
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx)
                        border = border || c.inside(x + dx, y + dy) != c.inside(x, y);
                if (!border) {
                    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), std::vector<uint8_t>(was, was + 4))
                        << "at " << x << ", " << y;
                    continue;
                }
                ASSERT_GE(p[0], 60);
                ASSERT_LE(p[0], 200);
                // On the line from dark red to light cyan: green follows red.
                EXPECT_NEAR(p[1], 10 + (p[0] - 60) * 240 / 140, 2);
                if (p[0] != 60 && p[0] != 200)
                    reds.insert(p[0]);
            }
        }
        EXPECT_GE(reds.size(), 2u) << "no intermediate colours";
    }
}

TEST(EdgeSmoothingTest, TinyAndEmptyPicturesAreLeftAlone) {
    uint8_t one[4] = {1, 2, 3, 4};
    EXPECT_TRUE(SmoothEdges(one, 1, 1));
    EXPECT_EQ(one[0], 1);
    EXPECT_TRUE(SmoothEdges(nullptr, 0, 0));
    uint8_t column[12] = {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255};
    EXPECT_TRUE(SmoothEdges(column, 1, 3));
}

} // namespace
