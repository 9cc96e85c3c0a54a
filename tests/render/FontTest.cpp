// CFont on the fake driver and platform: the set-up calls, one draw's upload and quad, failures
// at each step, and the release order.
#include "render/Font.h"

#include "gl/Extensions.h"

#include "RenderFixture.h"

#include <algorithm>

namespace {

using Texts = std::vector<std::string>;

class FontTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        MakeContext(); // the fake driver reports a largest texture of 1024
    }

    // The fake platform's GDI calls, in order.
    static Texts GdiCalls() {
        Texts found;
        for (const std::string& call : FakePlatformCalls())
            for (const char* prefix : {"Create", "Select", "Set", "TextOutA", "Delete"})
                if (call.rfind(prefix, 0) == 0 && call.rfind("CreateWindow", 0) != 0) {
                    found.push_back(call);
                    break;
                }
        return found;
    }
};

TEST_F(FontTest, CreateDescribesTheBitmapAndSetsUpTheTexture) {
    CFont font;
    ASSERT_TRUE(font.Create("Comic Sans MS", 16));
    EXPECT_STREQ(font.GetName(), "Comic Sans MS");
    EXPECT_EQ(font.bitmapWidth, 1024u);
    EXPECT_EQ(font.bitmapHeight, 16u);
    ASSERT_NE(font.bitmapInfo, nullptr);
    const BITMAPINFOHEADER& header = font.bitmapInfo->bmiHeader;
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 1024);
    EXPECT_EQ(header.biHeight, -16); // rows from the top down
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 32);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_NE(font.bits, nullptr);
    EXPECT_EQ(font.textureId, 1u);
    Texts gdi = {"CreateDIBSection(1024, -16, 1, 32, 0)",
                 "CreateCompatibleDC(null)",
                 "SetMapMode(1)",
                 "CreateFontA(16, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 4, 2, Comic Sans MS)",
                 "SelectObject(bitmap)",
                 "SelectObject(font)",
                 "SetBkMode(2)",
                 "SetBkColor(0)",
                 "SetTextAlign(0)"};
    EXPECT_EQ(GdiCalls(), gdi);
    Texts expected = {"glGenTextures(1, ptr)",
                      "glBindTexture(GL_TEXTURE_2D, 1)",
                      "glPixelStorei(GL_UNPACK_ALIGNMENT, 1)",
                      "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 10496)",
                      "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 10496)",
                      "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 9728)",
                      "glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, 9728)"};
    EXPECT_EQ(fakegl::Texts(), expected);
}

TEST_F(FontTest, DrawStringUploadsTheWholeBitmapAndDrawsOneQuad) {
    CFont font;
    ASSERT_TRUE(font.Create("Comic Sans MS", 16));
    for (const char* text : {"FPS: 060", ""}) { // an empty text still draws the full quad
        std::fill(font.bits, font.bits + 1024 * 16 * 4, 0xFF);
        fakegl::ClearCalls();
        font.DrawString(10, 20, text);
        Texts expected = {
            "glBindTexture(GL_TEXTURE_2D, 1)",
            "glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 7681)",
            "glTexImage2D(GL_TEXTURE_2D, 0, 6408, 1024, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)",
            "glBegin(GL_QUADS)",
            "glTexCoord2f(0, 0)",
            "glVertex2f(10, 20)",
            "glTexCoord2f(1, 0)",
            "glVertex2f(1034, 20)",
            "glTexCoord2f(1, 1)",
            "glVertex2f(1034, 36)",
            "glTexCoord2f(0, 1)",
            "glVertex2f(10, 36)",
            "glEnd()"};
        EXPECT_EQ(fakegl::Texts(), expected) << '"' << text << '"';
        EXPECT_EQ(fakegl::Calls()[2].args[8].pointer, font.bits);
        bool transparent = true; // the reserved byte, uploaded as alpha, is cleared everywhere
        for (size_t i = 3; i < 1024 * 16 * 4; i += 4)
            transparent = transparent && font.bits[i] == 0;
        EXPECT_TRUE(transparent) << '"' << text << '"';
    }
}

