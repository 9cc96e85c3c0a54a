// Splitting a fuzz input into the files a loader opens, and joining files into one input.
#include "FuzzFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters of a string into a byte vector.
Bytes B(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// name=body pairs of a split, for comparison.
std::vector<std::string> Split(const std::string& input) {
    // "2.MES" names the part before the first marker, and each part is rendered as name=body so a
    // whole split compares as one vector.
    Bytes                    bytes = B(input);
    std::vector<std::string> parts;
    for (const FuzzFile& file : SplitInput(bytes.data(), bytes.size(), "2.MES"))
        parts.push_back(file.name + "=" +
                        std::string(reinterpret_cast<const char*>(file.data), file.size));
    return parts;
}

// A marker is a newline, then "--file:", a name and a newline; the newline that opens a marker
// ends the previous body and is not part of it.
TEST(FuzzFiles, SplitsAtEveryMarker) {
    struct Case {
        std::string              input;
        std::vector<std::string> parts;
    } cases[] = {
        {"", {"2.MES="}},
        {"scene", {"2.MES=scene"}},
        {"scene\n--file:A.TGA\ntga", {"2.MES=scene", "A.TGA=tga"}},
        {"s\n--file:A.TGA\n\n--file:2.KNX\nk", {"2.MES=s", "A.TGA=", "2.KNX=k"}},
        // The name's own newline opens the next marker: an empty file.
        {"s\n--file:A.TGA\n--file:B.TGA\nb", {"2.MES=s", "A.TGA=", "B.TGA=b"}},
        {"s\n--file:A.TGA", {"2.MES=s", "A.TGA="}}, // no newline after the name
        {"s\n--file:\nx", {"2.MES=s"}},             // no name
        {"s\n--file:../up\nx\n--file:ok\ny", {"2.MES=s", "ok=y"}},
        {"s\n--file:..\nx", {"2.MES=s"}},
        {"s\n--file:a b\nx", {"2.MES=s"}},
        {"s\n--file:" + std::string(81, 'n') + "\nx", {"2.MES=s"}},
        {"line\n--fil:A\nx", {"2.MES=line\n--fil:A\nx"}},
    };
    // Rejected names (empty, "..", "../up", containing a space, or 81 characters long) drop both
    // the marker and its body; "--fil:" is no marker and stays in the body.
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.input), c.parts) << c.input;
}

TEST(FuzzFiles, JoinIsTheInverseOfSplit) {
    // Both bodies hold zero bytes, newlines, 0xFF and a trailing "--", and the empty 2.KNX must
    // come back with size 0, so joining must keep arbitrary bytes through a split.
    Bytes                 scene = {4, 'R', 'I', 'F', 'F', 0, '\n', 0xFF};
    Bytes                 tga = {0, 0, 2, '\n', '-', '-'};
    Bytes                 joined = JoinInput(scene, {{"STEEL.TGA", tga}, {"2.KNX", {}}});
    std::vector<FuzzFile> files = SplitInput(joined.data(), joined.size(), "2.MES");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(Bytes(files[0].data, files[0].data + files[0].size), scene);
    EXPECT_EQ(files[1].name, "STEEL.TGA");
    EXPECT_EQ(Bytes(files[1].data, files[1].data + files[1].size), tga);
    EXPECT_EQ(files[2].name, "2.KNX");
    EXPECT_EQ(files[2].size, 0u);
}

} // namespace
