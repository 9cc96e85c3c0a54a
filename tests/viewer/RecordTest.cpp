// --record: how many frames each option asks for, and vorn-demo itself through Mesa with SDL's
// offscreen driver: exactly the expected files, the first and last equal to --at screenshots of
// the same times, a turntable that turns, and a folder that cannot be made.
#include "viewer/Record.h"

#include "anim/KeyFrame.h"
#include "viewer/ViewerOptions.h"

#include "support/Picture.h"
#include "support/Process.h"
#include "support/SampleFolderCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

// The overlay's two lines (driver name, frame rate) are in screenshots, not in recorded frames.
const int overlayRows = 32;

TEST(RecordFrameCountTest, FramesTurntableOrOneLoopOfTheAnimation) {
    struct Case {
        uint32_t keys;  // the animation's frame count, at 30 per second
        float    fps;   // the recording's rate
        float    turn;  // --turntable seconds; 0: none
        int32_t  limit; // --frames; 0: none
        int32_t  count;
    };
    const Case cases[] = {
        {121, 30, 0, 0, 120}, // 4 s: 0, 1/30, ... 119/30; 4 s itself wraps to 0
        {121, 10, 0, 0, 40},  {121, 7, 0, 0, 28}, {122, 30, 0, 0, 121},  {2, 60, 0, 0, 2},
        {1, 30, 0, 0, 1},     {0, 30, 0, 0, 1},   {121, 30, 2, 0, 60},   {1, 4, 2.5f, 0, 10},
        {121, 30, 0, 5, 5},   {1, 30, 3, 7, 7},   {1, 0.5f, 0.5f, 0, 1},
    };
    for (const Case& c : cases) {
        CKeyFrame animation;
        animation.frameCount = c.keys;
        ViewerOptions options;
        options.fps = c.fps, options.turntable = c.turn, options.frames = c.limit;
        EXPECT_EQ(RecordFrameCount(options, &animation), c.count)
            << c.keys << " keys at " << c.fps << " fps, turn " << c.turn << ", frames " << c.limit;
    }
    EXPECT_EQ(RecordFramePath("out", 0), "out/frame-00001.png");
    EXPECT_EQ(RecordFramePath("a/b/", 99998), "a/b/frame-99999.png");
}

ProcessResult Demo(const SampleFolderCopy& sample, std::vector<std::string> args) {
    args.insert(args.begin(), VORN_DEMO_PATH);
    return RunProcess(args, {"SDL_VIDEODRIVER=offscreen"}, sample.path, 120.0);
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RecordMesaTest, ExactlyTheFramesOfOneLoopAndTheEndsMatchScreenshotsAtTheirTimes) {
    SampleFolderCopy sample;
    ProcessResult    run = Demo(sample, {"--record", "frames", "--fps", "10", "--size", "320x240"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> expected; // the sample loops over 4 s: 40 frames at 10 per second
    for (int i = 1; i <= 40; ++i)
        expected.push_back("frame-000" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                           ".png");
    EXPECT_EQ(Names(sample.File("frames")), expected);

    struct End {
        const char* frame;
        const char* seconds;
    };
    for (const End& end : {End{"frame-00001.png", "0"}, End{"frame-00040.png", "3.9"}}) {
        ProcessResult shot = Demo(sample, {"--at", end.seconds, "--frames", "1", "--size",
                                           "320x240", "--screenshot", "at.png"});
        ASSERT_EQ(shot.status, 0) << shot.err;
        Picture recorded(sample.File("frames/") + end.frame), at(sample.File("at.png"));
        ASSERT_EQ(recorded.width, 320) << end.frame;
        EXPECT_EQ(recorded.Differing(at, overlayRows), 0)
            << end.frame << " and --at " << end.seconds;
    }
    // The animation moves between the two ends.
    Picture first(sample.File("frames/frame-00001.png")),
        middle(sample.File("frames/frame-00020.png"));
    EXPECT_GT(first.Differing(middle), 200);
}

TEST(RecordMesaTest, ATurntableTurnsOnceOverItsFrames) {
    SampleFolderCopy sample;
    ProcessResult run = Demo(sample, {"--record", "spin", "--turntable", "1", "--fps", "4", "--at",
                                      "0.5", "--size", "320x240", "--fit"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Names(sample.File("spin")),
              (std::vector<std::string>{"frame-00001.png", "frame-00002.png", "frame-00003.png",
                                        "frame-00004.png"}));
    ProcessResult shot = Demo(sample, {"--at", "0.5", "--frames", "1", "--size", "320x240", "--fit",
                                       "--screenshot", "at.png"});
    ASSERT_EQ(shot.status, 0) << shot.err;
    // Frame 1 has not turned yet; frame 3 shows the other side (the animation also moved on).
    Picture first(sample.File("spin/frame-00001.png")), half(sample.File("spin/frame-00003.png"));
    EXPECT_EQ(first.Differing(Picture(sample.File("at.png")), overlayRows), 0);
    EXPECT_GT(first.Differing(half), 500);
}

TEST(RecordMesaTest, AFolderThatCannotBeMadeFailsBeforeAnythingIsDrawn) {
    SampleFolderCopy sample;
    std::ofstream(sample.File("plain")) << "a file, not a folder";
    ProcessResult run = Demo(sample, {"--record", "plain/frames"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vorn-demo: plain/frames could not be made: Not a directory\n");
}

// Frames of an earlier recording would stay behind the new ones: the folder is refused, and the
// old frames are the user's, so they stay as they were; other files do not matter.
TEST(RecordMesaTest, AFolderWithFramesOfAnEarlierRecordingIsRefusedAndKept) {
    SampleFolderCopy sample;
    std::filesystem::create_directory(sample.File("frames"));
    std::ofstream(sample.File("frames/notes.txt")) << "the user's";
    ProcessResult first = Demo(sample, {"--record", "frames", "--frames", "3", "--size", "64x64"});
    ASSERT_EQ(first.status, 0) << first.err;
    ProcessResult again = Demo(sample, {"--record", "frames", "--frames", "2", "--size", "64x64"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "vorn-demo: frames holds frames of an earlier recording "
                         "(frame-00001.png); record into an empty folder, or move them away "
                         "first\n");
    EXPECT_EQ(Names(sample.File("frames")),
              (std::vector<std::string>{"frame-00001.png", "frame-00002.png", "frame-00003.png",
                                        "notes.txt"}));
}

} // namespace
