// vorn-tool decode-tga and info on TGA files: the PAM written for each image kind, refusals
// that leave no output, the header report, and files written by netpbm's encoders decoded back
// to exactly the pixels they were made from.
#include "RunTool.h"

#include "TgaBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using testing::HasSubstr;

// A decoded PAM. The fields stay zero and tupleType stays empty when the bytes are not a PAM or
// the decode failed.
struct PamImage {
    int         width = 0, height = 0, depth = 0, maxval = 0;
    std::string tupleType;
    Bytes       data;
};

// Parses a binary PAM; an empty tuple type when the header is not one.
PamImage ParsePam(const Bytes& bytes) {
    PamImage    pam;
    std::string text(bytes.begin(), bytes.end());
    // The header ends at the first "ENDHDR\n", and the pixel bytes start right after it.
    size_t      end = text.find("ENDHDR\n");
    if (text.compare(0, 3, "P7\n") != 0 || end == std::string::npos)
        return pam;
    char tuple[64] = "";
    // The fields are read in the fixed order that decode-tga and BuildPam write. A field that does
    // not match leaves its value and those after it at their defaults. %63s keeps the tuple type
    // inside the 64-byte buffer.
    std::sscanf(text.c_str(), "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %63s",
                &pam.width, &pam.height, &pam.depth, &pam.maxval, tuple);
    pam.tupleType = tuple;
    // The offset 7 skips the seven characters of "ENDHDR\n".
    pam.data.assign(bytes.begin() + static_cast<long>(end + 7), bytes.end());
    return pam;
}

