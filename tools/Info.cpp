// vorn-tool info: prints what a content file holds, chosen by the file's extension.
#include "tools/Commands.h"

#include "anim/KeyFrame.h"
#include "anim/NodeKey.h"
#include "io/TGAImage.h"
#include "tools/KnxCheck.h"
#include "tools/TgaCheck.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const usage = "usage: vorn-tool info FILE.KNX\n"
                          "       vorn-tool info FILE.TGA\n\n"
                          "Prints a keyframe animation's node count, frame count, reserved word\n"
                          "and one line per track (index, name, parent); or a TGA image's header\n"
                          "fields and the image format the reader chooses. A file that does not\n"
                          "load is named on stderr with the reason, and the exit code is 1.\n";

bool HasExtension(const char* path, const char* extension) {
    size_t length = std::strlen(path), tail = std::strlen(extension);
    if (length < tail)
        return false;
    for (size_t i = 0; i < tail; ++i) {
        if (std::tolower(static_cast<unsigned char>(path[length - tail + i])) !=
            std::tolower(static_cast<unsigned char>(extension[i])))
            return false;
    }
    return true;
}

int InfoKnx(const char* path) {
    std::vector<unsigned char> bytes;
    std::string                problem;
    if (!ReadWholeFile(path, &bytes, &problem) || !CheckKnxBytes(bytes, &problem)) {
        ToolError("%s: %s", path, problem.c_str());
        return 1;
    }
    CKeyFrame animation;
    if (!animation.Load(path)) {
        ToolError("%s: the engine refused the file", path);
        return 1;
    }
    std::printf("%s: keyframe animation\n", path);
    std::printf("nodes: %d\n", animation.GetNodeCount());
    std::printf("frames: %u\n", animation.GetFrameCount());
    std::printf("reserved: 0x%08x\n", animation.reserved);
    for (int32_t i = 0; i < animation.GetNodeCount(); ++i) {
        const CNodeKey& track = animation.GetTracks()[i];
        std::printf("track %d: name \"%s\" parent %d\n", i, track.GetName() ? track.GetName() : "",
                    track.GetParent());
    }
    return 0;
}

// The header fields as stored, then the format and sizes the reader gives.
void PrintTgaHeader(const char* path, const TgaFacts& f) {
    std::printf("%s: TGA image\n", path);
    std::printf("identification length: %d\n", f.idLength);
    std::printf("colour map type: %d\n", f.colorMapType);
    std::printf("image type: %d (%s)\n", f.imageType, TgaTypeName(f.imageType));
    std::printf("colour map: first %d, length %d, entry size %d\n", f.colorMapFirst,
                f.colorMapLength, f.colorMapEntrySize);
    std::printf("origin: %d, %d\n", f.xOrigin, f.yOrigin);
    std::printf("size: %d x %d\n", f.width, f.height);
    std::printf("pixel depth: %d\n", f.depth);
    std::printf("descriptor: 0x%02x (%s, %s, alpha bits %d)\n", f.descriptor,
                f.descriptor & 32 ? "top row first" : "bottom row first",
                f.descriptor & 16 ? "right to left" : "left to right", f.descriptor & 15);
    std::printf("format: %s\n", TgaFormatName(f));
}

int InfoTga(const char* path) {
    TgaFacts    facts;
    std::string problem;
    if (!ReadTgaFacts(path, &facts, &problem)) {
        ToolError("%s: %s", path, problem.c_str());
        return 1;
    }
    PrintTgaHeader(path, facts);
    CTGAImage image;
    if (!CheckTgaFacts(facts, &problem) || !image.Load(path)) {
        ToolError("%s: %s", path,
                  problem.empty() ? "the pixel data ends before the last pixel" : problem.c_str());
        return 1;
    }
    std::printf("data size: %d bytes\n", image.GetDataSize());
    return 0;
}

} // namespace

int RunInfo(int argc, char** argv) {
    if (argc == 1 && (!std::strcmp(argv[0], "--help") || !std::strcmp(argv[0], "-h"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 1) {
        ToolError(argc == 0 ? "info: missing FILE" : "info: too many arguments");
        std::fputs(usage, stderr);
        return 2;
    }
    if (HasExtension(argv[0], ".KNX"))
        return InfoKnx(argv[0]);
    if (HasExtension(argv[0], ".TGA"))
        return InfoTga(argv[0]);
    ToolError("%s: unknown file type (expected .KNX or .TGA)", argv[0]);
    return 1;
}
