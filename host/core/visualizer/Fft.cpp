#include "host/core/visualizer/Fft.h"

#include <cmath>
#include <numbers>
#include <utility>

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

} // namespace tavix::host
