// CTGAImage: row order and mirroring, pixel conversions, run-length packets, identification
// field, colour maps and indices, grey images, and every refusal (bad kinds, short files,
// oversized images).
#include "io/TGAImage.h"

#include "TgaBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

// Bottom-left, bottom-right, top-left, top-right as blue-green-red triples.
const Bytes bottomUp2x2 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

struct Loaded {
    bool  ok;
    Bytes pixels;
};

Loaded LoadBytes(const Bytes& file, CTGAImage* image) {
    TempFile temp(file, ".tga");
    bool     ok = image->Load(temp.Path());
    Bytes    pixels;
    if (ok && image->GetPixels())
        pixels.assign(image->GetPixels(), image->GetPixels() + image->GetDataSize());
    return {ok, pixels};
}

Loaded LoadBytes(const Bytes& file) {
    CTGAImage image;
    return LoadBytes(file, &image);
}

TgaHeader Header(uint8_t type, uint16_t width, uint16_t height, uint8_t depth,
                 uint8_t descriptor = 0) {
    TgaHeader h;
    h.imageType = type;
    h.width = width;
    h.height = height;
    h.depth = depth;
    h.descriptor = descriptor;
    return h;
}

TEST(TGAImage, BottomUpRowsComeOutTopFirst) {
    CTGAImage image;
    Loaded    got = LoadBytes(BuildTga(Header(2, 2, 2, 24), bottomUp2x2), &image);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(image.GetFormat(), ImageFormatRGB);
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(got.pixels, (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(image.GetPalette(), nullptr);
}

TEST(TGAImage, DescriptorBitsChooseRowOrderAndMirroring) {
    struct Case {
        uint8_t descriptor;
        Bytes   expected;
    } cases[] = {
        {32, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},   // top to bottom: file order
        {16, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},   // right to left, bottom up
        {48, {6, 5, 4, 3, 2, 1, 12, 11, 10, 9, 8, 7}},   // right to left, top to bottom
        {0x28, {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}}, // alpha bits do not matter
    };
    for (const Case& c : cases) {
        Loaded got = LoadBytes(BuildTga(Header(2, 2, 2, 24, c.descriptor), bottomUp2x2));
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.pixels, c.expected) << int(c.descriptor);
    }
}

TEST(TGAImage, SixteenBitChannelsWidenByAShift) {
    // 0x7FFF, 0x7C00 (red only), 0x03E0 (green only), 0x801F (blue, bit 15 ignored).
    Bytes  body = {0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x80};
    Loaded got = LoadBytes(BuildTga(Header(2, 4, 1, 16, 32), body));
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.pixels, (Bytes{248, 248, 248, 248, 0, 0, 0, 248, 0, 0, 0, 248}));
}

TEST(TGAImage, ThirtyTwoBitPixelsKeepAlphaLast) {
    CTGAImage image;
    Loaded    got = LoadBytes(BuildTga(Header(2, 1, 1, 32), {1, 2, 3, 4}), &image);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(image.GetFormat(), ImageFormatRGBA);
    EXPECT_EQ(got.pixels, (Bytes{3, 2, 1, 4}));
}

