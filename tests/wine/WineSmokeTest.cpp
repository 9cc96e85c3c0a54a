// The 64-bit Windows build of vorn-demo under Wine, on its own Xvfb, through Wine's OPENGL32.DLL
// (which forwards to Mesa) and Wine's GDI: in a folder holding the sample content it draws 30
// frames and saves the last one. It fails, never skips, when Wine or Xvfb cannot start. It does
// not test input or the window's place: the x11 tests do that for the native build. Both Windows
// builds are also checked to import only DLLs that every Windows system has.
#include "support/Picture.h"
#include "support/Process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

void Sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

// Starts Xvfb on the first display number from 150 on that has no server yet; null when none
// starts. The display's name goes to display.
std::unique_ptr<Process> StartXvfb(std::string* display) {
    for (int number = 150; number < 200; ++number) {
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (Exists(socket) || Exists("/tmp/.X" + std::to_string(number) + "-lock"))
            continue;
        *display = ":" + std::to_string(number);
        auto server = std::make_unique<Process>(std::vector<std::string>{
            "Xvfb", *display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        for (int tries = 0; tries < 200 && server->Running() && !Exists(socket); ++tries)
            Sleep(0.05);
        if (Exists(socket) && server->Running())
            return server;
    }
    return nullptr;
}

class WineSmokeTest : public ::testing::Test {
protected:
    // A fresh prefix in the build tree, where DestroyWindow does not wait for a window manager
    // (there is none on Xvfb). Mono and Gecko are left out: nothing here needs them, and their
    // installers would ask for a download.
    void SetUp() override {
        ProcessResult version = RunProcess({"wine", "--version"}, {}, "", 30.0);
        ASSERT_EQ(version.status, 0)
            << "Wine cannot start (Debian packages wine, wine64)" << version.err;
        server = StartXvfb(&display);
        ASSERT_TRUE(server) << "Xvfb could not be started (Debian package xvfb)";

        ASSERT_EQ(RunProcess({"rm", "-rf", prefix, folder}).status, 0);
        ASSERT_EQ(RunProcess({"mkdir", "-p", folder}).status, 0);
        ProcessResult managed = Wine(
            {"reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f"},
            180.0);
        ASSERT_EQ(managed.status, 0) << "the Wine prefix could not be made in " << prefix << "\n"
                                     << managed.out << managed.err;
    }
    // Ends every program of the prefix before the X server goes; a prefix (some 700 MB) is kept
    // only after a failure, to look into.
    void TearDown() override {
        RunProcess({"wineserver", "-k"}, {"WINEPREFIX=" + prefix}, "", 30.0);
        server.reset();
        if (!HasFailure())
            RunProcess({"rm", "-rf", prefix});
    }

    ProcessResult Wine(const std::vector<std::string>& args, double seconds) {
        std::vector<std::string> command = {"wine"};
        command.insert(command.end(), args.begin(), args.end());
        return RunProcess(command,
                          {"WINEPREFIX=" + prefix, "DISPLAY=" + display, "WINEDEBUG=-all",
                           "WINEDLLOVERRIDES=mscoree,mshtml=", "WAYLAND_DISPLAY="},
                          folder, seconds);
    }

    const std::string        prefix = VORN_WINE_FOLDER "/prefix";
    const std::string        folder = VORN_WINE_FOLDER "/run";
    std::string              display;
    std::unique_ptr<Process> server;
};

TEST_F(WineSmokeTest, TheDemoDrawsTheSampleSceneAndItsOverlay) {
    ProcessResult sample = RunProcess({VORN_TOOL_PATH, "sample", folder});
    ASSERT_EQ(sample.status, 0) << sample.err;

    // Killed after the time limit: a message box would wait for a click that never comes.
    ProcessResult run = Wine({VORN_WINE_DEMO, "--frames", "30", "--screenshot", "shot.png"}, 120.0);
    ASSERT_EQ(run.status, 0) << "vorn-demo.exe failed or did not end\n" << run.out << run.err;

    Picture shot(folder + "/shot.png");
    ASSERT_NE(shot.pixels, nullptr) << "no PNG screenshot in " << folder;
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 600);

    // Glyphs add onto the grey: cyan keeps red at 51, yellow keeps blue at 51.
    int cyan = shot.Count(0, 0, 400, 16, [](Pixel p, int, int) {
        return p.red == 51 && p.green > 51 && p.blue > 51;
    });
    int yellow = shot.Count(0, 16, 400, 32, [](Pixel p, int, int) {
        return p.blue == 51 && p.red > 51 && p.green > 51;
    });
    EXPECT_GT(cyan, 100) << "the driver name is missing";
    EXPECT_GT(yellow, 40) << "the frame rate is missing";
    // The client area is the whole picture: the tops of the first line's letters lie in its first
    // rows, which a window edge inside the 800x600 window would cut off.
    int top = shot.Count(
        0, 0, 400, 4, [](Pixel p, int, int) { return p.red == 51 && p.green > 51 && p.blue > 51; });
    EXPECT_GT(top, 0) << "the first rows of the overlay are cut off";

    auto background = [&shot](Pixel, int x, int y) { return shot.IsBackground(x, y); };
    EXPECT_TRUE(shot.IsBackground(20, 580)) << "the bottom-left corner is not the grey background";
    // No border: the last column and the last row are the grey background, not black.
    EXPECT_EQ(shot.Count(799, 0, 800, 600, background), 600) << "a border on the right";
    EXPECT_EQ(shot.Count(0, 599, 800, 600, background), 800) << "a border at the bottom";
    EXPECT_GT(shot.Count(0, 0, 800, 600, background), 800 * 600 / 2);
    // The scene: the arm stands in the middle of the view.
    int scene = 200 * 200 - shot.Count(300, 200, 500, 400, background);
    EXPECT_GT(scene, 2000) << "the scene is missing from the middle of the frame";
}

// The C and C++ runtimes are linked in: a program that imports libstdc++-6.dll or
// libgcc_s_dw2-1.dll does not start on a Windows system without MinGW.
TEST(WindowsBuildTest, TheProgramsImportOnlySystemDlls) {
    const std::set<std::string> system = {"KERNEL32.DLL", "USER32.DLL",  "GDI32.DLL",
                                          "WINMM.DLL",    "SHELL32.DLL", "MSVCRT.DLL"};
    for (const char* program : {VORN_WIN32_DEMO, VORN_WINE_DEMO}) {
        ProcessResult dump = RunProcess({"x86_64-w64-mingw32-objdump", "-p", program});
        ASSERT_EQ(dump.status, 0) << program << "\n" << dump.err;
        std::istringstream lines(dump.out);
        int                imports = 0;
        for (std::string line; std::getline(lines, line);) {
            size_t at = line.find("DLL Name: ");
            if (at == std::string::npos)
                continue;
            std::string name = line.substr(at + 10);
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(system.count(name), 1u) << program << " imports " << name;
            ++imports;
        }
        EXPECT_GE(imports, 4) << program << "\n" << dump.out;
    }
}

} // namespace
