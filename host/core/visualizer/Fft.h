#pragma once

#include <complex>
#include <cstddef>

namespace tavix::host {

// The forward discrete Fourier transform in place (sign e^(-2πi k/L), no scaling): iterative
// radix-2 Cooley–Tukey. `n` must be a power of two; other lengths are left unchanged.
void fft(std::complex<double>* data, size_t n);

// The first n / 2 bins of the transform of n real samples, from one transform of half the length:
// `data` holds the samples in pairs (sample 2j as the real part of data[j], 2j + 1 as its
// imaginary part) and is overwritten with the bins 0 .. n / 2 - 1. `n` must be a power of two of
// at least 4; other lengths are left unchanged.
void realFft(std::complex<double>* data, size_t n);

} // namespace tavix::host
