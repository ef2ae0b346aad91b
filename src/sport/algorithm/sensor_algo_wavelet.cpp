/*
 * Splits a signal into three detail bands and one approximation with ten-tap filters and rebuilds
 * it, so that denoising can zero the finest band in between. Decomposition records the length of
 * each level and packs the coefficients into one per-thread buffer. Reconstruction, the getters
 * and the setter find their place from those lengths, so they refer to the last decomposition made
 * on the same thread. Reconstruction walks the levels backwards, joining approximation and detail
 * into the next finer approximation.
 */
#include "sport/algorithm/sensor_algo_wavelet.h"

#include <cstring>

namespace {

constexpr double kDaubechies5[kWaveletTaps] = {
    0.00333572528500155, -0.0125807519990155, -0.00624149021301171, 0.0775714938400651, -0.0322448695850295,
    -0.24229488706619,   0.138428145901103,   0.724308528438574,    0.603829269797473,  0.160102397974125,
};

// The longest convolution is of an extended level-1 input: N + 18 + 9 values.
constexpr int kConvolutionCapacity = kWaveletMaxLength + 2 * kWaveletExtension + kWaveletTaps - 1;
static_assert(kConvolutionCapacity == 241);
constexpr int kExtendedCapacity = kWaveletMaxLength + 2 * kWaveletExtension;
// Level 1 of the longest signal gives (214 + 9) / 2 = 111 coefficients and the later levels 60 and
// 34, so four bands of this size are enough.
constexpr int kLevelCapacity = (kWaveletMaxLength + kWaveletExtension) / 2;
constexpr int kCoefficientCapacity = 4 * kLevelCapacity;

struct WaveletStorage {
  double decLow[kWaveletTaps];
  double decHigh[kWaveletTaps];
  double recLow[kWaveletTaps];
  double recHigh[kWaveletTaps];
  double signal[kWaveletMaxLength];
  double extended[kExtendedCapacity];
  double convolution[kConvolutionCapacity];
  double low[kConvolutionCapacity];
  double high[kConvolutionCapacity];
  double upsampled[kConvolutionCapacity];
  double coefficients[kCoefficientCapacity];
  int lengths[kWaveletLevels + 1];  // N, then the lengths of levels 1..3
  bool filtersLoaded;
};

// Scratch of the denoising in progress: one per thread, so engines on
// different threads never share it.
thread_local WaveletStorage gWavelet;

// The extension mirrors nine samples at each end, so a shorter signal has too few to mirror. Nine
// samples give (9 + 9) / 2 = 9, hence no deeper level falls below the minimum.
bool lengthSupported(int n) { return n >= kWaveletMinLength && n <= kWaveletMaxLength; }

// Bands lie end to end, finest first. For 214 samples the lengths are 111, 60 and 34, so level 2
// starts at 111, level 3 at 171 and the approximation at 205.
int detailOffset(int level) {
  int offset = 0;
  for (int l = 1; l < level; ++l) offset += gWavelet.lengths[l];
  return offset;
}

int approxOffset() { return detailOffset(kWaveletLevels + 1); }

// One level: approximation and detail of x (length a) at its odd-indexed
// outputs; returns their length.
int decomposeLevel(const double* x, int a, double* approx, double* detail) {
  std::memcpy(gWavelet.extended, x, sizeof(double) * static_cast<size_t>(a));
  wavelet_extendSymmetric(gWavelet.extended, a);
  const int extended = a + 2 * kWaveletExtension;
  wavelet_convolve(gWavelet.low, gWavelet.extended, gWavelet.decLow, extended, true);
  wavelet_convolve(gWavelet.high, gWavelet.extended, gWavelet.decHigh, extended, true);
  const int produced = a + kWaveletExtension;
  const int length = produced / 2;
  // The central part holds a + 9 values, of which every second one is kept. The start offset in
  // reconstructLevel is matched to this choice of odd indexes.
  for (int k = 0; k < length; ++k) {
    approx[k] = gWavelet.low[2 * k + 1];
    detail[k] = gWavelet.high[2 * k + 1];
  }
  return length;
}

// One level back: approximation and detail of length c to `target` values.
void reconstructLevel(const double* approx, const double* detail, int c, int target, double* output) {
  const int upsampled = 2 * c - 1;
  wavelet_upsample(approx, gWavelet.upsampled, c);
  wavelet_convolve(gWavelet.low, gWavelet.upsampled, gWavelet.recLow, upsampled, false);
  // Both bands share the upsampling buffer, so the approximation has to be filtered before the
  // detail overwrites it.
  wavelet_upsample(detail, gWavelet.upsampled, c);
  wavelet_convolve(gWavelet.high, gWavelet.upsampled, gWavelet.recHigh, upsampled, false);
  // The full convolution has 2c + 8 values and the wanted ones sit in its middle. Target 214 with
  // c 111 gives (230 - 214) / 2 = 8; the odd target 111 with c 60 gives 17 / 2, again 8.
  const int start = (2 * c + 8 - target) / 2;
  for (int j = 0; j < target; ++j) output[j] = gWavelet.low[start + j] + gWavelet.high[start + j];
}

}  // namespace

