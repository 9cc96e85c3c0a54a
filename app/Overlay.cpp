// OverlayLines: the lines placed one under another and drawn through the font.
#include "app/Overlay.h"

#include "gl/EntryPoints.h"
#include "render/Font.h"
#include "render/Rasterizer.h"

void OverlayLines::Draw(CFont* font, CRasterizer* rasterizer, int32_t width, int32_t height,
                        bool depthTested) const {
    if (lines.empty() || !font || !rasterizer)
        return;
    rasterizer->SetOrthographic(width, height);
    if (!depthTested)
        glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (size_t i = 0; i < lines.size(); ++i) {
        font->SetColor(lines[i].colour);
        font->DrawString(0, static_cast<int32_t>(i) * lineHeight, lines[i].text.c_str());
    }
    glDisable(GL_BLEND);
    if (!depthTested)
        glEnable(GL_DEPTH_TEST);
}
