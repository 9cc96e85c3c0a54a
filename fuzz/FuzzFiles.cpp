// Fuzz input as files: the private working directory, splitting and joining inputs.
#include "FuzzFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

const char   marker[] = "\n--file:";
const size_t markerSize = sizeof marker - 1;
const size_t maxNameSize = 80;

std::string privateDirectory;

void RemovePrivateDirectory() {
    std::error_code ignored;
    if (!privateDirectory.empty())
        std::filesystem::remove_all(privateDirectory, ignored);
}

bool PlainFileName(const std::string& name) {
    if (name.empty() || name.size() > maxNameSize || name == "." || name == "..")
        return false;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '_' || c == '-' || c == '.';
        if (!plain)
            return false;
    }
    return true;
}

// The position of the next marker at or after from, or size. The C library searches: a loop of
// our own would be instrumented and compare every byte of every input through the fuzzer's hooks.
size_t FindMarker(const uint8_t* data, size_t size, size_t from) {
    if (from >= size)
        return size;
    const void* found = memmem(data + from, size - from, marker, markerSize);
    return found ? static_cast<size_t>(static_cast<const uint8_t*>(found) - data) : size;
}

std::string Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/')
        return path;
    return std::filesystem::current_path().string() + "/" + path;
}

// The fuzzer's flags that name a file or a folder (or, for artifact_prefix, the start of one).
bool IsPathFlag(const std::string& flag) {
    static const char* const names[] = {
        "artifact_prefix",    "exact_artifact_path", "dict",
        "merge_control_file", "features_dir",        "mutation_graph_file",
        "data_flow_trace",    "focus_function_file"};
    for (const char* name : names) {
        if (flag == name)
            return true;
    }
    return false;
}

// Rewrites the command line with absolute paths, adding an artifact prefix when there is none;
// the new argument array lives until the process exits.
void AbsoluteArguments(int* argc, char*** argv) {
    static std::vector<std::string> arguments;
    static std::vector<char*>       pointers;
    bool                            hasPrefix = false;
    arguments.assign(*argv, *argv + *argc);
    for (size_t i = 1; i < arguments.size(); ++i) {
        std::string& argument = arguments[i];
        size_t       equals = argument.find('=');
        if (argument[0] != '-') {
            argument = Absolute(argument);
        } else if (equals != std::string::npos && IsPathFlag(argument.substr(1, equals - 1))) {
            hasPrefix |= argument.compare(1, equals - 1, "artifact_prefix") == 0;
            argument = argument.substr(0, equals + 1) + Absolute(argument.substr(equals + 1));
        }
    }
    if (!hasPrefix)
        arguments.push_back("-artifact_prefix=" + std::filesystem::current_path().string() + "/");
    pointers.clear();
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(arguments.size());
    *argv = pointers.data();
}

} // namespace

void FuzzCheckFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

void EnterPrivateDirectory(int* argc, char*** argv) {
    AbsoluteArguments(argc, argv);
    // A file system in memory where there is one: every run writes its files afresh, and a disk
    // file system may flush them to the disk each time.
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/vorn-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    FUZZ_CHECK(chdir(pattern.c_str()) == 0);
    privateDirectory = pattern;
    std::atexit(RemovePrivateDirectory);
}

void SplitInput(const uint8_t* data, size_t size, const std::string& firstName,
                std::vector<FuzzFile>* files) {
    files->clear();
    size_t end = FindMarker(data, size, 0);
    files->push_back(FuzzFile{firstName, data, end});
    while (end < size) {
        size_t nameStart = end + markerSize;
        size_t nameEnd = nameStart;
        while (nameEnd < size && data[nameEnd] != '\n')
            ++nameEnd;
        size_t bodyStart = nameEnd < size ? nameEnd + 1 : size;
        end = FindMarker(data, size, nameEnd); // the name's newline may open the next marker
        size_t      bodySize = end > bodyStart ? end - bodyStart : 0;
        std::string name(reinterpret_cast<const char*>(data + nameStart), nameEnd - nameStart);
        if (PlainFileName(name))
            files->push_back(FuzzFile{name, data + bodyStart, bodySize});
    }
}

std::vector<FuzzFile> SplitInput(const uint8_t* data, size_t size, const std::string& firstName) {
    std::vector<FuzzFile> files;
    SplitInput(data, size, firstName, &files);
    return files;
}

std::vector<uint8_t>
JoinInput(const std::vector<uint8_t>&                                      firstBytes,
          const std::vector<std::pair<std::string, std::vector<uint8_t>>>& rest) {
    std::vector<uint8_t> input = firstBytes;
    for (const auto& [name, bytes] : rest) {
        input.insert(input.end(), marker, marker + markerSize);
        input.insert(input.end(), name.begin(), name.end());
        input.push_back('\n');
        input.insert(input.end(), bytes.begin(), bytes.end());
    }
    return input;
}

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
    std::remove(name.c_str()); // a new file, not one cut to nothing and written again
    FILE* file = std::fopen(name.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
}
