// The entry routine on the fake platform and driver: arguments, the exit status of each failure
// (a scene or animation file missing or malformed among them), and whole runs of the sample that
// close themselves after a number of frames.
#include "app/Entry.h"

#include "AppFixture.h"
#include "support/TempFile.h"
#include "tools/content/KnxWriter.h"

#include <cstdio>
#include <cstring>

namespace {

using Texts = std::vector<std::string>;

// Returns the file's bytes read one at a time, or an empty vector when the file cannot be opened,
// so callers see a missing file and an empty one alike.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(file)) != EOF;)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(file);
    }
    return bytes;
}

// Replaces the file's contents and reports success only if every byte was handed to fwrite and
// fclose also succeeded, since buffered data can fail to be written at the close.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Callers pass only the options; "vorn-demo" is put in front as argv[0], as ParseDemoArguments
// expects. The vector is taken by value, so the insert leaves the caller's list unchanged, and the
// const_cast only fits the char** parameter.
DemoArguments Parse(std::vector<const char*> args, DemoOptions* options) {
    args.insert(args.begin(), "vorn-demo");
    return ParseDemoArguments(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                              options);
}

TEST(DemoArgumentsTest, ReadsTheOptionsAndTheTwoFilesAndRefusesTheRest) {
    // Each case gives the arguments, the result and the options that must be left. A negative at
    // means --at is absent, so holdAnimation must be false and atSeconds is not compared. The
    // "--frames 3 -h" case shows that an option read before help keeps its value.
    struct Case {
        std::vector<const char*> args;
        DemoArguments            result;
        int32_t                  frames;
        const char*              screenshot;
        const char*              scene;
        const char*              animation;
        float                    at; // negative: the animation follows the clock
    } cases[] = {
        {{}, DemoArgumentsRun, 0, nullptr, "2.MES", "2.KNX", -1},
        {{"--frames", "5"}, DemoArgumentsRun, 5, nullptr, "2.MES", "2.KNX", -1},
        {{"--screenshot", "a.png", "--frames", "2147483647"},
         DemoArgumentsRun,
         2147483647,
         "a.png",
         "2.MES",
         "2.KNX",
         -1},
        {{"scene.mes"}, DemoArgumentsRun, 0, nullptr, "scene.mes", "2.KNX", -1},
        {{"a/s.MES", "--at", "1.5", "b/w.KNX"},
         DemoArgumentsRun,
         0,
         nullptr,
         "a/s.MES",
         "b/w.KNX",
         1.5f},
        {{"--at", "0"}, DemoArgumentsRun, 0, nullptr, "2.MES", "2.KNX", 0},
        {{"--at", ".25"}, DemoArgumentsRun, 0, nullptr, "2.MES", "2.KNX", 0.25f},
        {{"--at", "1e3"}, DemoArgumentsRun, 0, nullptr, "2.MES", "2.KNX", 1000},
        {{"--help"}, DemoArgumentsHelp, 0, nullptr, "2.MES", "2.KNX", -1},
        {{"--frames", "3", "-h"}, DemoArgumentsHelp, 3, nullptr, "2.MES", "2.KNX", -1},
    };
    for (const Case& c : cases) {
        DemoOptions options;
        std::string line;
        // Joins the arguments into one line so a failing case can be identified in the message.
        for (const char* arg : c.args)
            line += std::string(arg) + " ";
        ASSERT_EQ(Parse(c.args, &options), c.result) << line;
        EXPECT_EQ(options.frames, c.frames) << line;
        if (c.screenshot)
            EXPECT_STREQ(options.screenshot, c.screenshot) << line;
        else
            EXPECT_EQ(options.screenshot, nullptr) << line;
        EXPECT_STREQ(options.sceneFile, c.scene) << line;
        EXPECT_STREQ(options.animationFile, c.animation) << line;
        EXPECT_EQ(options.holdAnimation, c.at >= 0) << line;
        if (c.at >= 0) {
            EXPECT_EQ(options.atSeconds, c.at) << line;
        }
    }

    // Every list here must give DemoArgumentsBad: an option with no value; frames of zero,
    // negative, with a trailing or leading character, or 2147483648, one past the largest int32
    // that is accepted above; an empty screenshot path; an at value that is negative, has a
    // suffix, is not finite, or at 1e39 lies beyond float range; an unknown option, a lone "-" or
    // an empty argument; and a third file name.
    std::vector<const char*> bad[] = {
        {"--frames"},
        {"--frames", "0"},
        {"--frames", "-4"},
        {"--frames", "12x"},
        {"--frames", " 7"},
        {"--frames", "2147483648"},
        {"--screenshot"},
        {"--screenshot", ""},
        {"--at"},
        {"--at", "-1"},
        {"--at", "1.5s"},
        {"--at", "nan"},
        {"--at", "inf"},
        {"--at", "1e39"},
        {"--at", ""},
        {"--fullscreen"},
        {"-"},
        {""},
        {"a.MES", "a.KNX", "extra"},
    };
    for (const std::vector<const char*>& args : bad) {
        DemoOptions options;
        // The vector itself cannot be printed, so the message shows the first argument and the
        // count.
        EXPECT_EQ(Parse(args, &options), DemoArgumentsBad) << args[0] << " " << args.size();
    }
}

