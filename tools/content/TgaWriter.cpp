// The TGA writer: header, colour map, then rows stored raw or as run-length packets.
#include "tools/content/TgaWriter.h"

#include "io/TgaFormat.h"
#include "tools/content/FileBytes.h"

#include <cstring>

namespace {

const int paletteEntries = 256;

int BytesPerPixel(ImageFormat format) {
    return format == ImageFormatRGB ? 3 : format == ImageFormatRGBA ? 4 : 1;
}

bool CheckImage(const CImage& image, std::string* problem) {
    ImageFormat format = image.GetFormat();
    int64_t     w = image.GetWidth(), h = image.GetHeight();
    if (format < ImageFormatRGB || format > ImageFormatLuminance)
        *problem = "image format " + std::to_string(format) + " has no TGA form";
    else if (w < 0 || h < 0 || w > tgaMaxSide || h > tgaMaxSide)
        *problem =
            std::to_string(w) + " x " + std::to_string(h) + " pixels do not fit a TGA header";
    else if (image.GetDataSize() != w * h * BytesPerPixel(format) ||
             (w * h > 0 && !image.GetPixels()))
        *problem = "the pixel block does not hold " + std::to_string(w) + " x " +
                   std::to_string(h) + " pixels";
    else if (format == ImageFormatIndexed && !image.GetPalette())
        *problem = "an indexed image without a palette";
    else
        return true;
    return false;
}

void Header(ByteOut& out, const CImage& image, const TgaOptions& options) {
    ImageFormat format = image.GetFormat();
    bool        mapped = format == ImageFormatIndexed;
    int type = mapped ? tgaColorMapped : format == ImageFormatLuminance ? tgaGrey : tgaTrueColor;
    out.U8(0);              // identification length
    out.U8(mapped ? 1 : 0); // colour map type
    out.U8(static_cast<uint8_t>(type + (options.runLength ? tgaRunLength : 0)));
    out.U16(0);                           // first colour map entry
    out.U16(mapped ? paletteEntries : 0); // colour map length
    out.U8(mapped ? 24 : 0);              // colour map entry size
    out.U16(0), out.U16(0);               // origin
    out.U16(static_cast<uint16_t>(image.GetWidth()));
    out.U16(static_cast<uint16_t>(image.GetHeight()));
    out.U8(static_cast<uint8_t>(BytesPerPixel(format) * 8));
    out.U8(static_cast<uint8_t>((format == ImageFormatRGBA ? 8 : 0) |
                                (options.topRowFirst ? tgaDescriptorTopToBottom : 0)));
}

// One pixel in the file's byte order: blue, green, red (alpha) for true colour.
void Pixel(ByteOut& out, const uint8_t* p, int size) {
    if (size == 1)
        out.U8(p[0]);
    else
        out.U8(p[2]), out.U8(p[1]), out.U8(p[0]);
    if (size == 4)
        out.U8(p[3]);
}

// Length of the run of equal pixels starting at pixel i of a row of n, at most one packet's.
int RunLength(const uint8_t* row, int i, int n, int size) {
    int length = 1;
    while (i + length < n && length < tgaPacketMaxPixels &&
           !std::memcmp(row + (i + length) * size, row + i * size, size))
        ++length;
    return length;
}

// A row as packets: runs of two or more equal pixels become one repeated value, the pixels
// between them literal packets.
void PackRow(ByteOut& out, const uint8_t* row, int n, int size) {
    int i = 0;
    while (i < n) {
        int run = RunLength(row, i, n, size);
        if (run >= 2) {
            out.U8(static_cast<uint8_t>(tgaPacketRepeats | (run - 1)));
            Pixel(out, row + i * size, size);
            i += run;
            continue;
        }
        int literal = 1;
        while (i + literal < n && literal < tgaPacketMaxPixels &&
               RunLength(row, i + literal, n, size) < 2)
            ++literal;
        out.U8(static_cast<uint8_t>(literal - 1));
        for (int j = 0; j < literal; ++j)
            Pixel(out, row + (i + j) * size, size);
        i += literal;
    }
}

} // namespace

bool EncodeTga(const CImage& image, const TgaOptions& options, std::vector<uint8_t>* bytes,
               std::string* problem) {
    if (!CheckImage(image, problem))
        return false;
    ByteOut out;
    Header(out, image, options);
    if (image.GetFormat() == ImageFormatIndexed) {
        for (int i = 0; i < paletteEntries; ++i)
            Pixel(out, image.GetPalette() + 3 * i, 3);
    }
    int    size = BytesPerPixel(image.GetFormat());
    int    width = image.GetWidth(), height = image.GetHeight();
    size_t rowBytes = static_cast<size_t>(width) * size;
    for (int r = 0; r < height; ++r) {
        const uint8_t* row =
            image.GetPixels() + rowBytes * (options.topRowFirst ? r : height - 1 - r);
        if (options.runLength) {
            PackRow(out, row, width, size);
            continue;
        }
        for (int i = 0; i < width; ++i)
            Pixel(out, row + i * size, size);
    }
    out.Take(bytes);
    return true;
}

bool WriteTga(const char* path, const CImage& image, const TgaOptions& options,
              std::string* problem) {
    std::vector<uint8_t> bytes;
    return EncodeTga(image, options, &bytes, problem) && WriteWholeFile(path, bytes, problem);
}

bool WriteTga(StagedFiles* files, const std::string& path, const CImage& image,
              const TgaOptions& options, std::string* problem) {
    std::vector<uint8_t> bytes;
    return EncodeTga(image, options, &bytes, problem) && files->Write(path, bytes, problem);
}
