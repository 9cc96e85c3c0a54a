// ByteOut, WriteWholeFile and ReadWholeFile.
#include "tools/content/FileBytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

void ByteOut::U16(uint16_t value) {
    U8(static_cast<uint8_t>(value));
    U8(static_cast<uint8_t>(value >> 8));
}

void ByteOut::Text(const std::string& text) {
    if (text.size() > 255) {
        failed = true;
        return;
    }
    U8(static_cast<uint8_t>(text.size()));
    Raw(text.data(), text.size());
}

void ByteOut::Raw(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
}

bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes, std::string* problem) {
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        *problem = std::string("cannot create (") + std::strerror(errno) + ")";
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fclose(file) == 0 && written;
    if (!written) {
        std::remove(path);
        *problem = "write error";
    }
    return written;
}

bool ReadWholeFile(const char* path, std::vector<unsigned char>* bytes, std::string* problem) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        *problem = "is a directory";
        return false;
    }
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        *problem = std::string("cannot open (") + std::strerror(errno) + ")";
        return false;
    }
    bytes->clear();
    unsigned char chunk[65536];
    size_t        got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        *problem = "read error";
    return !failed;
}
