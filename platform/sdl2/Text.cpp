// GDI's fonts and text on SDL2_ttf: fontconfig resolves the face name (its aliases map faces
// such as "Comic Sans MS" to metric look-alikes, and the best match stands in for a face that
// is missing), SDL2_ttf renders the line as anti-aliased coverage. Text is in the Windows ANSI
// code page (1252). It needs no display. It does not stretch glyphs to a requested width.
#include "platform/sdl2/Sdl2Internal.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

namespace vorn_platform {
namespace {

constexpr int kDefaultCellHeight = 16;

// Code page 1252's characters 0x80 to 0x9F (0 where the code page has none); the rest of the
// code page is Latin-1, the first 256 code points.
const uint16_t windows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool EnsureTtf() {
    return TTF_WasInit() || TTF_Init() == 0;
}

void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The ANSI text up to its first zero byte as UTF-8; a byte with no character becomes '?'.
std::string Utf8OfAnsi(const std::string& text, size_t count) {
    std::string out;
    for (size_t i = 0; i < count && i < text.size() && text[i] != '\0'; ++i) {
        unsigned byte = static_cast<unsigned char>(text[i]);
        unsigned code = byte >= 0x80 && byte < 0xA0 ? windows1252[byte - 0x80] : byte;
        AppendUtf8(out, code ? code : '?');
    }
    return out;
}

// The file and face index that fontconfig offers for the record's face, weight and slant; an
// empty face asks for the default sans-serif face.
bool ResolveFace(const FontRecord& font, std::string* file, int* index) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    const char* family = font.face.empty() ? "sans-serif" : font.face.c_str();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(font.weight));
    FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult   result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    FcChar8* path = nullptr;
    bool     found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found)
        *file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch)
        *index = 0;
    FcPatternDestroy(match);
    return found;
}

// A positive GDI height is the character cell (ascent plus descent): the size, first the cell
// height, is brought down until the line height fits the cell. A negative height is the em
// height, which is SDL_ttf's size.
void FitCellHeight(TTF_Font* face, int cellHeight) {
    int size = cellHeight;
    for (int attempt = 0; attempt < 8 && size > 1; ++attempt) {
        int height = TTF_FontHeight(face);
        if (height <= cellHeight)
            return;
        int next = static_cast<int>(static_cast<int64_t>(size) * cellHeight / height);
        next = next >= size ? size - 1 : (next < 1 ? 1 : next);
        if (TTF_SetFontSize(face, next) != 0)
            return;
        size = next;
    }
}

} // namespace

bool BackendOpenFont(FontRecord& font) {
    std::string file;
    int         index = 0;
    if (!EnsureTtf() || !ResolveFace(font, &file, &index))
        return false;
    int       height = font.height == 0 ? kDefaultCellHeight : font.height;
    int       size = height < 0 ? -height : height;
    TTF_Font* face = TTF_OpenFontIndex(file.c_str(), size, index);
    if (!face)
        return false;
    if (height > 0)
        FitCellHeight(face, height);
    int style = TTF_STYLE_NORMAL;
    if (font.underline)
        style |= TTF_STYLE_UNDERLINE;
    if (font.strikeOut)
        style |= TTF_STYLE_STRIKETHROUGH;
    TTF_SetFontStyle(face, style);
    font.native = face;
    return true;
}

void BackendCloseFont(FontRecord& font) {
    if (font.native)
        TTF_CloseFont(static_cast<TTF_Font*>(font.native));
    font.native = nullptr;
}

// Renders white on black, so that each pixel's palette entry is its coverage. Only the
// characters that reach maxWidth are rendered, so a long line never makes a huge surface.
bool BackendRenderText(FontRecord& font, const std::string& text, int maxWidth, TextMask* mask) {
    TTF_Font*   face = static_cast<TTF_Font*>(font.native);
    std::string line = Utf8OfAnsi(text, text.size());
    *mask = TextMask{};
    mask->baseline = face ? TTF_FontAscent(face) : 0;
    if (!face || line.empty())
        return face != nullptr;
    int extent = 0, count = 0;
    if (TTF_MeasureUTF8(face, line.c_str(), maxWidth, &extent, &count) == 0)
        line = Utf8OfAnsi(text, static_cast<size_t>(count) + 1);
    SDL_Surface* surface = TTF_RenderUTF8_Shaded(face, line.c_str(), SDL_Color{255, 255, 255, 255},
                                                 SDL_Color{0, 0, 0, 255});
    if (!surface)
        return false;
    const SDL_Palette* palette = surface->format->palette;
    bool               ok = palette && surface->format->BytesPerPixel == 1;
    if (ok) {
        mask->width = surface->w;
        mask->height = surface->h;
        mask->coverage.resize(static_cast<size_t>(surface->w) * surface->h);
        for (int row = 0; row < surface->h; ++row) {
            const Uint8* pixels = static_cast<const Uint8*>(surface->pixels) + row * surface->pitch;
            for (int column = 0; column < surface->w; ++column) {
                Uint8 entry = pixels[column];
                mask->coverage[static_cast<size_t>(row) * surface->w + column] =
                    entry < palette->ncolors ? palette->colors[entry].r : 0;
            }
        }
    }
    SDL_FreeSurface(surface);
    return ok;
}

} // namespace vorn_platform
