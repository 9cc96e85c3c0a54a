// The TGA reader's rules, one check at a time, with the numbers that break them.
#include "tools/content/TgaCheck.h"

#include "io/Image.h"
#include "io/TgaFormat.h"
#include "tools/content/FileBytes.h"

#include <cstdio>

namespace {

bool IsMapped(int type) {
    return type == tgaColorMapped || type == tgaColorMapped + tgaRunLength;
}
bool IsTrueColour(int type) {
    return type == tgaTrueColor || type == tgaTrueColor + tgaRunLength;
}
bool IsGrey(int type) {
    return type == tgaGrey || type == tgaGrey + tgaRunLength;
}

std::string Text(const char* format, int64_t a = 0, int64_t b = 0, int64_t c = 0) {
    char line[200];
    std::snprintf(line, sizeof line, format, static_cast<long long>(a), static_cast<long long>(b),
                  static_cast<long long>(c));
    return line;
}

// The header's kind: map type, depth, image type and their combinations.
bool CheckKind(const TgaFacts& f, std::string* problem) {
    if (f.colorMapType > 1)
        *problem = Text("colour map type %lld is not 0 or 1", f.colorMapType);
    else if (f.depth != 8 && f.depth != 16 && f.depth != 24 && f.depth != 32)
        *problem = Text("pixel depth %lld is not 8, 16, 24 or 32", f.depth);
    else if (!IsMapped(f.imageType) && !IsTrueColour(f.imageType) && !IsGrey(f.imageType))
        *problem = Text("image type %lld is not supported (1, 2, 3, 9, 10 or 11)", f.imageType);
    else if (IsMapped(f.imageType) && f.depth != 8)
        *problem = Text("colour-mapped image with %lld-bit indices (only 8-bit)", f.depth);
    else if (IsMapped(f.imageType) && f.colorMapType != 1)
        *problem = "colour-mapped image without a colour map";
    else if (IsTrueColour(f.imageType) && f.depth == 8)
        *problem = "true-colour image of depth 8 (16, 24 or 32 only)";
    else if (IsGrey(f.imageType) && f.depth != 8)
        *problem = Text("grey image of depth %lld (only 8)", f.depth);
    else if (f.colorMapType == 1 && f.colorMapEntrySize != 24)
        *problem = Text("colour map entries of %lld bits (only 24)", f.colorMapEntrySize);
    else if (f.colorMapType == 1 && f.colorMapLength == 0)
        *problem = "empty colour map";
    else
        return true;
    return false;
}

} // namespace

const char* TgaTypeName(int imageType) {
    switch (imageType) {
    case tgaColorMapped:
        return "colour-mapped, uncompressed";
    case tgaTrueColor:
        return "true colour, uncompressed";
    case tgaGrey:
        return "grey, uncompressed";
    case tgaColorMapped + tgaRunLength:
        return "colour-mapped, run-length";
    case tgaTrueColor + tgaRunLength:
        return "true colour, run-length";
    case tgaGrey + tgaRunLength:
        return "grey, run-length";
    default:
        return "not supported";
    }
}

const char* TgaFormatName(const TgaFacts& facts) {
    std::string ignored;
    if (!CheckKind(facts, &ignored))
        return "none";
    if (IsMapped(facts.imageType))
        return "ImageFormatIndexed";
    if (IsGrey(facts.imageType))
        return "ImageFormatLuminance";
    return facts.depth == 32 ? "ImageFormatRGBA" : "ImageFormatRGB";
}

bool ReadTgaFacts(const char* path, TgaFacts* facts, std::string* problem) {
    FILE* file = OpenForReading(path, problem);
    if (!file)
        return false;
    unsigned char b[tgaHeaderSize];
    size_t        got = std::fread(b, 1, sizeof b, file);
    bool          sized = std::fseek(file, 0, SEEK_END) == 0;
    long          size = sized ? std::ftell(file) : -1;
    std::fclose(file);
    if (got < sizeof b) {
        *problem = Text("only %lld bytes, shorter than the %lld-byte header",
                        static_cast<int64_t>(got), tgaHeaderSize);
        return false;
    }
    *facts = {b[tgaIdLengthAt],
              b[tgaColorMapTypeAt],
              b[tgaImageTypeAt],
              TgaWord(b, tgaColorMapFirstAt),
              TgaWord(b, tgaColorMapLengthAt),
              b[tgaColorMapEntrySizeAt],
              TgaWord(b, tgaXOriginAt),
              TgaWord(b, tgaYOriginAt),
              TgaWord(b, tgaWidthAt),
              TgaWord(b, tgaHeightAt),
              b[tgaDepthAt],
              b[tgaDescriptorAt],
              static_cast<int64_t>(size)};
    return true;
}

bool CheckTgaFacts(const TgaFacts& f, std::string* problem) {
    if (!CheckKind(f, problem))
        return false;
    int64_t pixels = int64_t{f.width} * f.height;
    int64_t bytes = f.depth == 32 ? 4 : f.depth == 8 ? 1 : 3;
    if (pixels * bytes > imageMaxDataSize) {
        *problem =
            Text("%lld x %lld pixels of %lld bytes pass the 1 GiB limit", f.width, f.height, bytes);
        return false;
    }
    int64_t mapEnd = tgaHeaderSize + f.idLength + (f.colorMapType == 1 ? 3 * f.colorMapLength : 0);
    if (f.fileSize < mapEnd) {
        *problem = Text("the file ends at byte %lld, before the colour map's end at byte %lld",
                        f.fileSize, mapEnd);
        return false;
    }
    int64_t fileBytes = f.depth / 8;
    bool    runLength = (f.imageType & tgaRunLength) != 0;
    int64_t packets = (pixels + tgaPacketMaxPixels - 1) / tgaPacketMaxPixels;
    int64_t least = runLength ? packets * (1 + fileBytes) : pixels * fileBytes;
    if (f.fileSize - mapEnd < least) {
        *problem = Text("the file ends before its %lld pixels (%lld bytes of pixel data, at least "
                        "%lld needed)",
                        pixels, f.fileSize - mapEnd, least);
        return false;
    }
    return true;
}
