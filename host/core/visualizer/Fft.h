#pragma once

#include <complex>
#include <cstddef>

namespace tavix::host {

// The forward discrete Fourier transform in place (sign e^(-2πi k/L), no scaling): iterative
// radix-2 Cooley–Tukey. `n` must be a power of two; other lengths are left unchanged.
void fft(std::complex<double>* data, size_t n);

} // namespace tavix::host
