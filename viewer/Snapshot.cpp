// Numbered screenshots: the search for the next free name.
#include "viewer/Snapshot.h"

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
