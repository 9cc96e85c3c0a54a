// Test helpers: a little-endian byte writer for building content files inside tests, and a
// temporary file that removes itself.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Appends little-endian fields the way the content files lay them out.
class ByteWriter {
public:
    ByteWriter& U8(uint8_t value) {
        bytes.push_back(value);
        return *this;
    }
    ByteWriter& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    ByteWriter& U32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            U8(static_cast<uint8_t>(value >> shift));
        return *this;
    }
    ByteWriter& F32(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return U32(bits);
    }
    ByteWriter& Text(const std::string& text) { // length byte, then the characters
        U8(static_cast<uint8_t>(text.size()));
        return Raw(text.data(), text.size());
    }
    ByteWriter& Raw(const void* data, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }
    ByteWriter& Fill(size_t count, uint8_t value) {
        bytes.insert(bytes.end(), count, value);
        return *this;
    }

    std::vector<uint8_t> bytes;
};

// A file under the system's temporary folder, removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& extension = "");
    TempFile(const std::vector<uint8_t>& bytes, const std::string& extension = "");
    ~TempFile();

    void                 Write(const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> ReadAll() const;
    const char*          Path() const { return path.c_str(); }

    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

private:
    std::string path;
};
