// SmoothEdges: a brightness table of the picture, then one pass that finds edge pixels, follows
// each edge to its step's ends and blends the pixel with its neighbour across the edge.
#include "app/EdgeSmoothing.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

const int32_t leastContrast = 12; // of 255: a fainter step between neighbours is no edge
const int32_t longestWalk = 16;   // pixels an edge is followed each way from the pixel

// Brightness of every pixel, 0 to 255, the rows as in the picture.
struct Brightness {
    const uint8_t* values;
    int32_t        width, height;

    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    int32_t At(int32_t x, int32_t y) const { // beyond the picture: its nearest border pixel
        x = std::min(std::max(x, 0), width - 1), y = std::min(std::max(y, 0), height - 1);
        return values[static_cast<size_t>(y) * width + x];
    }
};

// Where an edge is followed from: the pixel, the step along the edge, the step across it to the
// neighbour blended with, and the pair's brightness.
struct EdgeStart {
    int32_t x, y, alongX, alongY, acrossX, acrossY;
    int32_t pairSum;  // the pixel's brightness plus its neighbour's
    int32_t gradient; // their difference, above 0
    bool    darker;   // the pixel is the darker of the two
};

// How far the pair of rows (or columns) that the edge lies between keeps its contrast one way:
// the distance to the first pair that does not (the step's end), and whether that end turns
// towards the pixel's neighbour, so that the edge crosses the pixel's side there. An end that is
// not found within longestWalk or before the border does not cross.
struct StepEnd {
    int32_t distance;
    bool    crosses;
};

StepEnd Follow(const Brightness& brightness, const EdgeStart& start, int32_t direction) {
    for (int32_t k = 1; k <= longestWalk; ++k) {
        int32_t x = start.x + direction * k * start.alongX;
        int32_t y = start.y + direction * k * start.alongY;
        if (!brightness.Inside(x, y))
            return {k, false};
        int32_t deviation = brightness.At(x, y) +
                            brightness.At(x + start.acrossX, y + start.acrossY) - start.pairSum;
        if (2 * std::abs(deviation) < start.gradient)
            continue;
        // A step of a slanted edge goes on one row (or column) over, on the pixel's far side; a
        // corner of an upright shape does not, and keeps its sharp corner.
        int32_t beyond = 2 * brightness.At(x - start.acrossX, y - start.acrossY);
        bool    goesOn = start.darker ? beyond < start.pairSum : beyond > start.pairSum;
        return {k, (deviation > 0) == start.darker && goesOn};
    }
    return {longestWalk + 1, false};
}

// The brightness of each RGBA pixel, in the proportions of the eye's sensitivity.
void Weigh(const uint8_t* __restrict pixels, size_t count, uint8_t* __restrict table) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + i * 4;
        table[i] = static_cast<uint8_t>((77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8);
    }
}

// Whether a pixel of brightness m and its four neighbours' differ by enough to be an edge.
inline uint8_t Marked(uint8_t m, uint8_t n, uint8_t s, uint8_t e, uint8_t w) {
    int32_t brightest = std::max(std::max(std::max(m, n), s), std::max(e, w));
    int32_t darkest = std::min(std::min(std::min(m, n), s), std::min(e, w));
    return brightest - darkest >= std::max(leastContrast, brightest >> 3);
}

// Marks the edge pixels of row y. Branch-free over the row, and the marks apart from the table
// (__restrict, which every compiler we build with knows), so that the compiler can take many
// pixels at a time: most of a picture is no edge.
void MarkEdges(const uint8_t* table, int32_t width, int32_t height, int32_t y,
               uint8_t* __restrict marks) {
    const uint8_t* lit = table + static_cast<size_t>(y) * width;
    const uint8_t* above = y + 1 < height ? lit + width : lit;
    const uint8_t* under = y > 0 ? lit - width : lit;
    for (int32_t x = 1; x + 1 < width; ++x)
        marks[x] = Marked(lit[x], above[x], under[x], lit[x + 1], lit[x - 1]);
    const int32_t last = width - 1;
    marks[0] = Marked(lit[0], above[0], under[0], lit[std::min(1, last)], lit[0]);
    marks[last] =
        Marked(lit[last], above[last], under[last], lit[last], lit[std::max(last - 1, 0)]);
}

