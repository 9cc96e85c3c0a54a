// Files dropped on the viewer's window, through the fake platform's events and the recording fake
// driver: the whole viewer runs (window, message loop, drop handling) and the drops arrive as
// WM_DROPFILES as soon as the window accepts files.
#include "ViewerMainFixture.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>

// The sample writer reports through the tool's error line.
void ToolError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

namespace {

namespace fs = std::filesystem;

class DropTest : public ViewerMainFixture {
protected:
    static int Lines(const std::string& text, const std::string& part) {
        int    count = 0;
        size_t at = 0;
        while ((at = text.find(part, at)) != std::string::npos)
            ++count, at += part.size();
        return count;
    }

    SampleFolder sample; // the working folder stays elsewhere: textures come only from beside
};

TEST_F(DropTest, ADroppedSceneOpensAndAFailedDropKeepsTheSceneWithOneLine) {
    // other/ holds the scene and animation under another name, without their textures: opening
    // it names each texture as not found there, which shows that the dropped file was read.
    fs::create_directory(sample.File("other"));
    fs::copy_file(sample.File("2.MES"), sample.File("other/robot.MES"));
    fs::copy_file(sample.File("2.KNX"), sample.File("other/robot.KNX"));
    FakeDropFilesOnceAccepted({sample.File("other/robot.MES")});
    FakeDropFilesOnceAccepted({sample.File("missing.MES")});

    std::string err;
    EXPECT_EQ(Run({"--frames", "3", sample.File("2.MES")}, &err), 0) << err;
    EXPECT_GE(
        Lines(err, "(looked in " + sample.File("other") + " and the working folder): not found"), 1)
        << err;
    EXPECT_EQ(Lines(err, "vorn-demo: " + sample.File("missing.MES") +
                             " could not be opened: No such file or directory\n"),
              1)
        << err;
    EXPECT_EQ(Lines(err, "vorn-demo: ") - Lines(err, "vorn-demo: warning: "), 1) << err;
    EXPECT_EQ(FakeSwapCount(), 3) << err; // the frames after both drops had a scene to draw
}

} // namespace
