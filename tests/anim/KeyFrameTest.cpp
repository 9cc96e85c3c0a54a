// CKeyFrame and CNodeKey: loading .KNX files, refusing malformed ones, and the playback clock.
#include "anim/KeyFrame.h"
#include "anim/NodeKey.h"

#include "KnxBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Bytes = std::vector<uint8_t>;

bool LoadBytes(const Bytes& bytes, CKeyFrame* animation) {
    TempFile file(bytes, ".KNX");
    return animation->Load(file.Path());
}

std::vector<KnxTrack> ThreeTracks(uint32_t frames) {
    std::vector<KnxTrack> tracks = {{"root", -1, {}}, {"arm", 0, {}}, {"hand", 1, {}}};
    for (size_t t = 0; t < tracks.size(); ++t)
        for (uint32_t k = 0; k < frames; ++k)
            tracks[t].keys.push_back(MakeKey(static_cast<float>(10 * t + k)));
    return tracks;
}

TEST(NodeKey, StartsAsARootWithoutKeys) {
    CNodeKey track;
    EXPECT_EQ(track.GetParent(), -1);
    EXPECT_EQ(track.GetKeys(), nullptr);
    EXPECT_EQ(track.GetName(), nullptr);
}

TEST(KeyFrame, StartsEmpty) {
    CKeyFrame animation;
    EXPECT_EQ(animation.GetNodeCount(), 0);
    EXPECT_EQ(animation.GetTracks(), nullptr);
    EXPECT_EQ(animation.GetFrameCount(), 0u);
    EXPECT_EQ(animation.GetCurrentFrame(), 0.0f);
    EXPECT_EQ(animation.framesPerSecond, 30.0f);
}

TEST(KeyFrame, SmallestFileHasNoTracks) {
    Bytes bytes = BuildKnx({}, 7);
    ASSERT_EQ(bytes.size(), 21u);
    TempFile  file(bytes, ".KNX");
    CKeyFrame animation;
    ASSERT_TRUE(animation.Load(file.Path()));
    EXPECT_STREQ(animation.GetName(), file.Path());
    EXPECT_EQ(animation.GetNodeCount(), 0);
    EXPECT_EQ(animation.GetFrameCount(), 7u);
    EXPECT_EQ(animation.reserved, 0xCAFEu);
}

TEST(KeyFrame, TheEightyFiveByteExample) {
    std::vector<KnxTrack> tracks = {{"abc", -1, {MakeKey(1), MakeKey(2)}}};
    Bytes                 bytes = BuildKnx(tracks, 2);
    ASSERT_EQ(bytes.size(), 85u);
    CKeyFrame animation;
    ASSERT_TRUE(LoadBytes(bytes, &animation));
    ASSERT_EQ(animation.GetNodeCount(), 1);
    const CNodeKey& track = animation.GetTracks()[0];
    EXPECT_STREQ(track.GetName(), "abc");
    EXPECT_EQ(track.GetParent(), -1);
    EXPECT_EQ(std::memcmp(track.GetKeys(), tracks[0].keys.data(), 2 * sizeof(PoseKey)), 0);
}

TEST(KeyFrame, TracksKeepTheirNamesParentsAndKeys) {
    auto      tracks = ThreeTracks(4);
    CKeyFrame animation;
    ASSERT_TRUE(LoadBytes(BuildKnx(tracks, 4), &animation));
    ASSERT_EQ(animation.GetNodeCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const CNodeKey& track = animation.GetTracks()[i];
        EXPECT_STREQ(track.className, "CNodeKey");
        EXPECT_EQ(track.GetName(), tracks[i].name);
        EXPECT_EQ(track.GetParent(), tracks[i].parent);
        EXPECT_EQ(track.GetKeys()[3].position.x, tracks[i].keys[3].position.x);
    }
}

TEST(KeyFrame, TracksWithoutFramesFollowEachOtherDirectly) {
    auto      tracks = ThreeTracks(0);
    CKeyFrame animation;
    ASSERT_TRUE(LoadBytes(BuildKnx(tracks, 0), &animation));
    EXPECT_EQ(animation.GetNodeCount(), 3);
    EXPECT_STREQ(animation.GetTracks()[2].GetName(), "hand");
    EXPECT_EQ(animation.GetTracks()[2].GetParent(), 1);
}

TEST(KeyFrame, HeaderRules) {
    struct Case {
        const char* tag;
        int32_t     version;
        bool        loads;
    };
    const Case cases[] = {
        {"RIFF", 100, true},  {"RIFFX", 100, true}, // a longer tag that begins with RIFF
        {"RIFX", 100, false}, {"riff", 100, false}, {"RIF", 100, false},
        {"", 100, false},     {"RIFF", 101, false}, {"RIFF", 99, false},
    };
    for (const Case& c : cases) {
        CKeyFrame animation;
        EXPECT_EQ(LoadBytes(BuildKnx(ThreeTracks(2), 2, c.tag, c.version), &animation), c.loads)
            << c.tag << " " << c.version;
        if (c.loads) {
            EXPECT_EQ(animation.GetNodeCount(), 3); // fields after a long tag start later
        }
    }
}

TEST(KeyFrame, MissingFileIsRefused) {
    TempFile  missing(".KNX");
    CKeyFrame animation;
    EXPECT_FALSE(animation.Load(missing.Path()));
}

