// The SDL2 backend without a display (SDL's dummy video driver): SDL events pushed into SDL's
// queue come out as the window messages the engine expects, and GDI text is rendered for real by
// SDL2_ttf with a face resolved through fontconfig.
#include "platform/win32_subset.h"
#include "support/Canvas.h"
#include "support/TestWindow.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Fontconfig keeps a little of its configuration parsing unreachable for the life of the
// process; the leak checker of the sanitizer build is told to ignore what it allocates.
extern "C" const char* __lsan_default_suppressions() {
    // Matches any leak whose stack passes through the fontconfig library.
    return "leak:libfontconfig.so\n";
}

namespace {

// Every test here runs on SDL's dummy video driver, which needs no display.
const bool dummyVideo = setenv("SDL_VIDEODRIVER", "dummy", 1) == 0;

// One message with its parameters; operator== lets EXPECT_EQ compare whole vectors of them.
struct Received {
    UINT   message;
    WPARAM wParam;
    LPARAM lParam;
    bool   operator==(const Received& o) const {
          return message == o.message && wParam == o.wParam && lParam == o.lParam;
    }
};

std::vector<Received> received;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back({message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

// Prints message and parameters in hex, then restores decimal, so failure output shows message
// numbers as they are usually written.
std::ostream& operator<<(std::ostream& out, const Received& r) {
    return out << "{0x" << std::hex << r.message << ", 0x" << r.wParam << ", 0x" << r.lParam
               << std::dec << "}";
}

class Sdl2Test : public ::testing::Test {
protected:
    // setenv ran during static initialisation, before any window exists; a failure there fails the
    // whole suite here.
    static void SetUpTestSuite() { ASSERT_TRUE(dummyVideo); }
    void        SetUp() override {
        window = MakeTestWindow("SDL2TEST", 64, 64, &RecordingProc, "sdl2 test window");
        ASSERT_NE(window, nullptr);
        // Pushed events carry this id; the backend delivers them to the window whose id they name.
        windowId = FindWindowId("sdl2 test window");
        ASSERT_NE(windowId, 0u);
        // Messages from creation are drained and forgotten, so each test sees only what it pushed.
        Drain();
        received.clear();
    }
    void TearDown() override {
        DestroyWindow(window);
        // Draining after destruction leaves no message from this test queued for the next one.
        Drain();
    }

    // The SDL id of the window with the title (SDL numbers its windows from 1).
    static Uint32 FindWindowId(const char* title) {
        // Ids 1 to 999 are tried in turn; 0 means no window has the title.
        for (Uint32 id = 1; id < 1000; ++id)
            if (SDL_Window* native = SDL_GetWindowFromID(id))
                if (std::strcmp(SDL_GetWindowTitle(native), title) == 0)
                    return id;
        return 0;
    }
    static void Drain() {
        MSG msg;
        // Removes and dispatches until the queue is empty, so every pushed SDL event has reached
        // RecordingProc once this returns.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    // SDL_PushEvent returns 1 when the event was queued.
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
    void PushKey(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = windowId;
        // The pressed or released state follows from the event type, as in events SDL itself
        // produces.
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        Push(event);
    }
    void PushWindowEvent(Uint8 kind) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowId;
        event.window.event = kind;
        Push(event);
    }

    HWND   window = nullptr;
    Uint32 windowId = 0;
};

TEST_F(Sdl2Test, KeysBecomeVirtualKeyCodes) {
    struct Case {
        SDL_Keycode key;
        int         virtualKey; // 0: no message
    };
    const Case cases[] = {
        {SDLK_ESCAPE, 0x1B},
        {SDLK_a, 'A'},
        {SDLK_z, 'Z'},
        {SDLK_0, '0'},
        {SDLK_9, '9'},
        {SDLK_F1, VK_F1},
        {SDLK_F12, VK_F12},
        {SDLK_RETURN, VK_RETURN},
        {SDLK_SPACE, ' '},
        {SDLK_LEFT, VK_LEFT},
        {SDLK_DOWN, VK_DOWN},
        {SDLK_LSHIFT, VK_SHIFT},
        {SDLK_RSHIFT, VK_SHIFT},
        {SDLK_RCTRL, VK_CONTROL},
        {SDLK_KP_5, VK_NUMPAD0 + 5},
        {SDLK_KP_0, VK_NUMPAD0},
        {SDLK_F13, 0},
        {SDLK_CAPSLOCK, 0},
    };
    for (const Case& c : cases) {
        received.clear();
        PushKey(SDL_KEYDOWN, c.key);
        Drain();
        // A key without a virtual-key mapping, such as F13 or Caps Lock, must produce no message
        // at all.
        if (c.virtualKey == 0) {
            EXPECT_TRUE(received.empty()) << c.key;
            continue;
        }
        ASSERT_EQ(received.size(), 1u) << c.key;
        // An lParam of 1 is a repeat count of one with no other bits set.
        EXPECT_EQ(received[0], (Received{WM_KEYDOWN, static_cast<WPARAM>(c.virtualKey), 1}))
            << c.key;
    }
}

TEST_F(Sdl2Test, RepeatsReleasesAndAltKeysCarryWindowsFlags) {
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE, KMOD_NONE, 1);
    PushKey(SDL_KEYUP, SDLK_ESCAPE);
    PushKey(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT);
    PushKey(SDL_KEYDOWN, SDLK_x, KMOD_LALT);
    PushKey(SDL_KEYUP, SDLK_LALT);
    PushKey(SDL_KEYDOWN, SDLK_F10);
    Drain();
    // Bit 30 marks a key that was already down and bit 31 a release, so a release carries 1 |
    // 0xC0000000.
    const LPARAM          repeat = LPARAM(1) << 30, up = (LPARAM(1) << 30) | (LPARAM(1) << 31);
    // While Alt is held, downs become WM_SYSKEYDOWN and Alt's own release WM_SYSKEYUP; F10 alone
    // is a system key as well.
    std::vector<Received> expected = {
        {WM_KEYDOWN, VK_ESCAPE, 1 | repeat}, {WM_KEYUP, VK_ESCAPE, 1 | up},
        {WM_SYSKEYDOWN, VK_MENU, 1},         {WM_SYSKEYDOWN, 'X', 1},
        {WM_SYSKEYUP, VK_MENU, 1 | up},      {WM_SYSKEYDOWN, VK_F10, 1},
    };
    EXPECT_EQ(received, expected);
}

TEST_F(Sdl2Test, PointerFocusAndCloseBecomeTheirMessages) {
    // Showing the window sends WM_ACTIVATEAPP 1, the first expected message.
    ShowWindow(window, SW_SHOW); // no window manager: shown means active
    Drain();
    PushWindowEvent(SDL_WINDOWEVENT_ENTER);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = windowId;
    motion.motion.x = 12;
    motion.motion.y = 34;
    Push(motion);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST); // the application is already inactive
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    Drain();
    // WM_SETCURSOR carries the window handle and HTCLIENT with WM_MOUSEMOVE packed in lParam; both
    // the enter and the motion send one.
    const WPARAM          self = reinterpret_cast<WPARAM>(window);
    const LPARAM          setCursor = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    // The second focus loss adds nothing, because the application is inactive already.
    std::vector<Received> expected = {
        {WM_ACTIVATEAPP, 1, 0},
        {WM_SETCURSOR, self, setCursor},
        {WM_SETCURSOR, self, setCursor},
        {WM_MOUSEMOVE, 0, MAKELPARAM(12, 34)},
        {WM_ACTIVATEAPP, 0, 0},
        {WM_ACTIVATEAPP, 1, 0},
        {WM_CLOSE, 0, 0},
        {WM_DESTROY, 0, 0},
    };
    EXPECT_EQ(received, expected);
}

TEST_F(Sdl2Test, WaitMessageReturnsOnceAnEventArrives) {
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    // WaitMessage returns once the pushed key is queued, and the key is then there for
    // PeekMessageA.
    EXPECT_TRUE(WaitMessage());
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_ESCAPE));
}

