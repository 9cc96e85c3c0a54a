// Numbered screenshots: name search, write beside, rename into place.
#include "viewer/Snapshot.h"

#include "app/Screenshot.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

const int lastNumber = 99999;

} // namespace

std::string NextSnapshotPath(const std::string& folder) {
    for (int number = 1; number <= lastNumber; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "vorn-%04d.png", number);
        std::filesystem::path path =
            folder.empty() ? std::filesystem::path(name) : std::filesystem::path(folder) / name;
        std::error_code error; // set for a name that is not there, too
        if (std::filesystem::symlink_status(path, error).type() ==
            std::filesystem::file_type::not_found)
            return path.string();
    }
    return std::string();
}

// The temporary name keeps the extension, which picks the image format.
bool WriteSnapshot(const std::string& path, int32_t width, int32_t height, const uint8_t* pixels,
                   std::string* reason) {
    std::filesystem::path target(path);
    std::filesystem::path partial =
        target.parent_path() / ("." + target.stem().string() + "-partial.png");
    if (!WriteScreenshot(partial.string().c_str(), width, height, pixels)) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        *reason = "the image could not be written to " + partial.string();
        return false;
    }
    std::error_code error;
    std::filesystem::rename(partial, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        *reason = error.message();
        return false;
    }
    return true;
}