// The share of the neighbour across the edge that pixel (x, y), marked, takes, 0 to 128 of 256,
// and that neighbour's offset. The edge runs along the axis where the brightness changes least;
// the neighbour is the one across it with the larger difference. The share falls from a half at
// the end where the edge crosses the pixel's side to nothing midway along the step: a straight
// edge whose step never ends takes nothing.
int32_t Share(const Brightness& b, int32_t x, int32_t y, int32_t* acrossX, int32_t* acrossY) {
    int32_t m = b.At(x, y), n = b.At(x, y + 1), s = b.At(x, y - 1);
    int32_t e = b.At(x + 1, y), w = b.At(x - 1, y);
    int32_t ne = b.At(x + 1, y + 1), nw = b.At(x - 1, y + 1);
    int32_t se = b.At(x + 1, y - 1), sw = b.At(x - 1, y - 1);
    int32_t acrossRows =
        2 * std::abs(n + s - 2 * m) + std::abs(ne + se - 2 * e) + std::abs(nw + sw - 2 * w);
    int32_t acrossColumns =
        2 * std::abs(e + w - 2 * m) + std::abs(ne + nw - 2 * n) + std::abs(se + sw - 2 * s);
    bool      horizontal = acrossRows >= acrossColumns;
    int32_t   first = horizontal ? n : e, second = horizontal ? s : w;
    bool      towardsFirst = std::abs(first - m) >= std::abs(second - m);
    int32_t   other = towardsFirst ? first : second, sign = towardsFirst ? 1 : -1;
    EdgeStart start = {x,
                       y,
                       horizontal ? 1 : 0,
                       horizontal ? 0 : 1,
                       horizontal ? 0 : sign,
                       horizontal ? sign : 0,
                       m + other,
                       std::abs(other - m),
                       m < other};
    if (start.gradient == 0)
        return 0;
    StepEnd back = Follow(b, start, -1), on = Follow(b, start, 1);
    int32_t span = back.distance + on.distance;
    int32_t nearest = std::min(back.distance, on.distance);
    bool    crosses =
        (back.distance == nearest && back.crosses) || (on.distance == nearest && on.crosses);
    if (!crosses)
        return 0;
    *acrossX = start.acrossX, *acrossY = start.acrossY;
    // The edge's line passes half a pixel beyond the crossing end and midway along the step.
    return 128 * (span - 2 * nearest + 1) / span;
}

} // namespace

// The rows are blended from the bottom up; the original of the row below and of the current row
// are kept, since the pixel's neighbour below or beside it may have been blended already.
bool SmoothEdges(uint8_t* pixels, int32_t width, int32_t height) {
    if (!pixels || width < 1 || height < 1)
        return true;
    const size_t               count = static_cast<size_t>(width) * height;
    const size_t               rowBytes = static_cast<size_t>(width) * 4;
    std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[count]);
    std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[rowBytes * 2]);
    std::unique_ptr<uint8_t[]> marks(new (std::nothrow) uint8_t[width]);
    if (!table || !rows || !marks)
        return false;
    Weigh(pixels, count, table.get());
    const Brightness brightness = {table.get(), width, height};
    uint8_t*         below = rows.get();
    uint8_t*         current = rows.get() + rowBytes;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * rowBytes;
        std::memcpy(current, row, rowBytes);
        MarkEdges(table.get(), width, height, y, marks.get());
        for (int32_t x = 0; x < width; ++x) {
            if (!marks[x])
                continue;
            int32_t acrossX = 0, acrossY = 0;
            int32_t share = Share(brightness, x, y, &acrossX, &acrossY);
            if (share == 0)
                continue;
            const uint8_t* other = acrossY > 0   ? row + rowBytes + x * 4
                                   : acrossY < 0 ? below + x * 4
                                                 : current + (x + acrossX) * 4;
            const uint8_t* self = current + x * 4;
            for (int c = 0; c < 4; ++c)
                row[x * 4 + c] =
                    static_cast<uint8_t>((self[c] * (256 - share) + other[c] * share + 128) >> 8);
        }
        std::swap(below, current);
    }
    return true;
}
