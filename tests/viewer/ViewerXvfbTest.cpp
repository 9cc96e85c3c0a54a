// The viewer's window for model files, for real under an Xvfb of the test's own and driven with
// xdotool: it shows at once and answers while a model still converts (the model comes through a
// named pipe that the test fills when it chooses, so the import takes as long as the test wants),
// Escape stops the import child at once, Page Down passes over the file being loaded, the window
// is titled after the file and can be resized, a static model costs no processor time, a
// middle-button drag moves the model with the cursor, and S saves a multisampled frame as drawn.
#include "support/Picture.h"
#include "support/SmallModels.h"
#include "support/TempFolder.h"
#include "support/XvfbFixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>

namespace {

class ViewerXvfbTest : public XvfbTest {
protected:
    std::unique_ptr<Process> StartViewer(const std::vector<std::string>& files) {
        std::vector<std::string> args = {VORN_DEMO_PATH};
        args.insert(args.end(), files.begin(), files.end());
        std::vector<std::string> env = Environment();
        env.push_back("TMPDIR=" + work.path);
        return std::make_unique<Process>(args, env, work.path);
    }
    // Presses S and waits for the numbered picture it writes in the working folder.
    std::string Snapshot(int number) {
        char name[32];
        std::snprintf(name, sizeof name, "vorn-%04d.png", number);
        std::string path = work.File(name);
        EXPECT_EQ(Tool({"xdotool", "key", "s"}).status, 0);
        for (int tries = 0; tries < 40 && !std::filesystem::exists(path); ++tries)
            Sleep(0.25);
        Sleep(0.2); // renamed into place whole; a moment for the file to be closed on all sides
        return path;
    }
    std::string Title(const std::string& window) {
        return xvfb::Trim(Tool({"xdotool", "getwindowname", window}).out);
    }
    // Whether a process has the pipe open for reading: a writer that does not wait finds a reader.
    static bool PipeHasReader(const std::string& pipe) {
        int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        return fd >= 0;
    }

    TempFolder work{"vorn-xvfb"};
};

const char* const tetrahedron = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                                "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";

TEST_F(ViewerXvfbTest, TheWindowAnswersWhileAModelConvertsAndPageDownPassesOverIt) {
    std::string slow = work.File("slow.obj"), next = work.File("tetra.obj");
    ASSERT_EQ(mkfifo(slow.c_str(), 0600), 0);
    std::ofstream(next) << tetrahedron;
    std::unique_ptr<Process> viewer = StartViewer({slow, next});

    // The window comes while the import child waits for the model's bytes.
    std::string window = FindWindow("^slow\\.obj - Vorn$");
    ASSERT_FALSE(window.empty()) << "no window titled after the model";
    ASSERT_EQ(Tool({"xdotool", "windowfocus", window}).status, 0);
    EXPECT_TRUE(PipeHasReader(slow)) << "the import child does not read the model";
    Picture loading(Snapshot(1));
    ASSERT_NE(loading.pixels, nullptr);
    EXPECT_EQ(loading.width, 800);
    Extent text = ModelExtent(loading);
    EXPECT_FALSE(text.Empty()) << "no loading line";
    EXPECT_LT(text.bottom, 3 * 16) << "only the overlay's lines lie on the gradient";

    // Page Down gives up the file being loaded: its child goes, and the next file opens.
    ASSERT_EQ(Tool({"xdotool", "key", "Next"}).status, 0);
    for (int tries = 0; tries < 40 && Title(window) != "tetra.obj - Vorn"; ++tries)
        Sleep(0.25);
    EXPECT_EQ(Title(window), "tetra.obj - Vorn");
    EXPECT_FALSE(PipeHasReader(slow)) << "the import child of the file passed over still runs";
    Picture shown(Snapshot(2));
    Extent  model = ModelExtent(shown);
    EXPECT_GT(model.Width(), 200) << "the tetrahedron is not drawn";

    ASSERT_EQ(Tool({"xdotool", "key", "Escape"}).status, 0);
    ProcessResult end = viewer->Finish(20.0);
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(end.err, "");
}

TEST_F(ViewerXvfbTest, EscapeQuitsWithinASecondWhileAModelConverts) {
    std::string slow = work.File("slow.obj");
    ASSERT_EQ(mkfifo(slow.c_str(), 0600), 0);
    std::unique_ptr<Process> viewer = StartViewer({slow});
    std::string              window = FindWindow("^slow\\.obj - Vorn$");
    ASSERT_FALSE(window.empty()) << "no window while the model converts";
    ASSERT_EQ(Tool({"xdotool", "windowfocus", window}).status, 0);
    Sleep(0.5);
    ASSERT_TRUE(viewer->Running());

    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Tool({"xdotool", "key", "Escape"}).status, 0);
    ProcessResult end = viewer->Finish(20.0);
    double        seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0) << "Escape took " << seconds << " s";
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_FALSE(PipeHasReader(slow)) << "the import child outlived the viewer";
    std::error_code ignored;
    std::filesystem::remove(slow, ignored);
    EXPECT_TRUE(work.Empty()) << "the import's folder was left behind";
}

