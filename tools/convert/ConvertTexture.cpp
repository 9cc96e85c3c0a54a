// The converter's textures: an embedded image or an image file next to the model, decoded with
// stb_image (PNG, JPEG, TGA, BMP and the like) or libwebp (WebP), brought to power-of-two sides and
// written as a TGA that the engine's reader takes. Grey images are written as RGB; alpha is kept
// only when some pixel is not opaque, and the colour under a fully see-through pixel is that of
// the pixels showing beside it.
#include "tools/convert/Convert.h"

#include "io/FindFile.h"
#include "io/Image.h"
#include "tools/content/FileBytes.h"
#include "tools/content/TgaWriter.h"

#include <assimp/scene.h>
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <webp/decode.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const int     largestSide = 2048;
const int64_t largestDecode = int64_t{1} << 30; // bytes of RGBA pixels a decoded image may have

// True when an image of that size may be decoded into RGBA.
bool Decodable(int width, int height) {
    return width > 0 && height > 0 && int64_t{width} * height * 4 <= largestDecode;
}

struct Pixels {
    int                  width = 0, height = 0;
    std::vector<uint8_t> rgba; // four bytes a pixel, top row first
};

bool Decoded(stbi_uc* data, int width, int height, Pixels* out) {
    if (!data)
        return false;
    out->width = width, out->height = height;
    out->rgba.assign(data, data + static_cast<size_t>(width) * height * 4);
    stbi_image_free(data);
    return true;
}

// True when the bytes begin as a WebP file does: a RIFF container of the WEBP kind.
bool IsWebP(const uint8_t* bytes, size_t size) {
    return size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 &&
           std::memcmp(bytes + 8, "WEBP", 4) == 0;
}

// A WebP image through libwebp, which stb_image does not read. what names the image in problems.
bool DecodeWebP(const uint8_t* bytes, size_t size, const std::string& what, Pixels* out,
                std::string* problem) {
    int width = 0, height = 0;
    if (!WebPGetInfo(bytes, size, &width, &height)) {
        *problem = what + "cannot decode (not a WebP image libwebp reads)";
        return false;
    }
    if (!Decodable(width, height)) {
        *problem = what + "the image is too large";
        return false;
    }
    out->width = width, out->height = height;
    out->rgba.resize(static_cast<size_t>(width) * height * 4);
    if (!WebPDecodeRGBAInto(bytes, size, out->rgba.data(), out->rgba.size(), width * 4)) {
        *problem = what + "cannot decode (a damaged WebP image)";
        return false;
    }
    return true;
}

bool DecodeEmbedded(const aiTexture& texture, Pixels* out, std::string* problem) {
    if (texture.mHeight == 0) { // a compressed file held in memory, mWidth bytes long
        const stbi_uc* bytes = reinterpret_cast<const stbi_uc*>(texture.pcData);
        int            length = texture.mWidth > INT_MAX ? INT_MAX : int(texture.mWidth);
        int            width = 0, height = 0, channels = 0;
        if (IsWebP(bytes, size_t(length)))
            return DecodeWebP(bytes, size_t(length), "the embedded image: ", out, problem);
        if (stbi_info_from_memory(bytes, length, &width, &height, &channels) &&
            !Decodable(width, height)) {
            *problem = "the embedded image is too large";
            return false;
        }
        if (!Decoded(stbi_load_from_memory(bytes, length, &width, &height, &channels, 4), width,
                     height, out)) {
            *problem =
                std::string("cannot decode the embedded image (") + stbi_failure_reason() + ")";
            return false;
        }
        return true;
    }
    if (texture.mWidth > INT_MAX || texture.mHeight > INT_MAX ||
        !Decodable(int(texture.mWidth), int(texture.mHeight))) {
        *problem = "the embedded image is too large";
        return false;
    }
    out->width = static_cast<int>(texture.mWidth), out->height = static_cast<int>(texture.mHeight);
    size_t count = static_cast<size_t>(texture.mWidth) * texture.mHeight;
    out->rgba.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const aiTexel& texel = texture.pcData[i];
        uint8_t*       pixel = &out->rgba[4 * i];
        pixel[0] = texel.r, pixel[1] = texel.g, pixel[2] = texel.b, pixel[3] = texel.a;
    }
    return true;
}

