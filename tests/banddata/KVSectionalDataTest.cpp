/*
 * Checks how raw band blocks become stored day sections and how those sections are listed for
 * upload and marked as sent. A block is cut at midnight into slices, and each slice is saved as a
 * row with its day, minute range, device id and three bytes a minute. Rows not yet uploaded are
 * listed by day, then marked by day or by row id, which takes them off the list without deleting
 * them. Some tests run SQL directly on the SQLite file to reset flags, plant texts or make an
 * insert fail, so they depend on its table and column names.
 */
#include "banddata/KVSectionalData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include <nlohmann/json.hpp>

#include "BandDataHome.h"
#include "SyncSpyVfs.h"
#include "banddata/DaySlices.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Base64.h"
#include "ble/profile/BandRawData.h"

namespace {

using nlohmann::json;

// A block as the synchronisation hands it over: header fields and 3 bytes a
// minute (minute k carries steps k % 256).
BandRawData block(int year, int month, int dayOfMonth, int hour, int minute, int64_t minutes, int64_t carried = -1) {
  BandRawData b;
  b.setYear(year);
  b.setMonth(month);
  b.setDay(dayOfMonth);
  b.setHour(hour);
  b.setMinite(minute);
  b.setCurrentLen(minutes);
  b.setTotalLen(minutes);
  base::Bytes bytes;
  // A negative carried count means that the bytes match the header. Otherwise the header still
  // announces all minutes while only the carried ones have bytes, as with 10 announced and 4
  // carried.
  for (int64_t k = 0; k < (carried < 0 ? minutes : carried); ++k) {
    bytes.push_back(0x11);
    bytes.push_back(40);
    bytes.push_back(static_cast<uint8_t>(k % 256));
  }
  b.appendActivityData(bytes);
  return b;
}

// Follows the byte pattern of block(), so it gives the expected data of a section that begins at
// minute first of a block. minuteBytes(2, 3) holds the steps 2, 3 and 4.
base::Bytes minuteBytes(int64_t first, int64_t count) {
  base::Bytes out;
  for (int64_t k = first; k < first + count; ++k) {
    out.push_back(0x11);
    out.push_back(40);
    out.push_back(static_cast<uint8_t>(k % 256));
  }
  return out;
}

class KVSectionalDataTest : public tarlin::test::BandDataHome {
 protected:
  void SetUp() override {
    BandDataHome::SetUp();
    // New sections are stamped with the current device id, which is why rows are expected to carry
    // D7.
    KVBandInfo::defaultBandInfo()->updateCuurentDeviceID("D7");
  }

  // A failed read is recorded as a test failure and gives an empty list, so the value of a failed
  // result is never taken.
  std::vector<KVSectionalData> all() {
    auto rows = KVSectionalDataHandler::allSections();
    EXPECT_TRUE(rows.ok());
    return rows.ok() ? rows.value() : std::vector<KVSectionalData>{};
  }
};

TEST_F(KVSectionalDataTest, BlockAcrossMidnightGivesTwoSections) {
  // 23:58 is minute 1438, so two of the five minutes belong to the first day and three to the
  // next. End times are inclusive: 1438 to 1439, then 0 to 2. The second row's bytes go on at
  // minute 2 of the block.
  ASSERT_TRUE(KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray({block(2026, 2, 27, 23, 58, 5)}).ok());
  std::vector<KVSectionalData> rows = all();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].date, day("2026-02-27"));
  EXPECT_EQ(rows[0].startTime, 1438);
  EXPECT_EQ(rows[0].endTime, 1439);
  EXPECT_EQ(rows[0].data, minuteBytes(0, 2));
  EXPECT_EQ(rows[1].date, day("2026-02-28"));
  EXPECT_EQ(rows[1].startTime, 0);
  EXPECT_EQ(rows[1].endTime, 2);
  EXPECT_EQ(rows[1].data, minuteBytes(2, 3));
  for (const KVSectionalData& row : rows) {
    EXPECT_EQ(row.peripheralId, "D7");
    EXPECT_EQ(row.peripheralType, 0);
    EXPECT_EQ(row.peripheralSource, 6);
    EXPECT_FALSE(row.uploaded);
    EXPECT_FALSE(row.fused);
  }
}

