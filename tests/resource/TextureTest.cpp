// CTexture against the recording fake driver: the calls of SetName, Bind and Release, the upload
// of each image format, with and without the paletted and compressed-texture extensions, and the
// levels of a mipmapped texture.
#include "resource/Texture.h"

#include "gl/Extensions.h"
#include "gl/fake/FakeGL.h"
#include "io/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Texts = std::vector<std::string>;

// What the driver was handed, copied while the call is made (an upload may free its buffer
// right after).
Bytes               texelsSeen;
std::vector<Bytes>  levelsSeen; // each glTexImage2D's texels, in call order
Bytes               paletteSeen;
std::vector<GLuint> deletedSeen;

vorn::PFN_glTexImage2D     recordTexImage2D;
vorn::PFN_glColorTableEXT  recordColorTableEXT;
vorn::PFN_glDeleteTextures recordDeleteTextures;

int BytesPerPixel(GLenum format) {
    switch (format) {
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    default:
        return 1;
    }
}

void APIENTRY CopyTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                             GLsizei height, GLint border, GLenum format, GLenum type,
                             const void* pixels) {
    const uint8_t* bytes = static_cast<const uint8_t*>(pixels);
    texelsSeen.assign(bytes, bytes + width * height * BytesPerPixel(format));
    levelsSeen.push_back(texelsSeen);
    recordTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

void APIENTRY CopyColorTableEXT(GLenum target, GLenum internalFormat, GLsizei entries,
                                GLenum format, GLenum type, const void* table) {
    const uint8_t* bytes = static_cast<const uint8_t*>(table);
    paletteSeen.assign(bytes, bytes + entries * 3);
    recordColorTableEXT(target, internalFormat, entries, format, type, table);
}

void APIENTRY CopyDeleteTextures(GLsizei count, const GLuint* names) {
    deletedSeen.insert(deletedSeen.end(), names, names + count);
    recordDeleteTextures(count, names);
}

// The fake driver in every slot, no extension detected, the three copying wrappers in front.
void InstallFakeDriver() {
    fakegl::ForgetBinding();
    fakegl::Install();
    recordTexImage2D = vorn::glTexImage2D;
    recordColorTableEXT = vorn::glColorTableEXT;
    recordDeleteTextures = vorn::glDeleteTextures;
    vorn::glTexImage2D = &CopyTexImage2D;
    vorn::glColorTableEXT = &CopyColorTableEXT;
    vorn::glDeleteTextures = &CopyDeleteTextures;
    texelsSeen.clear();
    levelsSeen.clear();
    paletteSeen.clear();
    deletedSeen.clear();
}

// An image of the given format whose pixel block holds 0, 1, 2, ... (mod 256). Compressed
// formats get one 4x4 block of blockBytes.
void Fill(CImage* image, ImageFormat format, int32_t width, int32_t height, int blockBytes = 8) {
    if (format <= ImageFormatLuminance) {
        ASSERT_TRUE(image->Create(width, height, format));
    } else {
        image->format = format;
        image->width = width;
        image->height = height;
        image->dataSize = blockBytes;
        image->pixels = new uint8_t[blockBytes];
    }
    for (int32_t i = 0; i < image->dataSize; ++i)
        image->pixels[i] = static_cast<uint8_t>(i * 7 + 1);
}

// A 256-entry palette where entry i is (i, 255 - i, i ^ 0x55).
void GivePalette(CImage* image) {
    image->palette = new uint8_t[256 * 3];
    for (int i = 0; i < 256; ++i) {
        image->palette[i * 3] = static_cast<uint8_t>(i);
        image->palette[i * 3 + 1] = static_cast<uint8_t>(255 - i);
        image->palette[i * 3 + 2] = static_cast<uint8_t>(i ^ 0x55);
    }
}

Bytes PixelsOf(const CImage& image) {
    return Bytes(image.pixels, image.pixels + image.dataSize);
}

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFakeDriver();
        ASSERT_TRUE(texture.SetName("stone"));
        fakegl::ClearCalls();
    }
    CTexture texture;
};

TEST(TextureSetUp, NamingCreatesAndConfiguresTheTextureObject) {
    InstallFakeDriver();
    CTexture texture;
    EXPECT_EQ(texture.textureId, 0u);
    ASSERT_TRUE(texture.SetName("stone"));
    EXPECT_STREQ(texture.name, "stone");
    EXPECT_EQ(texture.textureId, 1u); // the fake's first texture name
    std::vector<std::string> expected = {
        "glGenTextures(1, ptr)",
        "glBindTexture(GL_TEXTURE_2D, 1)",
        "glPixelStorei(GL_UNPACK_ALIGNMENT, 1)",
        "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 10496)",
        "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 10496)",
        "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 9729)",
        "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, 9729)",
    };
    EXPECT_EQ(fakegl::Texts(), expected);
}

