// GDI32's objects, memory device contexts and text output for the non-Windows backends: stock
// objects, 32-bit DIB sections in plain memory, fonts opened by the backend, and TextOutA, which
// lays the backend's coverage mask into the selected bitmap in GDI's byte order (blue, green,
// red, reserved) and clips it to the bitmap. It does not draw lines, shapes or text on windows,
// and knows only the MM_TEXT mapping mode and left-aligned text.
#include "platform/win32emu/Win32Emu.h"

#include <climits>
#include <cstdlib>
#include <map>

namespace vorn_platform {
namespace {

enum class GdiKind { Bitmap, Font, Brush, Pen, Palette };

const char* KindName(GdiKind kind) {
    switch (kind) {
    case GdiKind::Bitmap:
        return "bitmap";
    case GdiKind::Font:
        return "font";
    case GdiKind::Brush:
        return "brush";
    case GdiKind::Pen:
        return "pen";
    case GdiKind::Palette:
        return "palette";
    }
    return "unknown";
}

// An object owns its bitmap memory and its opened font, and gives them back when it goes.
struct GdiObject {
    GdiKind    kind = GdiKind::Brush;
    bool       stock = false;
    int        width = 0, height = 0; // bitmap: height < 0 for rows from the top down
    BYTE*      pixels = nullptr;      // bitmap: width * |height| * 4 bytes, owned
    FontRecord font;                  // font

    GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    ~GdiObject() { Free(); }
    void Free() {
        std::free(pixels);
        pixels = nullptr;
        if (font.native)
            BackendCloseFont(font);
    }
};

// The stock objects, made on first use and kept for the life of the process. Index 32 is no
// GetStockObject index: it is the 1 by 1 bitmap that a new memory device context holds.
struct StockEntry {
    int         index;
    GdiKind     kind;
    const char* face; // fonts: the face asked of the backend
};

constexpr int kDefaultBitmap = 32;
constexpr int kStockFontHeight = 16;

const StockEntry stockTable[] = {
    {0, GdiKind::Brush, nullptr},      // WHITE_BRUSH
    {1, GdiKind::Brush, nullptr},      // LTGRAY_BRUSH
    {2, GdiKind::Brush, nullptr},      // GRAY_BRUSH
    {3, GdiKind::Brush, nullptr},      // DKGRAY_BRUSH
    {4, GdiKind::Brush, nullptr},      // BLACK_BRUSH
    {5, GdiKind::Brush, nullptr},      // NULL_BRUSH
    {6, GdiKind::Pen, nullptr},        // WHITE_PEN
    {7, GdiKind::Pen, nullptr},        // BLACK_PEN
    {8, GdiKind::Pen, nullptr},        // NULL_PEN
    {10, GdiKind::Font, "monospace"},  // OEM_FIXED_FONT
    {11, GdiKind::Font, "monospace"},  // ANSI_FIXED_FONT
    {12, GdiKind::Font, "sans-serif"}, // ANSI_VAR_FONT
    {13, GdiKind::Font, "sans-serif"}, // SYSTEM_FONT
    {14, GdiKind::Font, "sans-serif"}, // DEVICE_DEFAULT_FONT
    {15, GdiKind::Palette, nullptr},   // DEFAULT_PALETTE
    {16, GdiKind::Font, "monospace"},  // SYSTEM_FIXED_FONT
    {17, GdiKind::Font, "sans-serif"}, // DEFAULT_GUI_FONT
    {18, GdiKind::Brush, nullptr},     // DC_BRUSH
    {19, GdiKind::Pen, nullptr},       // DC_PEN
    {kDefaultBitmap, GdiKind::Bitmap, nullptr},
};

std::map<uintptr_t, GdiObject> objects;
std::map<int, uintptr_t>       stockHandles; // stock index to handle

// A bitmap of more than this many bytes is refused rather than allocated.
constexpr uint64_t kMaximumBitmapBytes = uint64_t(1) << 30;

uintptr_t Key(const void* handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

GdiObject* FindObject(HGDIOBJ handle) {
    auto it = objects.find(Key(handle));
    return it == objects.end() ? nullptr : &it->second;
}

HGDIOBJ Stock(int index) {
    auto known = stockHandles.find(index);
    if (known != stockHandles.end())
        return reinterpret_cast<HGDIOBJ>(known->second);
    for (const StockEntry& entry : stockTable) {
        if (entry.index != index)
            continue;
        uintptr_t  handle = NewHandle();
        GdiObject& object = objects[handle];
        object.kind = entry.kind;
        object.stock = true;
        object.width = object.height = 1;
        if (entry.face) {
            object.font.face = entry.face;
            object.font.height = kStockFontHeight;
        }
        stockHandles[index] = handle;
        return reinterpret_cast<HGDIOBJ>(handle);
    }
    return nullptr;
}

// The object selected into a context for a kind: what SelectObject put there, or the default.
HGDIOBJ& Slot(DeviceContextRecord& context, GdiKind kind) {
    switch (kind) {
    case GdiKind::Bitmap:
        return context.bitmap;
    case GdiKind::Font:
        return context.font;
    case GdiKind::Brush:
        return context.brush;
    default:
        return context.pen;
    }
}

HGDIOBJ DefaultObject(GdiKind kind) {
    switch (kind) {
    case GdiKind::Bitmap:
        return Stock(kDefaultBitmap);
    case GdiKind::Font:
        return Stock(SYSTEM_FONT);
    case GdiKind::Brush:
        return Stock(WHITE_BRUSH);
    default:
        return Stock(BLACK_PEN);
    }
}

// True while some live device context holds the object.
bool IsSelected(HGDIOBJ handle) {
    for (DeviceContextRecord* context : AllDeviceContexts())
        if (context->bitmap == handle || context->font == handle || context->brush == handle ||
            context->pen == handle)
            return true;
    return false;
}

std::string HandleName(HDC deviceContext) {
    return deviceContext ? "dc" : "null";
}

// Bytes of a 32-bit bitmap of the header's size, or 0 when the header is not one that
// CreateDIBSection serves: 32 bits per pixel, BI_RGB, one plane, a positive width, a height
// that is not 0 (negative for rows from the top down), and no more than the maximum size.
uint64_t DibBytes(const BITMAPINFOHEADER& header) {
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 ||
        header.biBitCount != 32 || header.biCompression != BI_RGB)
        return 0;
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN)
        return 0;
    uint64_t rows = static_cast<uint64_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight);
    uint64_t bytes = static_cast<uint64_t>(header.biWidth) * rows * 4;
    return bytes <= kMaximumBitmapBytes ? bytes : 0;
}

