// CFont: lines of text over the rendered scene. A draw lets GDI render the whole string into a
// memory bitmap one text line high, uploads it as the image of the texture of that place and
// draws it as a single quad; a draw of what that place already shows only draws the quad. It
// keeps no glyph atlas.
#pragma once

#include "core/Unknown.h"
#include "gl/GLTypes.h"
#include "platform/win32_subset.h"

#include <cstdint>

class CFont : public CUnknown {
public:
    CFont();
    ~CFont() override;

    // Deletes the memory DC (first, so that the bitmap is no longer selected), the bitmap, the
    // bitmap description, the GDI font and the textures (the rendering context must be current),
    // then the name and chain.
    void Release() override;

    // Names the font after the face, makes a bitmap height pixels high, a memory DC holding it
    // and the font (character cell height in pixels), and the texture object. The bitmap is as
    // wide as the smallest power of two that reaches width pixels, at most maxTextureSize; a
    // width of 0 asks for maxTextureSize. False when a step fails, or for a height, width or
    // texture size that does not fit; what was made stays for Release.
    virtual bool Create(const char* faceName, int32_t height, int32_t width = 0);
    // The text colour of later draws, a GDI COLORREF (0x00BBGGRR). The upload takes the bitmap's
    // blue, green, red bytes as red, green, blue, so red and blue trade places on screen.
    virtual void SetColor(COLORREF color);
    virtual void DrawColoredString(int32_t x, int32_t y, const char* text, COLORREF color);
    // Draws text with its top-left corner at pixel (x, y) of the current projection, as a quad of
    // the whole bitmap's size whose texels all have alpha 0; text beyond the bitmap is cut. The
    // text is drawn and uploaded only when it or the colour differs from what was last drawn at
    // (x, y). The caller sets the projection and the blending. Does nothing before a successful
    // Create.
    virtual void DrawString(int32_t x, int32_t y, const char* text);

    uint32_t    bitmapWidth;  // pixels, of the bitmap and the texture: as Create chose
    uint32_t    bitmapHeight; // pixels: the font height given to Create
    uint8_t*    bits;         // the DIB section's pixels: blue, green, red, reserved; top row first
    BITMAPINFO* bitmapInfo;   // owned description of the bitmap
    HBITMAP     bitmap;       // the DIB section
    HFONT       fontHandle;
    HDC         memoryDC;  // holds bitmap and fontHandle
    GLuint      textureId; // the texture of the first place drawn

    // What a place shows: its texture holds text drawn in color. More places than lines take
    // over the lines in turn.
    struct Line {
        int32_t  x, y;
        COLORREF color;
        char*    text;    // owned copy, or null when the texture holds nothing known
        GLuint   texture; // textureId for the first line; made on first use for the others
    };
    static const int32_t lineCount = 4;
    Line                 lines[lineCount];
    int32_t              linesUsed;
    int32_t              nextTakenOver; // the line the next new place takes when all are used
    COLORREF             textColor;     // as last given to SetColor; CLR_INVALID before

private:
    Line* LineAt(int32_t x, int32_t y);
};
