// ByteOut, StagedFiles, WriteWholeFile and ReadWholeFile.
#include "tools/content/FileBytes.h"

#include "io/FileReplace.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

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
    if (uint8_t* at = Room(size))
        std::memcpy(at, data, size);
}

namespace {

std::string Reason(const char* what, int error) {
    return std::string(what) + " (" + std::strerror(error ? error : EIO) + ")";
}

} // namespace

bool StagedFiles::Write(const std::string& path, const void* head, size_t headSize,
                        const void* body, size_t bodySize, std::string* problem) {
    std::string temporary = TemporaryName(path);
    errno = 0;
    FILE* file = std::fopen(temporary.c_str(), "wbx");
    if (!file) {
        *problem = Reason("cannot create", errno);
        return false;
    }
    int error = 0;
    if ((headSize > 0 && std::fwrite(head, 1, headSize, file) != headSize) ||
        (bodySize > 0 && std::fwrite(body, 1, bodySize, file) != bodySize))
        error = errno ? errno : EIO;
    if (std::fclose(file) != 0 && error == 0)
        error = errno ? errno : EIO;
    if (error != 0) {
        std::remove(temporary.c_str());
        *problem = Reason("cannot write", error);
        return false;
    }
    staged.push_back(Staged{temporary, path});
    return true;
}

bool StagedFiles::Commit(std::string* failedPath, std::string* problem) {
    for (size_t i = 0; i < staged.size(); ++i) {
        std::string reason;
        if (!MoveIntoPlace(staged[i].temporary, staged[i].target, &reason)) {
            *failedPath = staged[i].target;
            *problem = "cannot replace (" + reason + ")";
            staged.erase(staged.begin(), staged.begin() + static_cast<ptrdiff_t>(i));
            Discard();
            return false;
        }
    }
    staged.clear();
    return true;
}

void StagedFiles::Discard() {
    for (const Staged& file : staged)
        std::remove(file.temporary.c_str());
    staged.clear();
}

bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes, std::string* problem) {
    StagedFiles file;
    std::string failed;
    return file.Write(path, bytes, problem) && file.Commit(&failed, problem);
}

FILE* OpenForReading(const char* path, std::string* problem) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        *problem = "is a directory";
        return nullptr;
    }
    FILE* file = std::fopen(path, "rb");
    if (!file)
        *problem = std::string("cannot open (") + std::strerror(errno) + ")";
    return file;
}

bool ReadWholeFile(const char* path, std::vector<unsigned char>* bytes, std::string* problem) {
    FILE* file = OpenForReading(path, problem);
    if (!file)
        return false;
    bytes->clear();
    // Room for the whole file at once: grown by doubling, a large file would be copied into
    // fresh memory several times over.
    std::error_code error;
    uintmax_t       size = std::filesystem::file_size(path, error);
    if (!error && size < uintmax_t(PTRDIFF_MAX))
        bytes->reserve(size_t(size));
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