BYTE Mix(unsigned base, unsigned ink, unsigned coverage) {
    return static_cast<BYTE>((base * (255 - coverage) + ink * coverage + 127) / 255);
}

// Lays the mask into the bitmap with its top-left corner at (left, top), clipped to the bitmap.
// Opaque text fills the whole mask box with the background colour under the ink; transparent
// text touches only the pixels that have ink. Every pixel written has its reserved byte at 0.
void Compose(GdiObject& bitmap, const TextMask& mask, int64_t left, int64_t top,
             const DeviceContextRecord& context) {
    const int64_t  width = bitmap.width;
    const int64_t  rows = bitmap.height < 0 ? -int64_t(bitmap.height) : bitmap.height;
    const bool     opaque = context.bkMode == OPAQUE;
    const COLORREF ink = context.textColor, paper = context.bkColor;
    int64_t        firstRow = top < 0 ? -top : 0;
    int64_t        lastRow = mask.height < rows - top ? mask.height : rows - top; // exclusive
    int64_t        firstColumn = left < 0 ? -left : 0;
    int64_t        lastColumn = mask.width < width - left ? mask.width : width - left;
    for (int64_t row = firstRow; row < lastRow; ++row) {
        int64_t y = top + row;
        BYTE*   line = bitmap.pixels + static_cast<size_t>(bitmap.height < 0 ? y : rows - 1 - y) *
                                         static_cast<size_t>(width) * 4;
        const uint8_t* coverage = mask.coverage.data() + static_cast<size_t>(row) * mask.width;
        for (int64_t column = firstColumn; column < lastColumn; ++column) {
            unsigned a = coverage[column];
            if (!opaque && a == 0)
                continue;
            BYTE*    pixel = line + static_cast<size_t>(left + column) * 4;
            unsigned blue = opaque ? (paper >> 16) & 0xFF : pixel[0];
            unsigned green = opaque ? (paper >> 8) & 0xFF : pixel[1];
            unsigned red = opaque ? paper & 0xFF : pixel[2];
            pixel[0] = Mix(blue, (ink >> 16) & 0xFF, a);
            pixel[1] = Mix(green, (ink >> 8) & 0xFF, a);
            pixel[2] = Mix(red, ink & 0xFF, a);
            pixel[3] = 0;
        }
    }
}

