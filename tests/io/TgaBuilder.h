// Builds TGA files inside tests: an 18-byte header, an identification field and the body
// (colour map and pixel data) as given.
#pragma once

#include "io/TgaFormat.h"
#include "support/TempFile.h"

#include <cstdint>
#include <vector>

struct TgaHeader {
    uint8_t  idLength = 0;
    uint8_t  colorMapType = 0;
    uint8_t  imageType = tgaTrueColor;
    uint16_t colorMapFirst = 0;
    uint16_t colorMapLength = 0;
    uint8_t  colorMapEntrySize = 0;
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t  depth = 24;
    uint8_t  descriptor = 0;
};

// The header (each field at its offset; the origin stays 0), idLength bytes of identification
// ('i'), then the body.
inline std::vector<uint8_t> BuildTga(const TgaHeader& h, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> header(tgaHeaderSize, 0);
    auto                 u16 = [&header](int32_t at, uint16_t value) {
        header[at] = static_cast<uint8_t>(value & 0xFF);
        header[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    header[tgaIdLengthAt] = h.idLength;
    header[tgaColorMapTypeAt] = h.colorMapType;
    header[tgaImageTypeAt] = h.imageType;
    u16(tgaColorMapFirstAt, h.colorMapFirst);
    u16(tgaColorMapLengthAt, h.colorMapLength);
    header[tgaColorMapEntrySizeAt] = h.colorMapEntrySize;
    u16(tgaWidthAt, h.width);
    u16(tgaHeightAt, h.height);
    header[tgaDepthAt] = h.depth;
    header[tgaDescriptorAt] = h.descriptor;
    ByteWriter w;
    w.Raw(header.data(), header.size());
    w.Fill(h.idLength, 'i');
    w.Raw(body.data(), body.size());
    return w.bytes;
}