// Each place keeps a texture with its last text: the same text in the same colour at the same
// place draws the quad alone, with no GDI drawing and no upload; a new text or colour there draws
// and uploads again. A second place gets a texture of its own, and more places than the font has
// lines take the lines over in turn.
TEST_F(FontTest, AnUnchangedStringIsNotDrawnOrUploadedAgain) {
    CFont font;
    ASSERT_TRUE(font.Create("Comic Sans MS", 16));
    struct Case {
        const char* what;
        int32_t     x, y;
        const char* text;
        COLORREF    color;
        bool        drawn; // GDI drew the text and the bitmap went up
        GLuint      texture;
    } cases[] = {
        {"first place", 0, 0, "Mesa", 0x0000FFFF, true, 1},
        {"second place, its own texture", 0, 16, "FPS: 060", 0x00FFFF00, true, 2},
        {"first place again, unchanged", 0, 0, "Mesa", 0x0000FFFF, false, 1},
        {"second place again, unchanged", 0, 16, "FPS: 060", 0x00FFFF00, false, 2},
        {"second place, a new text", 0, 16, "FPS: 061", 0x00FFFF00, true, 2},
        {"first place, a new colour", 0, 0, "Mesa", 0x00FFFF00, true, 1},
        {"first place, the old colour back", 0, 0, "Mesa", 0x0000FFFF, true, 1},
        {"the same text at a new place", 16, 0, "Mesa", 0x0000FFFF, true, 3},
        {"a fourth place", 0, 32, "d", 0x0000FFFF, true, 4},
        {"a fifth place takes over the first line", 0, 48, "e", 0x0000FFFF, true, 1},
        {"so the first place draws anew, on the second line", 0, 0, "Mesa", 0x0000FFFF, true, 2},
    };
    for (const Case& c : cases) {
        fakegl::ClearCalls();
        FakePlatformClearCalls();
        font.DrawColoredString(c.x, c.y, c.text, c.color);
        Texts gdi = GdiCalls();
        EXPECT_EQ(std::count(gdi.begin(), gdi.end(), "TextOutA(0, 0, " + std::string(c.text) + ")"),
                  c.drawn ? 1 : 0)
            << c.what;
        EXPECT_EQ(fakegl::Count("glTexImage2D"), c.drawn ? 1 : 0) << c.what;
        Texts binds = fakegl::Texts("glBindTexture");
        EXPECT_EQ(binds.back(), "glBindTexture(GL_TEXTURE_2D, " + std::to_string(c.texture) + ")")
            << c.what;
        EXPECT_EQ(fakegl::Count("glBegin"), 1) << c.what; // the quad is always drawn
    }
    fakegl::ClearCalls();
    font.Release();
    EXPECT_EQ(fakegl::Count("glDeleteTextures"), 4); // the three made for places, then the first
}

TEST_F(FontTest, TheTextColourReachesTheBitmapBlueFirst) {
    CFont font;
    ASSERT_TRUE(font.Create("Comic Sans MS", 16));
    FakePlatformClearCalls();
    font.DrawColoredString(0, 0, "W", 0x0000FFFF); // GDI's red 255, green 255, blue 0
    EXPECT_EQ(GdiCalls(), (Texts{"SetTextColor(65535)", "TextOutA(0, 0, W)"}));
    // Bytes blue, green, red, reserved: uploaded as red 0, green 255, blue 255, alpha 0 (cyan).
    EXPECT_EQ(font.bits[0], 0x00);
    EXPECT_EQ(font.bits[1], 0xFF);
    EXPECT_EQ(font.bits[2], 0xFF);
    EXPECT_EQ(font.bits[3], 0x00);
}

