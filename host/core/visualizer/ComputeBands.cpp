#include "host/core/visualizer/ComputeBands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "host/core/visualizer/Fft.h"

namespace tavix::host {

namespace {

constexpr double kLowestHz = 40.0;
constexpr double kHighestHz = 16000.0;
constexpr size_t kTopBin = kAnalysisSize / 2 - 1; // 1023
constexpr double kFloorDb = 72.0;

} // namespace

BandBins bandBins(size_t band, int32_t sampleRate)
{
    const double sr = static_cast<double>(sampleRate);
    const double binHz = sr / static_cast<double>(kAnalysisSize);
    const double fMax = std::min(sr / 2.0, kHighestHz);
    const double ratio = fMax / kLowestHz;

    BandBins b;
    b.loHz = kLowestHz * std::pow(ratio, static_cast<double>(band) / kBandCount);
    b.hiHz = kLowestHz * std::pow(ratio, static_cast<double>(band + 1) / kBandCount);
    const auto bin = [binHz](double hz) {
        const double v = std::floor(hz / binHz);
        return v > static_cast<double>(kTopBin) ? kTopBin : static_cast<size_t>(std::max(v, 0.0));
    };
    b.lo = std::max<size_t>(bin(b.loHz), 1);
    b.hi = std::max(bin(b.hiHz), b.lo);
    return b;
}

namespace {

// What an analysis at one rate reads again every time: the window and the bands' bins and
// offsets (the tilt and the floor). Built once per thread and rate.
struct AnalysisTables {
    int32_t sampleRate = 0;
    std::array<double, kAnalysisSize> window{};
    std::array<BandBins, kBandCount> bins{};
    std::array<double, kBandCount> offsetDb{};
};

const AnalysisTables& tablesFor(int32_t sampleRate)
{
    thread_local AnalysisTables tables;
    if (tables.sampleRate == sampleRate)
        return tables;
    tables.sampleRate = sampleRate;
    const double intervals = static_cast<double>(kAnalysisSize - 1);
    for (size_t i = 0; i < kAnalysisSize; ++i)
        tables.window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / intervals);
    for (size_t band = 0; band < kBandCount; ++band) {
        const BandBins b = bandBins(band, sampleRate);
        tables.bins[band] = b;
        tables.offsetDb[band] = 3.0 * std::log2(std::sqrt(b.loHz * b.hiHz) / 1000.0) + kFloorDb;
    }
    return tables;
}

} // namespace

void computeBands(const AnalysisFrame& samples, int32_t sampleRate, BandLevels& out)
{
    out.fill(0.0);
    if (sampleRate <= 0)
        return;

    const AnalysisTables& tables = tablesFor(sampleRate);
    // Kept per thread: one analysis per read of the levels, no allocation after the first.
    // The samples are real: a transform of half the length gives the bins the bands read.
    thread_local std::vector<std::complex<double>> work(kAnalysisSize / 2);
    for (size_t j = 0; j < kAnalysisSize / 2; ++j)
        work[j] = {tables.window[2 * j] * static_cast<double>(samples[2 * j]),
            tables.window[2 * j + 1] * static_cast<double>(samples[2 * j + 1])};
    realFft(work.data(), kAnalysisSize);

    for (size_t band = 0; band < kBandCount; ++band) {
        const BandBins& b = tables.bins[band];
        // The peak of the squared magnitudes: one root per band instead of one per bin.
        double peakSquared = 0.0;
        for (size_t k = b.lo; k <= b.hi; ++k)
            peakSquared = std::max(peakSquared, work[k].real() * work[k].real() + work[k].imag() * work[k].imag());
        const double peak = std::sqrt(peakSquared);
        const double level =
            (20.0 * std::log10(peak * 4.0 / static_cast<double>(kAnalysisSize) + 1e-9) + tables.offsetDb[band])
            / kFloorDb;
        out[band] = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
    }
}

} // namespace tavix::host
