// CImage: creation, release and the two flips.
#include "io/Image.h"

#include <algorithm>
#include <new>

namespace {

// Bytes per pixel of the uncompressed formats; 0 for any other value.
int32_t BytesPerPixel(ImageFormat format) {
    switch (format) {
    case ImageFormatRGB:
        return 3;
    case ImageFormatRGBA:
        return 4;
    case ImageFormatIndexed:
        return 1;
    case ImageFormatLuminance:
        return 1;
    default:
        return 0;
    }
}

// Exchanges pixels j and width - 1 - j of one row, for pixels of Size bytes.
template <int Size> void MirrorRow(uint8_t* row, int32_t width) {
    uint8_t* left = row;
    uint8_t* right = row + static_cast<size_t>(width - 1) * Size;
    for (int32_t j = 0; j < width / 2; ++j, left += Size, right -= Size)
        std::swap_ranges(left, left + Size, right);
}

} // namespace

CImage::CImage()
    : format(ImageFormatRGB), width(0), height(0), palette(nullptr), pixels(nullptr), dataSize(0) {
    className = "CImage";
}

CImage::~CImage() {
    CImage::Release();
}

void CImage::Release() {
    if (palette) {
        delete[] palette;
        palette = nullptr;
    }
    if (pixels) {
        delete[] pixels;
        pixels = nullptr;
    }
    format = ImageFormatRGB;
    width = height = dataSize = 0;
    CUnknown::Release();
}

bool CImage::Create(int32_t newWidth, int32_t newHeight, ImageFormat newFormat) {
    int32_t bytes = BytesPerPixel(newFormat);
    if (newWidth < 0 || newHeight < 0 || bytes == 0)
        return false;
    int64_t count = int64_t{newWidth} * newHeight; // below 2^62: no overflow
    if (count > imageMaxDataSize / bytes)
        return false;
    delete[] pixels;
    pixels = nullptr;
    width = height = dataSize = 0;
    pixels = new (std::nothrow) uint8_t[static_cast<size_t>(count * bytes)];
    if (!pixels)
        return false;
    width = newWidth;
    height = newHeight;
    format = newFormat;
    dataSize = static_cast<int32_t>(count * bytes);
    return true;
}

bool CImage::Load(const char* fileName) {
    return false;
}

void CImage::FlipVertical() {
    int32_t bytes = BytesPerPixel(format);
    if (!pixels || bytes == 0)
        return;
    // Rows are exchanged in place, byte for byte, so the flip needs no scratch row and cannot fail.
    size_t   rowSize = static_cast<size_t>(width) * bytes;
    uint8_t* top = pixels;
    uint8_t* bottom = pixels + rowSize * static_cast<size_t>(height > 0 ? height - 1 : 0);
    for (int32_t i = 0; i < height / 2; ++i, top += rowSize, bottom -= rowSize)
        std::swap_ranges(top, top + rowSize, bottom);
}

void CImage::FlipHorizontal() {
    if (!pixels || width < 2)
        return;
    size_t rowSize = static_cast<size_t>(width) * BytesPerPixel(format);
    for (int32_t i = 0; i < height; ++i) {
        uint8_t* row = pixels + rowSize * static_cast<size_t>(i);
        switch (format) {
        case ImageFormatRGB:
            MirrorRow<3>(row, width);
            break;
        case ImageFormatRGBA:
            MirrorRow<4>(row, width);
            break;
        case ImageFormatIndexed:
        case ImageFormatLuminance:
            MirrorRow<1>(row, width);
            break;
        default:
            return;
        }
    }
}

bool CImage::Reserved(uint32_t value) {
    return true;
}