TEST_F(KVSectionalDataTest, CutsTable) {
  // Each slice gives the day, its first minute, the number of minutes and the byte offset into the
  // block.
  struct Case {
    const char* what;
    BandRawData input;
    std::vector<banddata::DaySlice> slices;
  };
  // Offsets are minutes times three: 3,000 minutes split into 1440, 1440 and 120, starting at
  // bytes 0, 4320 and 8640. When the bytes end early they set the limit, so 10 announced minutes
  // with 4 carried give slices of 1 and 3. A block of no minutes is a success without slices.
  const std::vector<Case> cases{
      {"3,000 minutes from midnight",
       block(2026, 2, 27, 0, 0, 3000),
       {{day("2026-02-27"), 0, 1440, 0}, {day("2026-02-28"), 0, 1440, 4320}, {day("2026-03-01"), 0, 120, 8640}}},
      {"ends on the last minute", block(2026, 2, 27, 23, 0, 60), {{day("2026-02-27"), 1380, 60, 0}}},
      {"a leap day", block(2028, 2, 28, 23, 59, 2), {{day("2028-02-28"), 1439, 1, 0}, {day("2028-02-29"), 0, 1, 3}}},
      {"far in the future",
       block(2099, 12, 31, 23, 59, 2),
       {{day("2099-12-31"), 1439, 1, 0}, {day("2100-01-01"), 0, 1, 3}}},
      {"far in the past", block(2000, 1, 1, 0, 0, 1), {{day("2000-01-01"), 0, 1, 0}}},
      {"no minutes", block(2026, 2, 27, 10, 0, 0), {}},
      {"bytes end early",
       block(2026, 2, 27, 23, 59, 10, 4),
       {{day("2026-02-27"), 1439, 1, 0}, {day("2026-02-28"), 0, 3, 3}}},
  };
  for (const Case& c : cases) {
    auto slices = banddata::sliceBlockByDay(c.input);
    ASSERT_TRUE(slices.ok()) << c.what;
    EXPECT_EQ(slices.value(), c.slices) << c.what;
  }
  // An impossible date has to be an error; it must not roll over into March.
  auto refused = banddata::sliceBlockByDay(block(2026, 2, 30, 10, 0, 5));
  EXPECT_FALSE(refused.ok()) << "30 February names no moment";
}

TEST_F(KVSectionalDataTest, RepeatedSynchronisationsAreAllListedForUpload) {
  const std::vector<BandRawData> blocks{block(2026, 2, 27, 8, 0, 30)};
  ASSERT_TRUE(KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray(blocks).ok());
  // Storing the same block again adds a second row instead of replacing the first, and both are to
  // be uploaded.
  ASSERT_TRUE(KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray(blocks).ok());
  auto forms = KVSectionalDataHandler::sectionalDatasUploadedForServerWithDate("2026-02-27");
  ASSERT_TRUE(forms.ok());
  ASSERT_EQ(forms.value().size(), 2u);
  json first = forms.value()[0];
  // 08:00 is minute 480, and 30 minutes with an inclusive end stop at 509.
  EXPECT_EQ(first["start"], 480);
  EXPECT_EQ(first["stop"], 509);
  EXPECT_EQ(first["source"], 6);
  EXPECT_EQ(first["deviceid"], "D7");
  EXPECT_TRUE(first["value"].is_string());
  EXPECT_EQ(forms.value()[1], first);

  // A day without sections is an empty array and a success, not an error.
  auto none = KVSectionalDataHandler::sectionalDatasUploadedForServerWithDate("2026-02-26");
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.value(), json::array());
}

