// Folder queries over std::filesystem.
#include "io/Folder.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool PathIsFile(const char* path) {
    std::error_code error;
    return fs::is_regular_file(fs::path(path), error);
}

bool PathIsFolder(const char* path) {
    std::error_code error;
    return fs::is_directory(fs::path(path), error);
}

void ListFolder(const char* folder, std::vector<std::string>* names) {
    std::error_code error;
    for (fs::directory_iterator it(fs::path(folder), error), end; !error && it != end;
         it.increment(error))
        names->push_back(it->path().filename().string());
}
