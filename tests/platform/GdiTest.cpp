// GDI on the fake backend: the call log, DIB sections, memory device contexts, object selection
// and deletion, and TextOutA's placement, colour bytes and clipping (the fake draws each
// character as a solid block, so every pixel is predictable). The composition into the bitmap is
// shared with the SDL2 backend.
#include "platform/fake/FakePlatform.h"
#include "support/Canvas.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

class GdiTest : public ::testing::Test {
protected:
    void SetUp() override { FakePlatformReset(); }
};

TEST_F(GdiTest, TheBitmapFontSetUpAndTeardownAreLoggedWithTheirArguments) {
    Canvas canvas(1024, 16, 16);
    ASSERT_NE(canvas.bits, nullptr);
    SetTextAlign(canvas.dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    SetTextColor(canvas.dc, 0x0000FFFF);
    SetMapMode(canvas.dc, MM_TEXT);
    EXPECT_TRUE(TextOutA(canvas.dc, 0, 16, "FPS: 060 and more", 8));
    GetDeviceCaps(canvas.dc, BITSPIXEL);
    GetStockObject(WHITE_BRUSH);
    EXPECT_TRUE(DeleteDC(canvas.dc));
    EXPECT_TRUE(DeleteObject(canvas.bitmap));
    EXPECT_TRUE(DeleteObject(canvas.font));
    Texts expected = {"CreateDIBSection(1024, -16, 1, 32, 0)",
                      "CreateCompatibleDC(null)",
                      "CreateFontA(16, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 4, 2, Comic Sans MS)",
                      "SelectObject(bitmap)",
                      "SelectObject(font)",
                      "SetBkMode(2)",
                      "SetBkColor(0)",
                      "SetTextAlign(0)",
                      "SetTextColor(65535)",
                      "SetMapMode(1)",
                      "TextOutA(0, 16, FPS: 060)",
                      "GetDeviceCaps(12)",
                      "GetStockObject(0)",
                      "DeleteDC",
                      "DeleteObject(bitmap)",
                      "DeleteObject(font)"};
    EXPECT_EQ(FakePlatformCalls(), expected);
}

TEST_F(GdiTest, DibSectionsAreZeroedMemoryOfTheirSizeAndBadHeadersAreRefused) {
    Canvas canvas(64, 16, 16);
    ASSERT_NE(canvas.bits, nullptr);
    for (int i = 0; i < 64 * 16 * 4; ++i)
        ASSERT_EQ(canvas.bits[i], 0) << i;
    std::memset(canvas.bits, 0xAB, 64 * 16 * 4); // the whole block is writable (ASan checks)

    struct Case {
        const char* what;
        LONG        width, height;
        WORD        planes, bitCount;
        DWORD       compression, size;
    };
    const Case cases[] = {
        {"24 bits per pixel", 8, 8, 1, 24, BI_RGB, 40},
        {"two planes", 8, 8, 2, 32, BI_RGB, 40},
        {"bit fields", 8, 8, 1, 32, 3, 40},
        {"short header", 8, 8, 1, 32, BI_RGB, 12},
        {"zero width", 0, 8, 1, 32, BI_RGB, 40},
        {"negative width", -8, 8, 1, 32, BI_RGB, 40},
        {"zero height", 8, 0, 1, 32, BI_RGB, 40},
        {"most negative height", 8, INT_MIN, 1, 32, BI_RGB, 40},
        {"16 GiB", 65536, -65536, 1, 32, BI_RGB, 40},
    };
    for (const Case& c : cases) {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{
            c.size, c.width, c.height, c.planes, c.bitCount, c.compression, 0, 0, 0, 0, 0};
        void* bits = &info;
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr)
            << c.what;
        EXPECT_EQ(bits, nullptr) << c.what;
    }
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, 8, 8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    int   section = 0;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, &section, 0), nullptr);
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST_F(GdiTest, TextIsDrawnInTheTextColourAsBlueGreenRedWithTheReservedByteZero) {
    Canvas canvas(64, 8, 8); // cells 4 pixels wide: 3 inked columns, 1 empty
    std::memset(canvas.bits, 0x77, 64 * 8 * 4);
    SetTextColor(canvas.dc, RGB(0x10, 0x80, 0xF0));
    ASSERT_TRUE(TextOutA(canvas.dc, 4, 0, "A B", 3));
    // The opaque box covers x 4..15, every row: ink in the cells of A and B, black elsewhere.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) {
            const BYTE* p = canvas.At(x, y);
            bool        inBox = x >= 4 && x < 16;
            bool        ink = inBox && (x - 4) % 4 != 3 && (x - 4) / 4 != 1;
            BYTE        expected[4] = {0x77, 0x77, 0x77, 0x77};
            if (ink)
                std::memcpy(expected, "\xF0\x80\x10\x00", 4);
            else if (inBox)
                std::memset(expected, 0, 4);
            ASSERT_EQ(std::memcmp(p, expected, 4), 0) << "x " << x << " y " << y;
        }
}