// The font that text output uses in a context, opened on first use.
FontRecord* ContextFont(DeviceContextRecord& context) {
    GdiObject* font = FindObject(context.font ? context.font : DefaultObject(GdiKind::Font));
    if (!font || font->kind != GdiKind::Font)
        return nullptr;
    if (!font->font.native && !BackendOpenFont(font->font))
        return nullptr;
    return &font->font;
}

} // namespace

void ResetGdi() {
    for (auto it = objects.begin(); it != objects.end();) {
        it->second.Free();
        it = it->second.stock ? std::next(it) : objects.erase(it);
    }
}

} // namespace vorn_platform

using namespace vorn_platform;

// Stock objects are never deleted; an unknown index gives null.
HGDIOBJ WINAPI GetStockObject(int object) {
    BackendTrace("GetStockObject(" + std::to_string(object) + ")");
    return object >= 0 && object != kDefaultBitmap ? Stock(object) : nullptr;
}

// A memory context holds a 1 by 1 bitmap and the system font until others are selected.
HDC WINAPI CreateCompatibleDC(HDC deviceContext) {
    BackendTrace("CreateCompatibleDC(" + HandleName(deviceContext) + ")");
    if (BackendRefuses("CreateCompatibleDC"))
        return nullptr;
    if (deviceContext && !FindDeviceContext(deviceContext))
        return nullptr;
    return NewDeviceContext(nullptr, true);
}

// Only 32-bit BI_RGB bitmaps in plain memory are made (no file mapping section). The memory is
// zeroed and stays valid until DeleteObject; *bits is null on failure.
HBITMAP WINAPI CreateDIBSection(HDC deviceContext, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD offset) {
    if (bits)
        *bits = nullptr;
    if (!info) {
        BackendTrace("CreateDIBSection(null)");
        return nullptr;
    }
    const BITMAPINFOHEADER& header = info->bmiHeader;
    BackendTrace("CreateDIBSection(" + std::to_string(header.biWidth) + ", " +
                 std::to_string(header.biHeight) + ", " + std::to_string(header.biPlanes) + ", " +
                 std::to_string(header.biBitCount) + ", " + std::to_string(header.biCompression) +
                 ")");
    if (BackendRefuses("CreateDIBSection") || section || usage != DIB_RGB_COLORS)
        return nullptr;
    if (deviceContext && !FindDeviceContext(deviceContext))
        return nullptr;
    uint64_t bytes = DibBytes(header);
    if (bytes == 0)
        return nullptr;
    BYTE* pixels = static_cast<BYTE*>(std::calloc(static_cast<size_t>(bytes), 1));
    if (!pixels)
        return nullptr;
    uintptr_t  handle = NewHandle();
    GdiObject& object = objects[handle];
    object.kind = GdiKind::Bitmap;
    object.width = header.biWidth;
    object.height = header.biHeight;
    object.pixels = pixels;
    if (bits)
        *bits = pixels;
    return reinterpret_cast<HBITMAP>(handle);
}

// Only MM_TEXT (one unit per pixel, y downwards) is served; other modes fail with 0.
int WINAPI SetMapMode(HDC deviceContext, int mode) {
    BackendTrace("SetMapMode(" + std::to_string(mode) + ")");
    DeviceContextRecord* context = FindDeviceContext(deviceContext);
    if (!context || mode != MM_TEXT)
        return 0;
    int previous = context->mapMode;
    context->mapMode = mode;
    return previous;
}

