// Explains why the TGA reader refuses a file: reads its 18-byte header and size and applies the
// reader's rules one at a time, naming the first that fails. It decodes no pixels.
#pragma once

#include <cstdint>
#include <string>

struct TgaFacts {
    int     idLength, colorMapType, imageType;
    int     colorMapFirst, colorMapLength, colorMapEntrySize;
    int     xOrigin, yOrigin, width, height, depth, descriptor;
    int64_t fileSize;
};

// Reads the header and the file's size; false with the reason ("is a directory", "cannot open
// (...)", "only N bytes, shorter than the 18-byte header").
bool ReadTgaFacts(const char* path, TgaFacts* facts, std::string* problem);

// True when the reader takes a file with this header and size; otherwise false with a one-line
// problem ("image type 4 is not supported ...", "the file ends before its 16 pixels ...").
bool CheckTgaFacts(const TgaFacts& facts, std::string* problem);

// "ImageFormatRGB" and so on for the format the reader chooses; "none" when it refuses the kind.
const char* TgaFormatName(const TgaFacts& facts);

// A few words on the image type: "true colour, run-length", "colour-mapped, uncompressed", ...
const char* TgaTypeName(int imageType);
