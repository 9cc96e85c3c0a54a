// vorn-tool: the content tool. Dispatches to one subcommand per content task.
#include "tools/Commands.h"

#include <cstdio>
#include <cstring>

namespace {

struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

const Subcommand subcommands[] = {
#ifdef VORN_TOOL_CONVERT
    {"convert", RunConvert, "convert a model (glTF, Collada, FBX, OBJ, ...) to .MES, .KNX, .TGA"},
#endif
    {"info", RunInfo, "print what a .MES, .KNX or .TGA file holds"},
    {"decode-tga", RunDecodeTga, "decode a .TGA image into a binary PAM"},
    {"pose", RunPose, "pose a scene (and animation) with the engine; print or export it"},
    {"sample", RunSample, "write the sample scene, animation and textures"},
    {"validate", RunValidate, "check .MES, .KNX and .TGA files against their formats"},
};

void PrintUsage(FILE* out) {
    std::fprintf(out, "usage: vorn-tool COMMAND [ARGS...]\n"
                      "       vorn-tool COMMAND --help\n\n"
                      "commands:\n");
    for (const Subcommand& command : subcommands)
        std::fprintf(out, "  %-12s %s\n", command.name, command.summary);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
        !std::strcmp(argv[1], "help")) {
        PrintUsage(stdout);
        return 0;
    }
    for (const Subcommand& command : subcommands) {
        if (!std::strcmp(argv[1], command.name))
            return command.run(argc - 2, argv + 2);
    }
    ToolError("unknown command '%s'", argv[1]);
    PrintUsage(stderr);
    return 2;
}