TEST_F(GdiTest, TransparentTextTouchesOnlyItsInk) {
    Canvas canvas(16, 4, 4); // cells 2 wide: 1 inked column
    std::memset(canvas.bits, 0x55, 16 * 4 * 4);
    SetBkMode(canvas.dc, TRANSPARENT);
    SetTextColor(canvas.dc, RGB(255, 0, 0));
    ASSERT_TRUE(TextOutA(canvas.dc, 0, 0, "ii", 2));
    for (int x = 0; x < 16; ++x) {
        const BYTE* p = canvas.At(x, 2);
        if (x == 0 || x == 2)
            EXPECT_EQ(std::memcmp(p, "\x00\x00\xFF\x00", 4), 0) << x;
        else
            EXPECT_EQ(std::memcmp(p, "\x55\x55\x55\x55", 4), 0) << x;
    }
}

TEST_F(GdiTest, TextIsClippedAtEveryEdgeOfTheBitmap) {
    {
        // Past the right edge: nothing wraps into the next row.
        Canvas canvas(20, 4, 8);
        SetTextColor(canvas.dc, RGB(255, 255, 255));
        ASSERT_TRUE(TextOutA(canvas.dc, 17, 0, "WWWWWWWWWWWWWWWWWWWW", 20));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 17; ++x)
                ASSERT_FALSE(canvas.Inked(x, y)) << x << ", " << y;
            EXPECT_TRUE(canvas.Inked(17, y));
            EXPECT_TRUE(canvas.Inked(19, y));
        }
    }
    {
        // Below the bottom and left of the left edge: the first cell is wholly outside.
        Canvas canvas(16, 3, 8);
        SetTextColor(canvas.dc, RGB(255, 255, 255));
        ASSERT_TRUE(TextOutA(canvas.dc, -4, 1, "AB", 2));
        EXPECT_FALSE(canvas.Inked(0, 0));
        EXPECT_TRUE(canvas.Inked(0, 1));
        EXPECT_TRUE(canvas.Inked(2, 2));
        EXPECT_FALSE(canvas.Inked(3, 2)); // B's empty column
        EXPECT_FALSE(canvas.Inked(4, 2));
    }
    {
        // Wholly outside, at the extremes of the coordinates: nothing drawn, no failure.
        Canvas canvas(16, 4, 8);
        SetTextColor(canvas.dc, RGB(255, 255, 255));
        for (int x : {INT_MIN, -100, 16, INT_MAX})
            for (int y : {INT_MIN, -8, 4, INT_MAX})
                EXPECT_TRUE(TextOutA(canvas.dc, x, y, "AB", 2)) << x << ", " << y;
        for (int i = 0; i < 16 * 4 * 4; ++i)
            ASSERT_EQ(canvas.bits[i], 0) << i;
    }
}

TEST_F(GdiTest, BottomUpBitmapsAndVerticalAlignments) {
    Canvas canvas(8, 8, 4, false); // rows run from the bottom up in memory
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    ASSERT_TRUE(TextOutA(canvas.dc, 0, 0, "A", 1));
    EXPECT_TRUE(canvas.Inked(0, 0, false));
    EXPECT_TRUE(canvas.Inked(0, 3, false));
    EXPECT_FALSE(canvas.Inked(0, 4, false));
    EXPECT_TRUE(canvas.Inked(0, 7, true) && canvas.Inked(0, 4, true)); // memory rows 4..7

    Canvas aligned(8, 16, 4);
    SetTextColor(aligned.dc, RGB(255, 255, 255));
    EXPECT_EQ(SetTextAlign(aligned.dc, TA_BOTTOM), 0u);
    ASSERT_TRUE(TextOutA(aligned.dc, 0, 8, "A", 1)); // rows 4..7
    EXPECT_EQ(SetTextAlign(aligned.dc, TA_BASELINE), static_cast<UINT>(TA_BOTTOM));
    ASSERT_TRUE(TextOutA(aligned.dc, 4, 12, "A", 1)); // baseline 3: rows 9..12
    EXPECT_FALSE(aligned.Inked(0, 3));
    EXPECT_TRUE(aligned.Inked(0, 4) && aligned.Inked(0, 7));
    EXPECT_FALSE(aligned.Inked(0, 8));
    EXPECT_FALSE(aligned.Inked(4, 8));
    EXPECT_TRUE(aligned.Inked(4, 9) && aligned.Inked(4, 12));
    EXPECT_FALSE(aligned.Inked(4, 13));
    EXPECT_EQ(SetTextAlign(aligned.dc, TA_RIGHT), GDI_ERROR);
    EXPECT_EQ(SetTextAlign(aligned.dc, TA_UPDATECP), GDI_ERROR);
}

