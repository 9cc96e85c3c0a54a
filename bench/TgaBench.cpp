// TGA decoding: a 4096x4096 24-bit image, uncompressed and run-length encoded, decoded by
// CTGAImage and by stb_image from the same file. Each run reports both times and their ratio
// ours/stb (below 1: ours is faster).
#include "io/TGAImage.h"
#include "io/TgaFormat.h"

#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int side = 4096;

// A picture with both flat stretches and noise, so run-length packets of both kinds occur:
// each row alternates a run of one colour with a stretch of varying pixels.
std::vector<uint8_t> Picture() {
    std::vector<uint8_t> bgr(static_cast<size_t>(side) * side * 3);
    uint32_t             seed = 12345;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &bgr[(static_cast<size_t>(y) * side + x) * 3];
            bool     flat = (x / 24 + y / 16) % 2 == 0;
            seed = seed * 1664525u + 1013904223u;
            p[0] = flat ? static_cast<uint8_t>(y) : static_cast<uint8_t>(seed >> 24);
            p[1] = flat ? static_cast<uint8_t>(x / 24) : static_cast<uint8_t>(seed >> 16);
            p[2] = flat ? 200 : static_cast<uint8_t>(seed >> 8);
        }
    }
    return bgr;
}

// Run-length packets over one row at a time: runs of two or more equal pixels, raw otherwise.
void WritePackets(FILE* file, const uint8_t* row) {
    int x = 0;
    while (x < side) {
        int run = 1;
        while (x + run < side && run < tgaPacketMaxPixels &&
               !std::memcmp(row + 3 * x, row + 3 * (x + run), 3))
            ++run;
        if (run >= 2) {
            std::fputc(tgaPacketRepeats | (run - 1), file);
            std::fwrite(row + 3 * x, 3, 1, file);
            x += run;
            continue;
        }
        int raw = 1;
        while (x + raw < side && raw < tgaPacketMaxPixels &&
               std::memcmp(row + 3 * (x + raw - 1), row + 3 * (x + raw), 3))
            ++raw;
        std::fputc(raw - 1, file);
        std::fwrite(row + 3 * x, 3, static_cast<size_t>(raw), file);
        x += raw;
    }
}

std::string WriteTga(bool runLength) {
    static const std::vector<uint8_t> bgr = Picture();
    std::string path = std::string("/tmp/vorn-bench-") + (runLength ? "rle" : "raw") + ".tga";
    FILE*       file = std::fopen(path.c_str(), "wb");
    uint8_t     header[tgaHeaderSize] = {};
    header[tgaImageTypeAt] = static_cast<uint8_t>(tgaTrueColor + (runLength ? tgaRunLength : 0));
    header[tgaWidthAt] = header[tgaHeightAt] = side & 0xFF;
    header[tgaWidthAt + 1] = header[tgaHeightAt + 1] = side >> 8;
    header[tgaDepthAt] = 24;
    header[tgaDescriptorAt] = tgaDescriptorTopToBottom; // top row first: neither reader flips
    std::fwrite(header, sizeof header, 1, file);
    for (int y = 0; y < side; ++y) {
        const uint8_t* row = &bgr[static_cast<size_t>(y) * side * 3];
        if (runLength)
            WritePackets(file, row);
        else
            std::fwrite(row, 3, side, file);
    }
    std::fclose(file);
    return path;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// True when both readers decode the file to the same bytes.
bool SameResult(const std::string& path) {
    CTGAImage image;
    int       width = 0, height = 0, channels = 0;
    uint8_t*  theirs = stbi_load(path.c_str(), &width, &height, &channels, 0);
    bool      same = image.Load(path.c_str()) && theirs && channels == 3 &&
                image.GetDataSize() == width * height * 3 &&
                !std::memcmp(image.GetPixels(), theirs, static_cast<size_t>(image.GetDataSize()));
    stbi_image_free(theirs);
    return same;
}

void BM_TgaDecode(benchmark::State& state) {
    bool        runLength = state.range(0) != 0;
    std::string path = WriteTga(runLength);
    if (!SameResult(path))
        state.SkipWithError("the two readers disagree");
    double ours = 0, stb = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            CTGAImage image;
            if (!image.Load(path.c_str()))
                state.SkipWithError("CTGAImage refused the file");
            benchmark::DoNotOptimize(image.GetPixels());
        }
        ours += Seconds(start);
        start = std::chrono::steady_clock::now();
        int      width = 0, height = 0, channels = 0;
        uint8_t* pixels = stbi_load(path.c_str(), &width, &height, &channels, 0);
        if (!pixels)
            state.SkipWithError("stb_image refused the file");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
        stb += Seconds(start);
    }
    double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1000 * ours / runs;
    state.counters["stb_ms"] = 1000 * stb / runs;
    state.counters["ours/stb"] = ours / stb;
    state.SetLabel(runLength ? "4096x4096 24-bit run-length" : "4096x4096 24-bit raw");
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(BM_TgaDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8);
