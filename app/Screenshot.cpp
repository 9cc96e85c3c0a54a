// WriteImage: row flip and encoding with stb_image_write, through a temporary file.
#include "app/Screenshot.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

std::string TemporaryName(const char* fileName) {
    return std::string(fileName) + ".tmp";
}

bool Failed(std::string* problem, const std::string& text) {
    if (problem)
        *problem = text;
    return false;
}

} // namespace

bool CanWriteImage(const char* fileName, std::string* problem) {
    std::string temporary = TemporaryName(fileName);
    errno = 0;
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return Failed(problem, std::strerror(errno ? errno : EIO));
    std::fclose(file);
    std::remove(temporary.c_str());
    return true;
}

bool WriteImage(const char* fileName, ImageFormat format, int32_t width, int32_t height,
                const uint8_t* pixels, std::string* problem) {
    if (!fileName || !pixels || width <= 0 || height <= 0)
        return Failed(problem, "no picture");
    size_t               rowBytes = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = pixels + static_cast<size_t>(height - 1 - y) * width * 4;
        uint8_t*       target = rows.data() + static_cast<size_t>(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            target[3 * x + 0] = source[4 * x + 0];
            target[3 * x + 1] = source[4 * x + 1];
            target[3 * x + 2] = source[4 * x + 2];
        }
    }
    std::string temporary = TemporaryName(fileName);
    const char* name = temporary.c_str();
    int         written = 0;
    errno = 0;
    switch (format) {
    case ImageFormatPng:
        written = stbi_write_png(name, width, height, 3, rows.data(), static_cast<int>(rowBytes));
        break;
    case ImageFormatJpg:
        written = stbi_write_jpg(name, width, height, 3, rows.data(), 92);
        break;
    case ImageFormatBmp:
        written = stbi_write_bmp(name, width, height, 3, rows.data());
        break;
    case ImageFormatTga:
        written = stbi_write_tga(name, width, height, 3, rows.data());
        break;
    }
    if (!written) {
        std::string reason = errno ? std::strerror(errno) : "the image could not be encoded";
        std::remove(name);
        return Failed(problem, reason);
    }
    if (std::rename(name, fileName) != 0) {
        std::string reason = std::strerror(errno);
        std::remove(name);
        return Failed(problem, reason);
    }
    return true;
}

bool WriteScreenshot(const char* fileName, int32_t width, int32_t height, const uint8_t* pixels) {
    return WriteImage(fileName, ImageFormatPng, width, height, pixels);
}
