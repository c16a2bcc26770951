#include "host/core/visualizer/Fft.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace tavix::host {

namespace {

// Plain complex product: std::complex's operator* checks for infinities on every call.
inline std::complex<double> times(std::complex<double> a, std::complex<double> b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

} // namespace

void fft(std::complex<double>* data, size_t n)
{
    if (n < 2 || (n & (n - 1)) != 0)
        return;

    // Bit-reversal permutation.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }

    // Butterflies for the lengths 2, 4, ..., n; the twiddle factor is a running product.
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = 2.0 * std::numbers::pi / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), -std::sin(angle));
        const size_t half = length / 2;
        for (size_t block = 0; block < n; block += length) {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < half; ++k) {
                const std::complex<double> u = data[block + k];
                const std::complex<double> v = times(data[block + k + half], w);
                data[block + k] = u + v;
                data[block + k + half] = u - v;
                w = times(w, step);
            }
        }
    }
}

void realFft(std::complex<double>* data, size_t n)
{
    if (n < 4 || (n & (n - 1)) != 0)
        return;
    const size_t half = n / 2;
    fft(data, half);
    // e^(-2πi k/n) for k < n / 4, kept per thread and length: the analysis runs at one length.
    thread_local std::vector<std::complex<double>> twiddles;
    if (twiddles.size() != half / 2) {
        twiddles.resize(half / 2);
        for (size_t k = 0; k < half / 2; ++k)
            twiddles[k] = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n));
    }
    // Bins k and half - k come from the same two values: the even samples' transform
    // (Z[k] + conj Z[half - k]) / 2 and the odd ones' (Z[k] - conj Z[half - k]) / 2i.
    const auto split = [&](std::complex<double> z, std::complex<double> mirror, std::complex<double> w) {
        const std::complex<double> even = 0.5 * (z + std::conj(mirror));
        const std::complex<double> diff = 0.5 * (z - std::conj(mirror));
        const std::complex<double> odd(diff.imag(), -diff.real());
        return even + times(w, odd);
    };
    const std::complex<double> first = data[0];
    data[0] = {first.real() + first.imag(), 0.0};
    for (size_t k = 1; k < half / 2; ++k) {
        const std::complex<double> a = data[k];
        const std::complex<double> b = data[half - k];
        const std::complex<double> w = twiddles[k];
        data[k] = split(a, b, w);
        // e^(-2πi (half - k)/n) = -conj(w).
        data[half - k] = split(b, a, -std::conj(w));
    }
    // Bin n / 4: its twiddle is -i.
    const std::complex<double> quarter = data[half / 2];
    data[half / 2] = split(quarter, quarter, {0.0, -1.0});
}

} // namespace tavix::host
