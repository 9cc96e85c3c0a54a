// A test fixture with an X server of its own: Xvfb on a free display number, the X tools
// (xdotool, xprop, xwininfo) run against it, and the window of a program found by its title. It
// fails, never skips, when the X server or tools cannot be had.
#pragma once

#include "support/Process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

inline void Sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

namespace xvfb {

// The process id written in an X server's lock file, or -1.
inline pid_t LockOwner(const std::string& path) {
    std::ifstream in(path);
    long          pid = -1;
    in >> pid;
    return in ? static_cast<pid_t>(pid) : -1;
}

inline bool Alive(pid_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// Whether a server listens on the Unix socket (a file left by a killed server refuses).
inline bool Accepts(const std::string& path) {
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

inline std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace xvfb

class XvfbTest : public ::testing::Test {
protected:
    // Starts Xvfb on the first display number from 90 on that no live server holds; a lock left by
    // a server that was killed is taken over by the new one. It must not reset when its last
    // client leaves, or the atoms that the test makes would go with each tool run. Two tests may
    // start servers on one number at once (CTest runs them in parallel): the display is ours only
    // when its lock file names our server, and ready when its socket accepts connections.
    void SetUp() override {
        using namespace xvfb;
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

    // The id of the window whose title matches the pattern (a regular expression), waiting up to
    // ten seconds for it to appear and settle: the window is made anew when its pixel format is
    // set, so one id must be seen twice in a row.
    std::string FindWindow(const std::string& title = "^OpenGL 1\\.2 Example$") {
        std::string previous;
        for (int tries = 0; tries < 40; ++tries) {
            ProcessResult found = Tool({"xdotool", "search", "--name", title});
            EXPECT_NE(found.status, 127) << "xdotool is missing (Debian package xdotool)";
            if (found.status == 127)
                return "";
            std::string id = xvfb::Trim(found.out);
            if (found.status == 0 && !id.empty() && id.find('\n') == std::string::npos) {
                if (id == previous)
                    return id;
                previous = id;
            }
            Sleep(0.25);
        }
        return "";
    }

    // The environment that makes a program draw on this server.
    std::vector<std::string> Environment() const {
        return {"DISPLAY=" + display, "SDL_VIDEODRIVER=", "WAYLAND_DISPLAY="};
    }

    std::string              display;
    std::unique_ptr<Process> server;
};
