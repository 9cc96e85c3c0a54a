// CTexture: texture object creation, binding, upload by image format (with the box-filtered
// levels of a mipmapped texture), deletion.
#include "resource/Texture.h"

#include "gl/EntryPoints.h"
#include "gl/Extensions.h"
#include "io/Image.h"

#include <new>

namespace {

// How one image format goes to OpenGL: its pixel format and the component count passed as
// internal format (unused for compressed formats), and its bytes per pixel (0 when compressed).
struct UploadFormat {
    GLenum glFormat;
    GLint  components;
    int    bytesPerPixel;
};

// Indexed by ImageFormat, 0 to 6.
const UploadFormat uploadFormats[] = {
    {GL_RGB, 3, 3},                           // ImageFormatRGB
    {GL_RGBA, 4, 4},                          // ImageFormatRGBA
    {GL_COLOR_INDEX, 1, 1},                   // ImageFormatIndexed
    {GL_LUMINANCE, 1, 1},                     // ImageFormatLuminance
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0}, // ImageFormatDXT1 (0x83F1)
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0}, // ImageFormatDXT3
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0}, // ImageFormatDXT5
};

const int paletteEntries = 256; // a loaded image's palette holds at least this many

// True when the image's pixel block holds all width x height pixels of bytesPerPixel bytes, so
// the driver reads nothing past it.
bool PixelsCover(const CImage* image, int bytesPerPixel) {
    int64_t width = image->GetWidth(), height = image->GetHeight();
    if (!image->GetPixels() || width < 0 || height < 0)
        return false;
    return width * height * bytesPerPixel <= image->GetDataSize();
}

void TexImage(const CImage* image, GLint components, GLenum format, const void* pixels) {
    glTexImage2D(GL_TEXTURE_2D, 0, components, image->GetWidth(), image->GetHeight(), 0, format,
                 GL_UNSIGNED_BYTE, pixels);
}

// The image's indices looked up in its palette: width x height RGB pixels in a new block that the
// caller deletes; null when memory runs out.
uint8_t* ExpandIndexed(const CImage* image) {
    int64_t  count = int64_t{image->GetWidth()} * image->GetHeight();
    uint8_t* rgb = new (std::nothrow) uint8_t[count * 3 + 1];
    if (!rgb)
        return nullptr;
    const uint8_t* index = image->GetPixels();
    const uint8_t* palette = image->GetPalette();
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* entry = palette + index[i] * 3;
        rgb[i * 3] = entry[0];
        rgb[i * 3 + 1] = entry[1];
        rgb[i * 3 + 2] = entry[2];
    }
    return rgb;
}

// Without paletted textures, each index is looked up in the palette and the image goes up as
// RGB. Nothing is uploaded when the image is larger than the driver takes or memory runs out.
void UploadExpanded(const CImage* image) {
    int32_t width = image->GetWidth(), height = image->GetHeight();
    if (maxTextureSize > 0 && (width > maxTextureSize || height > maxTextureSize))
        return;
    uint8_t* rgb = ExpandIndexed(image);
    if (!rgb)
        return;
    TexImage(image, 3, GL_RGB, rgb);
    delete[] rgb;
}

void UploadIndexed(const CImage* image) {
    if (has_GL_EXT_paletted_texture && glColorTableEXT) {
        glColorTableEXT(GL_SHARED_TEXTURE_PALETTE_EXT, GL_RGB, paletteEntries, GL_RGB,
                        GL_UNSIGNED_BYTE, image->GetPalette());
        TexImage(image, 1, GL_COLOR_INDEX, image->GetPixels());
    } else {
        UploadExpanded(image);
    }
}

// Whether the driver can take the image and can read it without running past its blocks: the
// pixel block covers every pixel, an indexed image has its palette, and a compressed one needs
// the compressed-texture entry point.
bool CanUpload(const CImage* image, const UploadFormat& upload) {
    if (upload.bytesPerPixel == 0)
        return glCompressedTexImage2DARB && image->GetPixels() && image->GetDataSize() >= 0;
    if (upload.glFormat == GL_COLOR_INDEX && !image->GetPalette())
        return false;
    return PixelsCover(image, upload.bytesPerPixel);
}

// One level of a mipmapped texture: width x height pixels of channels bytes each, rows without
// padding.
struct Level {
    int32_t        width, height, channels;
    const uint8_t* pixels;
};

int64_t LevelBytes(int32_t width, int32_t height, int32_t channels) {
    return int64_t{width} * height * channels;
}

// The side of the next level: half of side, at least 1.
int32_t Halved(int32_t side) {
    return side > 1 ? side / 2 : 1;
}

// The next level of from into out (Halved sides): each pixel the rounded mean of the block of
// from that it covers, 2 by 2 pixels, or 3 along an odd side's last block, 1 along a side of 1.
Level HalveLevel(const Level& from, uint8_t* out) {
    Level to = {Halved(from.width), Halved(from.height), from.channels, out};
    for (int32_t y = 0; y < to.height; ++y) {
        int32_t top = y * from.height / to.height, bottom = (y + 1) * from.height / to.height;
        for (int32_t x = 0; x < to.width; ++x) {
            int32_t left = x * from.width / to.width, right = (x + 1) * from.width / to.width;
            int32_t count = (bottom - top) * (right - left);
            for (int32_t c = 0; c < from.channels; ++c) {
                int32_t sum = 0;
                for (int32_t row = top; row < bottom; ++row)
                    for (int32_t column = left; column < right; ++column)
                        sum +=
                            from.pixels[(int64_t{row} * from.width + column) * from.channels + c];
                out[(int64_t{y} * to.width + x) * to.channels + c] =
                    static_cast<uint8_t>((sum + count / 2) / count);
            }
        }
    }
    return to;
}