TEST_F(TextureTest, BindingAlwaysSetsModulate) {
    texture.Bind();
    texture.Bind();
    std::vector<std::string> once = {"glBindTexture(GL_TEXTURE_2D, 1)",
                                     "glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 8448)"};
    std::vector<std::string> expected = once;
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(fakegl::Texts(), expected);
}

// A new texture clamps; the wrap modes change only when asked for the other one.
TEST_F(TextureTest, RepeatSetsBothWrapModesOnlyWhenTheyChange) {
    EXPECT_FALSE(texture.repeats);
    texture.SetRepeat(false);
    EXPECT_TRUE(fakegl::Calls().empty());
    texture.SetRepeat(true);
    texture.SetRepeat(true);
    texture.SetRepeat(false);
    std::vector<std::string> expected = {
        "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 10497)",
        "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 10497)",
        "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 10496)",
        "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 10496)"};
    EXPECT_EQ(fakegl::Texts(), expected);
    EXPECT_FALSE(texture.repeats);
}

TEST_F(TextureTest, ReleaseDeletesTheObjectOnce) {
    texture.Release();
    EXPECT_EQ(fakegl::Texts(), std::vector<std::string>{"glDeleteTextures(1, ptr)"});
    EXPECT_EQ(deletedSeen, std::vector<GLuint>{1});
    EXPECT_EQ(texture.textureId, 0u);
    EXPECT_EQ(texture.name, nullptr);
    texture.Release();
    EXPECT_EQ(fakegl::Calls().size(), 1u);
}

TEST(TextureTeardown, AnUnnamedTextureMakesNoCallAndDeletionReleases) {
    InstallFakeDriver();
    delete new CTexture;
    EXPECT_TRUE(fakegl::Calls().empty());

    CTexture* named = new CTexture;
    ASSERT_TRUE(named->SetName("a"));
    CTexture* second = new CTexture;
    ASSERT_TRUE(second->SetName("b"));
    named->Append(second);
    delete named; // the head deletes the chain, each member its own texture object
    EXPECT_EQ(deletedSeen, (std::vector<GLuint>{1, 2}));
}

