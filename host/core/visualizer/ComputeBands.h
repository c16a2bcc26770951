#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavix::host {

inline constexpr size_t kAnalysisSize = 2048; // samples per analysis, oldest first
inline constexpr size_t kBandCount = 32;

using AnalysisFrame = std::array<float, kAnalysisSize>;
using BandLevels = std::array<double, kBandCount>;

// The 32 visualizer levels (0..1, lowest band first) of 2048 mono samples: a Hann window, one
// transform, then per band the peak magnitude of its bins in dB, tilted by about 3 dB per octave
// around 1 kHz and mapped from -72..0 dB to 0..1. The bands are spaced logarithmically from
// 40 Hz to min(rate / 2, 16 kHz). A rate of 0 or less gives all zeros.
void computeBands(const AnalysisFrame& samples, int32_t sampleRate, BandLevels& out);

// The first and last transform bin that band `band` reads at this rate (for tests and tools).
struct BandBins {
    size_t lo = 0;
    size_t hi = 0;
    double loHz = 0.0;
    double hiHz = 0.0;
};
BandBins bandBins(size_t band, int32_t sampleRate);

} // namespace tavix::host
