/*
 * Checks a three-level wavelet transform and the denoising built on it, from the single steps up
 * to whole signals. The transform functions take no state object: wavelet_decompose() leaves its
 * lengths and coefficients in shared storage, which the getters, the setter and
 * wavelet_reconstruct() then work on. A decomposition therefore has to come first, and the next
 * one replaces its result. wavelet_denoise() instead changes the caller's signal in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sport/algorithm/sensor_algo_wavelet.h"

namespace {

class WaveletTest : public ::testing::Test {
 protected:
  // The filters must be loaded before a transform runs, so this happens ahead of each test.
  void SetUp() override { wavelet_loadFilters(); }
};

std::vector<double> noisySignal(int n) {
  std::vector<double> x(static_cast<size_t>(n));
  // The noise is a fixed pattern, not random, so runs repeat exactly: the remainder walks through
  // 0 to 12 and starts again every 13 samples.
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = 39.9 + 0.001 * std::sin(i * 0.7) + 0.0003 * ((i * 7919) % 13);
  return x;
}

TEST_F(WaveletTest, LevelLengthsHalveTheExtendedSignal) {
  struct Case {
    int n, l1, l2, l3;
  };
  // Each level has (n + 9) / 2 values, rounded down: 57 gives 33, then 21, then 15. The mirrored
  // edges add 18 samples and the 10-tap filter uses up 9 before every second value is kept. Length
  // 9 maps to itself.
  const Case cases[] = {{9, 9, 9, 9}, {10, 9, 9, 9}, {57, 33, 21, 15}, {100, 54, 31, 20}, {214, 111, 60, 34}};
  for (const Case& c : cases) {
    std::vector<double> x = noisySignal(c.n);
    wavelet_decompose(x.data(), c.n);
    EXPECT_EQ(wavelet_getLength(0), c.n);
    EXPECT_EQ(wavelet_getLength(1), c.l1) << c.n;
    EXPECT_EQ(wavelet_getLength(2), c.l2) << c.n;
    EXPECT_EQ(wavelet_getLength(3), c.l3) << c.n;
  }
}

TEST_F(WaveletTest, ReconstructionWithoutDenoisingReturnsTheInput) {
  for (int n : {9, 10, 57, 100, 214}) {
    const std::vector<double> x = noisySignal(n);
    wavelet_decompose(x.data(), n);
    std::vector<double> y(static_cast<size_t>(n), 0.0);
    wavelet_reconstruct(y.data());
    for (int i = 0; i < n; ++i)
      ASSERT_NEAR(y[static_cast<size_t>(i)], x[static_cast<size_t>(i)], 1e-9) << n << "@" << i;
  }
}

TEST_F(WaveletTest, CoefficientsWrittenBackChangeTheReconstruction) {
  std::vector<double> x = noisySignal(40);
  wavelet_decompose(x.data(), 40);
  std::vector<double> approx(static_cast<size_t>(wavelet_getLength(3)));
  ASSERT_EQ(wavelet_getApprox(approx.data(), 3), wavelet_getLength(3));
  // Only the deepest approximation can be read; asking for another level returns 0.
  EXPECT_EQ(wavelet_getApprox(approx.data(), 2), 0);
  for (double& a : approx) a *= 2;  // doubles the low band: the signal roughly doubles
  // Index 4 addresses the level 3 approximation, as reading it back below confirms.
  wavelet_setCoefficients(approx.data(), 4);
  std::vector<double> detail(static_cast<size_t>(wavelet_getLength(2)));
  ASSERT_EQ(wavelet_getDetail(detail.data(), 2), wavelet_getLength(2));
  std::vector<double> doubled(approx);
  ASSERT_EQ(wavelet_getApprox(doubled.data(), 3), static_cast<int>(approx.size()));
  EXPECT_EQ(doubled, approx);
  std::vector<double> y(40);
  wavelet_reconstruct(y.data());
  // The detail bands were not doubled, so the small wiggle misses its second half; the tolerance
  // leaves room for that.
  EXPECT_NEAR(y[20], 2 * x[20], 0.01);
}

TEST_F(WaveletTest, ConstantSignalStaysConstant) {
  // Every accepted length is tried, since odd and even lengths halve differently at each level.
  // Mirrored edges add no step to a constant, so there is no detail to remove.
  for (int n = kWaveletMinLength; n <= kWaveletMaxLength; ++n) {
    std::vector<double> x(static_cast<size_t>(n), -33.8688);  // a southern latitude
    wavelet_denoise(x.data(), n);
    for (int i = 0; i < n; ++i) ASSERT_NEAR(x[static_cast<size_t>(i)], -33.8688, 1e-9) << n << "@" << i;
  }
}

TEST_F(WaveletTest, RampKeepsItsMiddleAndBendsOnlyNearTheEnds) {
  std::vector<double> x(20);
  for (int i = 0; i < 20; ++i) x[static_cast<size_t>(i)] = i;
  wavelet_denoise(x.data(), 20);
  double largest = 0;
  for (int i = 0; i < 20; ++i) {
    const double moved = std::fabs(x[static_cast<size_t>(i)] - i);
    // Mirroring turns each end of the ramp into a corner, whose detail coefficients denoising
    // alters. With 20 samples only the middle four lie out of reach of both ends.
    if (i >= 8 && i <= 11) {
      EXPECT_NEAR(moved, 0, 1e-6) << i;
    }
    largest = std::max(largest, moved);
  }
  EXPECT_GT(largest, 0.01);
  EXPECT_LT(largest, 0.13);
}

TEST_F(WaveletTest, DenoisingRemovesTheFinestWiggle) {
  // A slow curve plus a sample-to-sample alternation: the alternation lives in
  // the finest band and goes.
  std::vector<double> x(64), slow(64);
  for (int i = 0; i < 64; ++i) {
    slow[static_cast<size_t>(i)] = std::sin(i * 0.1);
    x[static_cast<size_t>(i)] = slow[static_cast<size_t>(i)] + ((i % 2) ? 0.05 : -0.05);
  }
  wavelet_denoise(x.data(), 64);
  // Ten samples at each end are left out because of the bending there. The limit of 0.005 is a
  // tenth of the added alternation.
  for (int i = 10; i < 54; ++i) EXPECT_NEAR(x[static_cast<size_t>(i)], slow[static_cast<size_t>(i)], 0.005) << i;
}

TEST_F(WaveletTest, LengthsBeyondTheWorkingStorageLeaveTheSignalAlone) {
  // The values 8 and 215 lie just outside the accepted range of 9 to 214.
  for (int n : {0, 1, 8, 215, 1000}) {
    std::vector<double> x(static_cast<size_t>(n > 0 ? n : 1), 1.0);
    // One differing sample makes the signal uneven, so any smoothing would show.
    x[0] = 5.0;
    const std::vector<double> before = x;
    wavelet_denoise(x.data(), n);
    EXPECT_EQ(x, before) << n;
  }
}

TEST_F(WaveletTest, BuildingBlocksMirrorUpsampleAndConvolve) {
  // The 18 spare places hold nine mirrored samples on each side; the signal starts at the front
  // and is moved up by nine.
  double buffer[10 + 18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  wavelet_extendSymmetric(buffer, 10);
  // Half-sample symmetry: the edge samples appear twice.
  const std::vector<double> extended(buffer, buffer + 28);
  EXPECT_EQ(extended, (std::vector<double>{9, 8, 7, 6, 5,  4,  3, 2, 1, 1, 2, 3, 4, 5,
                                           6, 7, 8, 9, 10, 10, 9, 8, 7, 6, 5, 4, 3, 2}));

  const double in[3] = {1, 2, 3};
  double up[5];
  wavelet_upsample(in, up, 3);
  // Zeros go only between samples, so 3 values become 2 x 3 - 1 = 5 with none at the end.
  EXPECT_EQ(std::vector<double>(up, up + 5), (std::vector<double>{1, 0, 2, 0, 3}));

  const double filter[kWaveletTaps] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  double full[12];
  // The full form returns 3 + 10 - 1 = 12 values and treats samples outside the input as zero, so
  // the first is 1 alone and the fourth 3 alone.
  wavelet_convolve(full, in, filter, 3, false);
  EXPECT_EQ(full[0], 1);
  EXPECT_EQ(full[1], 3);
  EXPECT_EQ(full[2], 5);
  EXPECT_EQ(full[3], 3);
  EXPECT_EQ(full[11], 0);
  const double longer[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  double central[3];
  // The central form keeps only positions where all ten taps overlap the input: 12 - 10 + 1 = 3
  // values.
  wavelet_convolve(central, longer, filter, 12, true);
  EXPECT_EQ(central[0], 19);  // c[9] = x[9] + x[8]
  EXPECT_EQ(central[2], 23);
}

}  // namespace