// The face is resolved by the backend when the font is made (the closest installed face when
// the named one is missing); null when no font can be had. Width, escapement, orientation,
// character set, precisions and pitch are recorded in the call log only.
HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCSTR faceName) {
    std::string face = faceName ? std::string(faceName).substr(0, 31) : std::string();
    BackendTrace("CreateFontA(" + std::to_string(height) + ", " + std::to_string(width) + ", " +
                 std::to_string(escapement) + ", " + std::to_string(orientation) + ", " +
                 std::to_string(weight) + ", " + std::to_string(italic) + ", " +
                 std::to_string(underline) + ", " + std::to_string(strikeOut) + ", " +
                 std::to_string(charSet) + ", " + std::to_string(outPrecision) + ", " +
                 std::to_string(clipPrecision) + ", " + std::to_string(quality) + ", " +
                 std::to_string(pitchAndFamily) + ", " + (faceName ? face : "null") + ")");
    if (BackendRefuses("CreateFontA") || height == INT_MIN || weight < 0 || weight > 1000)
        return nullptr;
    FontRecord font;
    font.height = height;
    font.weight = weight ? weight : FW_NORMAL;
    font.italic = italic != 0;
    font.underline = underline != 0;
    font.strikeOut = strikeOut != 0;
    font.quality = quality;
    font.pitchAndFamily = pitchAndFamily;
    font.face = face;
    if (!BackendOpenFont(font))
        return nullptr;
    uintptr_t  handle = NewHandle();
    GdiObject& object = objects[handle];
    object.kind = GdiKind::Font;
    object.font = font;
    return reinterpret_cast<HFONT>(handle);
}

// Returns the object of the same kind that the context held before, or null on failure: an
// unknown context or object, a palette, a bitmap for a context that is not a memory context, or
// a bitmap already selected into another context.
HGDIOBJ WINAPI SelectObject(HDC deviceContext, HGDIOBJ object) {
    GdiObject* record = FindObject(object);
    BackendTrace(std::string("SelectObject(") + (record ? KindName(record->kind) : "unknown") +
                 ")");
    DeviceContextRecord* context = FindDeviceContext(deviceContext);
    if (!context || !record || record->kind == GdiKind::Palette || BackendRefuses("SelectObject"))
        return nullptr;
    HGDIOBJ& slot = Slot(*context, record->kind);
    if (record->kind == GdiKind::Bitmap) {
        if (!context->memory)
            return nullptr;
        if (slot != object && !record->stock && IsSelected(object))
            return nullptr;
    }
    HGDIOBJ previous = slot ? slot : DefaultObject(record->kind);
    slot = object;
    return previous;
}

int WINAPI SetBkMode(HDC deviceContext, int mode) {
    BackendTrace("SetBkMode(" + std::to_string(mode) + ")");
    DeviceContextRecord* context = FindDeviceContext(deviceContext);
    if (!context || (mode != OPAQUE && mode != TRANSPARENT))
        return 0;
    int previous = context->bkMode;
    context->bkMode = mode;
    return previous;
}

COLORREF WINAPI SetBkColor(HDC deviceContext, COLORREF color) {
    BackendTrace("SetBkColor(" + std::to_string(color) + ")");
    DeviceContextRecord* context = FindDeviceContext(deviceContext);
    if (!context)
        return CLR_INVALID;
    COLORREF previous = context->bkColor;
    context->bkColor = color & 0x00FFFFFF;
    return previous;
}

// Left-aligned text is served, with the top, the bottom or the baseline at the given y; other
// alignments and TA_UPDATECP fail with GDI_ERROR.
UINT WINAPI SetTextAlign(HDC deviceContext, UINT align) {
    BackendTrace("SetTextAlign(" + std::to_string(align) + ")");
    DeviceContextRecord* context = FindDeviceContext(deviceContext);
    if (!context || (align & ~static_cast<UINT>(TA_BASELINE)) != 0)
        return GDI_ERROR;
    UINT previous = context->textAlign;
    context->textAlign = align;
    return previous;
}

