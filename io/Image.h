// CImage: an in-memory picture (format, size, pixel block, optional colour map) handed from the
// file readers to the texture upload. It reads no file itself (its Load refuses) and never
// converts between formats; the flips work on the four uncompressed formats only.
#pragma once

#include "core/Unknown.h"

#include <cstdint>

// Pixel layouts. The compressed formats are understood by the texture upload only; no image
// operation creates or changes them.
enum ImageFormat : int32_t {
    ImageFormatRGB = 0,       // 3 bytes: red, green, blue
    ImageFormatRGBA = 1,      // 4 bytes: red, green, blue, alpha
    ImageFormatIndexed = 2,   // 1 byte: index into palette
    ImageFormatLuminance = 3, // 1 byte: grey level
    ImageFormatDXT1 = 4,      // S3TC blocks, dataSize bytes in all
    ImageFormatDXT3 = 5,
    ImageFormatDXT5 = 6,
};

// The largest pixel block an image may have: 1 GiB.
const int64_t imageMaxDataSize = int64_t{1} << 30;

class CImage : public CUnknown {
public:
    CImage();
    ~CImage() override;

    // Frees palette, then pixels, resets the fields to their constructed values, then frees the
    // name and chain. Safe to call any number of times.
    void Release() override;

    // Sets the size and format and allocates dataSize = width x height x bytes per pixel bytes,
    // not cleared. False, with no pixels, for a negative size, a format outside 0 to 3, a block
    // over 1 GiB or a failed allocation.
    virtual bool Create(int32_t width, int32_t height, ImageFormat format);
    virtual bool Load(const char* fileName); // CImage reads no file: always false
    virtual void FlipVertical();             // reverses the row order
    virtual void FlipHorizontal();           // reverses the pixels of every row
    virtual bool Reserved(uint32_t value);   // does nothing; true

    ImageFormat    GetFormat() const { return format; }
    int32_t        GetWidth() const { return width; }
    int32_t        GetHeight() const { return height; }
    const uint8_t* GetPixels() const { return pixels; }
    int32_t        GetDataSize() const { return dataSize; }
    const uint8_t* GetPalette() const { return palette; }

    ImageFormat format; // layout of the pixel bytes
    int32_t     width;  // in pixels
    int32_t     height; // in pixels
    // Owned colour map, red, green, blue per entry, or null. A loaded map always holds at least
    // 256 entries (those the file lacks are black), so every 8-bit index reads inside it.
    uint8_t* palette;
    uint8_t* pixels;   // owned pixel rows, top row first, no padding between rows; or null
    int32_t  dataSize; // bytes in pixels
};
