// Builds TGA files inside tests: an 18-byte header, an identification field and the body
// (colour map and pixel data) as given.
#pragma once

#include "support/TempFile.h"

#include <cstdint>
#include <vector>

struct TgaHeader {
    uint8_t  idLength = 0;
    uint8_t  colorMapType = 0;
    uint8_t  imageType = 2;
    uint16_t colorMapFirst = 0;
    uint16_t colorMapLength = 0;
    uint8_t  colorMapEntrySize = 0;
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t  depth = 24;
    uint8_t  descriptor = 0;
};

// The header, idLength bytes of identification ('i'), then the body.
inline std::vector<uint8_t> BuildTga(const TgaHeader& h, const std::vector<uint8_t>& body) {
    ByteWriter w;
    auto       u16 = [&w](uint16_t value) {
        w.U8(static_cast<uint8_t>(value & 0xFF)).U8(static_cast<uint8_t>(value >> 8));
    };
    w.U8(h.idLength).U8(h.colorMapType).U8(h.imageType);
    u16(h.colorMapFirst);
    u16(h.colorMapLength);
    w.U8(h.colorMapEntrySize);
    u16(0); // x origin
    u16(0); // y origin
    u16(h.width);
    u16(h.height);
    w.U8(h.depth).U8(h.descriptor);
    w.Fill(h.idLength, 'i');
    w.Raw(body.data(), body.size());
    return w.bytes;
}