TEST(KeyFrame, EveryTruncationIsRefused) {
    Bytes whole = BuildKnx(ThreeTracks(2), 2);
    for (size_t size = 0; size < whole.size(); ++size) {
        CKeyFrame animation;
        EXPECT_FALSE(LoadBytes(Bytes(whole.begin(), whole.begin() + size), &animation))
            << "cut at " << size;
    }
}

// Writes a word over the header field at the given offset.
Bytes Patched(Bytes bytes, size_t offset, int32_t value) {
    std::memcpy(&bytes[offset], &value, 4);
    return bytes;
}

TEST(KeyFrame, MalformedFilesAreRefused) {
    Bytes good = BuildKnx(ThreeTracks(2), 2);
    auto  tracks = ThreeTracks(2);
    auto  withParent = [&](int track, int32_t parent) {
        auto copy = tracks;
        copy[track].parent = parent;
        return BuildKnx(copy, 2);
    };
    auto withName = [&](size_t length) {
        auto copy = tracks;
        copy[1].name = std::string(length, 'n');
        return BuildKnx(copy, 2);
    };
    struct Case {
        const char* what;
        Bytes       bytes;
    };
    const Case cases[] = {
        {"negative node count", Patched(good, 9, -1)},
        {"node count beyond the file", Patched(good, 9, 0x7FFFFFFF)},
        {"one node too many", Patched(good, 9, 4)},
        {"frame count beyond the file", Patched(good, 17, 1000)},
        {"frame count whose keys overflow", Patched(good, 17, -1)},
        {"root's parent is itself", withParent(0, 0)},
        {"parent below -1", withParent(1, -2)},
        {"parent is a later track", withParent(1, 2)},
        {"parent is the track itself", withParent(2, 2)},
        {"name of 80 characters", withName(80)},
        {"name of 255 characters", withName(255)},
    };
    for (const Case& c : cases) {
        CKeyFrame animation;
        EXPECT_FALSE(LoadBytes(c.bytes, &animation)) << c.what;
    }
    CKeyFrame longest;
    EXPECT_TRUE(LoadBytes(withName(79), &longest));
}

TEST(KeyFrame, AFailedTrackFailsTheLoadAndReleaseFreesEveryTrack) {
    auto tracks = ThreeTracks(2);
    tracks[1].parent = 5;
    CKeyFrame animation;
    ASSERT_FALSE(LoadBytes(BuildKnx(tracks, 2), &animation));
    ASSERT_NE(animation.GetTracks(), nullptr);
    EXPECT_STREQ(animation.GetTracks()[0].GetName(), "root");
    animation.Release();
    EXPECT_EQ(animation.GetTracks(), nullptr);
    EXPECT_EQ(animation.GetName(), nullptr);
    EXPECT_EQ(animation.GetNodeCount(), 3); // counts keep their values
    animation.Release();
}

// A loaded animation with the given frame count, its clock at start.
struct Clock {
    explicit Clock(uint32_t frames, float start) {
        animation.frameCount = frames;
        animation.currentFrame = start;
    }
    float Advance(float seconds) {
        animation.Advance(seconds);
        return animation.GetCurrentFrame();
    }
    CKeyFrame animation;
};

TEST(KeyFrame, AdvanceMovesAndWrapsTheClock) {
    struct Case {
        uint32_t frames;
        float    start, seconds, expected;
    };
    const Case cases[] = {
        {31, 0.0f, 0.1f, 3.0f}, {31, 29.5f, 0.05f, 1.0f},  {31, 28.5f, 0.05f, 0.0f},
        {31, 0.0f, 5.0f, 3.0f}, {31, 4.0f, 0.0f, 4.0f},    {31, 0.0f, 1.0f / 30, 1.0f},
        {2, 0.0f, 0.02f, 0.6f}, {2, 0.6f, 0.02f, 0.2f},    {1, 0.0f, 0.05f, 0.0f},
        {0, 5.0f, 0.05f, 0.0f}, {31, 1.0f, -0.05f, 29.5f},
    };
    for (const Case& c : cases) {
        Clock clock(c.frames, c.start);
        EXPECT_NEAR(clock.Advance(c.seconds), c.expected, 1e-5f)
            << c.frames << " frames from " << c.start << " by " << c.seconds;
    }
}

TEST(KeyFrame, TwoFramesStayInsideTheUnitInterval) {
    Clock clock(2, 0.0f);
    for (int i = 0; i < 1000; ++i) {
        float frame = clock.Advance(0.0137f * static_cast<float>(i % 9));
        ASSERT_GE(frame, 0.0f);
        ASSERT_LT(frame, 1.0f);
    }
}

TEST(KeyFrame, NonFiniteElapsedTimeRestartsTheClock) {
    const float values[] = {NAN, -INFINITY, -1e30f};
    for (float seconds : values) {
        Clock clock(31, 7.0f);
        float frame = clock.Advance(seconds);
        EXPECT_GE(frame, 0.0f);
        EXPECT_LT(frame, 30.0f);
    }
}

TEST(KeyFrame, AdvanceBeforeLoadStaysAtZero) {
    CKeyFrame animation;
    animation.Advance(0.1f);
    EXPECT_EQ(animation.GetCurrentFrame(), 0.0f);
}

} // namespace
