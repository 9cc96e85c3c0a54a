// vorn-demo in a real X window: the test starts its own Xvfb on a free display number and drives
// the program with xdotool. It checks the window's place, size and lack of frame, that no frames
// are drawn (almost no CPU time) while another window has the focus, and that Escape ends the
// program with exit code 0; then that Space pauses (the paused window idles) and resumes, and S
// writes a numbered screenshot. It fails, never skips, when the X server or tools cannot be had.
#include "support/Process.h"
#include "support/SampleFolderCopy.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

void Sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

// The process id written in an X server's lock file, or -1.
pid_t LockOwner(const std::string& path) {
    std::ifstream in(path);
    long          pid = -1;
    in >> pid;
    return in ? static_cast<pid_t>(pid) : -1;
}

bool Alive(pid_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// Whether a server listens on the Unix socket (a file left by a killed server refuses).
bool Accepts(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int  fd = socket(AF_UNIX, SOCK_STREAM, 0);
    bool accepted =
        fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return accepted;
}

std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

class XvfbTest : public ::testing::Test {
protected:
    // Starts Xvfb on the first display number from 90 on that no live server holds; a lock left by
    // a server that was killed is taken over by the new one. It must not reset when its last
    // client leaves, or the atoms that the test makes would go with each tool run. Two tests may
    // start servers on one number at once (CTest runs them in parallel): the display is ours only
    // when its lock file names our server, and ready when its socket accepts connections.
    void SetUp() override {
        for (int number = 90; number < 140 && !server; ++number) {
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (Alive(LockOwner(lock)))
                continue;
            display = ":" + std::to_string(number);
            server = std::make_unique<Process>(std::vector<std::string>{
                "Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"});
            for (int tries = 0; tries < 200 && server->Running() && !Accepts(socket); ++tries)
                Sleep(0.05);
            if (!server->Running() || LockOwner(lock) != server->Pid() || !Accepts(socket))
                server.reset(); // lost a race for the number, or Xvfb cannot start: try the next
        }
        ASSERT_TRUE(server) << "Xvfb could not be started (Debian package xvfb)";
    }
    void TearDown() override { server.reset(); }

    ProcessResult Tool(const std::vector<std::string>& args) {
        return RunProcess(args, {"DISPLAY=" + display}, "", 20.0);
    }

    // The id of the demo's window, waiting up to ten seconds for it to appear and settle: the
    // window is made anew when its pixel format is set, so one id must be seen twice in a row.
    std::string FindWindow() {
        std::string previous;
        for (int tries = 0; tries < 40; ++tries) {
            ProcessResult found = Tool({"xdotool", "search", "--name", "^OpenGL 1\\.2 Example$"});
            EXPECT_NE(found.status, 127) << "xdotool is missing (Debian package xdotool)";
            if (found.status == 127)
                return "";
            std::string id = Trim(found.out);
            if (found.status == 0 && !id.empty() && id.find('\n') == std::string::npos) {
                if (id == previous)
                    return id;
                previous = id;
            }
            Sleep(0.25);
        }
        return "";
    }

    // Starts the demo in folder (the sample folder by default); the Motif hints atom is made
    // first, as a window manager would, so that the window's request for no decorations can be
    // seen.
    std::unique_ptr<Process> StartDemo(const std::string& folder = VORN_SAMPLE_DIR) {
        ProcessResult atom = Tool(
            {"xprop", "-root", "-f", "_MOTIF_WM_HINTS", "32i", "-set", "_MOTIF_WM_HINTS", "0"});
        EXPECT_EQ(atom.status, 0) << "xprop is missing (Debian package x11-utils)" << atom.err;
        return std::make_unique<Process>(
            std::vector<std::string>{VORN_DEMO_PATH},
            std::vector<std::string>{"DISPLAY=" + display, "SDL_VIDEODRIVER=", "WAYLAND_DISPLAY="},
            folder);
    }

    std::string              display;
    std::unique_ptr<Process> server;
};

TEST_F(XvfbTest, BorderlessWindowAtTheTopLeftIdlesWhenInactiveAndEndsOnEscape) {
    std::unique_ptr<Process> started = StartDemo();
    Process&                 demo = *started;
    std::string              window = FindWindow();
    ASSERT_FALSE(window.empty()) << "the demo's window did not appear";

    ProcessResult geometry = Tool({"xdotool", "getwindowgeometry", window});
    EXPECT_NE(geometry.out.find("Position: 0,0"), std::string::npos) << geometry.out;
    EXPECT_NE(geometry.out.find("Geometry: 800x600"), std::string::npos) << geometry.out;
    // Motif hints: flags 0x2 (decorations given), decorations 0.
    ProcessResult hints = Tool({"xprop", "-id", window, "_MOTIF_WM_HINTS"});
    EXPECT_NE(hints.out.find("= 0x2, 0x0, 0x0"), std::string::npos) << hints.out << hints.err;

    // Active: frames are drawn as fast as they can be, which takes CPU time.
    ASSERT_EQ(Tool({"xdotool", "windowfocus", window}).status, 0);
    Sleep(0.5);
    double start = demo.CpuSeconds();
    Sleep(1.0);
    EXPECT_GT(demo.CpuSeconds() - start, 0.1) << "no frames are drawn while the window is active";

    // Focus on the root window: the program is no longer the active application and sleeps.
    ProcessResult root = Tool({"xwininfo", "-root"});
    size_t        idAt = root.out.find("Window id: ");
    ASSERT_NE(idAt, std::string::npos) << root.out << root.err;
    std::string rootId = root.out.substr(idAt + 11, root.out.find(' ', idAt + 11) - idAt - 11);
    ASSERT_EQ(Tool({"xdotool", "windowfocus", rootId}).status, 0);
    Sleep(1.0);
    start = demo.CpuSeconds();
    Sleep(2.0);
    EXPECT_LT(demo.CpuSeconds() - start, 0.05) << "the inactive program still uses the processor";
    EXPECT_TRUE(demo.Running());

    // Active again: drawing resumes; Escape closes the window and ends the program with 0.
    ASSERT_EQ(Tool({"xdotool", "windowfocus", window}).status, 0);
    Sleep(1.0);
    start = demo.CpuSeconds();
    Sleep(1.0);
    EXPECT_GT(demo.CpuSeconds() - start, 0.1) << "drawing did not resume";
    ASSERT_EQ(Tool({"xdotool", "key", "Escape"}).status, 0);
    ProcessResult end = demo.Finish(20.0);
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.err, "");
}

