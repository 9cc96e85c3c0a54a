// vorn-tool decode-tga: decodes a TGA file through the engine's reader and writes it as a binary
// PAM (P7). Colour-mapped images are expanded through their palette; rows go top first, as the
// reader delivers them. A refused file leaves no output behind.
#include "tools/Commands.h"

#include "io/TGAImage.h"
#include "tools/content/FileBytes.h"
#include "tools/content/TgaCheck.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const usage =
    "usage: vorn-tool decode-tga IN.tga OUT.pam\n\n"
    "Decodes IN.tga with the engine's TGA reader and writes OUT.pam, a binary PAM (P7):\n"
    "RGB or RGB_ALPHA for true colour, GRAYSCALE for grey, RGB for colour-mapped images\n"
    "(expanded through the colour map). Rows are written top first. A file the reader\n"
    "refuses is named on stderr with the reason; no output is written and the exit code is 1.\n";

// The PAM tuple type and channel count of a decoded image, with its pixels as PAM bytes.
struct Pam {
    const char*          tupleType;
    int                  depth;
    std::vector<uint8_t> expanded; // used for colour-mapped images only
    const uint8_t*       data;
    size_t               size;
};

Pam ToPam(const CImage& image) {
    Pam            pam{"RGB", 3, {}, image.GetPixels(), static_cast<size_t>(image.GetDataSize())};
    const uint8_t* palette = image.GetPalette();
    switch (image.GetFormat()) {
    case ImageFormatRGBA:
        pam.tupleType = "RGB_ALPHA", pam.depth = 4;
        break;
    case ImageFormatLuminance:
        pam.tupleType = "GRAYSCALE", pam.depth = 1;
        break;
    case ImageFormatIndexed: // the palette holds 256 entries at least: every index is inside it
        pam.expanded.resize(pam.size * 3);
        for (size_t i = 0; i < pam.size; ++i)
            std::memcpy(&pam.expanded[3 * i], palette + 3 * pam.data[i], 3);
        pam.data = pam.expanded.data();
        pam.size = pam.expanded.size();
        break;
    default:
        break;
    }
    return pam;
}

// Writes the PAM through a temporary file beside path; on failure path is untouched, nothing is
// left behind, and problem gives the system's reason.
bool WritePam(const char* path, const CImage& image, std::string* problem) {
    Pam  pam = ToPam(image);
    char header[160];
    int  length =
        std::snprintf(header, sizeof header,
                      "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n",
                      image.GetWidth(), image.GetHeight(), pam.depth, pam.tupleType);
    StagedFiles file;
    std::string failed;
    return file.Write(path, header, static_cast<size_t>(length), pam.data, pam.size, problem) &&
           file.Commit(&failed, problem);
}

// Decodes the file; false with the reason the reader refused it.
bool Decode(const char* path, CTGAImage* image, std::string* problem) {
    TgaFacts facts;
    if (!ReadTgaFacts(path, &facts, problem) || !CheckTgaFacts(facts, problem))
        return false;
    if (!image->Load(path)) {
        *problem = "the pixel data ends before the last pixel";
        return false;
    }
    if (image->GetWidth() == 0 || image->GetHeight() == 0) {
        *problem = "the image has no pixels (a PAM needs a width and height of at least 1)";
        return false;
    }
    return true;
}

} // namespace

int RunDecodeTga(int argc, char** argv) {
    if (argc == 1 && (!std::strcmp(argv[0], "--help") || !std::strcmp(argv[0], "-h"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (int status = RefuseOptions("decode-tga", argc, argv, usage))
        return status;
    if (argc != 2) {
        ToolError(argc < 2 ? "decode-tga: missing %s" : "decode-tga: too many arguments",
                  argc == 0 ? "IN.tga and OUT.pam" : "OUT.pam");
        std::fputs(usage, stderr);
        return 2;
    }
    CTGAImage   image;
    std::string problem;
    if (!Decode(argv[0], &image, &problem)) {
        ToolError("%s: %s", argv[0], problem.c_str());
        return 1;
    }
    if (!WritePam(argv[1], image, &problem)) {
        ToolError("%s: %s", argv[1], problem.c_str());
        return 1;
    }
    return 0;
}
