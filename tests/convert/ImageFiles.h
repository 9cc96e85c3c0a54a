// Image files written by the tests as image tools write them: a PNG (through zlib) and a lossless
// WebP (through libwebp) of the same RGBA pixels, so that both must decode to the same image.
// Header-only: the test executables that include it link zlib and libwebp.
#pragma once

#include <webp/encode.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// An RGBA image, rows top first.
struct Rgba {
    int                  width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

inline void WritePng(const std::string& path, const Rgba& image) {
    std::string raw; // each row after its filter byte (none)
    for (int y = 0; y < image.height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(&image.pixels[size_t(y) * image.width * 4]),
                   size_t(image.width) * 4);
    }
    std::vector<uint8_t> packed(compressBound(uLong(raw.size())));
    uLongf               size = uLongf(packed.size());
    compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()),
              9);
    std::ofstream out(path, std::ios::binary);
    auto          word = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16 & 255), char(v >> 8 & 255), char(v & 255)};
    };
    auto chunk = [&](const char* type, const std::string& data) {
        std::string body = type + data;
        uLong       crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
        out << word(uint32_t(data.size())) << body << word(uint32_t(crc));
    };
    out << "\x89PNG\r\n\x1A\n";
    chunk("IHDR", word(uint32_t(image.width)) + word(uint32_t(image.height)) +
                      std::string("\x08\x06\x00\x00\x00", 5)); // 8 bits, RGBA
    chunk("IDAT", std::string(reinterpret_cast<const char*>(packed.data()), size));
    chunk("IEND", "");
}

// Lossless, and exact: the colour under a see-through pixel is kept, as the PNG keeps it.
inline void WriteWebP(const std::string& path, const Rgba& image) {
    WebPConfig       config;
    WebPPicture      picture;
    WebPMemoryWriter written;
    WebPConfigInit(&config);
    WebPPictureInit(&picture);
    WebPMemoryWriterInit(&written);
    config.lossless = 1, config.exact = 1;
    picture.use_argb = 1, picture.width = image.width, picture.height = image.height;
    picture.writer = WebPMemoryWrite, picture.custom_ptr = &written;
    WebPPictureImportRGBA(&picture, image.pixels.data(), image.width * 4);
    WebPEncode(&config, &picture);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(written.mem), long(written.size));
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&written);
}

// Four quarters: red top left, green top right, blue bottom left, and bottom right yellow, or see-
// through magenta when holed (a colour that must never show).
inline Rgba Quarters(int side, bool holed = false) {
    Rgba image{side, side, {}};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int     q = (y >= side / 2) * 2 + (x >= side / 2);
            uint8_t colours[4][4] = {
                {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
            uint8_t        hole[4] = {255, 0, 255, 0};
            const uint8_t* c = q == 3 && holed ? hole : colours[q];
            image.pixels.insert(image.pixels.end(), c, c + 4);
        }
    return image;
}
