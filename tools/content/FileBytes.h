// Byte images of content files: a little-endian field writer, whole-file output and input. It
// knows no format; the writers (MesWriter, KnxWriter, TgaWriter) lay their records out with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Whether the host holds numbers in memory as the files do (little-endian), so that arrays are
// copied whole.
constexpr bool LittleEndianHost() {
#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__)
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
#else
    return false;
#endif
}

// Appends little-endian fields whatever the host's byte order. A string longer than a length byte
// can count marks the output as failed (Failed() turns true) and writes nothing for it. A
// counting ByteOut stores nothing and only adds up Size(), so that a writer can lay its records
// out twice: once to learn the size, then into a buffer allocated once (Reserve).
class ByteOut {
public:
    ByteOut() = default;
    static ByteOut Counting() {
        ByteOut out;
        out.counting = true;
        return out;
    }

    void U8(uint8_t value) {
        if (uint8_t* at = Room(1))
            *at = value;
    }
    void U16(uint16_t value);
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void U32(uint32_t value) {
        if (uint8_t* at = Room(4))
            Store(at, value);
    }
    void F32(float value) {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        U32(word);
    }
    void F32s(const float* values, size_t count) { Words(values, count); }
    void I32s(const int32_t* values, size_t count) { Words(values, count); }
    void U32s(const uint32_t* values, size_t count) { Words(values, count); }
    void Text(const std::string& text); // length byte, then the characters without a zero
    void Raw(const void* data, size_t size);

    // Makes room for size bytes in all, so that writing that many allocates nothing more.
    void Reserve(size_t size) {
        if (!counting && size > bytes.size())
            bytes.resize(size);
    }
    size_t Size() const { return used; }
    bool   Failed() const { return failed; }
    // Hands the bytes written over to out (nothing for a counting ByteOut).
    void Take(std::vector<uint8_t>* out) {
        bytes.resize(used);
        out->swap(bytes);
        bytes.clear();
        used = 0;
    }

private:
    static void Store(uint8_t* at, uint32_t value) {
        at[0] = uint8_t(value), at[1] = uint8_t(value >> 8), at[2] = uint8_t(value >> 16);
        at[3] = uint8_t(value >> 24);
    }
    // Four-byte values (floats, integers) little-endian; copied whole on a little-endian host.
    template <typename Word> void Words(const Word* values, size_t count) {
        static_assert(sizeof(Word) == 4, "four-byte values only");
        uint8_t* at = Room(count * 4);
        if (!at)
            return;
        if (LittleEndianHost()) {
            if (count > 0) // an empty array's data may be null
                std::memcpy(at, values, count * 4);
            return;
        }
        for (size_t i = 0; i < count; ++i, at += 4) {
            uint32_t word;
            std::memcpy(&word, &values[i], 4);
            Store(at, word);
        }
    }
    // Where the next size bytes go, or null for a counting ByteOut.
    uint8_t* Room(size_t size) {
        size_t at = used;
        used += size;
        if (counting)
            return nullptr;
        if (used > bytes.size())
            bytes.resize(used > 2 * bytes.size() ? used : 2 * bytes.size());
        return bytes.data() + at;
    }

    std::vector<uint8_t> bytes;
    size_t               used = 0;
    bool                 counting = false;
    bool                 failed = false;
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
