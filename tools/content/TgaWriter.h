// Writes CImages as TGA files of the kinds the engine's reader takes: true colour of 24 bits
// (ImageFormatRGB) and 32 bits (ImageFormatRGBA), 8-bit grey (ImageFormatLuminance) and 8-bit
// colour-mapped with a 256-entry, 24-bit colour map (ImageFormatIndexed), each uncompressed or
// run-length encoded. It writes no identification field and no 16-bit pixels.
#pragma once

#include "io/Image.h"

#include <cstdint>
#include <string>
#include <vector>

class StagedFiles;

struct TgaOptions {
    bool runLength = false;   // image types 9, 10, 11 instead of 1, 2, 3
    bool topRowFirst = false; // descriptor bit 5; otherwise the bottom row is stored first
};

// The file's bytes for an image whose pixels run top row first, red before blue (as the reader
// delivers them). Run-length packets never cross the end of a row. False, with the problem, for
// a compressed format, a side longer than 65535 pixels, a pixel block that does not match the
// size, or an indexed image without a palette.
bool EncodeTga(const CImage& image, const TgaOptions& options, std::vector<uint8_t>* bytes,
               std::string* problem);

// EncodeTga, then the whole file through a temporary file beside it; false with the problem
// (the old file untouched, nothing left behind).
bool WriteTga(const char* path, const CImage& image, const TgaOptions& options,
              std::string* problem);
// EncodeTga, then the file written into files, which moves it into place on Commit.
bool WriteTga(StagedFiles* files, const std::string& path, const CImage& image,
              const TgaOptions& options, std::string* problem);
