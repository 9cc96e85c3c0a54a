// The TGA image format as far as the engine's reader, the tools' checker and writer and the
// tests' builder use it, stated once: the 18-byte header's fields, the image types, the descriptor
// bits and the run-length packets. It reads and writes nothing.
#pragma once

#include <cstdint>

// The header: byte offsets of its fields; the two-byte fields are little-endian.
constexpr int32_t tgaHeaderSize = 18;
enum TgaHeaderField {
    tgaIdLengthAt = 0,          // bytes of identification after the header
    tgaColorMapTypeAt = 1,      // 1: a colour map follows the identification
    tgaImageTypeAt = 2,         // see the image types below
    tgaColorMapFirstAt = 3,     // two bytes
    tgaColorMapLengthAt = 5,    // two bytes: entries in the map
    tgaColorMapEntrySizeAt = 7, // bits per entry
    tgaXOriginAt = 8,           // two bytes
    tgaYOriginAt = 10,          // two bytes
    tgaWidthAt = 12,            // two bytes
    tgaHeightAt = 14,           // two bytes
    tgaDepthAt = 16,            // bits per pixel
    tgaDescriptorAt = 17,       // see the descriptor bits below
};

// The little-endian two-byte field at offset of a header.
inline int32_t TgaWord(const uint8_t* header, int32_t offset) {
    return header[offset] | header[offset + 1] << 8;
}

// Image types: three kinds, stored uncompressed, or as run-length packets with tgaRunLength added.
enum TgaImageType {
    tgaColorMapped = 1, // indices into the colour map
    tgaTrueColor = 2,   // blue, green, red (alpha)
    tgaGrey = 3,        // one grey level
    tgaRunLength = 8,
};

// Descriptor bits: the number of alpha bits in the low four; pixels stored right to left; rows
// stored top first (otherwise the bottom row comes first).
constexpr int32_t tgaDescriptorAlphaBits = 15;
constexpr int32_t tgaDescriptorRightToLeft = 16;
constexpr int32_t tgaDescriptorTopToBottom = 32;

// A run-length packet is a byte h, then (h & 127) + 1 pixels: one value repeated when bit 7
// (tgaPacketRepeats) is set, otherwise as many values.
constexpr int32_t tgaPacketMaxPixels = 128;
constexpr int32_t tgaPacketRepeats = 128;

// The width and height are two-byte fields.
constexpr int32_t tgaMaxSide = 65535;