TEST_F(Sdl2Test, TheWheelTurnsInWheelDeltaUnits) {
    struct Case {
        Sint32 y;
        float  preciseY;
        Uint32 direction;
        int    delta; // 0: no message
    };
    // The delta is preciseY times WHEEL_DELTA, negated when flipped: 0.25 gives 30, and -2 gives
    // -240.
    const Case cases[] = {
        {1, 1.0f, SDL_MOUSEWHEEL_NORMAL, WHEEL_DELTA},
        {-2, -2.0f, SDL_MOUSEWHEEL_NORMAL, -2 * WHEEL_DELTA},
        {1, 1.0f, SDL_MOUSEWHEEL_FLIPPED, -WHEEL_DELTA},
        {0, 0.25f, SDL_MOUSEWHEEL_NORMAL, 30}, // a touchpad's part of a notch
        {0, 0.0f, SDL_MOUSEWHEEL_NORMAL, 0},   // sideways only
    };
    for (const Case& c : cases) {
        received.clear();
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = windowId;
        event.wheel.y = c.y;
#if SDL_VERSION_ATLEAST(2, 0, 18)
        event.wheel.preciseY = c.preciseY;
#endif
        event.wheel.direction = c.direction;
        Push(event);
        Drain();
        if (c.delta == 0) {
            EXPECT_TRUE(received.empty()) << c.preciseY;
            continue;
        }
        ASSERT_EQ(received.size(), 1u) << c.preciseY;
        EXPECT_EQ(received[0].message, static_cast<UINT>(WM_MOUSEWHEEL));
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(received[0].wParam), c.delta) << c.preciseY;
    }
}