TEST_F(KVSectionalDataTest, MarkingADayLeavesOtherDaysPending) {
  // The first block runs from 23:00 to 01:00 and gives a section on each day, so with the noon
  // block there are three rows, two of them on the 27th.
  ASSERT_TRUE(KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray(
                  {block(2026, 2, 26, 23, 0, 120), block(2026, 2, 27, 12, 0, 10)})
                  .ok());
  // The time of day does not matter: 15:00 marks the whole calendar day, including the section
  // that starts at midnight.
  ASSERT_TRUE(KVSectionalDataHandler::updateUploadedOfSectionalDatas(at("2026-02-27", 15, 0)).ok());
  EXPECT_EQ(KVSectionalDataHandler::sectionalDatasUploadedForServerWithDate("2026-02-27").value(), json::array());
  EXPECT_EQ(KVSectionalDataHandler::sectionalDatasUploadedForServerWithDate("2026-02-26").value().size(), 1u);

  // Uploaded sections stay: nothing ever sets fused.
  ASSERT_TRUE(KVSectionalDataHandler::deleteUploadedAndFusedData().ok());
  EXPECT_EQ(all().size(), 3u);
}

// Rows are marked in runs of consecutive ids; the rows between runs, and
// rows not named, stay pending.
TEST_F(KVSectionalDataTest, MarkingRowsMarksExactlyThoseRows) {
  std::vector<BandRawData> blocks;
  for (int hour = 0; hour < 12; ++hour) blocks.push_back(block(2026, 3, 3, hour, 0, 1));
  ASSERT_TRUE(KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray(blocks).ok());
  auto pending = KVSectionalDataHandler::pendingSectionsForServerWithDates({"2026-03-03"});
  ASSERT_TRUE(pending.ok());
  ASSERT_EQ(pending.value().size(), 1u);
  ASSERT_EQ(pending.value()[0].size(), 12u);
  // Ids come in the order saved, so an index into this list names the same section as that index
  // into all() below.
  std::vector<int64_t> ids;
  for (const auto& section : pending.value()[0]) ids.push_back(section.row);
  // Covers no row, the first, the last, runs with gaps (0 to 2, 4, 6 to 7, 11), an unsorted list
  // with a duplicate, and one run over all rows.
  const std::vector<std::vector<size_t>> cases = {
      {}, {0}, {11}, {0, 1, 2, 4, 6, 7, 11}, {7, 3, 3, 2, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
  for (const std::vector<size_t>& marked : cases) {
    // Each case must start with all rows pending, or marks left by the case before would hide a
    // row that was missed.
    tarlin::test::execOnFile(databasePath(), "UPDATE \"SectionalData\" SET \"uploaded\" = 0");
    std::vector<int64_t> rows;
    for (size_t index : marked) rows.push_back(ids[index]);
    // Ids of no row on either side change nothing.
    rows.push_back(ids.back() + 5);
    // The largest id also guards the search for runs: adding one to it to look for a neighbour
    // would overflow.
    rows.push_back(INT64_MAX);
    ASSERT_TRUE(KVSectionalDataHandler::updateUploadedOfSectionalDataRows(rows).ok());
    std::vector<KVSectionalData> sections = all();
    ASSERT_EQ(sections.size(), 12u);
    for (size_t i = 0; i < sections.size(); ++i) {
      const bool named = std::find(marked.begin(), marked.end(), i) != marked.end();
      EXPECT_EQ(sections[i].uploaded, named) << "row " << i << " of case with " << marked.size();
    }
  }
}

// An upload answered twice (or rows sent by two uploads) marks nothing anew:
// the second marking writes no page.
TEST_F(KVSectionalDataTest, MarkingMarkedRowsAgainWritesNothing) {
  tarlin::test::SyncSpyVfs spy;
  KVSectionalDataHandler::resetForTesting();  // the connection opens through the spy
  std::vector<BandRawData> blocks;
  // Twenty hourly blocks go on each day: hour 19 is 3 March at 19:00 and hour 20 is 4 March at
  // 00:00.
  for (int hour = 0; hour < 40; ++hour) blocks.push_back(block(2026, 3, 3 + hour / 20, hour % 20, 0, 60));
  ASSERT_TRUE(KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray(blocks).ok());
  auto pending = KVSectionalDataHandler::pendingSectionsForServerWithDates({"2026-03-03", "2026-03-04"});
  ASSERT_TRUE(pending.ok());
  std::vector<int64_t> ids;
  for (const auto& day : pending.value()) {
    for (const auto& section : day) ids.push_back(section.row);
  }
  ASSERT_EQ(ids.size(), 40u);
  // The lists come back in the order of the requested days, so the first 20 ids are those of 3
  // March.
  std::vector<int64_t> firstDay(ids.begin(), ids.begin() + 20);
  ASSERT_TRUE(KVSectionalDataHandler::updateUploadedOfSectionalDataRows(firstDay).ok());

  // Counted after the first marking, so that its own writes are part of the baseline and the
  // repeat has to add none.
  const int64_t logWrites = spy.log(databasePath()).writes;
  ASSERT_TRUE(KVSectionalDataHandler::updateUploadedOfSectionalDataRows(firstDay).ok());
  EXPECT_EQ(spy.log(databasePath()).writes, logWrites);
  // Marked and pending rows in one list: only the pending ones are written.
  ASSERT_TRUE(KVSectionalDataHandler::updateUploadedOfSectionalDataRows(ids).ok());
  EXPECT_GT(spy.log(databasePath()).writes, logWrites);
  for (const KVSectionalData& section : all()) EXPECT_TRUE(section.uploaded);
}

TEST_F(KVSectionalDataTest, SectionWithoutDeviceIdSendsNone) {
  // Replaces the D7 of the fixture before the section is made, since the id is taken when the
  // section is stored.
  KVBandInfo::defaultBandInfo()->updateCuurentDeviceID("");
  ASSERT_TRUE(KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray({block(2026, 2, 27, 8, 0, 1)}).ok());
  json form = KVSectionalDataHandler::sectionalDatasUploadedForServerWithDate("2026-02-27").value()[0];
  EXPECT_FALSE(form.contains("deviceid"));
  EXPECT_FALSE(all()[0].peripheralId.has_value()) << "the empty text reads back as no id";
}

TEST_F(KVSectionalDataTest, DayTextIsBoundNotFormatted) {
  ASSERT_TRUE(KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray({block(2026, 2, 27, 8, 0, 1)}).ok());
  // Pasted into the SQL text, this day would turn the condition into one that holds for each row.
  // Bound as a value it equals no stored day, so the result is a success with nothing in it.
  auto forms = KVSectionalDataHandler::sectionalDatasUploadedForServerWithDate("2026-02-27' OR '1'='1");
  ASSERT_TRUE(forms.ok());
  EXPECT_EQ(forms.value(), json::array());
}

// The upload sends a section's stored text when it is canonical instead of
// decoding and encoding it again: for every stored text, what it sends must be
// what that round trip gives (the upload forms read the bytes, then encode).
TEST_F(KVSectionalDataTest, PendingSectionsCarryTheRoundTripOfTheirStoredText) {
  // Mixes canonical texts with ones that a round trip may change. In "Zh==" the last letter has
  // bits that belong to no byte and that encoding leaves at zero, so encoding its bytes again
  // gives "Zg=="; "Zm9=" and "Zm8=" are such a pair too. Others lack padding, have it in the wrong
  // place or use foreign characters.
  std::vector<std::string> texts = {"",
                                    "Zg==",
                                    "Zh==",
                                    "QR==",
                                    "Zm9v",
                                    "Zm9",
                                    "Zg=a",
                                    "not base64!",
                                    "Zm8=",
                                    "Zm9=",
                                    base::base64Encode(minuteBytes(0, 840))};
  // The fixed seed makes each run test the same texts, so a failure can be repeated.
  std::mt19937 random(21);
  for (int k = 0; k < 40; ++k) {
    base::Bytes bytes(random() % 12);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    std::string text = base::base64Encode(bytes);
    // Every second text gets one character overwritten with a value from 0 to 127, which may be a
    // quote, a control character or a zero byte.
    if (k % 2 == 1 && !text.empty()) text[random() % text.size()] = static_cast<char>(random() % 128);
    texts.push_back(text);
  }
  // Writing the text as hex digits lets quotes and zero bytes pass through the SQL statement
  // unharmed; "Z" becomes 5A. The unsigned type keeps the shift from giving a negative index.
  auto hex = [](const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) out += {kHex[c >> 4], kHex[c & 15]};
    return out;
  };
  ASSERT_TRUE(KVSectionalDataHandler::allSections().ok()) << "the file and its tables are made on first use";
  // Two days' sections interleaved, read back for three days in one go.
  const std::string kDays[] = {"2026-03-02", "2026-03-04"};
  // Even indexes go to 2 March and odd ones to 4 March, and every third row has an empty device
  // id, so days and ids mix in the saved order.
  for (size_t i = 0; i < texts.size(); ++i) {
    tarlin::test::execOnFile(
        databasePath(),
        "INSERT INTO \"SectionalData\" (\"date\", \"peripheralType\", \"peripheralSource\", \"peripheralId\", "
        "\"data\", \"startTime\", \"endTime\", \"uploaded\", \"fused\") VALUES ('" +
            kDays[i % 2] + "', 0, 6, '" + std::string(i % 3 == 0 ? "" : "D7") + "', CAST(X'" + hex(texts[i]) +
            "' AS TEXT), " + std::to_string(i) + ", " + std::to_string(i + 1) + ", 0, 0)");
  }
  // The days are asked for out of order with an empty one between them: there must be one list for
  // each requested day, in the order of the request.
  auto pending = KVSectionalDataHandler::pendingSectionsForServerWithDates({kDays[1], "2026-03-01", kDays[0]});
  ASSERT_TRUE(pending.ok());
  ASSERT_EQ(pending.value().size(), 3u);
  EXPECT_TRUE(pending.value()[1].empty());
  for (const auto& [day, sections] :
       {std::pair{kDays[1], pending.value()[0]}, std::pair{kDays[0], pending.value()[2]}}) {
    // The upload forms decode and encode each stored text, which makes them the reference for the
    // pending values. Comparing by index works only if both queries give the rows in the same
    // order.
    auto forms = KVSectionalDataHandler::sectionalDatasUploadedForServerWithDate(day);
    ASSERT_TRUE(forms.ok());
    ASSERT_EQ(sections.size(), forms.value().size()) << day;
    ASSERT_FALSE(sections.empty()) << day;
    for (size_t i = 0; i < sections.size(); ++i) {
      const KVSectionalDataHandler::PendingSection& section = sections[i];
      const json& form = forms.value()[i];
      EXPECT_EQ(section.value, form["value"]) << day << " " << i;
      EXPECT_EQ(section.startTime, form["start"]);
      EXPECT_EQ(section.endTime, form["stop"]);
      EXPECT_EQ(section.peripheralSource, form["source"]);
      // The form leaves the key out for an empty id while the pending section holds an empty text,
      // so the default makes the two comparable.
      EXPECT_EQ(section.peripheralId, form.value("deviceid", "")) << day << " " << i;
      if (i > 0) EXPECT_LT(sections[i - 1].row, section.row) << "in the order saved";
    }
  }
}

TEST_F(KVSectionalDataTest, AFailedBatchStoresNoSection) {
  // This batch creates the table that the trigger needs and leaves one row that the failures below
  // must not touch.
  ASSERT_TRUE(KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray({block(2026, 2, 25, 8, 0, 1)}).ok());
  // The block from 23:00 on the 27th stores its first section before the trigger refuses the one
  // for the 28th. ABORT undoes only the failing statement, so the first row disappears only if the
  // whole batch runs in one transaction that is rolled back.
  tarlin::test::execOnFile(databasePath(),
                           "CREATE TRIGGER refuse BEFORE INSERT ON \"SectionalData\" WHEN NEW.\"date\" = '2026-02-28' "
                           "BEGIN SELECT RAISE(ABORT, 'injected'); END");
  EXPECT_FALSE(
      KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray({block(2026, 2, 27, 23, 0, 120)}).ok());
  EXPECT_EQ(all().size(), 1u) << "the first day's section was rolled back with the second";

  // The trigger does not concern these days, so it is the second header that fails the batch, and
  // the valid block before it must not be stored either.
  EXPECT_FALSE(KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray(
                   {block(2026, 2, 26, 8, 0, 1), block(2026, 2, 30, 8, 0, 1)})
                   .ok())
      << "a header naming no moment fails the batch";
  EXPECT_EQ(all().size(), 1u);
}

}  // namespace
