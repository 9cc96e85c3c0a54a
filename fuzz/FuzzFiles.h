// Fuzz input as files: a private working directory for the whole run, and one input split into the
// files that a loader opens by name (a scene, its animation, its textures). It runs no loader.
//
// The layout of one input: the bytes of the first file, then for each further file the marker
// "\n--file:", the file's name, "\n" and its bytes. "2.MES\n--file:STEEL.TGA\n<tga bytes>" is
// the scene named by the caller followed by one texture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzFile {
    std::string    name;
    const uint8_t* data;
    size_t         size;
};

// Creates a fresh directory (in /dev/shm, else /tmp) and makes it the working directory; it goes
// with everything in it when the process exits normally. Aborts when it cannot be made. Called from
// LLVMFuzzerInitialize, before the fuzzer reads its arguments: the corpus paths and the file
// flags among them are made absolute first, and crash inputs go to the old working directory
// unless -artifact_prefix says otherwise.
void EnterPrivateDirectory(int* argc, char*** argv);

// Splits an input at every marker; the first part is named firstName. A part whose name is not
// a plain file name (1 to 80 letters, digits, '_', '-' or '.', not "." or "..") is dropped.
std::vector<FuzzFile> SplitInput(const uint8_t* data, size_t size, const std::string& firstName);
// The same into files, which is emptied first (its storage is kept for the next input).
void SplitInput(const uint8_t* data, size_t size, const std::string& firstName,
                std::vector<FuzzFile>* files);
// The inverse: firstBytes, then each named file behind its marker.
std::vector<uint8_t>
JoinInput(const std::vector<uint8_t>&                                      firstBytes,
          const std::vector<std::pair<std::string, std::vector<uint8_t>>>& rest);

// Writes one file in the working directory.
void WriteFile(const std::string& name, const uint8_t* data, size_t size);

// Prints the failed condition and aborts, which the fuzzer reports as a crash with its input.
#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? (void)0 : FuzzCheckFailed(#condition, __FILE__, __LINE__))
[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);