TEST_F(XvfbTest, OtherKeysDoNothing) {
    std::unique_ptr<Process> started = StartDemo();
    Process&                 demo = *started;
    std::string              window = FindWindow();
    ASSERT_FALSE(window.empty()) << "the demo's window did not appear";
    ASSERT_EQ(Tool({"xdotool", "windowfocus", window}).status, 0);
    ASSERT_EQ(Tool({"xdotool", "key", "a", "Return", "F1"}).status, 0);
    Sleep(1.0);
    EXPECT_TRUE(demo.Running());
    ASSERT_EQ(Tool({"xdotool", "key", "Escape"}).status, 0);
    EXPECT_EQ(demo.Finish(20.0).status, 0);
}

// In a copy of the sample folder, so that the screenshot lands there: paused, the window draws
// nothing more and takes almost no CPU time; S draws one frame and writes vorn-0001.png, whose
// path goes to stdout; Space again plays on.
TEST_F(XvfbTest, SpacePausesToIdleAndSWritesANumberedScreenshot) {
    SampleFolderCopy sample("vorn-keys");
    ASSERT_FALSE(sample.path.empty());
    std::filesystem::path folder = sample.path;

    std::unique_ptr<Process> started = StartDemo(folder.string());
    Process&                 demo = *started;
    std::string              window = FindWindow();
    ASSERT_FALSE(window.empty()) << "the demo's window did not appear";
    ASSERT_EQ(Tool({"xdotool", "windowfocus", window}).status, 0);
    Sleep(0.5);

    ASSERT_EQ(Tool({"xdotool", "key", "space"}).status, 0);
    Sleep(1.0);
    double start = demo.CpuSeconds();
    Sleep(2.0);
    double paused = demo.CpuSeconds() - start;
    EXPECT_LT(paused, 0.05) << "the paused window still uses the processor";
    std::printf("paused window: %.3f s of CPU time in 2 s\n", paused);

    ASSERT_EQ(Tool({"xdotool", "key", "s"}).status, 0);
    std::filesystem::path shot = folder / "vorn-0001.png";
    for (int tries = 0; tries < 40 && !std::filesystem::exists(shot); ++tries)
        Sleep(0.25);
    EXPECT_TRUE(std::filesystem::exists(shot));
    EXPECT_FALSE(std::filesystem::exists(folder / "vorn-0002.png"));

    ASSERT_EQ(Tool({"xdotool", "key", "space"}).status, 0);
    Sleep(0.5);
    start = demo.CpuSeconds();
    Sleep(1.0);
    EXPECT_GT(demo.CpuSeconds() - start, 0.1) << "playing did not resume";

    ASSERT_EQ(Tool({"xdotool", "key", "Escape"}).status, 0);
    ProcessResult end = demo.Finish(20.0);
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.out, shot.string() + "\n");
}

} // namespace
