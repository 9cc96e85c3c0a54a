// CFileStream: modes, strings, bytes, positions.
#include "io/FileStream.h"

#include "support/TempFile.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(FileStream, StartsClosed) {
    CFileStream stream;
    EXPECT_EQ(stream.file, nullptr);
    stream.Close(); // closing a closed stream does nothing
    EXPECT_EQ(stream.file, nullptr);
}

TEST(FileStream, OpenModes) {
    TempFile    missing;
    CFileStream stream;
    EXPECT_FALSE(stream.Open(missing.Path(), FileModeRead));
    EXPECT_EQ(stream.file, nullptr);
    EXPECT_FALSE(stream.Open(missing.Path(), FileModeUpdate));
    EXPECT_FALSE(stream.Open(missing.Path(), static_cast<FileMode>(7)));
    ASSERT_TRUE(stream.Open(missing.Path(), FileModeWrite)); // creates it
    stream.Close();
    EXPECT_TRUE(stream.Open(missing.Path(), FileModeUpdate));
}

TEST(FileStream, ReadStringAddsTheTerminatingZero) {
    TempFile    file(Bytes{4, 'R', 'I', 'F', 'F', 0});
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path(), FileModeRead));
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(stream.ReadString(buffer), 4);
    EXPECT_STREQ(buffer, "RIFF");
    EXPECT_EQ(stream.ReadString(buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(FileStream, ShortStringKeepsTheLengthAndTerminatesAfterIt) {
    TempFile    file(Bytes{5, 'a', 'b'});
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path(), FileModeRead));
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(stream.ReadString(buffer), 5);
    EXPECT_EQ(std::string(buffer, 6), std::string("abxxx") + '\0');
    EXPECT_EQ(stream.ReadString(buffer), 0); // at the end: an empty text
}

TEST(FileStream, WriteStringRoundTrips) {
    struct Case {
        const char* text;
        Bytes       expected;
    };
    const Case cases[] = {
        {"", {0}},
        {nullptr, {0}},
        {"abc", {3, 'a', 'b', 'c'}},
    };
    for (const Case& c : cases) {
        TempFile    file;
        CFileStream stream;
        ASSERT_TRUE(stream.Open(file.Path(), FileModeWrite));
        EXPECT_EQ(stream.WriteString(c.text), static_cast<int32_t>(c.expected[0]));
        stream.Close();
        EXPECT_EQ(file.ReadAll(), c.expected);
    }
    TempFile    file(Bytes{3, 'a', 'b', 'c'});
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path(), FileModeRead));
    char buffer[256];
    stream.ReadString(buffer);
    EXPECT_STREQ(buffer, "abc");
}

TEST(FileStream, LongTextKeepsItsLengthModulo256) {
    std::string text(300, 'q');
    TempFile    file;
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path(), FileModeWrite));
    EXPECT_EQ(stream.WriteString(text.c_str()), 300 % 256);
    stream.Close();
    EXPECT_EQ(file.ReadAll().size(), 1u + 300 % 256);
}

TEST(FileStream, ReadCountsWholeElements) {
    TempFile    file(Bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 0});
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path(), FileModeRead));
    int32_t values[3] = {0, 0, 0};
    EXPECT_EQ(stream.Read(values, 4, 3), 2);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
}

TEST(FileStream, BytesAndTheEndOfTheFile) {
    TempFile    file;
    CFileStream out;
    ASSERT_TRUE(out.Open(file.Path(), FileModeWrite));
    EXPECT_EQ(out.WriteByte(0x1FF), 0xFF); // the low eight bits
    EXPECT_EQ(out.WriteByte(0), 0);
    out.Close();

    CFileStream in;
    ASSERT_TRUE(in.Open(file.Path(), FileModeRead));
    EXPECT_EQ(in.ReadByte(), 0xFF);
    EXPECT_EQ(in.ReadByte(), 0);
    EXPECT_EQ(in.ReadByte(), -1);
    EXPECT_EQ(in.ReadByte(), -1);
}

TEST(FileStream, SeekAndTell) {
    TempFile    file(Bytes(20, 7));
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path(), FileModeRead));
    EXPECT_EQ(stream.Seek(3, 0), 0);
    EXPECT_EQ(stream.Seek(5, 1), 0);
    EXPECT_EQ(stream.Tell(), 8);
    EXPECT_EQ(stream.Seek(-2, 2), 0);
    EXPECT_EQ(stream.Tell(), 18);
    EXPECT_NE(stream.Seek(-100, 1), 0);
    EXPECT_NE(stream.Seek(0, 9), 0);
}

TEST(FileStream, BytesLeftCountsFromThePositionAndKeepsIt) {
    TempFile    file(Bytes{1, 2, 3, 4, 5});
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path(), FileModeRead));
    EXPECT_EQ(BytesLeft(&stream), 5);
    EXPECT_EQ(stream.ReadByte(), 1);
    EXPECT_EQ(stream.ReadByte(), 2);
    EXPECT_EQ(BytesLeft(&stream), 3);
    EXPECT_EQ(stream.ReadByte(), 3); // read on from where it was
    ASSERT_EQ(stream.Seek(0, 2), 0);
    EXPECT_EQ(BytesLeft(&stream), 0);
}

// Only a file opened for reading alone keeps its size from Open; one open for update follows its
// growth, and a stream opened again takes the new size.
TEST(FileStream, BytesLeftFollowsAFileThatGrowsUnderUpdate) {
    TempFile    file(Bytes{1, 2, 3});
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path(), FileModeRead));
    EXPECT_EQ(BytesLeft(&stream), 3);
    stream.Close();
    ASSERT_TRUE(stream.Open(file.Path(), FileModeUpdate));
    ASSERT_EQ(stream.Seek(0, 2), 0);
    EXPECT_EQ(stream.WriteByte(4), 4);
    EXPECT_EQ(stream.WriteByte(5), 5);
    ASSERT_EQ(stream.Seek(0, 0), 0); // the seek writes the bytes out
    EXPECT_EQ(BytesLeft(&stream), 5);
    stream.Close();
    ASSERT_TRUE(stream.Open(file.Path(), FileModeRead));
    EXPECT_EQ(stream.ReadByte(), 1);
    EXPECT_EQ(BytesLeft(&stream), 4);
}

TEST(FileStream, UpdateModeReadsAndWrites) {
    TempFile    file(Bytes{1, 2, 3});
    CFileStream stream;
    ASSERT_TRUE(stream.Open(file.Path(), FileModeUpdate));
    EXPECT_EQ(stream.ReadByte(), 1);
    stream.Seek(0, 1); // a seek between a read and a write, as stdio asks
    EXPECT_EQ(stream.WriteByte(9), 9);
    stream.Close();
    EXPECT_EQ(file.ReadAll(), (Bytes{1, 9, 3}));
}

TEST(FileStream, DestroyingAnOpenStreamClosesItsFile) {
    TempFile file;
    {
        CFileStream stream;
        ASSERT_TRUE(stream.Open(file.Path(), FileModeWrite));
        stream.WriteByte('z');
    } // the buffered byte is flushed when the file closes
    EXPECT_EQ(file.ReadAll(), Bytes{'z'});
}

} // namespace