// Bad arguments put the usage on stderr only and exit with 2, while --help prints the same usage
// text on stdout and exits with 0.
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

// Whole runs in a folder that holds the sample content.
class EntryTest : public AppFixture {
protected:
    // Tests call SetUp again between cases to reset the fakes, and each call enters the sample
    // folder anew.
    void SetUp() override {
        AppFixture::SetUp();
        sample.Enter();
    }

    // Runs the program; its exit code, with what it wrote on stderr in err.
    int Run(const DemoOptions& options, std::string* err) {
        // Only what RunDemo writes is captured, and it is returned through err next to the exit
        // code.
        testing::internal::CaptureStderr();
        int code = RunDemo(nullptr, options);
        *err = testing::internal::GetCapturedStderr();
        return code;
    }

    SampleFolder sample;
};

TEST_F(EntryTest, AFailedWindowEndsWithOneLineAndNoApplication) {
    // For each window step made to fail, the run exits with 1 and prints one line. No LoadLibraryA
    // call appears, so the driver was never loaded, and mainWindow is left null.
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
    // With the driver module unregistered, the start fails after the window exists, so the window
    // must be destroyed exactly once before the exit.
    PlatformUnregisterModule("OPENGL32.DLL");
    std::string err;
    EXPECT_EQ(Run(DemoOptions{0, nullptr}, &err), 1);
    EXPECT_EQ(err, "vorn-demo: the OpenGL driver library could not be loaded\n");
    EXPECT_EQ(PlatformCalls({"DestroyWindow"}), Texts{"DestroyWindow"});
    EXPECT_EQ(mainWindow, nullptr);
}

TEST_F(EntryTest, AMissingOrMalformedFileIsNamedAndEndsWithOneAfterTheTeardown) {
    // The cut scene keeps its first half, and noKeys loses its final bytes. Both stay readable as
    // files but no longer validate.
    std::vector<uint8_t> cut = ReadFile(sample.File("2.MES"));
    cut.resize(cut.size() / 2);
    std::vector<uint8_t> noKeys = ReadFile(sample.File("2.KNX"));
    noKeys.resize(noKeys.size() - 28); // the last key of the last track is gone
    struct Case {
        const char*                 file;
        bool                        present;
        const std::vector<uint8_t>* bytes; // written into file when present
        const char*                 message;
        bool                        texturesMade; // the scene's material list was read
    } cases[] = {
        {"2.MES", false, nullptr, "2.MES could not be opened: No such file or directory", false},
        {"2.MES", true, &cut,
         "2.MES is not a valid mesh scene (vorn-tool validate names the problem)", true},
        {"2.KNX", false, nullptr, "2.KNX could not be opened: No such file or directory", true},
        {"2.KNX", true, &noKeys,
         "2.KNX is not a valid keyframe animation (vorn-tool validate names the problem)", true},
    };
    // The intact sample files are read once and written back at the start of each case, so each
    // case spoils only its own file.
    std::vector<uint8_t> scene = ReadFile("2.MES"), animation = ReadFile("2.KNX");
    for (const Case& c : cases) {
        SetUp();
        ASSERT_TRUE(WriteFile("2.MES", scene) && WriteFile("2.KNX", animation));
        if (c.present)
            ASSERT_TRUE(WriteFile(c.file, *c.bytes));
        else
            ASSERT_EQ(std::remove(c.file), 0);
        std::string err;
        EXPECT_EQ(Run(DemoOptions{}, &err), 1) << c.message;
        EXPECT_EQ(err, std::string("vorn-demo: ") + c.message + "\n");
        // The scene's textures were made and deleted again, before the context and the driver.
        int textures = fakegl::Count("glGenTextures") - 1; // the font's is the first
        EXPECT_EQ(textures > 0, c.texturesMade) << c.message;
        EXPECT_EQ(fakegl::Count("glDeleteTextures"), textures + 1) << c.message;
        Texts gl = fakegl::Texts();
        ASSERT_GE(gl.size(), 2u);
        // The context is released and deleted as the last two GL calls, so every texture deletion
        // comes before it.
        EXPECT_EQ(Texts(gl.end() - 2, gl.end()),
                  (Texts{"wglMakeCurrent(null, null)", "wglDeleteContext(ptr)"}))
            << c.message;
        EXPECT_EQ(PlatformModuleLoadCount("OPENGL32.DLL"), 0) << c.message;
        EXPECT_EQ(PlatformCalls({"DestroyWindow"}), Texts{"DestroyWindow"}) << c.message;
        EXPECT_EQ(CKernel::materialList, nullptr);
        EXPECT_EQ(CKernel::textureList, nullptr);
    }
}

