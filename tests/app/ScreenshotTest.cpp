// WriteScreenshot: each format by extension decodes back to the frame (top row first, no alpha),
// the file appears only when complete, and each failure says why.
#include "app/Screenshot.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.empty());
        // 16 x 8 RGBA, bottom row first: each pixel's colour follows its place; alpha is noise.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (uint8_t value : {uint8_t(x * 16), uint8_t(y * 32), uint8_t(200), uint8_t(7)})
                    frame.push_back(value);
    }

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    static constexpr int kWidth = 16, kHeight = 8;
    TempFolder           temp{"vorn-shot"};
    std::string          folder = temp.path;
    std::vector<uint8_t> frame;
};

TEST_F(ScreenshotTest, EachExtensionWritesItsFormatTopRowFirst) {
    struct Case {
        const char* name;
        const char* magic;
        size_t      magicSize;
        int         tolerance; // JPEG is lossy
    };
    const Case cases[] = {
        {"shot.png", "\x89PNG", 4, 0},
        {"shot.JPG", "\xFF\xD8\xFF", 3, 12},
        {"shot.jpeg", "\xFF\xD8\xFF", 3, 12},
        {"shot.bmp", "BM", 2, 0},
        {"shot.Tga", "", 0, 0},
    };
    for (const Case& c : cases) {
        std::string path = folder + "/" + c.name;
        EXPECT_TRUE(ScreenshotFormatKnown(path.c_str())) << c.name;
        std::string reason;
        ASSERT_TRUE(WriteScreenshot(path.c_str(), kWidth, kHeight, frame.data(), &reason))
            << c.name << ": " << reason;
        std::ifstream in(path, std::ios::binary);
        std::string   head(c.magicSize, '\0');
        in.read(&head[0], static_cast<std::streamsize>(c.magicSize));
        EXPECT_EQ(head, std::string(c.magic, c.magicSize)) << c.name;

        int      width = 0, height = 0, channels = 0;
        stbi_uc* decoded = stbi_load(path.c_str(), &width, &height, &channels, 3);
        ASSERT_NE(decoded, nullptr) << c.name;
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        EXPECT_EQ(channels, 3) << c.name; // no alpha
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int k = 0; k < 3; ++k) {
                    int want = frame[((kHeight - 1 - y) * kWidth + x) * 4 + k];
                    worst = std::max(worst, std::abs(decoded[(y * kWidth + x) * 3 + k] - want));
                }
        EXPECT_LE(worst, c.tolerance) << c.name;
        stbi_image_free(decoded);
    }
    EXPECT_EQ(Entries().size(), 5u); // no temporary file left beside them
}

// Noise compresses to several times the encoder's 64 KiB output block, so the PNG spans many data
// chunks; an odd width leaves rows that no word size divides.
TEST_F(ScreenshotTest, ALargeNoisyFrameDecodesToTheSamePixels) {
    const int            width = 333, height = 251;
    std::vector<uint8_t> noise(size_t(width) * height * 4);
    uint32_t             state = 12345;
    for (uint8_t& value : noise)
        value = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
    std::string path = folder + "/noise.png", reason;
    ASSERT_TRUE(WriteScreenshot(path.c_str(), width, height, noise.data(), &reason)) << reason;
    EXPECT_GT(fs::file_size(path), 3u * 65536u);
    int      decodedWidth = 0, decodedHeight = 0, channels = 0;
    stbi_uc* decoded = stbi_load(path.c_str(), &decodedWidth, &decodedHeight, &channels, 3);
    ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
    ASSERT_EQ(decodedWidth, width);
    ASSERT_EQ(decodedHeight, height);
    size_t differ = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
                differ += decoded[(size_t(y) * width + x) * 3 + k] !=
                          noise[(size_t(height - 1 - y) * width + x) * 4 + k];
    EXPECT_EQ(differ, 0u);
    stbi_image_free(decoded);
}

TEST_F(ScreenshotTest, AFileIsReplacedWholeAndFailuresSayWhy) {
    std::string path = folder + "/shot.png";
    std::ofstream(path) << "an older file, longer than nothing";
    ASSERT_TRUE(WriteScreenshot(path.c_str(), kWidth, kHeight, frame.data()));
    int width = 0, height = 0, channels = 0;
    EXPECT_EQ(stbi_info(path.c_str(), &width, &height, &channels), 1);

    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {folder + "/missing/shot.png", "No such file or directory"},
        {folder + "/shot.gif", "the extension names no image format (.png, .jpg, .bmp or .tga)"},
        {folder + "/shot", "the extension names no image format (.png, .jpg, .bmp or .tga)"},
        {folder + ".png/shot", "the extension names no image format (.png, .jpg, .bmp or .tga)"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(WriteScreenshot(c.path.c_str(), kWidth, kHeight, frame.data(), &reason))
            << c.path;
        EXPECT_EQ(reason, c.reason) << c.path;
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"shot.png"});
    for (const char* name : {"shot.gif", "shot", "shots.png/x", "png", ".png.part"})
        EXPECT_FALSE(ScreenshotFormatKnown(name)) << name;
}

// The folder is what a rename falling back to remove would have taken (remove takes an empty
// folder), and then written the picture in its place.
TEST_F(ScreenshotTest, AFolderInTheFilesPlaceIsNeverReplaced) {
    std::string path = folder + "/shot.png", reason;
    ASSERT_TRUE(fs::create_directory(path));
    EXPECT_FALSE(CanWriteImage(path.c_str(), &reason));
    EXPECT_EQ(reason, "Is a directory");
    reason.clear();
    EXPECT_FALSE(WriteScreenshot(path.c_str(), kWidth, kHeight, frame.data(), &reason));
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_TRUE(fs::is_empty(path));
    EXPECT_EQ(Entries(), std::vector<std::string>{"shot.png"}); // no temporary file left
}

} // namespace
