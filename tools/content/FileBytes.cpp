// ByteOut, StagedFiles, WriteWholeFile and ReadWholeFile.
#include "tools/content/FileBytes.h"

#include <cerrno>
#include <chrono>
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

// A name in target's folder that no other writer picks: the target's, the process clock and a
// counter; the file is created only when no file has that name.
std::string TemporaryName(const std::string& target) {
    static unsigned serial = 0;
    auto            ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return target + "." + std::to_string(static_cast<unsigned long long>(ticks)) + "-" +
           std::to_string(++serial) + ".part";
}

std::string Reason(const char* what, int error) {
    return std::string(what) + " (" + std::strerror(error ? error : EIO) + ")";
}

// Renames the finished file over the target; where rename does not replace (Windows), the target
// is removed first. False with errno set.
bool MoveIntoPlace(const std::string& temporary, const std::string& target) {
    if (std::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    int             error = errno;
    std::error_code ignored;
    if (!std::filesystem::is_directory(target, ignored) && std::remove(target.c_str()) == 0 &&
        std::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    errno = error;
    return false;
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
        if (!MoveIntoPlace(staged[i].temporary, staged[i].target)) {
            *failedPath = staged[i].target;
            *problem = Reason("cannot replace", errno);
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
