#pragma once

// Three-level discrete wavelet transform with the Daubechies-5 filters and
// symmetric extension, used to denoise the coordinates of saved fixes: the
// finest detail band is removed before the signal is rebuilt. The working
// storage is per thread (a denoising runs start to end within one call);
// nothing is allocated.

inline constexpr int kWaveletTaps = 10;
inline constexpr int kWaveletExtension = 9;
inline constexpr int kWaveletMinLength = 9;
inline constexpr int kWaveletMaxLength = 214;
inline constexpr int kWaveletLevels = 3;

// Copies the four filters into the working storage.
void wavelet_loadFilters();

// Replaces signal[0..n) by its denoised form. A length outside 9..214 (more
// than the working storage holds) leaves the signal as it is.
void wavelet_denoise(double* signal, int n);

// Three-level decomposition of signal[0..n) into the coefficient buffer
// (details of levels 1, 2, 3, then the level-3 approximation). Ignored for a
// length outside 9..214.
void wavelet_decompose(const double* signal, int n);
// Rebuilds the n values of the last decomposition into output.
void wavelet_reconstruct(double* output);

// Length of the signal (level 0) or of a level's coefficients (1..3) of the
// last decomposition; 0 for another level.
int wavelet_getLength(int level);
// Copy the detail coefficients of level 1..3, or the level-3 approximation
// (level 3), out of the coefficient buffer; result: the count copied (0 for
// another level).
int wavelet_getDetail(double* output, int level);
int wavelet_getApprox(double* output, int level);
// Writes the coefficients of level 2 or 3, or the approximation (level 4),
// back; other levels are ignored.
void wavelet_setCoefficients(const double* values, int level);

// Symmetric extension by 9 samples at each end, in place: buffer holds n
// values and room for n + 18.
void wavelet_extendSymmetric(double* buffer, int n);
// Full convolution of input[0..n) with a 10-tap filter into n + 9 values, or
// with `central` only values 9..n-1 (n - 9 values).
void wavelet_convolve(double* output, const double* input, const double* filter, int n, bool central);
// 2n - 1 values: the input at even positions, 0 at odd ones.
void wavelet_upsample(const double* input, double* output, int n);
