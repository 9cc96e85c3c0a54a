// The entry routine on the fake platform and driver: arguments, the exit status of each failure,
// and whole runs that close themselves after a number of frames.
#include "app/Entry.h"

#include "AppFixture.h"
#include "support/TempFile.h"

#include <cstring>

namespace {

using Texts = std::vector<std::string>;

DemoArguments Parse(std::vector<const char*> args, DemoOptions* options) {
    args.insert(args.begin(), "vorn-demo");
    return ParseDemoArguments(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                              options);
}

TEST(DemoArgumentsTest, ReadsTheThreeOptionsAndRefusesTheRest) {
    struct Case {
        std::vector<const char*> args;
        DemoArguments            result;
        int32_t                  frames;
        const char*              screenshot;
    } cases[] = {
        {{}, DemoArgumentsRun, 0, nullptr},
        {{"--frames", "5"}, DemoArgumentsRun, 5, nullptr},
        {{"--screenshot", "a.png", "--frames", "2147483647"},
         DemoArgumentsRun,
         2147483647,
         "a.png"},
        {{"--help"}, DemoArgumentsHelp, 0, nullptr},
        {{"--frames", "3", "-h"}, DemoArgumentsHelp, 3, nullptr},
        {{"--frames"}, DemoArgumentsBad, 0, nullptr},
        {{"--frames", "0"}, DemoArgumentsBad, 0, nullptr},
        {{"--frames", "-4"}, DemoArgumentsBad, 0, nullptr},
        {{"--frames", "12x"}, DemoArgumentsBad, 0, nullptr},
        {{"--frames", " 7"}, DemoArgumentsBad, 0, nullptr},
        {{"--frames", "2147483648"}, DemoArgumentsBad, 0, nullptr},
        {{"--screenshot"}, DemoArgumentsBad, 0, nullptr},
        {{"--screenshot", ""}, DemoArgumentsBad, 0, nullptr},
        {{"--fullscreen"}, DemoArgumentsBad, 0, nullptr},
        {{"scene.mes"}, DemoArgumentsBad, 0, nullptr},
    };
    for (const Case& c : cases) {
        DemoOptions options;
        std::string line;
        for (const char* arg : c.args)
            line += std::string(arg) + " ";
        EXPECT_EQ(Parse(c.args, &options), c.result) << line;
        if (c.result != DemoArgumentsRun)
            continue;
        EXPECT_EQ(options.frames, c.frames) << line;
        if (c.screenshot)
            EXPECT_STREQ(options.screenshot, c.screenshot) << line;
        else
            EXPECT_EQ(options.screenshot, nullptr) << line;
    }
}

TEST(DemoArgumentsTest, BadArgumentsPrintTheUsageAndExitTwo) {
    const char* args[] = {"vorn-demo", "--bogus"};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(DemoMain(nullptr, 2, const_cast<char**>(args)), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), demoUsage);

    const char* help[] = {"vorn-demo", "--help"};
    testing::internal::CaptureStdout();
    EXPECT_EQ(DemoMain(nullptr, 2, const_cast<char**>(help)), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), demoUsage);
}

class EntryTest : public AppFixture {
protected:
    // Runs the program; its exit code, with what it wrote on stderr in err.
    int Run(const DemoOptions& options, std::string* err) {
        testing::internal::CaptureStderr();
        int code = RunDemo(nullptr, options);
        *err = testing::internal::GetCapturedStderr();
        return code;
    }
};

TEST_F(EntryTest, AFailedWindowEndsWithOneLineAndNoApplication) {
    for (const char* step : {"RegisterClassA", "CreateWindowExA", "GetDC"}) {
        SetUp();
        FakePlatformFail(step);
        std::string err;
        EXPECT_EQ(Run(DemoOptions{0, nullptr}, &err), 1) << step;
        EXPECT_EQ(err, "vorn-demo: the window could not be created\n") << step;
        EXPECT_TRUE(PlatformCalls({"LoadLibraryA"}).empty()) << step;
        EXPECT_EQ(mainWindow, nullptr) << step;
    }
}

TEST_F(EntryTest, AFailedStartEndsWithOneLineAfterTheTeardown) {
    PlatformUnregisterModule("OPENGL32.DLL");
    std::string err;
    EXPECT_EQ(Run(DemoOptions{0, nullptr}, &err), 1);
    EXPECT_EQ(err, "vorn-demo: the OpenGL driver library could not be loaded\n");
    EXPECT_EQ(PlatformCalls({"DestroyWindow"}), Texts{"DestroyWindow"});
    EXPECT_EQ(mainWindow, nullptr);
}

TEST_F(EntryTest, ClosesItselfAfterTheFramesAndSavesTheLastOne) {
    TempFile    png(".png");
    std::string path = png.Path();
    std::string err;
    EXPECT_EQ(Run(DemoOptions{3, path.c_str()}, &err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(FakeSwapCount(), 3);
    EXPECT_EQ(fakegl::Count("glReadPixels"), 1); // only the last frame is read back
    EXPECT_EQ(PlatformModuleLoadCount("OPENGL32.DLL"), 0);
    EXPECT_EQ(mainWindow, nullptr);
    std::vector<uint8_t> bytes = png.ReadAll();
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 16, "\0\0\x03\x20\0\0\x02\x58", 8), 0); // 800 x 600
}

TEST_F(EntryTest, AScreenshotThatCannotBeWrittenFails) {
    std::string err;
    EXPECT_EQ(Run(DemoOptions{1, "/nonexistent-dir/shot.png"}, &err), 1);
    EXPECT_EQ(err, "vorn-demo: the screenshot could not be written to /nonexistent-dir/shot.png\n");
}

} // namespace
