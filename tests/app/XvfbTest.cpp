// vorn-demo in a real X window: the test starts its own Xvfb on a free display number and drives
// the program with xdotool. It checks the window's place, size and lack of frame, that no frames
// are drawn (almost no CPU time) while another window has the focus, and that Escape ends the
// program with exit code 0; then that Space pauses (the paused window idles) and resumes, and S
// writes a numbered screenshot. It fails, never skips, when the X server or tools cannot be had.
#include "support/SampleFolderCopy.h"
#include "support/XvfbFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

class DemoXvfbTest : public XvfbTest {
protected:
    // Starts the demo in folder (the sample folder by default); the Motif hints atom is made
    // first, as a window manager would, so that the window's request for no decorations can be
    // seen.
    std::unique_ptr<Process> StartDemo(const std::string& folder = VORN_SAMPLE_DIR) {
        ProcessResult atom = Tool(
            {"xprop", "-root", "-f", "_MOTIF_WM_HINTS", "32i", "-set", "_MOTIF_WM_HINTS", "0"});
        EXPECT_EQ(atom.status, 0) << "xprop is missing (Debian package x11-utils)" << atom.err;
        return std::make_unique<Process>(std::vector<std::string>{VORN_DEMO_PATH}, Environment(),
                                         folder);
    }
};

TEST_F(DemoXvfbTest, BorderlessWindowAtTheTopLeftIdlesWhenInactiveAndEndsOnEscape) {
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

TEST_F(DemoXvfbTest, OtherKeysDoNothing) {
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
TEST_F(DemoXvfbTest, SpacePausesToIdleAndSWritesANumberedScreenshot) {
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