COLORREF WINAPI SetTextColor(HDC deviceContext, COLORREF color) {
    BackendTrace("SetTextColor(" + std::to_string(color) + ")");
    DeviceContextRecord* context = FindDeviceContext(deviceContext);
    if (!context)
        return CLR_INVALID;
    COLORREF previous = context->textColor;
    context->textColor = color & 0x00FFFFFF;
    return previous;
}

// Draws length characters of text into the bitmap selected into a memory context, anti-aliased
// unless the font asked for NONANTIALIASED_QUALITY, with (x, y) at the text's top-left corner
// (or its bottom or baseline, as the alignment says). What falls outside the bitmap is clipped.
// Drawing into the default 1 by 1 bitmap succeeds without effect; window contexts fail.
BOOL WINAPI TextOutA(HDC deviceContext, int x, int y, LPCSTR text, int length) {
    std::string line = text && length > 0 ? std::string(text, static_cast<size_t>(length)) : "";
    BackendTrace("TextOutA(" + std::to_string(x) + ", " + std::to_string(y) + ", " + line + ")");
    DeviceContextRecord* context = FindDeviceContext(deviceContext);
    if (!context || !context->memory || length < 0 || (!text && length > 0) ||
        BackendRefuses("TextOutA"))
        return FALSE;
    FontRecord* font = ContextFont(*context);
    if (!font)
        return FALSE;
    GdiObject* bitmap = FindObject(context->bitmap);
    if (!bitmap || !bitmap->pixels || line.empty())
        return TRUE;
    int64_t room = static_cast<int64_t>(bitmap->width) - x;
    if (room <= 0)
        return TRUE;
    TextMask mask;
    if (!BackendRenderText(*font, line, room < INT_MAX ? static_cast<int>(room) : INT_MAX, &mask))
        return FALSE;
    if (mask.width < 0 || mask.height < 0 ||
        mask.coverage.size() != static_cast<size_t>(mask.width) * mask.height)
        return FALSE;
    if (font->quality == NONANTIALIASED_QUALITY)
        for (uint8_t& value : mask.coverage)
            value = value >= 128 ? 255 : 0;
    int64_t top = y;
    if ((context->textAlign & TA_BASELINE) == TA_BASELINE)
        top -= mask.baseline;
    else if (context->textAlign & TA_BOTTOM)
        top -= mask.height;
    Compose(*bitmap, mask, x, top, *context);
    return TRUE;
}

// Stock objects are left alone and reported deleted. An object still selected into a context
// cannot be deleted (FALSE); a bitmap's memory goes with it.
BOOL WINAPI DeleteObject(HGDIOBJ object) {
    GdiObject* record = FindObject(object);
    BackendTrace(std::string("DeleteObject(") + (record ? KindName(record->kind) : "unknown") +
                 ")");
    if (!record)
        return FALSE;
    if (record->stock)
        return TRUE;
    if (IsSelected(object))
        return FALSE;
    objects.erase(Key(object));
    return TRUE;
}

// Deletes a memory context; the objects it held are free to be deleted afterwards. A window's or
// the screen's context is given back with ReleaseDC instead, and fails here.
BOOL WINAPI DeleteDC(HDC deviceContext) {
    BackendTrace("DeleteDC");
    DeviceContextRecord* context = FindDeviceContext(deviceContext);
    if (!context || !context->memory)
        return FALSE;
    DropDeviceContext(deviceContext);
    return TRUE;
}

// The display's values for any context: BITSPIXEL, HORZRES, VERTRES and PLANES; 0 for other
// indices and for an unknown context.
int WINAPI GetDeviceCaps(HDC deviceContext, int index) {
    BackendTrace("GetDeviceCaps(" + std::to_string(index) + ")");
    if (!FindDeviceContext(deviceContext))
        return 0;
    switch (index) {
    case BITSPIXEL:
        return BackendDisplayMode().bitsPerPixel;
    case HORZRES:
        return BackendDisplayMode().width;
    case VERTRES:
        return BackendDisplayMode().height;
    case PLANES:
        return 1;
    default:
        return 0;
    }
}