// The parts of a path split at either slash, without empty and "." parts.
std::vector<std::string> PathParts(const std::string& path) {
    std::vector<std::string> parts;
    size_t                   start = 0;
    while (start <= path.size()) {
        size_t      end = std::min(path.find_first_of("/\\", start), path.size());
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// The image file a material names, found as the engine finds its textures: folders separated by
// either slash, each part in any letter case; the path as given when absolute, else from the
// model's folder; failing that, its bare file name beside the model.
std::string FindFile(const std::string& reference, const std::string& modelFolder) {
    std::string path = reference.rfind("file://", 0) == 0 ? reference.substr(7) : reference;
    std::vector<std::string> parts = PathParts(path);
    if (parts.empty())
        return "";
    bool        absolute = path[0] == '/' || path[0] == '\\';
    std::string found = FindIgnoringCase(absolute ? "/" : modelFolder, parts);
    if (found.empty() && parts.size() > 1)
        found = FindIgnoringCase(modelFolder, {parts.back()});
    return found;
}

bool Decode(const aiScene& input, const std::string& modelFolder, const std::string& reference,
            Pixels* out, std::string* problem) {
    if (const aiTexture* embedded = input.GetEmbeddedTexture(reference.c_str()))
        return DecodeEmbedded(*embedded, out, problem);
    if (reference[0] == '*') {
        *problem = "the model has no embedded texture " + reference;
        return false;
    }
    std::string file = FindFile(reference, modelFolder);
    if (file.empty()) {
        *problem = "image file not found";
        return false;
    }
    uint8_t head[12] = {};
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        size_t got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        if (IsWebP(head, got)) {
            std::vector<unsigned char> bytes;
            if (!ReadWholeFile(file.c_str(), &bytes, problem))
                return false;
            return DecodeWebP(bytes.data(), bytes.size(), file + ": ", out, problem);
        }
    }
    int width = 0, height = 0, channels = 0;
    if (stbi_info(file.c_str(), &width, &height, &channels) && !Decodable(width, height)) {
        *problem = file + ": the image is too large";
        return false;
    }
    if (!Decoded(stbi_load(file.c_str(), &width, &height, &channels, 4), width, height, out)) {
        *problem = file + ": cannot decode (" + stbi_failure_reason() + ")";
        return false;
    }
    return true;
}

// The power of two nearest to side (by ratio), at most largestSide.
int PowerOfTwo(int side) {
    int power = 1;
    while (power < largestSide && power * 2 <= side)
        power *= 2;
    if (power < largestSide && side - power > power * 2 - side)
        power *= 2;
    return power;
}

bool Resize(Pixels* image, int width, int height) {
    std::vector<uint8_t> resized(static_cast<size_t>(width) * height * 4);
    if (!stbir_resize_uint8(image->rgba.data(), image->width, image->height, 0, resized.data(),
                            width, height, 0, 4))
        return false;
    image->width = width, image->height = height;
    image->rgba.swap(resized);
    return true;
}

// Gives each fully see-through texel the colour of the visible texels nearest it (their average,
// spreading out up to fillReach texels), and those farther away the average visible colour: a
// filtered or shrunk image then blends no colour that the image hides into the edges of what it
// shows. Texels that show keep their colour; alpha is left as it is.
void FillHidden(Pixels* image) {
    const int            fillReach = 8;
    int                  w = image->width, h = image->height;
    std::vector<uint8_t> known(size_t(w) * h); // the texel's colour is one to spread
    uint64_t             sum[3] = {}, visible = 0;
    for (size_t i = 0; i < known.size(); ++i) {
        known[i] = image->rgba[4 * i + 3] != 0;
        for (int c = 0; c < 3 && known[i]; ++c)
            sum[c] += image->rgba[4 * i + c];
        visible += known[i];
    }
    if (visible == 0 || visible == known.size())
        return;
    for (int pass = 0; pass < fillReach; ++pass) {
        std::vector<uint8_t> next = known;
        bool                 changed = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                size_t i = size_t(y) * w + x;
                if (known[i])
                    continue;
                int total[3] = {}, count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || !known[size_t(ny) * w + nx])
                            continue;
                        for (int c = 0; c < 3; ++c)
                            total[c] += image->rgba[4 * (size_t(ny) * w + nx) + c];
                        ++count;
                    }
                if (count == 0)
                    continue;
                for (int c = 0; c < 3; ++c)
                    image->rgba[4 * i + c] = uint8_t((total[c] + count / 2) / count);
                next[i] = 1, changed = true;
            }
        known.swap(next);
        if (!changed)
            break;
    }
    for (size_t i = 0; i < known.size(); ++i)
        for (int c = 0; c < 3 && !known[i]; ++c)
            image->rgba[4 * i + c] = uint8_t((sum[c] + visible / 2) / visible);
}

