/*
 * Checks how a scale firmware image is cut into 20-byte packets with confirmations between them.
 * plan() lists the steps in sending order, and packet() takes the bytes of one step from the
 * image. A confirmation follows five packets, provided that bytes remain to be sent.
 */
#include "ble/profile/ScaleFirmwareFraming.h"

#include <gtest/gtest.h>

#include "ble/profile/ProfileTestSupport.h"

using tarlin::test::expectProfileError;
using Step = ScaleFirmwareFraming::Step;

// Readable steps in failure messages.
void PrintTo(const ScaleFirmwareFraming::Step& s, std::ostream* os) {
  // GoogleTest finds this printer by argument-dependent lookup, so it must stay in the namespace
  // of ScaleFirmwareFraming and out of the unnamed one below.
  if (s.kind == Step::Kind::packet) {
    *os << "packet(" << s.offset << ", " << s.length << ")";
  } else {
    *os << "confirm(" << s.progress << ")";
  }
}

namespace {

Step packet(size_t offset, size_t length = 20) { return Step{Step::Kind::packet, offset, length, 0}; }
Step confirm(int progress) { return Step{Step::Kind::confirm, 0, 0, progress}; }

// ASSERT_TRUE needs a void function, so a refused plan is recorded with EXPECT_TRUE and gives an
// empty list.
std::vector<Step> planOf(size_t length) {
  auto steps = ScaleFirmwareFraming::plan(base::Bytes(length, 0xA5));
  EXPECT_TRUE(steps.ok()) << length;
  return steps.ok() ? *steps : std::vector<Step>{};
}

// Progress is the share already sent, in whole percent. For 210 bytes, index 11 comes after ten
// packets and one confirmation and reports 200 / 210, or 95.
TEST(ScaleFirmwareFramingTest, ConfirmsEveryHundredBytes) {
  // 250 bytes: confirmations after 100 and 200 (40 and 80 %), two more
  // packets, then the last 10 bytes.
  EXPECT_EQ(planOf(250), (std::vector<Step>{packet(0), packet(20), packet(40), packet(60), packet(80), confirm(40),
                                            packet(100), packet(120), packet(140), packet(160), packet(180),
                                            confirm(80), packet(200), packet(220), packet(240, 10)}));
  // 100 bytes: the fifth packet completes the transfer before any confirmation.
  EXPECT_EQ(planOf(100), (std::vector<Step>{packet(0), packet(20), packet(40), packet(60), packet(80)}));
  // A confirmation may fall right before the tail.
  EXPECT_EQ(planOf(210).at(11), confirm(95));
  EXPECT_EQ(planOf(210).back(), packet(200, 10));
  EXPECT_EQ(planOf(19), (std::vector<Step>{packet(0, 19)}));
  EXPECT_EQ(planOf(20), (std::vector<Step>{packet(0)}));
}

// The largest accepted image makes 3276 full packets and one of 15 bytes. Neighbouring packets
// differ in content, so a lost or swapped one shows in the joined bytes.
TEST(ScaleFirmwareFramingTest, PacketsCoverTheImageOnce) {
  base::Bytes image(65535);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 31 + 7);
  auto steps = ScaleFirmwareFraming::plan(image);
  ASSERT_TRUE(steps.ok());
  base::Bytes joined;
  int lastProgress = 0;
  for (const Step& s : *steps) {
    if (s.kind == Step::Kind::confirm) {
      EXPECT_GE(s.progress, lastProgress);
      lastProgress = s.progress;
      continue;
    }
    base::Bytes p = ScaleFirmwareFraming::packet(image, s);
    EXPECT_LE(p.size(), ScaleFirmwareFraming::kPacketSize);
    joined.insert(joined.end(), p.begin(), p.end());
  }
  EXPECT_EQ(joined, image);
  // Bytes are still to be sent at the last confirmation, so the plan itself does not reach 100.
  EXPECT_LT(lastProgress, 100);
}

TEST(ScaleFirmwareFramingTest, RefusesEmptyAndOversizedImages) {
  expectProfileError(ScaleFirmwareFraming::plan({}), BleProfileErrc::missingArgument,
                     "scale firmware transfer needs a firmware image");
  expectProfileError(ScaleFirmwareFraming::plan(base::Bytes(65536, 0)), BleProfileErrc::imageTooLarge,
                     "scale firmware image of 65536 bytes, at most 65535 fit the transfer's 16-bit count");
}

}  // namespace
