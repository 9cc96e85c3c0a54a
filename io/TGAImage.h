// CTGAImage: the TGA reader. It decodes uncompressed and run-length encoded true-colour (16, 24
// and 32 bits), grey (8 bits) and colour-mapped (8-bit indices, 24-bit map) files into a CImage,
// top row first, left to right, red before blue. It writes no file and reads no other format.
#pragma once

#include "io/Image.h"

class CTGAImage : public CImage {
public:
    CTGAImage();
    ~CTGAImage() override;

    // Reads the TGA file. 16-bit pixels widen each 5-bit channel by a shift (31 gives 248) and
    // drop bit 15; a colour map becomes palette (at least 256 entries, black past the file's map).
    // False when the file cannot be opened, its header asks for a kind this reader does not take,
    // its colour map is not 24-bit or empty, the pixel block would pass 1 GiB, the file ends
    // before the last pixel, or memory runs out; what was allocated stays owned until Release.
    bool Load(const char* fileName) override;
};