// The upload of every format with the paletted-texture extension absent and the compressed
// entry point present (as on Mesa): one bind, then one defining call.
TEST_F(TextureTest, EachFormatUploadsWithItsFormatAndComponents) {
    struct Case {
        ImageFormat format;
        int32_t     width, height;
        const char* call;
    };
    const Case cases[] = {
        // width 3: rows of 9 bytes, not a multiple of 4
        {ImageFormatRGB, 3, 2,
         "glTexImage2D(GL_TEXTURE_2D, 0, 3, 3, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, ptr)"},
        {ImageFormatRGBA, 2, 2,
         "glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)"},
        {ImageFormatLuminance, 5, 3,
         "glTexImage2D(GL_TEXTURE_2D, 0, 1, 5, 3, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, ptr)"},
        // no paletted textures: expanded through the palette, uploaded as RGB
        {ImageFormatIndexed, 3, 3,
         "glTexImage2D(GL_TEXTURE_2D, 0, 3, 3, 3, 0, GL_RGB, GL_UNSIGNED_BYTE, ptr)"},
        {ImageFormatDXT1, 4, 4,
         "glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, 4, 0, "
         "8, ptr)"},
        {ImageFormatDXT3, 4, 4,
         "glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 4, 4, 0, "
         "16, ptr)"},
        {ImageFormatDXT5, 4, 4,
         "glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 4, 0, "
         "16, ptr)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        fakegl::ClearCalls();
        texelsSeen.clear();
        CImage image;
        Fill(&image, c.format, c.width, c.height, c.format == ImageFormatDXT1 ? 8 : 16);
        if (c.format == ImageFormatIndexed)
            GivePalette(&image);
        texture.Upload(&image);
        EXPECT_EQ(fakegl::Texts(),
                  (std::vector<std::string>{"glBindTexture(GL_TEXTURE_2D, 1)", c.call}));
        if (c.format == ImageFormatIndexed) {
            Bytes expected;
            for (uint8_t index : PixelsOf(image))
                expected.insert(expected.end(),
                                {index, uint8_t(255 - index), uint8_t(index ^ 0x55)});
            EXPECT_EQ(texelsSeen, expected);
        } else if (c.format <= ImageFormatLuminance) {
            EXPECT_EQ(texelsSeen, PixelsOf(image));
        }
    }
    EXPECT_EQ(fakegl::Count("glColorTableEXT"), 0);
}

TEST_F(TextureTest, WithPalettedTexturesTheSharedPaletteCarriesTheColours) {
    has_GL_EXT_paletted_texture = 1;
    CImage image;
    Fill(&image, ImageFormatIndexed, 3, 2);
    GivePalette(&image);
    texture.Upload(&image);
    std::vector<std::string> expected = {
        "glBindTexture(GL_TEXTURE_2D, 1)",
        "glColorTableEXT(GL_SHARED_TEXTURE_PALETTE_EXT, GL_RGB, 256, GL_RGB, GL_UNSIGNED_BYTE, "
        "ptr)",
        "glTexImage2D(GL_TEXTURE_2D, 0, 1, 3, 2, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, ptr)",
    };
    EXPECT_EQ(fakegl::Texts(), expected);
    EXPECT_EQ(paletteSeen, Bytes(image.palette, image.palette + 256 * 3));
    EXPECT_EQ(texelsSeen, PixelsOf(image));

    // The extension offered without its entry point: expanded as if it were absent.
    fakegl::ClearCalls();
    vorn::glColorTableEXT = nullptr;
    texture.Upload(&image);
    EXPECT_EQ(fakegl::Texts("glTexImage2D"),
              std::vector<std::string>{
                  "glTexImage2D(GL_TEXTURE_2D, 0, 3, 3, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, ptr)"});
}

// Images the driver could not take or could read past: nothing is bound or uploaded.
TEST_F(TextureTest, ImagesThatCannotGoUpMakeNoCall) {
    CImage unknown;
    Fill(&unknown, ImageFormatRGB, 2, 2);
    unknown.format = static_cast<ImageFormat>(7);
    texture.Upload(&unknown);
    unknown.format = static_cast<ImageFormat>(-1);
    texture.Upload(&unknown);

    CImage shortBlock; // says 4x4 RGB, holds 2x2
    Fill(&shortBlock, ImageFormatRGB, 2, 2);
    shortBlock.width = 4;
    shortBlock.height = 4;
    texture.Upload(&shortBlock);

    CImage noPalette;
    Fill(&noPalette, ImageFormatIndexed, 2, 2);
    texture.Upload(&noPalette);

    CImage compressed;
    Fill(&compressed, ImageFormatDXT5, 4, 4, 16);
    vorn::glCompressedTexImage2DARB = nullptr; // a driver without compressed textures
    texture.Upload(&compressed);

    EXPECT_TRUE(fakegl::Calls().empty()) << fakegl::Texts()[0];
}

// Textures named while mipmapping is on; it is off again for every other test.
class MipmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFakeDriver();
        CTexture::mipmapping = true;
        ASSERT_TRUE(texture.SetName("stone"));
        CTexture::mipmapping = false;
        fakegl::ClearCalls();
    }
    void     TearDown() override { CTexture::mipmapping = false; }
    CTexture texture;
};

TEST(MipmapSetUp, OnlyTexturesNamedWhileMipmappingIsOnAreMipmappedAndNamingCallsNothingMore) {
    InstallFakeDriver();
    CTexture plain, mipmapped;
    ASSERT_TRUE(plain.SetName("plain"));
    Texts plainCalls = fakegl::Texts();
    fakegl::ClearCalls();
    CTexture::mipmapping = true;
    ASSERT_TRUE(mipmapped.SetName("plain"));
    CTexture::mipmapping = false;
    EXPECT_FALSE(plain.mipmapped);
    EXPECT_TRUE(mipmapped.mipmapped);
    Texts mipmappedCalls = fakegl::Texts();
    mipmappedCalls[1] = plainCalls[1]; // the texture names differ
    EXPECT_EQ(mipmappedCalls, plainCalls);
}