bool Opaque(const Pixels& image) {
    for (size_t i = 3; i < image.rgba.size(); i += 4) {
        if (image.rgba[i] != 255)
            return false;
    }
    return true;
}

bool Write(const Pixels& image, bool alpha, const std::string& path, StagedFiles* files,
           std::string* problem) {
    CImage tga;
    if (!tga.Create(image.width, image.height, alpha ? ImageFormatRGBA : ImageFormatRGB)) {
        *problem = "out of memory";
        return false;
    }
    uint8_t* to = tga.pixels;
    size_t   count = static_cast<size_t>(image.width) * image.height;
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(to, &image.rgba[4 * i], alpha ? 4 : 3);
        to += alpha ? 4 : 3;
    }
    TgaOptions options;
    options.runLength = true;
    options.topRowFirst = true;
    return WriteTga(files, path, tga, options, problem);
}

} // namespace

bool TextureFound(const aiScene& input, const std::string& modelFolder,
                  const std::string& reference) {
    if (reference.empty())
        return false;
    return input.GetEmbeddedTexture(reference.c_str()) ||
           (reference[0] != '*' && !FindFile(reference, modelFolder).empty());
}

bool WriteConvertedTexture(const aiScene& input, const std::string& modelFolder,
                           const ConvertTexture& texture, const std::string& path,
                           StagedFiles* files, TextureResult* result, std::string* problem) {
    Pixels image;
    if (texture.plain) {
        image.width = image.height = 1;
        image.rgba.assign(texture.colour, texture.colour + 4);
    } else if (!Decode(input, modelFolder, texture.reference, &image, problem)) {
        return false;
    }
    if (image.width <= 0 || image.height <= 0) {
        *problem = "the image is empty";
        return false;
    }
    result->sourceWidth = image.width, result->sourceHeight = image.height;
    // Filled before it is resized, so that resizing blends no hidden colour in either; an image
    // larger than any written is filled once it has been brought down to size.
    bool fillFirst = int64_t{image.width} * image.height <= int64_t{largestSide} * largestSide;
    if (fillFirst)
        FillHidden(&image);
    int width = PowerOfTwo(image.width), height = PowerOfTwo(image.height);
    if ((width != image.width || height != image.height) && !Resize(&image, width, height)) {
        *problem = "cannot resize the image";
        return false;
    }
    if (!fillFirst)
        FillHidden(&image);
    result->width = width, result->height = height;
    result->alpha = !Opaque(image);
    result->notWritten = !Write(image, result->alpha, path, files, problem);
    return !result->notWritten;
}
