// MoveIntoPlace and CanReplace: a file is replaced whole, a folder in the target's place is never
// touched, and each refusal gives the system's reason.
#include "io/FileReplace.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& path) {
    std::ifstream      in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class FileReplace : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.path.empty()); }

    // A complete temporary file for target, holding text.
    std::string Staged(const std::string& target, const std::string& text) {
        std::string temporary = TemporaryName(target);
        std::ofstream(temporary, std::ios::binary) << text;
        return temporary;
    }

    TempFolder folder{"vorn-replace"};
};

TEST_F(FileReplace, AFileIsReplacedWholeAndTheTemporaryNameGoes) {
    std::string target = folder.File("scene.MES");
    std::ofstream(target) << "the old file, longer than the new one";
    std::string temporary = Staged(target, "new");
    EXPECT_EQ(temporary.rfind(target + ".", 0), 0u) << "beside the target, named after it";
    EXPECT_NE(TemporaryName(target), TemporaryName(target));

    std::string problem;
    ASSERT_TRUE(MoveIntoPlace(temporary, target, &problem)) << problem;
    EXPECT_EQ(Contents(target), "new");
    EXPECT_EQ(Entries(folder.path), std::set<std::string>{"scene.MES"});
}

// An empty folder is the case a remove-then-rename would have lost: remove takes empty folders.
TEST_F(FileReplace, AFolderInTheTargetsPlaceIsRefusedAndKept) {
    for (bool empty : {true, false}) {
        std::string target = folder.File(empty ? "empty.png" : "full.png");
        ASSERT_TRUE(fs::create_directory(target));
        if (!empty)
            std::ofstream(target + "/inside") << "kept";
        std::string problem;
        EXPECT_FALSE(CanReplace(target, &problem));
        EXPECT_EQ(problem, "Is a directory");

        std::string temporary = Staged(target, "picture");
        problem.clear();
        EXPECT_FALSE(MoveIntoPlace(temporary, target, &problem)) << target;
        EXPECT_EQ(problem, "Is a directory");
        EXPECT_TRUE(fs::is_directory(target));
        EXPECT_EQ(Contents(temporary), "picture") << "left for the caller to remove";
        fs::remove(temporary);
        if (!empty) {
            EXPECT_EQ(Contents(target + "/inside"), "kept");
        }
    }
    EXPECT_EQ(Entries(folder.path), (std::set<std::string>{"empty.png", "full.png"}));
}

TEST_F(FileReplace, AMissingFolderIsTheSystemsReason) {
    std::string target = folder.File("missing/shot.png"), problem;
    EXPECT_FALSE(CanReplace(target, &problem));
    EXPECT_EQ(problem, "No such file or directory");

    std::string temporary = folder.File("shot.png.part");
    std::ofstream(temporary) << "picture";
    problem.clear();
    EXPECT_FALSE(MoveIntoPlace(temporary, target, &problem));
    EXPECT_EQ(problem, "No such file or directory");
    EXPECT_TRUE(fs::exists(temporary));
}

TEST_F(FileReplace, CanReplaceLeavesNothingBehind) {
    std::string problem;
    EXPECT_TRUE(CanReplace(folder.File("new.png"), &problem)) << problem;
    std::ofstream(folder.File("old.png")) << "old";
    EXPECT_TRUE(CanReplace(folder.File("old.png"), &problem)) << problem;
    EXPECT_EQ(Contents(folder.File("old.png")), "old");
    EXPECT_EQ(Entries(folder.path), std::set<std::string>{"old.png"});
}

} // namespace
