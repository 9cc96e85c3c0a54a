// vorn-tool: usage, and info on keyframe files good and bad.
#include "RunTool.h"

#include "KnxBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;

TEST(Tool, UsageAndItsExitCodes) {
    // With no arguments the tool prints its usage on stderr and exits with 2, the status every
    // argument error below shares. Help requests exit with 0 and print to stdout instead.
    ToolResult none = RunTool({});
    EXPECT_EQ(none.status, 2);
    EXPECT_THAT(none.err, HasSubstr("usage: vorn-tool"));

    ToolResult help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("info"));

    ToolResult unknown = RunTool({"frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_THAT(unknown.err, HasSubstr("unknown command 'frobnicate'"));

    ToolResult infoHelp = RunTool({"info", "--help"});
    EXPECT_EQ(infoHelp.status, 0);
    EXPECT_THAT(infoHelp.out, HasSubstr("usage: vorn-tool info"));

    // A missing file argument counts as an argument error (2), not as a file error (1).
    ToolResult missingArgument = RunTool({"info"});
    EXPECT_EQ(missingArgument.status, 2);
    EXPECT_THAT(missingArgument.err, HasSubstr("missing FILE"));
}

TEST(Tool, InfoPrintsTheAnimation) {
    // root's parent -1 and arm's parent 0 come back in the per-track lines. Each track has two
    // keys, matching the frame count 2 given to BuildKnx.
    std::vector<KnxTrack> tracks = {{"root", -1, {MakeKey(0), MakeKey(1)}},
                                    {"arm", 0, {MakeKey(2), MakeKey(3)}}};
    // The reserved value 0x1234 must come back padded to eight hex digits.
    TempFile              file(BuildKnx(tracks, 2, "RIFF", 100, 0x1234), ".KNX");
    ToolResult            result = RunTool({"info", file.Path()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("nodes: 2\n"));
    EXPECT_THAT(result.out, HasSubstr("frames: 2\n"));
    EXPECT_THAT(result.out, HasSubstr("reserved: 0x00001234\n"));
    EXPECT_THAT(result.out, HasSubstr("track 0: name \"root\" parent -1\n"));
    EXPECT_THAT(result.out, HasSubstr("track 1: name \"arm\" parent 0\n"));
    EXPECT_EQ(result.err, "");
}

TEST(Tool, InfoNamesTheFileAndTheProblem) {
    std::vector<KnxTrack> tracks = {{"root", -1, {MakeKey(0)}}, {"arm", 0, {MakeKey(2)}}};
    std::vector<uint8_t>  good = BuildKnx(tracks, 1);
    auto                  badParent = tracks;
    // Parent 3 points past the only two tracks, so the report must also name track 1, the track
    // that holds it.
    badParent[1].parent = 3;
    std::vector<uint8_t> negative = good;
    // The expected message shows that bytes 9 to 12 hold the node count: all four set to 0xFF read
    // as -1.
    negative[9] = 0xFF, negative[10] = 0xFF, negative[11] = 0xFF, negative[12] = 0xFF;
    auto longName = tracks;
    // The report gives the name's length, 90, rather than the name itself.
    longName[0].name = std::string(90, 'x');

    struct Case {
        std::vector<uint8_t> bytes;
        const char*          problem;
    };
    const Case cases[] = {
        {BuildKnx(tracks, 1, "RIFX"), "bad tag \"RIFX\""},
        {BuildKnx(tracks, 1, "RIFF", 101), "bad version 101"},
        {std::vector<uint8_t>(good.begin(), good.end() - 3), "truncated at byte 91"},
        {BuildKnx(badParent, 1), "bad parent 3 at track 1"},
        {negative, "negative node count -1"},
        {BuildKnx(longName, 1), "name of track 0 is 90 characters long"},
    };
    // Every bad file must give status 1 and one stderr line naming both the path and the problem.
    // Stdout must stay empty, so no partial report escapes before the error.
    for (const Case& c : cases) {
        TempFile   file(c.bytes, ".KNX");
        ToolResult result = RunTool({"info", file.Path()});
        EXPECT_EQ(result.status, 1) << c.problem;
        EXPECT_THAT(result.err, HasSubstr(file.Path())) << c.problem;
        EXPECT_THAT(result.err, HasSubstr(c.problem));
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, "");
    }

    // A path that cannot be opened also fails with status 1, and the message says it cannot be
    // opened.
    ToolResult missing = RunTool({"info", "/nonexistent/2.KNX"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("/nonexistent/2.KNX: cannot open"));
}

} // namespace
