#include "host/core/visualizer/ComputeBands.h"

#include <algorithm>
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

void computeBands(const AnalysisFrame& samples, int32_t sampleRate, BandLevels& out)
{
    out.fill(0.0);
    if (sampleRate <= 0)
        return;

    // Kept per thread: one analysis per capture tick, no allocation after the first.
    thread_local std::vector<std::complex<double>> work(kAnalysisSize);
    const double intervals = static_cast<double>(kAnalysisSize - 1);
    for (size_t i = 0; i < kAnalysisSize; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / intervals);
        work[i] = {hann * static_cast<double>(samples[i]), 0.0};
    }
    fft(work.data(), kAnalysisSize);

    for (size_t band = 0; band < kBandCount; ++band) {
        const BandBins b = bandBins(band, sampleRate);
        double peak = 0.0;
        for (size_t k = b.lo; k <= b.hi; ++k)
            peak = std::max(peak, std::hypot(work[k].real(), work[k].imag()));
        const double tilt = 3.0 * std::log2(std::sqrt(b.loHz * b.hiHz) / 1000.0);
        const double level =
            (20.0 * std::log10(peak * 4.0 / static_cast<double>(kAnalysisSize) + 1e-9) + tilt + kFloorDb) / kFloorDb;
        out[band] = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
    }
}

} // namespace tavix::host
