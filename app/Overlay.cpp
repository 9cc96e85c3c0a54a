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
        const std::string& text = lines[i].text;
        int32_t            y = static_cast<int32_t>(i) * lineHeight;
        size_t             tab = text.find('\t');
        font->SetColor(lines[i].colour);
        font->DrawString(0, y, text.substr(0, tab).c_str());
        if (tab != std::string::npos)
            font->DrawString(tabColumn, y, text.substr(tab + 1).c_str());
    }
    glDisable(GL_BLEND);
    if (!depthTested)
        glEnable(GL_DEPTH_TEST);
}
