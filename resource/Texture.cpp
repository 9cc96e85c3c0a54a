// CTexture: texture object creation, binding, upload by image format, deletion.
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

// Without paletted textures, each index is looked up in the palette and the image goes up as
// RGB. Nothing is uploaded when the image is larger than the driver takes or memory runs out.
void UploadExpanded(const CImage* image) {
    int32_t width = image->GetWidth(), height = image->GetHeight();
    if (maxTextureSize > 0 && (width > maxTextureSize || height > maxTextureSize))
        return;
    int64_t  count = int64_t{width} * height;
    uint8_t* rgb = new (std::nothrow) uint8_t[count * 3 + 1];
    if (!rgb)
        return;
    const uint8_t* index = image->GetPixels();
    const uint8_t* palette = image->GetPalette();
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* entry = palette + index[i] * 3;
        rgb[i * 3] = entry[0];
        rgb[i * 3 + 1] = entry[1];
        rgb[i * 3 + 2] = entry[2];
    }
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

} // namespace

CTexture::CTexture() : textureId(0), pixelBytes(0), repeats(false) {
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
    if (format == ImageFormatIndexed)
        UploadIndexed(image);
    else if (upload.bytesPerPixel == 0)
        glCompressedTexImage2DARB(GL_TEXTURE_2D, 0, upload.glFormat, image->GetWidth(),
                                  image->GetHeight(), 0, image->GetDataSize(), image->GetPixels());
    else
        TexImage(image, upload.components, upload.glFormat, image->GetPixels());
}
