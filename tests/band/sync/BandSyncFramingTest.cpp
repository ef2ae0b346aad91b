/*
 * Checks how a stream of band packets is cut into blocks of minutes, with no band or controller
 * involved. A header opens a block and announces its length, data packets fill it, and a header
 * with a current length of zero closes the transfer. The tests build such packets with header()
 * and minutes(), feed them in order to one framing object and read the outcome of the step
 * together with the blocks, byte count and error kept so far. Order matters throughout, since the
 * same bytes can be a header, minutes or an error depending on whether a block is open.
 */
#include "band/sync/BandSyncFraming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Calendar.h"
#include "support/TestSupport.h"

namespace {

using Outcome = BandSyncFraming::Outcome;

// Builds the packets of a stream: headers with chosen fields, minute bytes.
base::Bytes header(int64_t total, int64_t current, int64_t year = 2026, int64_t hour = 8, uint8_t type = 1) {
  // The two lengths count minutes and not bytes: header(10, 6) announces ten minutes in the
  // transfer and six, or 18 bytes, in this block.
  BandRawData raw;
  raw.setTimezone(1);
  raw.setYear(year);
  raw.setMonth(3);
  raw.setDay(1);
  raw.setHour(hour);
  raw.setMinite(0);
  raw.setSecond(0);
  raw.setTotalLen(total);
  raw.setCurrentLen(current);
  base::Bytes bytes = *raw.headerData();
  // The type is overwritten in the finished bytes, so a test can send a header that is valid
  // except for its type. The tests treat 1 as the accepted one.
  bytes[0] = type;
  return bytes;
}

base::Bytes minutes(size_t count, uint8_t value = 7) { return base::Bytes(count * 3, value); }

struct FramingCase {
  std::string name;
  std::vector<base::Bytes> packets;
  // The outcome of the last packet alone; the results of earlier packets are overwritten as the
  // stream is fed.
  Outcome lastOutcome;
  int64_t error;          // 0 when none
  size_t completeBlocks;  // blocks kept
  uint64_t readBytes;     // minute bytes counted
};

class BandSyncFramingSequences : public ::testing::TestWithParam<FramingCase> {};

TEST_P(BandSyncFramingSequences, EndsWithTheExpectedOutcomeAndKeepsOnlyFullBlocks) {
  const FramingCase& c = GetParam();
  BandSyncFraming framing;
  BandSyncFraming::Step step;
  for (const auto& packet : c.packets) {
    step = framing.handlePacket(packet);
  }
  EXPECT_EQ(step.outcome, c.lastOutcome);
  EXPECT_EQ(framing.error().value_or(0), c.error);
  // Where framing.error() is empty the step must carry 0, so the expected 0 serves for both.
  EXPECT_EQ(step.error, c.error);
  ASSERT_EQ(framing.blocks().size(), c.completeBlocks);
  for (const auto& block : framing.blocks()) EXPECT_TRUE(block.isFull());
  // Bytes count as they arrive, even for a block that is never finished: the stream cut mid-block
  // has 18 bytes read and no block kept.
  EXPECT_EQ(framing.readBytes(), c.readBytes);
}

// Two blocks of 6 and 2 + 2 minutes give 10 * 3 = 30 bytes. Inside an open block, eleven bytes of
// the accepted type are a second header and fail with 105, but with another type they are minutes:
// 11 + 21 = 32 bytes, two more than the 30 announced, all kept. Before any block a wrong type
// fails with 104.
INSTANTIATE_TEST_SUITE_P(
    Streams, BandSyncFramingSequences,
    ::testing::Values(
        FramingCase{"ClosingHeaderFirst", {header(0, 0)}, Outcome::finished, 0, 0, 0},
        FramingCase{
            "TwoBlocksThenClosing",
            {header(10, 6), minutes(6), header(10, 4, 2026, 9), minutes(2), minutes(2), header(10, 0, 2026, 10)},
            Outcome::finished,
            0,
            2,
            30},
        FramingCase{"DataBeforeAnyHeader", {minutes(6)}, Outcome::failed, 105, 0, 0},
        FramingCase{"WrongTypeHeaderBeforeAnyBlock", {header(6, 6, 2026, 8, 2)}, Outcome::failed, 104, 0, 0},
        FramingCase{"SecondHeaderInOpenBlock", {header(10, 6), minutes(2), header(10, 4)}, Outcome::failed, 105, 0, 6},
        FramingCase{"HeaderAfterCompleteBlockThenHeaderInsideNext",
                    {header(10, 2), minutes(2), header(10, 8), minutes(1), header(10, 0)},
                    Outcome::failed,
                    105,
                    1,
                    9},
        FramingCase{"WrongTypeElevenBytesInsideBlockAreMinutes",
                    {header(10, 10), header(0, 0, 2026, 8, 2), minutes(7), header(0, 0)},
                    Outcome::finished,
                    0,
                    1,
                    32},
        FramingCase{"DataAfterCompleteBlock", {header(2, 2), minutes(2), minutes(1)}, Outcome::failed, 105, 1, 6},
        FramingCase{"BytesBeyondTheAnnouncedLengthStayInTheBlock",
                    {header(2, 2), minutes(6), header(0, 0)},
                    Outcome::finished,
                    0,
                    1,
                    18},
        FramingCase{"HeaderWhoseDateNamesNoMoment",
                    {[] {
                      base::Bytes h = header(4, 4);
                      // This byte counts months from zero, so 12 is one past December. The header
                      // has the right length and type and fails on its date alone.
                      h[2] = 12;  // month 13
                      return h;
                    }()},
                    Outcome::failed,
                    105,
                    0,
                    0},
        FramingCase{"ShortHeaderBeforeAnyBlock",
                    {[] {
                      base::Bytes h = header(4, 4);
                      // One byte short, the packet is no header, and with no block open it cannot
                      // be minutes either, hence 105.
                      h.pop_back();
                      return h;
                    }()},
                    Outcome::failed,
                    105,
                    0,
                    0},
        FramingCase{"StreamCutMidBlockKeepsNothingOfIt", {header(8, 8), minutes(6)}, Outcome::appended, 0, 0, 18},
        FramingCase{"EmptyPacketsAreIgnored", {base::Bytes{}, header(0, 0)}, Outcome::finished, 0, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(BandSyncFraming, NothingChangesAfterTheTransferEnded) {
  struct Case {
    const char* name;
    std::vector<base::Bytes> ending;
  };
  const Case cases[] = {
      {"finished", {header(2, 2), minutes(2), header(2, 0)}},
      {"failed", {header(2, 2), header(2, 2)}},
  };
  for (const auto& c : cases) {
    BandSyncFraming framing;
    for (const auto& p : c.ending) (void)framing.handlePacket(p);
    const auto blocks = framing.blocks().size();
    const auto read = framing.readBytes();
    // Minutes, an opening header, a closing one and one of a wrong type: none may reopen the
    // transfer, add bytes or replace the outcome.
    for (const auto& late : {minutes(3), header(4, 4), header(0, 0), header(1, 1, 2026, 8, 5)}) {
      EXPECT_EQ(framing.handlePacket(late).outcome, Outcome::ignored) << c.name;
    }
    EXPECT_EQ(framing.blocks().size(), blocks) << c.name;
    EXPECT_EQ(framing.readBytes(), read) << c.name;
  }
}

TEST(BandSyncFraming, ClosingHeaderStaysOpenForItsDateAndIsNeverABlock) {
  BandSyncFraming framing;
  (void)framing.handlePacket(header(2, 2));
  (void)framing.handlePacket(minutes(2));
  ASSERT_EQ(framing.handlePacket(header(2, 0, 2026, 11)).outcome, Outcome::finished);
  // The closing header is left as the open block because its date is needed once the transfer is
  // over. It does not join blocks(), which still holds the one from 08:00.
  ASSERT_TRUE(framing.hasOpenBlock());
  EXPECT_EQ(framing.openBlock()->hour(), 11);
  EXPECT_EQ(framing.blocks().size(), 1u);
  EXPECT_EQ(framing.blocks()[0].hour(), 8);
}

TEST(BandSyncFraming, ProgressFollowsTheOpenBlocksTotalAndNeverPassesOneHundred) {
  BandSyncFraming framing;
  (void)framing.handlePacket(header(10, 10));
  std::vector<double> progress;
  // Three minutes are 9 of the announced 30 bytes, so the steps are 30, 60 and 90 percent.
  for (int i = 0; i < 3; ++i) progress.push_back(*framing.handlePacket(minutes(3)).progress);
  EXPECT_EQ(progress, (std::vector<double>{30, 60, 90}));
  // The last packet fills the block: no progress for it.
  auto last = framing.handlePacket(minutes(1));
  EXPECT_EQ(last.outcome, Outcome::blockComplete);
  EXPECT_FALSE(last.progress);

  // The next block announces a total smaller than what already came.
  (void)framing.handlePacket(header(4, 8));
  // Bytes add up over blocks: 30 + 6 = 36 against a new total of 4 * 3 = 12 would be 300 percent,
  // so the value is held at 100.
  auto over = framing.handlePacket(minutes(2));
  ASSERT_TRUE(over.progress);
  EXPECT_EQ(*over.progress, 100);
}

TEST(BandSyncFraming, ABlockWithoutTotalReportsNoProgress) {
  BandSyncFraming framing;
  (void)framing.handlePacket(header(0, 4));
  auto step = framing.handlePacket(minutes(2));
  EXPECT_EQ(step.outcome, Outcome::appended);
  // A total of zero cannot be divided by, so the step has no progress at all, while the minutes
  // are still appended.
  EXPECT_FALSE(step.progress);
}

TEST(BandSyncFraming, ProgressPercentIsSinglePrecisionAndClamped) {
  struct Case {
    uint64_t read;
    int64_t total;
    double expected;
  };
  const Case cases[] = {
      {0, 30, 0}, {10, 30, static_cast<double>(1000.0f / 30.0f)}, {30, 30, 100}, {90, 30, 100}, {5, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(BandSyncFraming::progressPercent(c.read, c.total), c.expected) << c.read << "/" << c.total;
  }
}

TEST(BandSyncFraming, ResetStartsANewTransfer) {
  BandSyncFraming framing;
  (void)framing.handlePacket(minutes(1));
  ASSERT_TRUE(framing.error());
  framing.reset();
  EXPECT_FALSE(framing.error());
  // Without the reset this header would be ignored, as the transfer had already failed on minutes
  // without a block.
  EXPECT_EQ(framing.handlePacket(header(0, 0)).outcome, Outcome::finished);
}

TEST(BandSyncFraming, BlocksTwoOrMoreYearsAwayAreRemoved) {
  // The tests run in 2026.
  struct Case {
    int64_t year;
    bool kept;
  };
  const Case cases[] = {{2024, false}, {2025, true}, {2026, true}, {2027, true}, {2028, false}};
  std::vector<BandRawData> blocks;
  for (const auto& c : cases) {
    BandRawData block;
    ASSERT_TRUE(block.fillValueWithData(header(1, 1, c.year)).ok());
    blocks.push_back(block);
  }
  // The vector is changed in place and the removed blocks are returned. Both keep their order, and
  // one year either way of 2026 is still accepted.
  auto removed = BandSyncFraming::removeBlocksOfInvalidTime(blocks);
  std::vector<int64_t> keptYears, removedYears;
  for (const auto& b : blocks) keptYears.push_back(b.year());
  for (const auto& b : removed) removedYears.push_back(b.year());
  EXPECT_EQ(keptYears, (std::vector<int64_t>{2025, 2026, 2027}));
  EXPECT_EQ(removedYears, (std::vector<int64_t>{2024, 2028}));
}

}  // namespace
