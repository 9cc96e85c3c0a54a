// A folder of its own under the system's temporary folder for a test's files.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

// A new folder under the system's temporary folder, named prefix-XXXXXX, removed with everything
// in it when the object goes; path is empty when it could not be made.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "vorn-test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(&pattern[0]))
            path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string File(const std::string& name) const { return path + "/" + name; }
    bool        Empty() const { return std::filesystem::is_empty(path); }

    std::string path;

    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};
