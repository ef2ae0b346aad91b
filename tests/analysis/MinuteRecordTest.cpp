/*
 * Pins how raw samples of three bytes, category, intensity and steps, become minute records and
 * flags. A table feeds single samples through unpack_raw_minutes, and two further tests check
 * where reading and writing stop. Targets are filled with marker values beforehand, so that a
 * written field can be told from an untouched one.
 */
#include "analysis/MinuteRecord.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct UnpackCase {
  const char* name;
  uint8_t category, intensity, steps;
  uint8_t mode, level, flag;
  bool keepsFigures;  // steps and intensity copied
};

class UnpackTest : public testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackTest, UnpacksOneSample) {
  const UnpackCase& c = GetParam();
  const std::vector<uint8_t> sample{c.category, c.intensity, c.steps};
  // Filled with 9, so a field expected to be 0 passes only if it was written.
  std::vector<MinuteRecord> records(1, MinuteRecord{9, 9, 9, 9});
  std::vector<uint8_t> flags(1, 9);
  unpack_raw_minutes(records, flags, sample);
  EXPECT_EQ(records[0].mode, c.mode);
  EXPECT_EQ(records[0].level, c.level);
  EXPECT_EQ(flags[0], c.flag);
  EXPECT_EQ(records[0].steps, c.keepsFigures ? c.steps : 0);
  EXPECT_EQ(records[0].intensity, c.keepsFigures ? c.intensity : 0);
}

// 0x8C shows the split: the low four bits are 12, the high four give level 8, and bit seven sets
// the flag. With 20 steps mode 12 becomes 1; without steps it stays 12 and the level is 0. 0xFE is
// 126 with bit seven set: the sample is ignored, yet its flag is 1.
INSTANTIATE_TEST_SUITE_P(Samples, UnpackTest,
                         testing::Values(UnpackCase{"StepsTurnModeTwelveIntoWalk", 0x8C, 30, 20, 1, 8, 1, true},
                                         UnpackCase{"ModeTwelveWithoutStepsStays", 0x0C, 30, 0, 12, 0, 0, true},
                                         UnpackCase{"NinetyNineIsIgnored", 0x63, 30, 20, 0, 0, 0, false},
                                         UnpackCase{"HundredFourteenCountsAsRun", 0x72, 40, 20, 2, 7, 0, true},
                                         UnpackCase{"LevelNeedsSteps", 0x72, 40, 0, 2, 0, 0, true},
                                         UnpackCase{"NoDataKeepsOnlyTheMode", 126, 40, 20, 126, 0, 0, false},
                                         UnpackCase{"HundredTwentySevenIsIgnored", 127, 40, 20, 0, 0, 0, false},
                                         UnpackCase{"NoDataWithBitSevenIsIgnored", 0xFE, 40, 20, 0, 0, 1, false},
                                         UnpackCase{"WalkWithLevel", 0x31, 50, 100, 1, 3, 0, true},
                                         UnpackCase{"HighModeWithBitSeven", 0x98, 50, 10, 8, 9, 1, true}),
                         [](const testing::TestParamInfo<UnpackCase>& info) { return std::string(info.param.name); });

TEST(UnpackRawMinutesTest, IgnoresATrailingPartialSample) {
  // Five bytes are one whole sample and two bytes left over.
  const std::vector<uint8_t> samples{0x01, 10, 20, 0x02, 30};
  std::vector<MinuteRecord> records(2, MinuteRecord{7, 7, 7, 7});
  std::vector<uint8_t> flags(2, 0);
  unpack_raw_minutes(records, flags, samples);
  EXPECT_EQ(records[0].mode, 1);
  EXPECT_EQ(records[0].steps, 20);
  EXPECT_EQ(records[1].mode, 7) << "the partial second sample must not be read";
}

TEST(UnpackRawMinutesTest, NeverWritesPastTheRecords) {
  const std::vector<uint8_t> samples{0x01, 10, 20, 0x02, 30, 140, 0x02, 30, 140};
  std::vector<MinuteRecord> records(3, MinuteRecord{7, 7, 7, 7});
  std::vector<uint8_t> flags(3, 0);
  // Three samples are offered but the spans hold one, so the shorter side sets the limit and the
  // 7s behind it survive.
  unpack_raw_minutes(std::span(records).first(1), std::span(flags).first(1), samples);
  EXPECT_EQ(records[0].mode, 1);
  EXPECT_EQ(records[1].mode, 7);
  EXPECT_EQ(records[2].mode, 7);
}

}  // namespace
