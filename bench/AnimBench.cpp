// Keyframe animation: loading a large .KNX and advancing the clock.
#include "anim/KeyFrame.h"
#include "io/KnxFormat.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes an animation of the given size to a temporary file and returns its path.
std::string WriteAnimation(int nodes, uint32_t frames) {
    std::string path = "/tmp/vorn-bench-anim.KNX";
    FILE*       file = std::fopen(path.c_str(), "wb");
    auto        word = [&](int32_t value) { std::fwrite(&value, 4, 1, file); };
    std::fputc(knxTagLength, file);
    std::fputs(knxTag, file);
    word(knxVersion), word(nodes), word(0), word(static_cast<int32_t>(frames));
    std::vector<float> keys(7u * frames, 0.5f);
    for (int i = 0; i < nodes; ++i) {
        std::fputc(4, file);
        std::fputs("node", file);
        word(i - 1);
        std::fwrite(keys.data(), knxKeyBytes, frames, file);
    }
    std::fclose(file);
    return path;
}

void BM_LoadKnx(benchmark::State& state) {
    std::string path = WriteAnimation(64, static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        CKeyFrame animation;
        benchmark::DoNotOptimize(animation.Load(path.c_str()));
    }
    state.SetBytesProcessed(state.iterations() * 64 * knxKeyBytes * state.range(0));
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadKnx)->Arg(60)->Arg(6000);

void BM_Advance(benchmark::State& state) {
    CKeyFrame animation;
    animation.frameCount = 61;
    for (auto _ : state) {
        animation.Advance(0.016f);
        benchmark::DoNotOptimize(animation.currentFrame);
    }
}
BENCHMARK(BM_Advance);

} // namespace