TEST_F(GdiTest, ObjectsFollowGdiRulesOfSelectionAndDeletion) {
    Canvas canvas(8, 8, 8);
    Canvas other(8, 8, 8);
    // A bitmap lives in one memory context at a time, and never in a window's.
    EXPECT_EQ(SelectObject(other.dc, canvas.bitmap), nullptr);
    HWND window = MakeTestWindow("GDITEST", 8, 8);
    HDC  windowDC = GetDC(window);
    EXPECT_EQ(SelectObject(windowDC, other.bitmap), nullptr);
    EXPECT_FALSE(TextOutA(windowDC, 0, 0, "A", 1));
    EXPECT_FALSE(DeleteDC(windowDC));            // given back with ReleaseDC instead
    EXPECT_EQ(ReleaseDC(nullptr, canvas.dc), 0); // and a memory context with DeleteDC

    // Selected objects cannot be deleted; the previous object of the kind comes back.
    EXPECT_FALSE(DeleteObject(canvas.bitmap));
    EXPECT_FALSE(DeleteObject(canvas.font));
    HGDIOBJ firstBitmap = SelectObject(canvas.dc, other.bitmap); // other still holds it
    EXPECT_EQ(firstBitmap, nullptr);
    HGDIOBJ stockFont = GetStockObject(SYSTEM_FONT);
    EXPECT_EQ(SelectObject(canvas.dc, stockFont), canvas.font);
    EXPECT_TRUE(DeleteObject(canvas.font));
    EXPECT_FALSE(DeleteObject(canvas.font)); // gone
    EXPECT_TRUE(DeleteObject(stockFont));    // stock objects stay
    EXPECT_EQ(GetStockObject(SYSTEM_FONT), stockFont);
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_EQ(SelectObject(canvas.dc, GetStockObject(15)), nullptr); // a palette

    // After DeleteDC its objects are free.
    EXPECT_TRUE(DeleteDC(canvas.dc));
    EXPECT_FALSE(DeleteDC(canvas.dc));
    EXPECT_TRUE(DeleteObject(canvas.bitmap));
    EXPECT_FALSE(TextOutA(canvas.dc, 0, 0, "A", 1));

    // A new memory context draws into its 1 by 1 default bitmap without effect.
    HDC fresh = CreateCompatibleDC(nullptr);
    EXPECT_TRUE(TextOutA(fresh, 0, 0, "A", 1));
    EXPECT_FALSE(TextOutA(fresh, 0, 0, "A", -1));
    EXPECT_FALSE(TextOutA(fresh, 0, 0, nullptr, 1));
    EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(0x7)), nullptr);
}

TEST_F(GdiTest, DeviceContextStateDefaultsAndRefusals) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc, 3), 0);
    EXPECT_EQ(SetBkColor(dc, 0), 0x00FFFFFFu);
    EXPECT_EQ(SetTextColor(dc, 0x00123456), 0u);
    EXPECT_EQ(SetTextColor(dc, 0), 0x00123456u);
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
    EXPECT_EQ(SetMapMode(dc, 2), 0); // MM_LOMETRIC is not served
    HDC bogus = reinterpret_cast<HDC>(0x7);
    EXPECT_EQ(SetTextColor(bogus, 0), CLR_INVALID);
    EXPECT_EQ(SetBkColor(bogus, 0), CLR_INVALID);
    EXPECT_EQ(GetDeviceCaps(bogus, BITSPIXEL), 0);

    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    FakeSetBitsPerPixel(16);
    FakeSetDisplaySize(800, 600);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);

    for (const char* function : {"CreateCompatibleDC", "CreateDIBSection", "CreateFontA"}) {
        FakePlatformFail(function);
        Canvas canvas(8, 8, 8);
        EXPECT_TRUE(!canvas.dc || !canvas.bitmap || !canvas.font) << function;
        FakePlatformFail(function, false);
    }
    FakePlatformFail("TextOutA");
    EXPECT_FALSE(TextOutA(dc, 0, 0, "A", 1));
}

} // namespace
