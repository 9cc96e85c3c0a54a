// The subcommands of vorn-tool. Each takes the arguments after its own name and returns the
// process exit code: 0 done, 1 a file was refused or could not be written, 2 a usage error.
#pragma once

int RunConvert(int argc, char** argv); // built where the model importer is available
int RunInfo(int argc, char** argv);
int RunDecodeTga(int argc, char** argv);
int RunPose(int argc, char** argv);
int RunSample(int argc, char** argv);
int RunValidate(int argc, char** argv);

// Prints "vorn-tool: " and the message on stderr.
void ToolError(const char* format, ...);
// For a command that takes no options: names the first argument that looks like one ("-x",
// "--x"; "-" alone is a file), prints the usage on stderr and returns 2; 0 when there is none.
int RefuseOptions(const char* command, int argc, char** argv, const char* usage);
