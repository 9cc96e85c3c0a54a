// Byte images of content files: a little-endian field writer, whole-file output and input. It
// knows no format; the writers (MesWriter, KnxWriter, TgaWriter) lay their records out with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Appends little-endian fields whatever the host's byte order. A string longer than a length byte
// can count marks the output as failed (Failed() turns true) and writes nothing for it.
class ByteOut {
public:
    void U8(uint8_t value) { bytes.push_back(value); }
    void U16(uint16_t value);
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void U32(uint32_t value) {
        const uint8_t word[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                 uint8_t(value >> 24)};
        bytes.insert(bytes.end(), word, word + 4);
    }
    void F32(float value) {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        U32(word);
    }
    void Text(const std::string& text); // length byte, then the characters without a zero
    void Raw(const void* data, size_t size);

    bool Failed() const { return failed; }

    std::vector<uint8_t> bytes;

private:
    bool failed = false;
};

// Files written beside their targets and moved into place together: no target is replaced until
// every file of the set is complete, so a failed write leaves the folder as it was. The temporary
// files that were not moved into place are removed when the set is discarded or destroyed.
class StagedFiles {
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles() { Discard(); }

    // Writes head, then body, to a new temporary file in path's folder. False, with nothing left
    // behind, with the system's reason: "cannot write (No space left on device)".
    bool Write(const std::string& path, const void* head, size_t headSize, const void* body,
               size_t bodySize, std::string* problem);
    bool Write(const std::string& path, const std::vector<uint8_t>& bytes, std::string* problem) {
        return Write(path, bytes.data(), bytes.size(), nullptr, 0, problem);
    }
    // Renames every file into place in the order written. False with the target that could not
    // be replaced and the reason; the files after it are removed, those before it stay replaced.
    bool Commit(std::string* failedPath, std::string* problem);
    // Removes the temporary files not yet moved into place.
    void Discard();

private:
    struct Staged {
        std::string temporary, target;
    };
    std::vector<Staged> staged;
};

// Writes the bytes as the whole file through a temporary file beside it, renamed into place when
// complete; on failure the old file is untouched, nothing is left behind, and problem gives the
// system's reason.
bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes, std::string* problem);
// Opens the file for reading in binary; null with the problem ("is a directory", "cannot open (No
// such file or directory)") when it cannot.
FILE* OpenForReading(const char* path, std::string* problem);
// Reads a whole file into bytes; false with the system's reason when it cannot.
bool ReadWholeFile(const char* path, std::vector<unsigned char>* bytes, std::string* problem);