TEST_F(Sdl2Test, OneDragOfFilesIsOneDropOnAWindowThatAcceptsThem) {
    // Each event is pushed as its own SDL_DROP event for the test window.
    auto pushDrop = [this](Uint32 type, const char* file) {
        SDL_Event event{};
        event.type = type;
        event.drop.windowID = windowId;
        event.drop.file = file ? SDL_strdup(file) : nullptr; // the backend frees it
        Push(event);
    };
    auto drag = [&](std::vector<const char*> files) {
        pushDrop(SDL_DROPBEGIN, nullptr);
        for (const char* file : files)
            pushDrop(SDL_DROPFILE, file);
        pushDrop(SDL_DROPCOMPLETE, nullptr);
    };
    drag({"/tmp/one.glb"});
    Drain();
    // Until DragAcceptFiles is called, drop events produce no message.
    EXPECT_TRUE(received.empty()); // not accepted yet

    DragAcceptFiles(window, TRUE);
    drag({"/tmp/one.glb", "/tmp/two.obj"});
    // A file outside a begin and complete pair becomes a drop of its own, the second message.
    pushDrop(SDL_DROPFILE, "/tmp/alone.stl"); // outside a begin and complete pair
    Drain();
    ASSERT_EQ(received.size(), 2u);
    std::vector<std::vector<std::string>> drops;
    for (const Received& r : received) {
        ASSERT_EQ(r.message, static_cast<UINT>(WM_DROPFILES));
        HDROP                    drop = reinterpret_cast<HDROP>(r.wParam);
        std::vector<std::string> files;
        // Index 0xFFFFFFFF returns the number of files in the drop.
        for (UINT i = 0; i < DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0); ++i) {
            // With no buffer the call returns the name's length without its terminator; one more
            // byte holds the terminator.
            std::string file(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
            DragQueryFileA(drop, i, &file[0], static_cast<UINT>(file.size()));
            // Removes the terminator that DragQueryFileA wrote into the final byte.
            file.pop_back();
            files.push_back(file);
        }
        // Each drop is released once its names are read.
        DragFinish(drop);
        drops.push_back(files);
    }
    EXPECT_EQ(drops[0], (std::vector<std::string>{"/tmp/one.glb", "/tmp/two.obj"}));
    EXPECT_EQ(drops[1], (std::vector<std::string>{"/tmp/alone.stl"}));
}

TEST_F(Sdl2Test, MsgWaitEndsWithAnEventOrAtItsTimeLimit) {
    // With nothing queued the wait ends after 20 ms with WAIT_TIMEOUT.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
    PushKey(SDL_KEYDOWN, SDLK_SPACE);
    // With no handles given, WAIT_OBJECT_0 means input arrived; the key was pushed before the
    // call, so it returns without waiting the 5000 ms.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
    Drain();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].wParam, static_cast<WPARAM>(VK_SPACE));
}

// A canvas with a real font, left-aligned at the top, freed when the test ends.
struct TextCanvas : Canvas {
    // Alignment 0 is TA_LEFT with TA_TOP, so the point given to TextOutA is the text's top-left
    // corner.
    TextCanvas(int w, int h, int fontHeight) : Canvas(w, h, fontHeight) { SetTextAlign(dc, 0); }
    ~TextCanvas() { Release(); }
};

