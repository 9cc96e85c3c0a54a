// FileWatch on inotify: a watched file written in place or renamed into place is reported once;
// reads, other files in the folder and cleared watches are not.
#include "platform/FileWatch.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Paths = std::vector<std::string>;

class FileWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.empty());
        watch = FileWatchOpen();
        ASSERT_NE(watch, nullptr);
    }
    void        TearDown() override { FileWatchClose(watch); }
    std::string At(const char* name) const { return folder + "/" + name; }
    static void Write(const std::string& path, const char* text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    TempFolder  temp{"vorn-watch"};
    std::string folder = temp.path;
    FileWatch*  watch = nullptr;
};

TEST_F(FileWatchTest, WritesAndRenamesIntoPlaceAreReportedOnce) {
    Write(At("scene.MES"), "old");
    Write(At("wood.TGA"), "old");
    ASSERT_TRUE(FileWatchAdd(watch, At("scene.MES")));
    ASSERT_TRUE(FileWatchAdd(watch, At("wood.TGA")));
    EXPECT_EQ(FileWatchPoll(watch), Paths{});

    Write(At("scene.MES"), "new");
    Write(At("scene.MES"), "newer"); // two writes before one poll: one change
    Write(At("other.TGA"), "not watched");
    std::ifstream(At("wood.TGA")).get(); // reading changes nothing
    EXPECT_EQ(FileWatchPoll(watch), Paths{At("scene.MES")});
    EXPECT_EQ(FileWatchPoll(watch), Paths{});

    Write(At("wood.TGA.part"), "made elsewhere");
    ASSERT_EQ(std::rename(At("wood.TGA.part").c_str(), At("wood.TGA").c_str()), 0);
    EXPECT_EQ(FileWatchPoll(watch), Paths{At("wood.TGA")});
}

TEST_F(FileWatchTest, ClearedWatchesAndMissingFoldersReportNothing) {
    ASSERT_TRUE(FileWatchAdd(watch, At("scene.MES")));
    Write(At("scene.MES"), "pending");
    FileWatchClear(watch);
    EXPECT_EQ(FileWatchPoll(watch), Paths{});
    Write(At("scene.MES"), "after the clear");
    EXPECT_EQ(FileWatchPoll(watch), Paths{});
    EXPECT_FALSE(FileWatchAdd(watch, folder + "/no such folder/scene.MES"));
    EXPECT_FALSE(FileWatchAdd(watch, ""));
}

} // namespace