void wavelet_loadFilters() {
  for (int k = 0; k < kWaveletTaps; ++k) {
    gWavelet.decLow[k] = kDaubechies5[k];
    const double sign = (k % 2 == 0) ? -1.0 : 1.0;  // (-1)^(k+1)
    // The high-pass filter is the low-pass one reversed with alternating signs: entry 0 is minus
    // tap 9, entry 1 is plus tap 8. The reconstruction filters are plain reversals of both.
    gWavelet.decHigh[k] = sign * kDaubechies5[kWaveletTaps - 1 - k];
  }
  for (int k = 0; k < kWaveletTaps; ++k) {
    gWavelet.recLow[k] = gWavelet.decLow[kWaveletTaps - 1 - k];
    gWavelet.recHigh[k] = gWavelet.decHigh[kWaveletTaps - 1 - k];
  }
  gWavelet.filtersLoaded = true;
}

void wavelet_extendSymmetric(double* buffer, int n) {
  // The two ranges overlap, hence memmove. The mirror then repeats the edge sample: if the signal
  // begins 1, 2, 3, the values just before it read 3, 2, 1.
  std::memmove(buffer + kWaveletExtension, buffer, sizeof(double) * static_cast<size_t>(n));
  for (int i = 0; i < kWaveletExtension; ++i) {
    buffer[i] = buffer[kWaveletExtension + (kWaveletExtension - 1 - i)];
    buffer[n + kWaveletExtension + i] = buffer[kWaveletExtension + n - 1 - i];
  }
}

void wavelet_convolve(double* output, const double* input, const double* filter, int n, bool central) {
  const int full = n + kWaveletTaps - 1;
  for (int i = 0; i < full; ++i) {
    double sum = 0;
    // These bounds keep j inside the input and i - j inside the ten taps. The scratch array limits
    // n to 232, since n + 9 values go into it even when only the central ones are copied out.
    const int from = i - (kWaveletTaps - 1) > 0 ? i - (kWaveletTaps - 1) : 0;
    const int to = i < n - 1 ? i : n - 1;
    for (int j = from; j <= to; ++j) sum += input[j] * filter[i - j];
    gWavelet.convolution[i] = sum;
  }
  if (central) {
    for (int i = kWaveletTaps - 1; i < n; ++i) output[i - (kWaveletTaps - 1)] = gWavelet.convolution[i];
  } else {
    std::memcpy(output, gWavelet.convolution, sizeof(double) * static_cast<size_t>(full));
  }
}

void wavelet_upsample(const double* input, double* output, int n) {
  for (int i = 0; i < n; ++i) {
    output[2 * i] = input[i];
    if (i + 1 < n) output[2 * i + 1] = 0;
  }
}

