// The viewer's command line: every option read into its field, the file list (a .KNX belongs to
// the .MES before it), and one line naming the argument for each usage error.
#include "viewer/ViewerOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ViewerArguments Parse(std::vector<const char*> args, ViewerOptions* options, std::string* error) {
    args.insert(args.begin(), "vorn-demo");
    return ParseViewerArguments(static_cast<int>(args.size()), const_cast<char**>(args.data()),
                                options, error);
}

TEST(ViewerOptionsTest, WithoutArgumentsTheSampleAtTheDemosSize) {
    ViewerOptions options;
    std::string   error;
    ASSERT_EQ(Parse({}, &options, &error), ViewerArgumentsRun);
    ASSERT_EQ(options.files.size(), 1u);
    EXPECT_EQ(options.files[0].path, "2.MES");
    EXPECT_EQ(options.files[0].animation, "2.KNX");
    EXPECT_FALSE(options.files[0].model);
    EXPECT_EQ(options.width, 800);
    EXPECT_EQ(options.height, 600);
    EXPECT_FALSE(options.lit);
    EXPECT_FALSE(options.fit);
    EXPECT_EQ(options.view, ViewerViewDefault);
}

TEST(ViewerOptionsTest, ReadsEveryOptionAndTheFiles) {
    ViewerOptions options;
    std::string   error;
    ASSERT_EQ(
        Parse({"--frames", "7",       "--screenshot", "a.JPG",     "--at",  "1.5", "--fit",
               "--size",   "640x360", "--anim",       "2",         "--up",  "+Z",  "--view",
               "iso",      "--bg",    "#ff8000",      "--lit",     "--fps", "24",  "--turntable",
               "4",        "--watch", "--no-overlay", "--overlay", "m.glb"},
              &options, &error),
        ViewerArgumentsRun)
        << error;
    EXPECT_EQ(options.frames, 7);
    EXPECT_EQ(options.screenshot, "a.JPG");
    EXPECT_EQ(options.screenshotFormat, ScreenshotJpg);
    EXPECT_TRUE(options.holdAnimation);
    EXPECT_EQ(options.atSeconds, 1.5f);
    EXPECT_TRUE(options.fit);
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 360);
    EXPECT_EQ(options.animationIndex, 2);
    EXPECT_TRUE(options.upZ);
    EXPECT_EQ(options.view, ViewerViewIso);
    EXPECT_TRUE(options.backgroundSet);
    EXPECT_FLOAT_EQ(options.background[0], 1.0f);
    EXPECT_FLOAT_EQ(options.background[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(options.background[2], 0.0f);
    EXPECT_TRUE(options.lit);
    EXPECT_EQ(options.fps, 24.0f);
    EXPECT_EQ(options.turntable, 4.0f);
    EXPECT_TRUE(options.watch);
    EXPECT_TRUE(options.hideOverlay);
    EXPECT_TRUE(options.overlayInPictures);
    ASSERT_EQ(options.files.size(), 1u);
    EXPECT_TRUE(options.files[0].model);

    // The largest values each range takes, and a recording of one file.
    ASSERT_EQ(Parse({"--frames", "2147483647", "--size", "16384x16384", "--record", "out", "a.MES"},
                    &options, &error),
              ViewerArgumentsRun)
        << error;
    EXPECT_EQ(options.frames, 2147483647);
    EXPECT_EQ(options.width, 16384);
    EXPECT_EQ(options.height, 16384);
    EXPECT_EQ(options.record, "out");
    ASSERT_EQ(Parse({"--size", "16x16", "a.MES", "a.KNX", "m.glb", "b.mes"}, &options, &error),
              ViewerArgumentsRun)
        << error;
    EXPECT_EQ(options.width, 16);
    ASSERT_EQ(options.files.size(), 3u);
    EXPECT_EQ(options.files[0].path, "a.MES");
    EXPECT_EQ(options.files[0].animation, "a.KNX");
    EXPECT_TRUE(options.files[1].model);
    EXPECT_EQ(options.files[1].path, "m.glb");
    EXPECT_FALSE(options.files[2].model);
    EXPECT_EQ(options.files[2].animation, "2.KNX"); // no b.knx beside it

    for (const auto& [text, format] :
         {std::pair<const char*, ScreenshotFormat>{"x.png", ScreenshotPng},
          {"x.jpeg", ScreenshotJpg},
          {"x.BMP", ScreenshotBmp},
          {"x.tga", ScreenshotTga}}) {
        ASSERT_EQ(Parse({"--screenshot", text}, &options, &error), ViewerArgumentsRun) << text;
        EXPECT_EQ(options.screenshotFormat, format) << text;
    }
    ASSERT_EQ(Parse({"--bg", "0,255,51", "--up", "+Y"}, &options, &error), ViewerArgumentsRun);
    EXPECT_FLOAT_EQ(options.background[1], 1.0f);
    EXPECT_FLOAT_EQ(options.background[2], 0.2f);
    EXPECT_FALSE(options.upZ);
    EXPECT_EQ(Parse({"--frames", "3", "-h"}, &options, &error), ViewerArgumentsHelp);
}

TEST(ViewerOptionsTest, AUsageErrorNamesTheArgumentAndWhy) {
    struct Case {
        std::vector<const char*> args;
        const char*              error;
    } cases[] = {
        {{"--bogus"}, "--bogus: not an option"},
        {{"-"}, "-: not an option"},
        {{""}, "an empty file name"},
        {{"--frames"}, "--frames: needs a value"},
        {{"--frames", "0"}, "--frames: 0 is not a whole number from 1 up"},
        {{"--frames", "2147483648"}, "--frames: 2147483648 is not a whole number from 1 up"},
        {{"--frames", " 7"}, "--frames:  7 is not a whole number from 1 up"},
        {{"--screenshot", ""}, "--screenshot: an empty value is not a file name"},
        {{"--screenshot", "x.gif"}, "--screenshot: x.gif does not end in .png, .jpg, .bmp or .tga"},
        {{"--screenshot", "png"}, "--screenshot: png does not end in .png, .jpg, .bmp or .tga"},
        {{"--at", "-1"}, "--at: -1 is not a number of seconds from 0 up"},
        {{"--at", "nan"}, "--at: nan is not a number of seconds from 0 up"},
        {{"--size", "640"}, "--size: 640 is not WIDTHxHEIGHT with each from 16 to 16384"},
        {{"--size", "8x8"}, "--size: 8x8 is not WIDTHxHEIGHT with each from 16 to 16384"},
        {{"--size", "640x360x2"},
         "--size: 640x360x2 is not WIDTHxHEIGHT with each from 16 to 16384"},
        {{"--anim", "-1"}, "--anim: -1 is not an animation number from 0 up"},
        {{"--up", "+X"}, "--up: +X is not +Y or +Z"},
        {{"--view", "back"}, "--view: back is not front, top, side or iso"},
        {{"--bg", "#12345"}, "--bg: #12345 is not a colour as #rrggbb or r,g,b from 0 to 255"},
        {{"--bg", "1,2,256"}, "--bg: 1,2,256 is not a colour as #rrggbb or r,g,b from 0 to 255"},
        {{"--bg", "1,2"}, "--bg: 1,2 is not a colour as #rrggbb or r,g,b from 0 to 255"},
        {{"--fps", "0"}, "--fps: 0 is not a rate above 0 and up to 1000 frames per second"},
        {{"--turntable", "0"}, "--turntable: 0 is not a number of seconds above 0"},
        {{"a.KNX"}, "a.KNX: an animation must come right after its .MES scene"},
        {{"m.glb", "a.KNX"}, "a.KNX: an animation must come right after its .MES scene"},
        {{"a.MES", "a.KNX", "b.KNX"}, "b.KNX: an animation must come right after its .MES scene"},
        {{"--size", "16384x16385"},
         "--size: 16384x16385 is not WIDTHxHEIGHT with each from 16 to 16384"},
        {{"--size", "15x600"}, "--size: 15x600 is not WIDTHxHEIGHT with each from 16 to 16384"},
        {{"--frames", "2", "--screenshot", "x.png", "a.dae", "b.obj"},
         "--screenshot makes the pictures of one file and 2 were given: run once per file (a batch "
         "mode for many files is to come)"},
        {{"--record", "out", "a.MES", "b.obj"},
         "--record makes the pictures of one file and 2 were given: run once per file (a batch "
         "mode for many files is to come)"},
    };
    for (const Case& c : cases) {
        ViewerOptions options;
        std::string   error;
        EXPECT_EQ(Parse(c.args, &options, &error), ViewerArgumentsBad) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
