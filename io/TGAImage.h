// CTGAImage: the TGA reader. It decodes uncompressed and run-length encoded true-colour (16, 24
// and 32 bits), grey (8 bits) and colour-mapped (8-bit indices, 24-bit map) files into a CImage,
// top row first, left to right, red before blue. It writes no file and reads no other format.
#pragma once

#include "io/Image.h"

class CTGAImage : public CImage {
public:
    CTGAImage();
    ~CTGAImage() override;

    // Reads the TGA file: 16-bit channels widen by a shift (31 gives 248), a colour map becomes a
    // palette of at least 256 entries (black past the file's map). False for a file that cannot be
    // opened, a kind or colour map not taken, a pixel block over 1 GiB or past the end of the file,
    // or no memory; what was allocated stays owned until Release.
    bool Load(const char* fileName) override;
};