void wavelet_decompose(const double* signal, int n) {
  if (!lengthSupported(n)) return;
  if (!gWavelet.filtersLoaded) wavelet_loadFilters();
  gWavelet.lengths[0] = n;
  std::memcpy(gWavelet.signal, signal, sizeof(double) * static_cast<size_t>(n));
  // Each level writes its detail in place and leaves its approximation at the
  // end of the buffer, where the next level reads it.
  double approx[kLevelCapacity];
  const double* input = gWavelet.signal;
  int length = n;
  int offset = 0;
  for (int level = 1; level <= kWaveletLevels; ++level) {
    double levelApprox[kLevelCapacity];
    const int produced = decomposeLevel(input, length, levelApprox, gWavelet.coefficients + offset);
    gWavelet.lengths[level] = produced;
    offset += produced;
    std::memcpy(approx, levelApprox, sizeof(double) * static_cast<size_t>(produced));
    input = approx;
    length = produced;
  }
  std::memcpy(gWavelet.coefficients + offset, approx, sizeof(double) * static_cast<size_t>(length));
}

void wavelet_reconstruct(double* output) {
  const int n = gWavelet.lengths[0];
  // The lengths start at zero, so before the first decomposition on this thread the output is left
  // untouched.
  if (!lengthSupported(n)) return;
  double approx[kWaveletMaxLength];
  double rebuilt[kWaveletMaxLength];
  int c = gWavelet.lengths[kWaveletLevels];
  std::memcpy(approx, gWavelet.coefficients + approxOffset(), sizeof(double) * static_cast<size_t>(c));
  for (int level = kWaveletLevels; level >= 1; --level) {
    // The coefficient count alone cannot give the finer length, as 109 and 110 samples both
    // produce 59 coefficients, so the recorded length decides.
    const int target = level == 1 ? n : gWavelet.lengths[level - 1];
    reconstructLevel(approx, gWavelet.coefficients + detailOffset(level), c, target, rebuilt);
    std::memcpy(approx, rebuilt, sizeof(double) * static_cast<size_t>(target));
    c = target;
  }
  std::memcpy(output, approx, sizeof(double) * static_cast<size_t>(n));
}

int wavelet_getLength(int level) {
  if (level < 0 || level > kWaveletLevels) return 0;
  return gWavelet.lengths[level];
}

int wavelet_getDetail(double* output, int level) {
  if (level < 1 || level > kWaveletLevels) return 0;
  const int count = gWavelet.lengths[level];
  std::memcpy(output, gWavelet.coefficients + detailOffset(level), sizeof(double) * static_cast<size_t>(count));
  return count;
}

int wavelet_getApprox(double* output, int level) {
  if (level != kWaveletLevels) return 0;
  const int count = gWavelet.lengths[kWaveletLevels];
  std::memcpy(output, gWavelet.coefficients + approxOffset(), sizeof(double) * static_cast<size_t>(count));
  return count;
}

void wavelet_setCoefficients(const double* values, int level) {
  if (level == kWaveletLevels + 1) {
    std::memcpy(gWavelet.coefficients + approxOffset(), values,
                sizeof(double) * static_cast<size_t>(gWavelet.lengths[kWaveletLevels]));
  } else if (level >= 2 && level <= kWaveletLevels) {
    std::memcpy(gWavelet.coefficients + detailOffset(level), values,
                sizeof(double) * static_cast<size_t>(gWavelet.lengths[level]));
  }
}

void wavelet_denoise(double* signal, int n) {
  if (!lengthSupported(n)) return;
  wavelet_decompose(signal, n);
  double* finest = gWavelet.coefficients + detailOffset(1);
  // The coarser details and the approximation stay, so slow changes of the signal survive while
  // the fastest ones are dropped.
  for (int i = 0; i < gWavelet.lengths[1]; ++i) finest[i] = 0;
  for (int i = 0; i < n; ++i) signal[i] = 0;
  wavelet_reconstruct(signal);
}