// One glTexImage2D per level, each side halved down to 1 (a side of 1 stays 1), then the trilinear
// filter; indexed images go up expanded to RGB, with or without paletted textures. Uploading again
// (as the viewer's watch does for a changed file) defines every level again.
TEST_F(MipmapTest, EveryLevelDownToOnePixelThenTrilinearMinification) {
    struct Case {
        ImageFormat                      format;
        int32_t                          width, height;
        bool                             paletted;
        const char*                      components; // of every level, and its format
        const char*                      glFormat;
        std::vector<std::pair<int, int>> sizes; // of the levels, from level 0
    };
    const Case cases[] = {
        {ImageFormatRGB, 4, 2, false, "3", "GL_RGB", {{4, 2}, {2, 1}, {1, 1}}},
        {ImageFormatRGBA, 1, 8, false, "4", "GL_RGBA", {{1, 8}, {1, 4}, {1, 2}, {1, 1}}},
        {ImageFormatLuminance, 5, 3, false, "1", "GL_LUMINANCE", {{5, 3}, {2, 1}, {1, 1}}},
        {ImageFormatRGBA, 1, 1, false, "4", "GL_RGBA", {{1, 1}}},
        {ImageFormatIndexed, 3, 2, false, "3", "GL_RGB", {{3, 2}, {1, 1}}},
        {ImageFormatIndexed, 3, 2, true, "3", "GL_RGB", {{3, 2}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.glFormat) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        has_GL_EXT_paletted_texture = c.paletted ? 1 : 0;
        CImage image;
        Fill(&image, c.format, c.width, c.height);
        if (c.format == ImageFormatIndexed)
            GivePalette(&image);
        Texts expected = {"glBindTexture(GL_TEXTURE_2D, 1)"};
        for (size_t level = 0; level < c.sizes.size(); ++level)
            expected.push_back("glTexImage2D(GL_TEXTURE_2D, " + std::to_string(level) + ", " +
                               c.components + ", " + std::to_string(c.sizes[level].first) + ", " +
                               std::to_string(c.sizes[level].second) + ", 0, " + c.glFormat +
                               ", GL_UNSIGNED_BYTE, ptr)");
        expected.push_back("glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 9987)");
        for (int upload = 0; upload < 2; ++upload) {
            fakegl::ClearCalls();
            texture.Upload(&image);
            EXPECT_EQ(fakegl::Texts(), expected) << "upload " << upload + 1;
        }
    }
    has_GL_EXT_paletted_texture = 0;
    EXPECT_EQ(fakegl::Count("glColorTableEXT"), 0);
}

// Each texel of a level is the rounded mean of the block of the level above that it covers: 2 x 2,
// or 3 wide at the end of an odd row, each channel apart.
TEST_F(MipmapTest, EachTexelIsTheRoundedMeanOfTheBlockItCovers) {
    CImage grey; // 5 x 3: 0, 10, 20, ... 140 row by row
    ASSERT_TRUE(grey.Create(5, 3, ImageFormatLuminance));
    for (int i = 0; i < 15; ++i)
        grey.pixels[i] = static_cast<uint8_t>(10 * i);
    texture.Upload(&grey);
    ASSERT_EQ(levelsSeen.size(), 3u);
    // (0 + 10 + 50 + 60 + 100 + 110) / 6 and (20 + 30 + 40 + 70 + 80 + 90 + 120 + 130 + 140) / 9;
    // then (55 + 80) / 2 = 67.5, rounded up.
    EXPECT_EQ(levelsSeen[1], (Bytes{55, 80}));
    EXPECT_EQ(levelsSeen[2], (Bytes{68}));

    levelsSeen.clear();
    CImage colour; // 2 x 2 RGBA
    ASSERT_TRUE(colour.Create(2, 2, ImageFormatRGBA));
    const Bytes texels = {0, 255, 1, 2, 255, 0, 2, 4, 0, 255, 3, 6, 255, 0, 4, 9};
    std::copy(texels.begin(), texels.end(), colour.pixels);
    texture.Upload(&colour);
    ASSERT_EQ(levelsSeen.size(), 2u);
    EXPECT_EQ(levelsSeen[0], texels);
    EXPECT_EQ(levelsSeen[1], (Bytes{128, 128, 3, 5})); // 510 / 4, 10 / 4 and 21 / 4, rounded
}

// Compressed blocks cannot be averaged here: one level, filtered bilinearly.
TEST_F(MipmapTest, ACompressedImageKeepsOneLevelAndBilinearFiltering) {
    CImage image;
    Fill(&image, ImageFormatDXT1, 4, 4, 8);
    texture.Upload(&image);
    EXPECT_EQ(fakegl::Texts(),
              (Texts{"glBindTexture(GL_TEXTURE_2D, 1)",
                     "glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, "
                     "GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4, 4, 0, 8, ptr)",
                     "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 9729)"}));
}

} // namespace
