// TemporaryName, MoveIntoPlace and CanReplace over the C library's rename and fopen, with
// std::filesystem only to tell what is in the target's place.
#include "io/FileReplace.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(fs::path(path), ignored);
}

} // namespace

std::string TemporaryName(const std::string& target) {
    static unsigned serial = 0;
    auto            ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return target + "." + std::to_string(static_cast<unsigned long long>(ticks)) + "-" +
           std::to_string(++serial) + ".part";
}

bool MoveIntoPlace(const std::string& temporary, const std::string& target, std::string* problem) {
    if (IsFolder(target)) {
        *problem = std::strerror(EISDIR);
        return false;
    }
    if (std::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    int error = errno ? errno : EIO;
    // Where rename does not replace a file (Windows), the old file is moved aside first, and put
    // back when the new one cannot take its place: it is removed only once it has been replaced.
    std::error_code ignored;
    std::string     aside = TemporaryName(target);
    if (fs::is_regular_file(fs::path(target), ignored) &&
        std::rename(target.c_str(), aside.c_str()) == 0) {
        if (std::rename(temporary.c_str(), target.c_str()) == 0) {
            std::remove(aside.c_str());
            return true;
        }
        std::rename(aside.c_str(), target.c_str());
    }
    *problem = std::strerror(error);
    return false;
}

bool CanReplace(const std::string& target, std::string* problem) {
    if (IsFolder(target)) {
        *problem = std::strerror(EISDIR);
        return false;
    }
    std::string temporary = TemporaryName(target);
    errno = 0;
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        *problem = std::strerror(errno ? errno : EIO);
        return false;
    }
    std::fclose(file);
    std::remove(temporary.c_str());
    return true;
}