TEST_F(EntryTest, FilesNamedOnTheCommandLineAreRead) {
    // The options keep their file names across SetUp. With the default names, the scene is
    // reported first, then the animation once the scene is renamed. With both names given, the
    // single frame runs and exits with 0 and writes nothing on stderr.
    std::rename("2.MES", "arm.MES");
    std::rename("2.KNX", "arm.KNX");
    DemoOptions options;
    options.frames = 1;
    std::string err;
    EXPECT_EQ(Run(options, &err), 1);
    EXPECT_EQ(err, "vorn-demo: 2.MES could not be opened: No such file or directory\n");
    SetUp();
    options.sceneFile = "arm.MES";
    EXPECT_EQ(Run(options, &err), 1);
    EXPECT_EQ(err, "vorn-demo: 2.KNX could not be opened: No such file or directory\n");
    SetUp();
    options.animationFile = "arm.KNX";
    EXPECT_EQ(Run(options, &err), 0);
    EXPECT_EQ(err, "");
}

TEST_F(EntryTest, AnAnimationThatDoesNotFitTheSceneIsOneWarningAndTheSceneRests) {
    // The sample is built in memory, its last track is dropped, and it is written as 2.KNX. The
    // run still succeeds, prints one warning line and presents all three frames.
    MesScene     scene;
    KnxAnimation animation;
    BuildSampleScene(&scene);
    BuildSampleAnimation(scene, &animation);
    animation.tracks.pop_back();
    std::string problem;
    ASSERT_TRUE(WriteKnx("2.KNX", animation, &problem)) << problem;
    std::string err;
    EXPECT_EQ(Run(DemoOptions{3, nullptr}, &err), 0);
    EXPECT_EQ(err, "vorn-demo: warning: 2.KNX (6 tracks of 121 frames) does not have one track "
                   "with keys for each of the 7 nodes of 2.MES, so the scene stays at its rest "
                   "pose\n");
    EXPECT_EQ(FakeSwapCount(), 3);
}

TEST_F(EntryTest, ClosesItselfAfterTheFramesAndSavesTheLastOne) {
    TempFile    png(".png");
    std::string path = png.Path();
    std::string err;
    // Three frames are presented and only the last is read back. The bytes checked are the PNG
    // signature, then at offset 16 the IHDR width and height as big-endian 32-bit values.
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
    // A screenshot path in a folder that does not exist makes a one-frame run exit with 1 and a
    // message naming that path.
    EXPECT_EQ(Run(DemoOptions{1, "/nonexistent-dir/shot.png"}, &err), 1);
    EXPECT_EQ(err, "vorn-demo: the screenshot could not be written to /nonexistent-dir/shot.png\n");
}

} // namespace
