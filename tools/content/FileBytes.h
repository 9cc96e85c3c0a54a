// Byte images of content files: a little-endian field writer, whole-file output and input. It
// knows no format; the writers (MesWriter, KnxWriter, TgaWriter) lay their records out with it.
#pragma once

#include <cstdint>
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

// Writes the bytes as the whole file; on failure removes what was written and gives the reason.
bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes, std::string* problem);
// Reads a whole file into bytes; false with the system's reason when it cannot.
bool ReadWholeFile(const char* path, std::vector<unsigned char>* bytes, std::string* problem);
