// For the viewer's tests through Mesa: a private copy of the sample folder that the build writes,
// and PNG files read back as rows of RGB.
#pragma once

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The sample folder copied into a new temporary folder, removed with everything in it.
class SampleFolderCopy {
public:
    SampleFolderCopy() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vorn-viewer-XXXXXX").string();
        if (!mkdtemp(&pattern[0]))
            return;
        path = pattern;
        std::error_code error;
        std::filesystem::copy(VORN_SAMPLE_DIR, path, error);
        if (error)
            ADD_FAILURE() << VORN_SAMPLE_DIR << " could not be copied: " << error.message();
    }
    ~SampleFolderCopy() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string File(const std::string& name) const { return path + "/" + name; }

    std::string path;

    SampleFolderCopy(const SampleFolderCopy&) = delete;
    SampleFolderCopy& operator=(const SampleFolderCopy&) = delete;
};

// An image file read back: top row first, three bytes a pixel; empty when it cannot be read.
struct Picture {
    int                  width = 0, height = 0;
    std::vector<uint8_t> rgb;

    explicit Picture(const std::string& file) {
        int      channels = 0;
        stbi_uc* pixels = stbi_load(file.c_str(), &width, &height, &channels, 3);
        if (pixels)
            rgb.assign(pixels, pixels + static_cast<size_t>(width) * height * 3);
        stbi_image_free(pixels);
    }
    // Pixels that differ between the two pictures from row firstRow down; -1 for other sizes.
    long Differing(const Picture& other, int firstRow = 0) const {
        if (width != other.width || height != other.height || rgb.empty())
            return -1;
        long count = 0;
        for (size_t i = static_cast<size_t>(firstRow) * width * 3; i < rgb.size(); i += 3)
            count += rgb[i] != other.rgb[i] || rgb[i + 1] != other.rgb[i + 1] ||
                     rgb[i + 2] != other.rgb[i + 2];
        return count;
    }
};
