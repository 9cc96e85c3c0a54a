// OverlayLines: the text drawn over a finished frame, one line under another from the top-left
// corner of the view, each in its own colour. The application fills it anew for every frame
// (CApplication::Present); it keeps only the text and knows nothing of what the lines say.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFont;
class CRasterizer;

struct OverlayLine {
    std::string text;
    uint32_t    colour; // a GDI COLORREF (0x00BBGGRR), as CFont::SetColor takes it
};

class OverlayLines {
public:
    static const int32_t lineHeight = 16; // pixels: the overlay font's height
    static const int32_t tabColumn = 128; // pixels: where text after a tab starts

    void Clear() { lines.clear(); }
    // Adds text as the next line down: the first line's top is at y = 0, each next one
    // lineHeight pixels lower. Text after a tab character starts at tabColumn, so that a table
    // of lines keeps its columns in the proportional font.
    void AddLine(const std::string& text, uint32_t colour) { lines.push_back({text, colour}); }
    const std::vector<OverlayLine>& Lines() const { return lines; }

    // Draws the lines in a pixel-unit orthographic projection of width x height, added onto the
    // picture by blending (one, one minus source alpha; the font's texels have alpha 0). Under
    // the depth test the text lies at z = 0 of the projection's range, so geometry nearer than
    // that hides it; without it the text is always on top. Draws nothing, and makes no OpenGL
    // call, without lines.
    void Draw(CFont* font, CRasterizer* rasterizer, int32_t width, int32_t height,
              bool depthTested) const;

private:
    std::vector<OverlayLine> lines;
};
