// CImage: creation and its limits, the flips, release, and the operations that do nothing.
#include "io/Image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An image of the given format whose bytes count up from 0.
void Fill(CImage& image, int32_t width, int32_t height, ImageFormat format) {
    ASSERT_TRUE(image.Create(width, height, format));
    for (int32_t i = 0; i < image.GetDataSize(); ++i)
        image.pixels[i] = static_cast<uint8_t>(i);
}

Bytes PixelsOf(const CImage& image) {
    return Bytes(image.GetPixels(), image.GetPixels() + image.GetDataSize());
}

TEST(Image, StartsEmptyAndOnlyReserves) {
    CImage image;
    EXPECT_EQ(image.GetFormat(), ImageFormatRGB);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.GetPixels(), nullptr);
    EXPECT_EQ(image.GetPalette(), nullptr);
    EXPECT_EQ(image.GetDataSize(), 0);
    EXPECT_FALSE(image.Load("anything.tga"));
    EXPECT_TRUE(image.Reserved(0x12345678));
}

TEST(Image, CreateSizesEachFormat) {
    struct Case {
        ImageFormat format;
        int32_t     bytes;
    } cases[] = {{ImageFormatRGB, 3},
                 {ImageFormatRGBA, 4},
                 {ImageFormatIndexed, 1},
                 {ImageFormatLuminance, 1}};
    for (const Case& c : cases) {
        CImage image;
        ASSERT_TRUE(image.Create(5, 3, c.format));
        EXPECT_EQ(image.GetFormat(), c.format);
        EXPECT_EQ(image.GetWidth(), 5);
        EXPECT_EQ(image.GetHeight(), 3);
        EXPECT_EQ(image.GetDataSize(), 5 * 3 * c.bytes);
        EXPECT_NE(image.GetPixels(), nullptr);
    }
}

TEST(Image, CreateRefusesBadSizesAndFormats) {
    struct Case {
        int32_t     width, height;
        ImageFormat format;
    } cases[] = {
        {-1, 4, ImageFormatRGB},
        {4, -1, ImageFormatRGB},
        {4, 4, ImageFormatDXT1},
        {4, 4, static_cast<ImageFormat>(99)},
        {16384, 16385, ImageFormatRGBA},         // just over 1 GiB
        {65535, 65535, ImageFormatRGBA},         // over 2^32 bytes
        {INT32_MAX, INT32_MAX, ImageFormatRGBA}, // would overflow 64 bits when multiplied by 4
    };
    for (const Case& c : cases) {
        CImage image;
        EXPECT_FALSE(image.Create(c.width, c.height, c.format)) << c.width << "x" << c.height;
        EXPECT_EQ(image.GetPixels(), nullptr);
        EXPECT_EQ(image.GetDataSize(), 0);
    }
}

TEST(Image, FlipVerticalReversesRowsAndKeepsTheMiddle) {
    CImage image;
    Fill(image, 2, 3, ImageFormatRGB);
    image.FlipVertical();
    Bytes expected = {12, 13, 14, 15, 16, 17, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5};
    EXPECT_EQ(PixelsOf(image), expected);

    CImage single;
    Fill(single, 4, 1, ImageFormatRGBA);
    Bytes before = PixelsOf(single);
    single.FlipVertical();
    EXPECT_EQ(PixelsOf(single), before);
}

TEST(Image, FlipHorizontalMovesWholePixels) {
    CImage rgba;
    Fill(rgba, 3, 2, ImageFormatRGBA);
    rgba.FlipHorizontal();
    Bytes expected = {8,  9,  10, 11, 4,  5,  6,  7,  0,  1,  2,  3,
                      20, 21, 22, 23, 16, 17, 18, 19, 12, 13, 14, 15};
    EXPECT_EQ(PixelsOf(rgba), expected);

    for (ImageFormat format : {ImageFormatRGB, ImageFormatLuminance, ImageFormatIndexed}) {
        CImage image;
        Fill(image, 5, 3, format);
        Bytes before = PixelsOf(image);
        image.FlipHorizontal();
        EXPECT_NE(PixelsOf(image), before);
        image.FlipHorizontal();
        EXPECT_EQ(PixelsOf(image), before);
    }
}

TEST(Image, FlipsLeaveOtherFormatsAlone) {
    CImage image;
    Fill(image, 2, 2, ImageFormatRGB);
    Bytes before = PixelsOf(image);
    image.format = ImageFormatDXT5;
    image.FlipVertical();
    image.FlipHorizontal();
    EXPECT_EQ(PixelsOf(image), before);
}

TEST(Image, ReleaseFreesAndResetsAndMayRunTwice) {
    CImage image;
    Fill(image, 2, 2, ImageFormatRGBA);
    image.palette = new uint8_t[768]();
    ASSERT_TRUE(image.SetName("picture"));
    image.Release();
    EXPECT_EQ(image.GetPixels(), nullptr);
    EXPECT_EQ(image.GetPalette(), nullptr);
    EXPECT_EQ(image.GetDataSize(), 0);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetName(), nullptr);
    image.Release();
    EXPECT_TRUE(image.Create(1, 1, ImageFormatLuminance)); // as good as new
}

} // namespace
