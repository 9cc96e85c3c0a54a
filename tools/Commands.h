// The subcommands of vorn-tool. Each takes the arguments after its own name and returns the
// process exit code: 0 done, 1 a file was refused or could not be written, 2 a usage error.
#pragma once

#include <cstdio>

int RunConvert(int argc, char** argv); // built where the model importer is available
int RunInfo(int argc, char** argv);
int RunDecodeTga(int argc, char** argv);
int RunPose(int argc, char** argv);
int RunSample(int argc, char** argv);
int RunValidate(int argc, char** argv);

// Prints "vorn-tool: " and the message on stderr (tools/Commands.cpp). A program that links the
// tools' library for its writers may define its own instead, with its own name in front.
void ToolError(const char* format, ...);
// For a command that takes no options: names the first argument that looks like one ("-x",
// "--x"; "-" alone is a file), prints the usage on stderr and returns 2; 0 when there is none.
int RefuseOptions(const char* command, int argc, char** argv, const char* usage);

// A command with options: parse reads argv into Options and returns 0, or the exit status of a
// usage error; it sets help for --help, which prints the usage on stdout and ends with 0. Then
// run(options) gives the exit status.
template <typename Options, typename Parse, typename Run>
int RunWithOptions(int argc, char** argv, const char* usage, Parse parse, Run run) {
    Options options;
    bool    help = false;
    if (int status = parse(argc, argv, &options, &help))
        return status;
    if (help) {
        std::fputs(usage, stdout);
        return 0;
    }
    return run(options);
}
