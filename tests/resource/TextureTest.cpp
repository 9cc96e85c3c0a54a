// CTexture against the recording fake driver: the calls of SetName, Bind and Release, and the
// upload of each image format, with and without the paletted and compressed-texture extensions.
#include "resource/Texture.h"

#include "gl/Extensions.h"
#include "gl/fake/FakeGL.h"
#include "io/Image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// What the driver was handed, copied while the call is made (an upload may free its buffer
// right after).
Bytes               texelsSeen;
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

} // namespace
