// The edge smoothing of an 800 x 600 picture (app/EdgeSmoothing.h), as a picture of a model file
// gets it after the read-back: a few shapes over a gradient, and slanted stripes that put an edge
// every few pixels. Each iteration copies the drawn picture back first (about a tenth of a
// millisecond), since the filter works in place.
#include "app/EdgeSmoothing.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const int32_t width = 800, height = 600;

// RGBA, bottom row first: a grey gradient with three discs and a slanted bar, or stripes 12
// pixels wide at a slant of one in three.
std::vector<uint8_t> Picture(bool stripes) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    const int32_t        discs[3][3] = {{250, 300, 160}, {560, 220, 120}, {600, 450, 60}};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            uint8_t  grey = static_cast<uint8_t>(40 + y / 6);
            p[0] = p[1] = p[2] = grey, p[3] = 255;
            bool inside = stripes && ((3 * x + y) / 36) % 2 == 0;
            for (const auto& d : discs)
                inside = inside || (!stripes && (x - d[0]) * (x - d[0]) + (y - d[1]) * (y - d[1]) <
                                                    d[2] * d[2]);
            inside = inside || (!stripes && x > 2 * y - 100 && x < 2 * y - 40);
            if (inside)
                p[0] = 200, p[1] = static_cast<uint8_t>(60 + x / 8), p[2] = 30;
        }
    return pixels;
}

void SmoothPicture(benchmark::State& state, bool stripes) {
    const std::vector<uint8_t> drawn = Picture(stripes);
    std::vector<uint8_t>       pixels(drawn.size());
    for (auto _ : state) {
        std::memcpy(pixels.data(), drawn.data(), drawn.size());
        SmoothEdges(pixels.data(), width, height);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetLabel("800 x 600 RGBA");
}

void BM_SmoothEdgesShapes(benchmark::State& state) {
    SmoothPicture(state, false);
}
void BM_SmoothEdgesStripes(benchmark::State& state) {
    SmoothPicture(state, true);
}

BENCHMARK(BM_SmoothEdgesShapes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothEdgesStripes)->Unit(benchmark::kMillisecond);

} // namespace
