// The visualizer's analysis runs at most once per capture tick, only when the levels were read
// since the last one (15 to 60 times a second by the tier); this measures one analysis
// (window, 2048-point transform, 32 band scans); compare its time with the tick of 16 to 66 ms
// (about 26 µs here; 42 µs with a full complex transform of the real samples, 55 µs before the
// window and the bands' bins were kept in tables).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "host/core/visualizer/ComputeBands.h"

using namespace tavix::host;

static void BM_ComputeBands(benchmark::State& state)
{
    AnalysisFrame frame{};
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / 48000.0));
    BandLevels levels{};
    for (auto _ : state) {
        computeBands(frame, 48000, levels);
        benchmark::DoNotOptimize(levels);
    }
}
BENCHMARK(BM_ComputeBands);

BENCHMARK_MAIN();