TEST(TGAImage, RunLengthPackets) {
    struct Case {
        const char* what;
        TgaHeader   header;
        Bytes       body, expected;
    } cases[] = {
        {"a run of three and a raw pair",
         Header(10, 5, 1, 24, 32),
         {0x82, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE},
         {3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7}},
        {"four single-pixel runs",
         Header(10, 4, 1, 24, 32),
         {0x80, 1, 1, 1, 0x80, 2, 2, 2, 0x80, 3, 3, 3, 0x80, 4, 4, 4},
         {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}},
        {"a run past the last pixel is cut",
         Header(10, 3, 1, 24, 32),
         {0xFF, 1, 2, 3},
         {3, 2, 1, 3, 2, 1, 3, 2, 1}},
        {"a raw packet past the last pixel is cut",
         Header(10, 2, 1, 24, 32),
         {0x04, 1, 2, 3, 4, 5, 6},
         {3, 2, 1, 6, 5, 4}},
        {"one run across two rows, bottom up",
         Header(10, 2, 2, 32),
         {0x81, 1, 2, 3, 4, 0x81, 5, 6, 7, 8},
         {7, 6, 5, 8, 7, 6, 5, 8, 3, 2, 1, 4, 3, 2, 1, 4}},
        {"16-bit values",
         Header(10, 3, 1, 16, 32),
         {0x81, 0x00, 0x7C, 0x00, 0x1F, 0x00},
         {248, 0, 0, 248, 0, 0, 0, 0, 248}},
        {"grey levels", Header(11, 5, 1, 8, 32), {0x82, 7, 0x01, 8, 9}, {7, 7, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        Loaded got = LoadBytes(BuildTga(c.header, c.body));
        ASSERT_TRUE(got.ok) << c.what;
        EXPECT_EQ(got.pixels, c.expected) << c.what;
    }
}

// One file pixel of the given depth as the reader stores it, decoded a byte at a time.
Bytes ReferencePixel(const uint8_t* in, int depth) {
    if (depth == 8)
        return {in[0]};
    if (depth == 16) {
        int v = in[1] << 8 | in[0];
        return {uint8_t((v >> 10 & 31) << 3), uint8_t((v >> 5 & 31) << 3), uint8_t((v & 31) << 3)};
    }
    Bytes out = {in[2], in[1], in[0]};
    if (depth == 32)
        out.push_back(in[3]);
    return out;
}

// Noise over odd-sized rows, uncompressed and in packets of every kind and length (distinct
// values of 1 to 128 pixels, runs, packets crossing rows), against a decode pixel by pixel:
// the block reads and their in-place conversions give the same bytes for every depth.
TEST(TGAImage, BlockReadsMatchAPixelByPixelDecode) {
    const int width = 131, height = 3, count = width * height;
    uint32_t  seed = 7;
    auto      next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int depth : {8, 16, 24, 32}) {
        int   size = depth / 8;
        Bytes values(static_cast<size_t>(count) * size);
        for (uint8_t& b : values)
            b = static_cast<uint8_t>(next() >> 24);
        Bytes expected, packets;
        for (int i = 0; i < count;) {
            int  n = std::min<int>(1 + next() % 128, count - i);
            bool run = next() % 3 == 0;
            packets.push_back(static_cast<uint8_t>((run ? 0x80 : 0) | (n - 1)));
            const uint8_t* first = &values[static_cast<size_t>(i) * size];
            packets.insert(packets.end(), first, first + (run ? 1 : n) * size);
            for (int k = 0; k < n; ++k) {
                Bytes pixel = ReferencePixel(run ? first : first + k * size, depth);
                expected.insert(expected.end(), pixel.begin(), pixel.end());
            }
            i += n;
        }
        Bytes plain;
        for (int i = 0; i < count; ++i) {
            Bytes pixel = ReferencePixel(&values[static_cast<size_t>(i) * size], depth);
            plain.insert(plain.end(), pixel.begin(), pixel.end());
        }
        uint8_t raw = depth == 8 ? 3 : 2;
        Loaded  got = LoadBytes(BuildTga(Header(raw, width, height, depth, 32), values));
        ASSERT_TRUE(got.ok) << depth;
        EXPECT_EQ(got.pixels, plain) << depth << "-bit uncompressed";
        got = LoadBytes(BuildTga(Header(raw + 8, width, height, depth, 32), packets));
        ASSERT_TRUE(got.ok) << depth;
        EXPECT_EQ(got.pixels, expected) << depth << "-bit run-length";
    }
}

TEST(TGAImage, SkipsTheIdentificationField) {
    TgaHeader h = Header(2, 2, 2, 24);
    h.idLength = 200;
    Bytes file = BuildTga(h, bottomUp2x2);
    ASSERT_EQ(file.size(), 18u + 200 + 12);
    Loaded got = LoadBytes(file);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.pixels, (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
}

TgaHeader MappedHeader(uint8_t type, uint16_t width, uint16_t height, uint16_t entries) {
    TgaHeader h = Header(type, width, height, 8, 32);
    h.colorMapType = 1;
    h.colorMapLength = entries;
    h.colorMapEntrySize = 24;
    return h;
}

// Three map entries in the file's blue, green, red order: red, green, blue.
const Bytes threeEntries = {0, 0, 255, 0, 255, 0, 255, 0, 0};

TEST(TGAImage, ColourMappedImagesGiveIndicesAndAPalette) {
    struct Case {
        uint8_t type;
        Bytes   pixels;
    } cases[] = {{1, {2, 0, 1, 7}}, {9, {0x00, 2, 0x81, 0, 0x00, 200}}};
    const Bytes expectedIndices[] = {{2, 0, 1, 7}, {2, 0, 0, 200}};
    for (int i = 0; i < 2; ++i) {
        Bytes body = threeEntries;
        body.insert(body.end(), cases[i].pixels.begin(), cases[i].pixels.end());
        CTGAImage image;
        Loaded    got = LoadBytes(BuildTga(MappedHeader(cases[i].type, 4, 1, 3), body), &image);
        ASSERT_TRUE(got.ok) << int(cases[i].type);
        EXPECT_EQ(image.GetFormat(), ImageFormatIndexed);
        EXPECT_EQ(got.pixels, expectedIndices[i]);
        const uint8_t* palette = image.GetPalette();
        ASSERT_NE(palette, nullptr);
        EXPECT_EQ(Bytes(palette, palette + 9), (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255}));
        // Indices past the file's three entries (7, 200) read black inside the 256 entries.
        EXPECT_EQ(Bytes(palette + 9, palette + 768), Bytes(759, 0));
    }
}

TEST(TGAImage, TrueColourWithAColourMapLoadsBoth) {
    TgaHeader h = MappedHeader(2, 2, 2, 3);
    h.depth = 24;
    h.descriptor = 0;
    Bytes body = threeEntries;
    body.insert(body.end(), bottomUp2x2.begin(), bottomUp2x2.end());
    CTGAImage image;
    Loaded    got = LoadBytes(BuildTga(h, body), &image);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(image.GetFormat(), ImageFormatRGB);
    EXPECT_EQ(got.pixels, (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
    ASSERT_NE(image.GetPalette(), nullptr);
    EXPECT_EQ(image.GetPalette()[0], 255);
}

TEST(TGAImage, GreyImagesAreOneBytePerPixel) {
    CTGAImage image;
    Loaded    got = LoadBytes(BuildTga(Header(3, 3, 2, 8), {1, 2, 3, 4, 5, 6}), &image);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(image.GetFormat(), ImageFormatLuminance);
    EXPECT_EQ(got.pixels, (Bytes{4, 5, 6, 1, 2, 3}));
}

TEST(TGAImage, RefusesKindsItDoesNotRead) {
    TgaHeader mapped16 = MappedHeader(1, 1, 1, 1);
    mapped16.colorMapEntrySize = 16;
    TgaHeader mapped32 = MappedHeader(1, 1, 1, 1);
    mapped32.colorMapEntrySize = 32;
    TgaHeader emptyMap = MappedHeader(1, 1, 1, 0);
    TgaHeader noMap = Header(1, 1, 1, 8);
    TgaHeader mapType2 = Header(2, 1, 1, 24);
    mapType2.colorMapType = 2;
    TgaHeader wideIndices = MappedHeader(1, 1, 1, 1);
    wideIndices.depth = 16;
    TgaHeader trueColourMap16 = MappedHeader(2, 1, 1, 1);
    trueColourMap16.depth = 24;
    trueColourMap16.colorMapEntrySize = 16;

    struct Case {
        const char* what;
        TgaHeader   header;
    } cases[] = {
        {"image type 0", Header(0, 1, 1, 24)},
        {"image type 32", Header(32, 1, 1, 24)},
        {"image type 4", Header(4, 1, 1, 24)},
        {"colour map type 2", mapType2},
        {"depth 15", Header(2, 1, 1, 15)},
        {"true colour of depth 8", Header(2, 1, 1, 8)},
        {"run-length true colour of depth 8", Header(10, 1, 1, 8)},
        {"grey of depth 16", Header(3, 1, 1, 16)},
        {"run-length grey of depth 24", Header(11, 1, 1, 24)},
        {"16-bit colour map entries", mapped16},
        {"32-bit colour map entries", mapped32},
        {"16-bit map on a true-colour image", trueColourMap16},
        {"empty colour map", emptyMap},
        {"colour-mapped without a map", noMap},
        {"16-bit colour indices", wideIndices},
    };
    for (const Case& c : cases) {
        // Enough body for any of them, so only the header can be at fault.
        EXPECT_FALSE(LoadBytes(BuildTga(c.header, Bytes(64, 1))).ok) << c.what;
    }
    CTGAImage image;
    EXPECT_FALSE(image.Load("/nonexistent/folder/picture.tga"));
}

TEST(TGAImage, RefusesEveryFileThatEndsEarly) {
    Bytes mappedRaw = threeEntries, mappedRle = threeEntries;
    mappedRaw.insert(mappedRaw.end(), {0, 1, 2, 1});
    mappedRle.insert(mappedRle.end(), {0x83, 2});
    TgaHeader withId = Header(2, 2, 2, 24);
    withId.idLength = 5;

    struct Case {
        const char* what;
        Bytes       file;
    } cases[] = {
        {"24-bit", BuildTga(Header(2, 2, 2, 24), bottomUp2x2)},
        {"16-bit", BuildTga(Header(2, 2, 1, 16), {1, 2, 3, 4})},
        {"32-bit", BuildTga(Header(2, 2, 1, 32), {1, 2, 3, 4, 5, 6, 7, 8})},
        {"grey", BuildTga(Header(3, 2, 2, 8), {1, 2, 3, 4})},
        {"with identification", BuildTga(withId, bottomUp2x2)},
        {"colour-mapped", BuildTga(MappedHeader(1, 4, 1, 3), mappedRaw)},
        {"run-length colour-mapped", BuildTga(MappedHeader(9, 4, 1, 3), mappedRle)},
        {"run-length 24-bit",
         BuildTga(Header(10, 5, 1, 24), {0x82, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9})},
        {"run-length grey", BuildTga(Header(11, 300, 1, 8), {0xFF, 1, 0xFF, 2, 0xAB, 3})},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(LoadBytes(c.file).ok) << c.what;
        for (size_t length = 0; length < c.file.size(); ++length) {
            Bytes cut(c.file.begin(), c.file.begin() + length);
            EXPECT_FALSE(LoadBytes(cut).ok) << c.what << " cut to " << length << " bytes";
        }
    }
}

TEST(TGAImage, RefusesOversizedImagesBeforeAllocating) {
    // 65535 x 65535 x 4 bytes passes 1 GiB (and 32 bits); 16384 x 16384 run-length RGB is within
    // 1 GiB but a 30-byte file cannot hold its packets, so nothing is allocated for it either.
    Bytes oversized = BuildTga(Header(2, 65535, 65535, 32), Bytes(16, 0));
    Bytes hollow = BuildTga(Header(10, 16384, 16384, 24), {0xFF, 1, 2, 3, 0xFF, 1, 2, 3});
    for (const Bytes& file : {oversized, hollow}) {
        CTGAImage image;
        EXPECT_FALSE(LoadBytes(file, &image).ok);
        EXPECT_EQ(image.GetPixels(), nullptr);
    }
}

TEST(TGAImage, ARefusedLoadLeavesItsStateForRelease) {
    Bytes     body = threeEntries; // the map is read, then the pixels are missing
    CTGAImage image;
    EXPECT_FALSE(LoadBytes(BuildTga(MappedHeader(1, 4, 4, 3), body), &image).ok);
    EXPECT_NE(image.GetPalette(), nullptr);
    image.Release();
    EXPECT_EQ(image.GetPalette(), nullptr);
}

} // namespace