void DefineLevel(GLint level, GLint components, GLenum format, const Level& pixels) {
    glTexImage2D(GL_TEXTURE_2D, level, components, pixels.width, pixels.height, 0, format,
                 GL_UNSIGNED_BYTE, pixels.pixels);
}

void SetMinFilter(GLenum filter) {
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(filter));
}

// Level 0 from base and every smaller level after it, the filter trilinear once all are defined.
// Two blocks take turns holding the level being made: the first as large as level 1, the second
// as level 2, and every later level fits in the one just read from. Without memory for them only
// level 0 goes up, filtered bilinearly.
void UploadLevels(const Level& base, GLint components, GLenum format) {
    DefineLevel(0, components, format, base);
    int32_t  width1 = Halved(base.width), height1 = Halved(base.height);
    int64_t  bytes1 = LevelBytes(width1, height1, base.channels);
    int64_t  bytes2 = LevelBytes(Halved(width1), Halved(height1), base.channels);
    bool     more = base.width > 1 || base.height > 1;
    uint8_t* blocks[2] = {nullptr, nullptr};
    if (more) {
        blocks[0] = new (std::nothrow) uint8_t[bytes1];
        blocks[1] = new (std::nothrow) uint8_t[bytes2];
    }
    if (more && (!blocks[0] || !blocks[1])) {
        delete[] blocks[0];
        delete[] blocks[1];
        SetMinFilter(GL_LINEAR);
        return;
    }
    Level level = base;
    for (GLint number = 1; level.width > 1 || level.height > 1; ++number) {
        level = HalveLevel(level, blocks[(number - 1) % 2]);
        DefineLevel(number, components, format, level);
    }
    delete[] blocks[0];
    delete[] blocks[1];
    SetMinFilter(GL_LINEAR_MIPMAP_LINEAR);
}

// Compressed blocks go up as they are, level 0 only: a mipmapped texture filters them bilinearly.
void UploadCompressed(const CImage* image, const UploadFormat& upload, bool mipmapped) {
    glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, upload.glFormat, image->GetWidth(),
                              image->GetHeight(), 0, image->GetDataSize(), image->GetPixels());
    if (mipmapped)
        SetMinFilter(GL_LINEAR);
}

// A mipmapped texture's upload of an uncompressed image: indexed images go up expanded to RGB.
void UploadMipmapped(const CImage* image, const UploadFormat& upload) {
    Level base = {image->GetWidth(), image->GetHeight(), upload.bytesPerPixel, image->GetPixels()};
    if (image->GetFormat() != ImageFormatIndexed) {
        UploadLevels(base, upload.components, upload.glFormat);
        return;
    }
    if (maxTextureSize > 0 && (base.width > maxTextureSize || base.height > maxTextureSize))
        return;
    uint8_t* rgb = ExpandIndexed(image);
    if (!rgb)
        return;
    base.channels = 3, base.pixels = rgb;
    UploadLevels(base, 3, GL_RGB);
    delete[] rgb;
}

} // namespace

bool CTexture::mipmapping = false;

CTexture::CTexture() : textureId(0), pixelBytes(0), repeats(false), mipmapped(false) {
    className = "CTexture";
}

CTexture::~CTexture() {
    CTexture::Release();
}

void CTexture::Release() {
    if (textureId != 0) {
        GLuint id = textureId;
        glDeleteTextures(1, &id);
        textureId = 0;
    }
    CUnknown::Release();
}

bool CTexture::SetName(const char* text) {
    if (!CUnknown::SetName(text))
        return false;
    mipmapped = mipmapping;
    GLuint id = 0;
    glGenTextures(1, &id);
    textureId = id;
    glBindTexture(GL_TEXTURE_2D, textureId);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_CLAMP));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_CLAMP));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
    return true;
}

void CTexture::Bind() {
    glBindTexture(GL_TEXTURE_2D, textureId);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_MODULATE));
}

void CTexture::SetRepeat(bool repeat) {
    if (repeat == repeats)
        return;
    GLfloat mode = static_cast<GLfloat>(repeat ? GL_REPEAT : GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
    repeats = repeat;
}

void CTexture::Upload(const CImage* image) {
    int32_t format = image->GetFormat();
    if (format < ImageFormatRGB || format > ImageFormatDXT5)
        return;
    const UploadFormat& upload = uploadFormats[format];
    if (!CanUpload(image, upload))
        return;
    glBindTexture(GL_TEXTURE_2D, textureId);
    if (mipmapped && upload.bytesPerPixel != 0)
        UploadMipmapped(image, upload);
    else if (format == ImageFormatIndexed)
        UploadIndexed(image);
    else if (upload.bytesPerPixel == 0)
        UploadCompressed(image, upload, mipmapped);
    else
        TexImage(image, upload.components, upload.glFormat, image->GetPixels());
}
