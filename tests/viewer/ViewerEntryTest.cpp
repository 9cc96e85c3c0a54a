// The viewer's entry routine on the fake platform and driver: the exit status and the one line of
// each failure (the window, the driver, a scene or animation file missing or malformed) with the
// teardown after it, the files named on the command line, an animation that does not fit, and a
// whole run that closes itself after a number of frames and saves the last one, offscreen.
#include "ViewerMainFixture.h"

#include "support/TempFile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

using Texts = std::vector<std::string>;

// Whole runs in a folder that holds the sample content.
class ViewerEntryTest : public ViewerMainFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        sample.Enter();
    }

    SampleFolder sample;
};

TEST_F(ViewerEntryTest, AFailedWindowEndsWithOneLineAndNoApplication) {
    for (const char* step : {"RegisterClassA", "CreateWindowExA", "GetDC"}) {
        SetUp();
        FakePlatformFail(step);
        std::string err;
        EXPECT_EQ(Run({}, &err), 1) << step;
        EXPECT_EQ(err, "vorn-demo: the window could not be created\n") << step;
        EXPECT_TRUE(PlatformCalls({"LoadLibraryA"}).empty()) << step;
        EXPECT_EQ(mainWindow, nullptr) << step;
    }
}

TEST_F(ViewerEntryTest, AFailedStartEndsWithOneLineAfterTheTeardown) {
    PlatformUnregisterModule("OPENGL32.DLL");
    std::string err;
    EXPECT_EQ(Run({}, &err), 1);
    EXPECT_EQ(err, "vorn-demo: the OpenGL driver library could not be loaded\n");
    EXPECT_EQ(PlatformCalls({"DestroyWindow"}), Texts{"DestroyWindow"});
    EXPECT_EQ(mainWindow, nullptr);
}

TEST_F(ViewerEntryTest, AMissingOrMalformedFileIsNamedAndEndsWithOneAfterTheTeardown) {
    namespace fs = std::filesystem;
    struct Case {
        const char* file;
        uintmax_t   size; // the file is cut to this many bytes; 0: removed
        const char* message;
        bool        texturesMade; // the scene's material list was read
    } cases[] = {
        {"2.MES", 0, "2.MES could not be opened: No such file or directory", false},
        {"2.MES", fs::file_size("2.MES") / 2,
         "2.MES is not a valid mesh scene (vorn-tool validate names the problem)", true},
        {"2.KNX", 0, "2.KNX could not be opened: No such file or directory", true},
        {"2.KNX", fs::file_size("2.KNX") - 28, // the last key of the last track is gone
         "2.KNX is not a valid keyframe animation (vorn-tool validate names the problem)", true},
    };
    for (const Case& c : cases) {
        SetUp();
        SampleFolder fresh; // working folder until it goes
        fresh.Enter();
        if (c.size == 0)
            ASSERT_TRUE(fs::remove(c.file));
        else
            fs::resize_file(c.file, c.size);
        std::string err;
        EXPECT_EQ(Run({}, &err), 1) << c.message;
        EXPECT_EQ(err, std::string("vorn-demo: ") + c.message + "\n");
        // The scene's textures were made and deleted again, before the context and the driver.
        int textures = fakegl::Count("glGenTextures") - 1; // the font's is the first
        EXPECT_EQ(textures > 0, c.texturesMade) << c.message;
        EXPECT_EQ(fakegl::Count("glDeleteTextures"), textures + 1) << c.message;
        Texts gl = fakegl::Texts();
        ASSERT_GE(gl.size(), 2u);
        EXPECT_EQ(Texts(gl.end() - 2, gl.end()),
                  (Texts{"wglMakeCurrent(null, null)", "wglDeleteContext(ptr)"}))
            << c.message;
        EXPECT_EQ(PlatformModuleLoadCount("OPENGL32.DLL"), 0) << c.message;
        EXPECT_EQ(PlatformCalls({"DestroyWindow"}), Texts{"DestroyWindow"}) << c.message;
        EXPECT_EQ(CKernel::materialList, nullptr);
        EXPECT_EQ(CKernel::textureList, nullptr);
    }
}

// Without files the sample's names are read; a scene named alone takes the animation of its name
// beside it, or else the working folder's 2.KNX.
TEST_F(ViewerEntryTest, FilesNamedOnTheCommandLineAreRead) {
    std::rename("2.MES", "arm.MES");
    std::rename("2.KNX", "arm.KNX");
    std::string err;
    EXPECT_EQ(Run({"--frames", "1"}, &err), 1);
    EXPECT_EQ(err, "vorn-demo: 2.MES could not be opened: No such file or directory\n");
    SetUp();
    EXPECT_EQ(Run({"--frames", "1", "arm.MES"}, &err), 0);
    EXPECT_EQ(err, "");
    SetUp();
    std::rename("arm.KNX", "leg.KNX");
    EXPECT_EQ(Run({"--frames", "1", "arm.MES"}, &err), 1);
    EXPECT_EQ(err, "vorn-demo: 2.KNX could not be opened: No such file or directory\n");
    SetUp();
    EXPECT_EQ(Run({"--frames", "1", "arm.MES", "leg.KNX"}, &err), 0);
    EXPECT_EQ(err, "");
}

TEST_F(ViewerEntryTest, AnAnimationThatDoesNotFitTheSceneIsOneWarningAndTheSceneRests) {
    WriteSampleAnimationWithoutLastTrack();
    std::string err;
    EXPECT_EQ(Run({"--frames", "3"}, &err), 0);
    EXPECT_TRUE(PlatformCalls({"PlatformPreferOffscreen"}).empty()); // it writes no picture
    EXPECT_EQ(err, "vorn-demo: warning: 2.KNX (6 tracks of 121 frames) does not have one track "
                   "with keys for each of the 7 nodes of 2.MES, so the scene stays at its rest "
                   "pose\n");
    EXPECT_EQ(FakeSwapCount(), 3);
}

TEST_F(ViewerEntryTest, ClosesItselfAfterTheFramesAndSavesTheLastOne) {
    TempFile    png(".png");
    std::string err;
    EXPECT_EQ(Run({"--frames", "3", "--screenshot", png.Path()}, &err), 0) << err;
    EXPECT_EQ(err, "");
    // A run that only writes a picture shows no window.
    EXPECT_EQ(PlatformCalls({"PlatformPreferOffscreen"}), Texts{"PlatformPreferOffscreen"});
    EXPECT_EQ(FakeSwapCount(), 3);
    EXPECT_EQ(fakegl::Count("glReadPixels"), 1); // only the last frame is read back
    EXPECT_EQ(PlatformModuleLoadCount("OPENGL32.DLL"), 0);
    EXPECT_EQ(mainWindow, nullptr);
    std::vector<uint8_t> bytes = png.ReadAll();
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 16, "\0\0\x03\x20\0\0\x02\x58", 8), 0); // 800 x 600
}

} // namespace