TEST(Sdl2TextTest, GlyphsLandInTheTextColourAsBlueGreenRedWithTheReservedByteZero) {
    TextCanvas canvas(256, 16, 16);
    ASSERT_NE(canvas.bits, nullptr);
    ASSERT_NE(canvas.font, nullptr) << "no font: fontconfig found nothing to open";
    SetTextColor(canvas.dc, RGB(0x00, 0x80, 0xFF)); // bytes: blue 0xFF, green 0x80, red 0
    ASSERT_TRUE(TextOutA(canvas.dc, 0, 0, "FPS: 060", 8));
    int inked = 0, strongest = 0, rightmost = 0;
    for (int y = 0; y < canvas.rows; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            const BYTE* p = canvas.At(x, y);
            // Red and the reserved fourth byte stay 0 on every pixel, inked or not.
            ASSERT_EQ(p[2], 0) << x << ", " << y;
            ASSERT_EQ(p[3], 0) << x << ", " << y;
            ASSERT_GE(p[0], p[1]) << x << ", " << y; // blue leads green everywhere
            if (p[0]) {
                ++inked;
                rightmost = x > rightmost ? x : rightmost;
                // Anti-aliased pixels keep the colour's proportions.
                ASSERT_NEAR(p[1], p[0] * 128.0 / 255.0, 1.0) << x << ", " << y;
            }
            strongest = p[0] > strongest ? p[0] : strongest;
        }
    // Thresholds: over 60 inked pixels, a core above 200, and the last ink before x 120 for eight
    // characters.
    EXPECT_GT(inked, 60);
    EXPECT_GT(strongest, 200); // the strokes' cores are (nearly) the full colour
    EXPECT_LT(rightmost, 120); // eight characters of a 16-pixel font
    bool partial = false;      // anti-aliased: some pixels are between ink and background
    // Looks for a blue byte strictly between 0 and 0xFF, proof of anti-aliased edges.
    for (int i = 0; i < canvas.width * canvas.rows && !partial; ++i)
        partial = canvas.bits[i * 4] > 0 && canvas.bits[i * 4] < 0xFF;
    EXPECT_TRUE(partial);
}

TEST(Sdl2TextTest, TextIsClippedAtTheRightAndBottomEdges) {
    {
        TextCanvas canvas(40, 16, 16);
        SetTextColor(canvas.dc, RGB(255, 255, 255));
        std::string line(5000, 'W'); // far wider than the bitmap
        // Text starts at x 30 in a 40-pixel-wide bitmap, so only columns 30 to 39 may take ink.
        ASSERT_TRUE(TextOutA(canvas.dc, 30, 0, line.c_str(), static_cast<int>(line.size())));
        bool edge = false;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 30; ++x)
                ASSERT_FALSE(canvas.Inked(x, y)) << x << ", " << y; // nothing wrapped around
            // Column 39 must be inked on some row, showing the text runs up to the right edge.
            edge = edge || canvas.Inked(39, y);
        }
        EXPECT_TRUE(edge);
    }
    {
        TextCanvas canvas(64, 6, 32); // the glyphs are taller than the bitmap
        SetTextColor(canvas.dc, RGB(255, 255, 255));
        // Starting 8 rows above the top, 32-pixel glyphs still overlap the six rows, and nothing
        // is drawn outside them.
        ASSERT_TRUE(TextOutA(canvas.dc, 0, -8, "HH", 2));
        bool any = false;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 64; ++x)
                any = any || canvas.Inked(x, y);
        EXPECT_TRUE(any);
    }
}

TEST(Sdl2TextTest, FacesResolveThroughFontconfigWithAFallback) {
    // A common face, a face that does not exist and an empty name all yield a font, the missing
    // ones through a fallback.
    for (const char* face : {"Comic Sans MS", "No Such Face Anywhere", ""}) {
        HFONT font = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                 ANTIALIASED_QUALITY, VARIABLE_PITCH, face);
        EXPECT_NE(font, nullptr) << face;
        EXPECT_TRUE(DeleteObject(font)) << face;
    }
    // A cell height of 16 fits a line of the font into 16 rows.
    TextCanvas canvas(64, 40, 16);
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    // A background of RGB(0, 0, 1) is not black, so the opaque box shows as nonzero bytes in
    // column 0.
    SetBkColor(canvas.dc, RGB(0, 0, 1)); // the opaque box shows the line's height
    ASSERT_TRUE(TextOutA(canvas.dc, 0, 0, "Ag", 2));
    int lastRow = -1;
    for (int y = 0; y < canvas.rows; ++y)
        if (canvas.At(0, y)[2] || canvas.At(0, y)[0] || canvas.At(0, y)[1])
            lastRow = y;
    // The box's last row falls between 12 and 15, so the line is at most 16 rows tall.
    EXPECT_GE(lastRow, 12);
    EXPECT_LE(lastRow, 15);
}

TEST(Sdl2TextTest, ScreenCapsAndTheStartModeNeedNoChange) {
    HDC screen = GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL);
    EXPECT_TRUE(bits == 16 || bits == 24 || bits == 32) << bits;
    // A null mode returns to the start mode and succeeds without any change.
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmBitsPerPel = static_cast<DWORD>(bits);
    mode.dmPelsWidth = static_cast<DWORD>(GetDeviceCaps(screen, HORZRES));
    mode.dmPelsHeight = static_cast<DWORD>(GetDeviceCaps(screen, VERTRES));
    // Asking for the current depth and size succeeds; a width of 12345 is rejected as a bad mode.
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_SUCCESSFUL);
    mode.dmPelsWidth = 12345;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_BADMODE);
    ReleaseDC(nullptr, screen);
}

} // namespace