// A resized window is drawn whole at its new size, a round sphere in a tall window; drawn once,
// a static model costs no processor time; a middle-button drag moves it with the cursor.
TEST_F(ViewerXvfbTest, AResizedWindowIsDrawnWholeAndAStaticModelIdles) {
    std::string sphere = work.File("sphere.obj");
    WriteSphereObj(sphere);
    std::unique_ptr<Process> viewer = StartViewer({sphere});
    std::string              window = FindWindow("^sphere\\.obj - Vorn$");
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(Tool({"xdotool", "windowfocus", window}).status, 0);
    ASSERT_EQ(Tool({"xdotool", "windowsize", window, "500", "700"}).status, 0);
    Sleep(1.0);

    Picture resized(Snapshot(1));
    ASSERT_NE(resized.pixels, nullptr);
    EXPECT_EQ(resized.width, 500);
    EXPECT_EQ(resized.height, 700);
    for (int y : {0, 699}) { // the gradient reaches the new corners
        Pixel p = resized.At(499, y), g = GradientAt(y, 700);
        EXPECT_LE(std::abs(p.red - g.red) + std::abs(p.green - g.green) + std::abs(p.blue - g.blue),
                  6)
            << "row " << y;
    }
    Extent ball = ModelExtent(resized);
    ASSERT_FALSE(ball.Empty());
    EXPECT_NEAR(double(ball.Width()) / ball.Height(), 1.0, 0.04)
        << ball.Width() << " x " << ball.Height();

    Sleep(0.5);
    double start = viewer->CpuSeconds();
    Sleep(2.0);
    double idle = viewer->CpuSeconds() - start;
    EXPECT_LT(idle, 0.05) << "a static model is drawn again and again";

    // The middle button pans: the point under the cursor follows it.
    int x = (ball.left + ball.right) / 2, y = (ball.top + ball.bottom) / 2;
    ASSERT_EQ(Tool({"xdotool", "mousemove", "--window", window, std::to_string(x),
                    std::to_string(y), "mousedown", "2", "mousemove", "--window", window,
                    std::to_string(x + 60), std::to_string(y + 40), "sleep", "0.3", "mouseup", "2"})
                  .status,
              0);
    Sleep(0.5);
    Extent moved = ModelExtent(Picture(Snapshot(2)));
    EXPECT_NEAR(moved.left - ball.left, 60, 3);
    EXPECT_NEAR(moved.top - ball.top, 40, 3);

    ASSERT_EQ(Tool({"xdotool", "key", "Escape"}).status, 0);
    EXPECT_EQ(viewer->Finish(20.0).status, 0);
}

// A shown window draws a model's frames into the multisampled framebuffer (Mesa offers one), and
// S saves such a frame as it was drawn, not filtered again: the flat triangle's edges over black
// have the colours of one, two and three of four samples covered, and no others.
TEST_F(ViewerXvfbTest, AWindowsPictureIsMultisampledAndNotFilteredAgain) {
    std::string triangle = work.File("tri.obj");
    std::ofstream(work.File("tri.mtl")) << "newmtl red\nKd 0.8 0.2 0.1\n";
    std::ofstream(triangle) << "mtllib tri.mtl\nv -1 -1 0\nv 1 -0.6 0\nv -1 1 0\nvn 0 0 1\n"
                               "usemtl red\nf 1//1 2//1 3//1\n";
    std::unique_ptr<Process> viewer =
        StartViewer({"--size", "320x240", "--view", "front", "--bg", "0,0,0", triangle});
    std::string window = FindWindow("^tri\\.obj - Vorn$");
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(Tool({"xdotool", "windowfocus", window}).status, 0);
    Picture shot(Snapshot(1));
    ASSERT_NE(shot.pixels, nullptr);
    Pixel                               red = shot.At(110, 120); // well inside the triangle
    std::set<std::tuple<int, int, int>> between;
    shot.Count(0, 0, shot.width, shot.height, [&](Pixel p, int, int) {
        bool edge = p.red > 0 && p.red < red.red && p.green <= red.green && p.blue <= red.blue;
        if (edge)
            between.insert({p.red, p.green, p.blue});
        return edge;
    });
    EXPECT_GE(between.size(), 2u) << "the window's edges are not smoothed";
    EXPECT_LE(between.size(), 3u) << "the multisampled picture was filtered again";

    ASSERT_EQ(Tool({"xdotool", "key", "Escape"}).status, 0);
    EXPECT_EQ(viewer->Finish(20.0).status, 0);
}

} // namespace