TEST_F(FontTest, AFailedGdiStepFailsCreateAndReleaseFreesWhatWasMade) {
    struct Case {
        const char* step;
        Texts       deleted;
    } cases[] = {
        {"CreateDIBSection", {}},
        {"CreateCompatibleDC", {"DeleteObject(bitmap)"}},
        {"CreateFontA", {"DeleteDC", "DeleteObject(bitmap)"}},
    };
    for (const Case& c : cases) {
        FakePlatformFail(c.step);
        CFont font;
        EXPECT_FALSE(font.Create("Comic Sans MS", 16)) << c.step;
        FakePlatformFail(c.step, false);
        FakePlatformClearCalls();
        font.Release();
        EXPECT_EQ(GdiCalls(), c.deleted) << c.step;
        EXPECT_EQ(font.bitmapInfo, nullptr) << c.step;
        EXPECT_EQ(fakegl::Count("glGenTextures"), 0) << c.step;
        EXPECT_EQ(fakegl::Count("glDeleteTextures"), 0) << c.step;
    }
}

TEST_F(FontTest, NothingIsMadeForAHeightOrTextureSizeThatIsNotPositive) {
    for (int32_t height : {0, -16}) {
        CFont font;
        EXPECT_FALSE(font.Create("Comic Sans MS", height)) << height;
        EXPECT_EQ(font.bitmapInfo, nullptr);
    }
    maxTextureSize = 0;
    CFont font;
    EXPECT_FALSE(font.Create("Comic Sans MS", 16));
    font.DrawString(0, 0, "nothing to draw on");
    EXPECT_TRUE(fakegl::Calls().empty());
}

// The bitmap reaches the width asked for in a power of two, never past the largest texture (1024
// here), and the whole of it goes up with a draw.
TEST_F(FontTest, TheBitmapReachesTheWidthAskedForInAPowerOfTwo) {
    struct Case {
        int32_t  width;
        uint32_t bitmapWidth;
    } cases[] = {{0, 1024},   {1, 1},      {2, 2},       {3, 4},       {300, 512},       {512, 512},
                 {513, 1024}, {800, 1024}, {1024, 1024}, {5000, 1024}, {INT32_MAX, 1024}};
    for (const Case& c : cases) {
        CFont font;
        ASSERT_TRUE(font.Create("Comic Sans MS", 16, c.width)) << c.width;
        EXPECT_EQ(font.bitmapWidth, c.bitmapWidth) << c.width;
        EXPECT_EQ(font.bitmapInfo->bmiHeader.biWidth, static_cast<LONG>(c.bitmapWidth)) << c.width;
        fakegl::ClearCalls();
        font.DrawString(0, 0, "FPS: 060");
        std::string upload = "glTexImage2D(GL_TEXTURE_2D, 0, 6408, " +
                             std::to_string(c.bitmapWidth) +
                             ", 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, ptr)";
        Texts calls = fakegl::Texts();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), upload), 1) << c.width;
    }
    CFont font;
    EXPECT_FALSE(font.Create("Comic Sans MS", 16, -1));
    EXPECT_EQ(font.bitmapInfo, nullptr);
}

TEST_F(FontTest, ReleaseDeletesTheTextureOnceAndLeavesTheFontEmpty) {
    CFont font;
    ASSERT_TRUE(font.Create("Comic Sans MS", 16));
    fakegl::ClearCalls();
    FakePlatformClearCalls();
    font.Release();
    font.Release();
    // The device context goes first: a bitmap still selected into one cannot be deleted.
    EXPECT_EQ(GdiCalls(), (Texts{"DeleteDC", "DeleteObject(bitmap)", "DeleteObject(font)"}));
    EXPECT_EQ(fakegl::Texts(), Texts{"glDeleteTextures(1, ptr)"});
    EXPECT_EQ(font.memoryDC, nullptr);
    EXPECT_EQ(font.bitmap, nullptr);
    EXPECT_EQ(font.bits, nullptr);
    EXPECT_EQ(font.bitmapInfo, nullptr);
    EXPECT_EQ(font.fontHandle, nullptr);
    EXPECT_EQ(font.textureId, 0u);
    EXPECT_EQ(font.GetName(), nullptr);
}

} // namespace