// MAXVAL is always 255, so the data must hold one byte per channel. The header lines follow the
// order ParsePam expects.
Bytes BuildPam(int width, int height, int depth, const char* tupleType, const Bytes& data) {
    std::string header = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " +
                         std::to_string(height) + "\nDEPTH " + std::to_string(depth) +
                         "\nMAXVAL 255\nTUPLTYPE " + tupleType + "\nENDHDR\n";
    Bytes bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

bool Exists(const char* path) {
    struct stat info;
    // The path counts as existing when stat succeeds on it. The refusal tests use this to show
    // that no output was left.
    return stat(path, &info) == 0;
}

TgaHeader Header(uint8_t type, uint16_t width, uint16_t height, uint8_t depth) {
    TgaHeader h;
    h.imageType = type;
    h.width = width;
    h.height = height;
    h.depth = depth;
    // Descriptor bit 5 (32) means top row first, as the info report below prints for 0x20. This
    // lets pixels in the cases be listed in reading order.
    h.descriptor = 32;
    return h;
}

TEST(ToolTga, DecodeUsage) {
    ToolResult help = RunTool({"decode-tga", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("usage: vorn-tool decode-tga IN.tga OUT.pam"));
    EXPECT_THAT(RunTool({"--help"}).out, HasSubstr("decode-tga"));

    // Each wrong argument count exits with 2: none, only the input, or one argument too many.
    ToolResult none = RunTool({"decode-tga"});
    EXPECT_EQ(none.status, 2);
    EXPECT_THAT(none.err, HasSubstr("missing IN.tga and OUT.pam"));
    EXPECT_EQ(RunTool({"decode-tga", "a.tga"}).status, 2);
    EXPECT_EQ(RunTool({"decode-tga", "a.tga", "b.pam", "c"}).status, 2);
}

TEST(ToolTga, DecodeWritesEachKindAsPam) {
    TgaHeader mapped = Header(1, 2, 1, 8);
    mapped.colorMapType = 1;
    mapped.colorMapLength = 2;
    mapped.colorMapEntrySize = 24;
    struct Case {
        const char* what;
        Bytes       file;
        const char* tupleType;
        int         depth;
        Bytes       data;
    } cases[] = {
        {"24-bit", BuildTga(Header(2, 2, 1, 24), {1, 2, 3, 4, 5, 6}), "RGB", 3, {3, 2, 1, 6, 5, 4}},
        {"16-bit", BuildTga(Header(2, 1, 1, 16), {0x00, 0x7C}), "RGB", 3, {248, 0, 0}},
        {"32-bit",
         BuildTga(Header(10, 2, 1, 32), {0x81, 1, 2, 3, 4}),
         "RGB_ALPHA",
         4,
         {3, 2, 1, 4, 3, 2, 1, 4}},
        {"grey", BuildTga(Header(3, 2, 1, 8), {9, 8}), "GRAYSCALE", 1, {9, 8}},
        {"colour-mapped",
         BuildTga(mapped, {10, 20, 30, 40, 50, 60, 1, 0}),
         "RGB",
         3,
         {60, 50, 40, 30, 20, 10}},
    };
    for (const Case& c : cases) {
        TempFile   in(c.file, ".tga"), out(".pam");
        ToolResult result = RunTool({"decode-tga", in.Path(), out.Path()});
        ASSERT_EQ(result.status, 0) << c.what << ": " << result.err;
        EXPECT_EQ(result.err, "");
        PamImage pam = ParsePam(out.ReadAll());
        EXPECT_EQ(pam.tupleType, c.tupleType) << c.what;
        EXPECT_EQ(pam.depth, c.depth) << c.what;
        EXPECT_EQ(pam.maxval, 255) << c.what;
        EXPECT_EQ(pam.data, c.data) << c.what;
    }
}

TEST(ToolTga, RefusedFilesAreNamedWithTheReasonAndWriteNothing) {
    // A 4 x 4 24-bit image needs 48 pixel bytes, but the file has only 20.
    Bytes cut = BuildTga(Header(2, 4, 4, 24), Bytes(20, 7));
    // 0x03 is a raw packet of 4 pixels, which needs 12 bytes, but only 9 follow. The data ends
    // inside the fourth pixel.
    Bytes rleCut = BuildTga(Header(10, 4, 1, 24), {0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    struct Case {
        Bytes       file;
        const char* reason;
    } cases[] = {
        {BuildTga(Header(4, 1, 1, 24), {1, 2, 3}), "image type 4 is not supported"},
        {BuildTga(Header(2, 1, 1, 15), {1, 2}), "pixel depth 15"},
        {BuildTga(Header(2, 1, 1, 8), {1}), "true-colour image of depth 8"},
        {BuildTga(Header(3, 1, 1, 16), {1, 2}), "grey image of depth 16"},
        {BuildTga(Header(1, 1, 1, 8), {1}), "without a colour map"},
        {BuildTga(Header(2, 65535, 65535, 32), {}), "1 GiB"},
        {cut, "the file ends before its 16 pixels"},
        {rleCut, "the pixel data ends before the last pixel"},
        {Bytes{1, 2, 3}, "shorter than the 18-byte header"},
    };
    for (const Case& c : cases) {
        TempFile    in(c.file, ".tga");
        // The output path sits beside the input and is never created beforehand. If it exists
        // afterwards, the tool must have written it.
        std::string out = std::string(in.Path()) + ".pam";
        ToolResult  result = RunTool({"decode-tga", in.Path(), out});
        EXPECT_EQ(result.status, 1) << c.reason;
        // rfind at position 0 returning 0 means the error line starts with "vorn-tool: " and the
        // input path.
        EXPECT_EQ(result.err.rfind(std::string("vorn-tool: ") + in.Path() + ": ", 0), 0u)
            << result.err;
        EXPECT_THAT(result.err, HasSubstr(c.reason));
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(Exists(out.c_str())) << c.reason;
    }
    // A missing input file also fails with status 1 and "cannot open".
    ToolResult missing = RunTool({"decode-tga", "/nonexistent/a.tga", "/tmp/never.pam"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("/nonexistent/a.tga: cannot open"));
}

// A PAM that cannot be written in full (here past a file size limit, as on a full disk) leaves
// the old OUT.pam as it was and no temporary file beside it, and says why.
TEST(ToolTga, AFailedWriteKeepsTheOldOutput) {
    namespace fs = std::filesystem;
    // A fresh directory from mkdtemp means the listing below sees only what the tool left there.
    char pattern[] = "/tmp/vorn-decode-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path    dir = pattern;
    TempFile    in(BuildTga(Header(2, 64, 64, 24), Bytes(64 * 64 * 3, 5)), ".tga");
    std::string out = (dir / "out.pam").string();
    // The three bytes "old" stand in for an earlier output; the test checks below that they
    // survive the failed write.
    FILE*       old = std::fopen(out.c_str(), "wb");
    ASSERT_NE(old, nullptr);
    std::fputs("old", old);
    std::fclose(old);
    // The 4096 passed to RunTool is the file size limit. 64 x 64 x 3 = 12288 pixel bytes cannot
    // fit under it, so the write fails with EFBIG.
    ToolResult result = RunTool({"decode-tga", in.Path(), out}, 4096);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "vorn-tool: " + out + ": cannot write (" + std::strerror(EFBIG) + ")\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // The directory must hold only out.pam: no leftover temporary file.
    EXPECT_EQ(names, std::vector<std::string>{"out.pam"});
    // The old output keeps its size of 3 bytes, the length of "old".
    EXPECT_EQ(fs::file_size(out), 3u);
    EXPECT_EQ(RunTool({"decode-tga", in.Path(), out}).status, 0); // without the limit it fits
    EXPECT_GT(fs::file_size(out), 4096u);
    fs::remove_all(dir);
}

TEST(ToolTga, InfoPrintsTheHeaderAndTheFormat) {
    // This is a run-length colour-mapped image (type 9), 3 x 2, with two 24-bit map entries.
    TgaHeader h = Header(9, 3, 2, 8);
    h.idLength = 4;
    h.colorMapType = 1;
    h.colorMapLength = 2;
    h.colorMapEntrySize = 24;
    // The first six data bytes form the colour map. 0x85 is a run of 6 pixels of index 1, filling
    // all 3 x 2 pixels, so the data size is 6 one-byte indices.
    TempFile   file(BuildTga(h, {1, 2, 3, 4, 5, 6, 0x85, 1}), ".TGA");
    ToolResult result = RunTool({"info", file.Path()});
    EXPECT_EQ(result.status, 0) << result.err;
    for (const char* line :
         {"identification length: 4\n", "colour map type: 1\n",
          "image type: 9 (colour-mapped, run-length)\n",
          "colour map: first 0, length 2, entry size 24\n", "size: 3 x 2\n", "pixel depth: 8\n",
          "descriptor: 0x20 (top row first, left to right, alpha bits 0)\n",
          "format: ImageFormatIndexed\n", "data size: 6 bytes\n"})
        EXPECT_THAT(result.out, HasSubstr(line));

    // info still prints the header for a file the decoder refuses. It reports "format: none",
    // exits with 1 and gives the reason on stderr.
    TempFile   bad(BuildTga(Header(2, 1, 1, 8), {1}), ".tga");
    ToolResult refused = RunTool({"info", bad.Path()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.out, HasSubstr("format: none\n"));
    EXPECT_THAT(refused.err, HasSubstr("true-colour image of depth 8"));
}

// netpbm's encoders write the files; decode-tga must give back exactly the pixels they were
// made from (16-bit output is left out: its channels widen differently by design).
class NetpbmFiles : public testing::Test {
protected:
    void SetUp() override {
        // A missing pamtotga fails the test rather than skipping it.
        if (std::system("command -v pamtotga >/dev/null 2>&1") != 0)
            FAIL() << "pamtotga not found: install netpbm (scripts/debian-packages.txt)";
    }

    // Encodes the PAM with pamtotga and the options, decodes it with decode-tga, returns the PAM.
    PamImage RoundTrip(const Bytes& pam, const std::string& options, std::string* err) {
        TempFile    in(pam, ".pam"), tga(".tga"), out(".pam");
        // pamtotga's stderr is discarded. A failure shows only through its exit status, which is
        // then reported through err.
        std::string command =
            "pamtotga " + options + " " + in.Path() + " > " + tga.Path() + " 2>/dev/null";
        if (std::system(command.c_str()) != 0) {
            *err = "pamtotga failed: " + command;
            // The empty PamImage has an empty tupleType, which is how callers detect a failed
            // round trip.
            return {};
        }
        ToolResult result = RunTool({"decode-tga", tga.Path(), out.Path()});
        *err = result.err;
        // When decode-tga fails, err still holds its message, so a test can check the reason.
        return result.status == 0 ? ParsePam(out.ReadAll()) : PamImage{};
    }
};

// W x H = 851 pixels.
const int W = 37, H = 23;

// Colours from a set of 40 in horizontal runs of varying length, so that both run-length packet
// kinds and a colour map of fewer than 256 entries occur.
Bytes ColourPixels(int channels) {
    Bytes data;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // i cycles through 40 colour indices. x / (1 + y % 4) repeats each value for 1 to 4
            // pixels, depending on the row. For example, on row 3 every value covers 4 pixels.
            int i = (x / (1 + y % 4) + y * 7) % 40;
            // 37 is odd, so i * 37 % 256 already differs for each of the 40 indices. The colours
            // are therefore 40 distinct values, under a 256-entry map.
            data.push_back(static_cast<uint8_t>(i * 37 % 256));
            data.push_back(static_cast<uint8_t>(i * 91 % 256));
            data.push_back(static_cast<uint8_t>(i * 53 % 256));
            if (channels == 4)
                data.push_back(static_cast<uint8_t>((x * y * 5 + 3) % 256));
        }
    }
    return data;
}

TEST_F(NetpbmFiles, TrueColourColourMappedAndIdentification) {
    Bytes rgb = ColourPixels(3);
    Bytes pam = BuildPam(W, H, 3, "RGB", rgb);
    for (const char* options :
         {"-rgb", "-rgb -norle", "-cmap", "-cmap -norle", "-rgb -name vornpicture"}) {
        std::string err;
        PamImage    out = RoundTrip(pam, options, &err);
        EXPECT_EQ(out.tupleType, "RGB") << options << ": " << err;
        EXPECT_EQ(out.width, W);
        EXPECT_EQ(out.height, H);
        // The pixels must match byte for byte, through the colour map as well.
        EXPECT_TRUE(out.data == rgb) << options;
    }
}

TEST_F(NetpbmFiles, AlphaAndGrey) {
    Bytes rgba = ColourPixels(4);
    for (const char* options : {"-rgb", "-rgb -norle"}) {
        std::string err;
        PamImage    out = RoundTrip(BuildPam(W, H, 4, "RGB_ALPHA", rgba), options, &err);
        EXPECT_EQ(out.tupleType, "RGB_ALPHA") << options << ": " << err;
        EXPECT_TRUE(out.data == rgba) << options;
    }
    Bytes grey;
    for (int i = 0; i < W * H; ++i)
        grey.push_back(static_cast<uint8_t>(i / 5 * 3));
    for (const char* options : {"-mono", "-mono -norle"}) {
        std::string err;
        PamImage    out = RoundTrip(BuildPam(W, H, 1, "GRAYSCALE", grey), options, &err);
        EXPECT_EQ(out.tupleType, "GRAYSCALE") << options << ": " << err;
        EXPECT_TRUE(out.data == grey) << options;
    }
}

TEST_F(NetpbmFiles, FifteenBitColourMapsAreRefused) {
    std::string err;
    // -cmap16 writes 15-bit colour map entries. decode-tga refuses them, so RoundTrip returns an
    // empty image and err holds the reason.
    PamImage    out = RoundTrip(BuildPam(W, H, 3, "RGB", ColourPixels(3)), "-cmap16", &err);
    EXPECT_EQ(out.tupleType, "");
    EXPECT_THAT(err, HasSubstr("colour map entries of 15 bits (only 24)"));
}

} // namespace
