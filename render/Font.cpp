// CFont: GDI text into a DIB section, uploaded and drawn through the entry-point table.
#include "render/Font.h"

#include "gl/EntryPoints.h"
#include "gl/Extensions.h"

#include <algorithm>
#include <cstring>
#include <new>

CFont::CFont()
    : bitmapWidth(0), bitmapHeight(0), bits(nullptr), bitmapInfo(nullptr), bitmap(nullptr),
      fontHandle(nullptr), memoryDC(nullptr), textureId(0), lines(), linesUsed(0), nextTakenOver(0),
      textColor(CLR_INVALID) {
    className = "CFont";
}

CFont::~CFont() {
    CFont::Release();
}

void CFont::Release() {
    if (memoryDC) {
        DeleteDC(memoryDC);
        memoryDC = nullptr;
    }
    if (bitmap) {
        DeleteObject(bitmap);
        bitmap = nullptr;
        bits = nullptr; // the pixels went with the DIB section
    }
    if (bitmapInfo) {
        delete bitmapInfo;
        bitmapInfo = nullptr;
    }
    if (fontHandle) {
        DeleteObject(fontHandle);
        fontHandle = nullptr;
    }
    for (Line& line : lines) {
        if (line.texture && line.texture != textureId)
            glDeleteTextures(1, &line.texture);
        delete[] line.text;
        line = Line();
    }
    linesUsed = nextTakenOver = 0;
    textColor = CLR_INVALID;
    if (textureId) {
        glDeleteTextures(1, &textureId);
        textureId = 0;
    }
    CUnknown::Release();
}

bool CFont::Create(const char* faceName, int32_t height, int32_t width) {
    if (!SetName(faceName))
        return false;
    // A height or width that is not positive would describe a bitmap whose byte count the draws
    // cannot trust; refuse it before anything is made.
    if (height <= 0 || width < 0 || maxTextureSize <= 0)
        return false;
    // Text drawn at the left edge of a window shows no further than its width, so a bitmap that
    // reaches it puts the same pixels on screen as one of the largest texture's width, without
    // clearing and uploading the rest. Powers of two keep the texture within OpenGL 1.1.
    uint32_t wide = static_cast<uint32_t>(maxTextureSize);
    if (width > 0) {
        uint32_t reach = 1;
        while (reach < static_cast<uint32_t>(width) && reach < wide)
            reach *= 2;
        wide = std::min(reach, wide);
    }
    bitmapWidth = wide;
    bitmapHeight = static_cast<uint32_t>(height);

    bitmapInfo = new (std::nothrow) BITMAPINFO();
    if (!bitmapInfo)
        return false;
    BITMAPINFOHEADER& header = bitmapInfo->bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = static_cast<LONG>(bitmapWidth);
    header.biHeight = -static_cast<LONG>(bitmapHeight); // negative: rows run from the top down
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;

    void* pixels = nullptr;
    bitmap = CreateDIBSection(nullptr, bitmapInfo, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!bitmap || !pixels)
        return false;
    bits = static_cast<uint8_t*>(pixels);

    memoryDC = CreateCompatibleDC(nullptr);
    if (!memoryDC)
        return false;
    SetMapMode(memoryDC, MM_TEXT);

    fontHandle = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                             VARIABLE_PITCH, faceName);
    if (!fontHandle)
        return false;

    SelectObject(memoryDC, bitmap);
    SelectObject(memoryDC, fontHandle);
    SetBkMode(memoryDC, OPAQUE);
    SetBkColor(memoryDC, 0);
    SetTextAlign(memoryDC, TA_LEFT | TA_TOP | TA_NOUPDATECP);

    glGenTextures(1, &textureId);
    glBindTexture(GL_TEXTURE_2D, textureId);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_CLAMP));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_CLAMP));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_NEAREST));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_NEAREST));
    return true;
}

void CFont::SetColor(COLORREF color) {
    SetTextColor(memoryDC, color);
    textColor = color;
}

void CFont::DrawColoredString(int32_t x, int32_t y, const char* text, COLORREF color) {
    SetColor(color);
    DrawString(x, y, text);
}

// The line of the place (x, y): the one that last drew there, else a new one, else the next one
// taken over in turn. A line new to its place holds nothing known. Null when a texture for a new
// line cannot be made.
CFont::Line* CFont::LineAt(int32_t x, int32_t y) {
    for (int32_t i = 0; i < linesUsed; ++i) {
        if (lines[i].x == x && lines[i].y == y)
            return &lines[i];
    }
    Line* line = nullptr;
    if (linesUsed < lineCount) {
        line = &lines[linesUsed];
        if (linesUsed == 0) {
            line->texture = textureId;
        } else {
            glGenTextures(1, &line->texture);
            if (!line->texture)
                return nullptr;
            glBindTexture(GL_TEXTURE_2D, line->texture);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_CLAMP));
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_CLAMP));
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_NEAREST));
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_NEAREST));
        }
        ++linesUsed;
    } else {
        line = &lines[nextTakenOver];
        nextTakenOver = (nextTakenOver + 1) % lineCount;
    }
    line->x = x;
    line->y = y;
    delete[] line->text;
    line->text = nullptr;
    return line;
}

// The bitmap's bytes go up unchanged as RGBA: the reserved byte, zeroed here and left alone by
// GDI, becomes an alpha of 0, so under (one, one minus source alpha) blending the black
// background adds nothing and the glyphs add onto the scene. A place's texture keeps the image of
// its last draw, so the same text in the same colour needs no new one.
void CFont::DrawString(int32_t x, int32_t y, const char* text) {
    if (!bits || !textureId)
        return;
    if (!text)
        text = "";
    Line* line = LineAt(x, y);
    if (!line)
        return;
    size_t length = std::strlen(text);
    bool   shown = line->text && line->color == textColor && !std::strcmp(line->text, text);
    if (!shown) {
        std::memset(bits, 0, static_cast<size_t>(bitmapWidth) * bitmapHeight * 4);
        TextOutA(memoryDC, 0, 0, text, static_cast<int>(length));
    }
    glBindTexture(GL_TEXTURE_2D, line->texture);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_REPLACE));
    if (!shown) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(bitmapWidth),
                     static_cast<GLsizei>(bitmapHeight), 0, GL_RGBA, GL_UNSIGNED_BYTE, bits);
        delete[] line->text; // without a copy (no memory), the next draw uploads again
        line->text = new (std::nothrow) char[length + 1];
        if (line->text)
            std::memcpy(line->text, text, length + 1);
        line->color = textColor;
    }

    float left = static_cast<float>(x);
    float top = static_cast<float>(y);
    float right = left + static_cast<float>(bitmapWidth);
    float bottom = top + static_cast<float>(bitmapHeight);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(left, top);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(right, top);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(right, bottom);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(left, bottom);
    glEnd();
}
