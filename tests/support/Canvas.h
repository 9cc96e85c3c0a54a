// A memory device context holding a 32-bit DIB section and a font, as the bitmap font sets one up,
// for the GDI tests of either platform backend. Header-only, so that each test executable links
// the backend it runs on.
#pragma once

#include "platform/win32_subset.h"

#include <cstddef>

// The objects stay until Release (or the test's own DeleteDC and DeleteObject calls).
struct Canvas {
    HDC     dc = nullptr;
    HBITMAP bitmap = nullptr;
    HFONT   font = nullptr;
    BYTE*   bits = nullptr;
    int     width = 0, rows = 0;

    Canvas(int w, int h, int fontHeight, bool topDown = true) : width(w), rows(h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = topDown ? -h : h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* pixels = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        bits = static_cast<BYTE*>(pixels);
        dc = CreateCompatibleDC(nullptr);
        font = CreateFontA(fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                           VARIABLE_PITCH, "Comic Sans MS");
        SelectObject(dc, bitmap);
        SelectObject(dc, font);
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, 0);
    }
    void Release() {
        DeleteDC(dc);
        DeleteObject(bitmap);
        DeleteObject(font);
    }
    // The pixel at column x of image row y (row 0 is the top of the picture).
    const BYTE* At(int x, int y, bool topDown = true) const {
        int memoryRow = topDown ? y : rows - 1 - y;
        return bits + (static_cast<size_t>(memoryRow) * width + x) * 4;
    }
    bool Inked(int x, int y, bool topDown = true) const {
        const BYTE* p = At(x, y, topDown);
        return p[0] || p[1] || p[2];
    }
};
