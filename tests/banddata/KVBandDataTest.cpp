/*
 * Checks that a day of band data keeps its byte layout, merge rules and stored text. A day is one
 * buffer of three bytes a minute, and both setters and merges address it by an inclusive minute
 * range. The merge tests start from hand-picked cases, then compare random ranges minute by minute
 * with the rule written out again in the test. Later tests cover refused input, the JSON text with
 * its Base64 "raw" member, and the smaller heart rate and index types. Categories 126 and 127 both
 * mean an empty minute, and the merge rules turn on that.
 */
#include "banddata/KVBandData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Stands for real data in the merges, which treat a category other than 126 and 127 as filled.
constexpr uint8_t kWalk = 0x11;

// Samples for minutes [from, to]: category, intensity, steps = the minute's low byte.
base::Bytes samples(int64_t from, int64_t to, uint8_t category) {
  // Both ends count, so 600 to 609 gives ten samples, or 30 bytes. The steps byte wraps at 256:
  // minute 600 stores 88 (600 - 512), which lets a test notice a sample that landed on a
  // neighbouring minute.
  base::Bytes out;
  for (int64_t m = from; m <= to; ++m) {
    out.push_back(category);
    out.push_back(50);
    out.push_back(static_cast<uint8_t>(m));
  }
  return out;
}

// A failed read is reported with its minute, but the test goes on with a default sample, because a
// fatal assertion cannot be used in a function that returns a value.
MinuteSample at(const KVBandData& day, int64_t minute) {
  base::Result<MinuteSample> s = day.sampleAtMinute(minute);
  EXPECT_TRUE(s.ok()) << minute;
  return s.valueOr(MinuteSample{});
}

TEST(KVBandDataTest, FreshDayEncodesEveryMinuteEmpty) {
  KVBandData day;
  base::Bytes expected(4320, 0);
  // The category is the first byte of each group of three; intensity and steps stay 0 in an empty
  // minute.
  for (size_t i = 0; i < expected.size(); i += 3) expected[i] = 126;
  EXPECT_EQ(day.raw(), expected);
  json local = json::parse(day.localJson());
  ASSERT_TRUE(local["raw"].is_string());
  base::Result<KVBandData> back = KVBandData::initWithLocalJson(local.dump());
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value(), day);
  // Three bytes make exactly four Base64 characters, so minutes line up with groups of four and a
  // whole day needs no padding.
  EXPECT_EQ(local["raw"].get<std::string>().substr(0, 8), "fgAAfgAA") << "126, 0, 0 twice";
}

TEST(KVBandDataTest, BandMinutesNeverOverwriteStoredData) {
  KVBandData day;
  ASSERT_TRUE(day.setDataFromTo(samples(600, 609, kWalk), 600, 609).ok());
  base::Bytes band = samples(600, 619, 0x22);
  // The band range covers the ten stored minutes and ten empty ones after them, so a single call
  // must both keep and fill.
  ASSERT_TRUE(day.mergeDataFromToIsFromServer(band, 600, 619, false).ok());
  for (int64_t m = 600; m <= 609; ++m) EXPECT_EQ(at(day, m).category, kWalk) << m;
  for (int64_t m = 610; m <= 619; ++m) EXPECT_EQ(at(day, m), (MinuteSample{0x22, 50, static_cast<uint8_t>(m)})) << m;
  // The minutes just outside the range catch a merge that runs one minute too far at either end.
  EXPECT_EQ(at(day, 599).category, 126);
  EXPECT_EQ(at(day, 620).category, 126);
}

TEST(KVBandDataTest, MergeRulesPerMinute) {
  struct Case {
    const char* what;
    uint8_t stored;
    uint8_t incoming;
    bool fromServer;
    uint8_t kept;
  };
  // The source decides which side is examined. For the band only the stored minute matters: if it
  // is empty, the incoming one is taken even when that is empty too. For the cloud only the
  // incoming minute matters: if it is filled, it replaces whatever is stored.
  for (const Case& c : {
           Case{"band fills an empty minute", 126, kWalk, false, kWalk},
           Case{"band fills a 127 minute", 127, kWalk, false, kWalk},
           Case{"band keeps stored data", 0x12, kWalk, false, 0x12},
           Case{"band's empty minute over an empty one", 126, 127, false, 127},
           Case{"cloud data replaces stored data", 0x12, kWalk, true, kWalk},
           Case{"cloud empty keeps stored data", 0x12, 126, true, 0x12},
           Case{"cloud 127 keeps stored data", 0x12, 127, true, 0x12},
           Case{"cloud 127 over an empty minute keeps it", 126, 127, true, 126},
       }) {
    KVBandData day;
    ASSERT_TRUE(day.setDataAtMinute(base::Bytes{c.stored, 1, 1}, 700).ok());
    ASSERT_TRUE(day.mergeDataFromToIsFromServer(base::Bytes{c.incoming, 2, 2}, 700, 700, c.fromServer).ok());
    EXPECT_EQ(at(day, 700).category, c.kept) << c.what;
    // Stored samples carry intensity 1 and incoming ones 2. Stored and incoming categories differ
    // in each case, so the kept category tells which intensity must have come with it.
    EXPECT_EQ(at(day, 700).intensity, c.kept == c.stored ? 1 : 2) << c.what << ": all three bytes move together";
  }
}

// Any mix of empty and filled minutes merges minute by minute by the rule.
TEST(KVBandDataTest, MergedRangesFollowTheRuleInEveryMinute) {
  // The fixed seed repeats the same days and ranges on each run, so a failing case number can be
  // replayed.
  std::mt19937 random(21);
  // Category 0 is in the list because it counts as data, although it looks like an empty value.
  const uint8_t kCategories[] = {126, 127, 0, kWalk, 0x52};
  auto anyDay = [&] {
    base::Bytes bytes(banddata::kDayBytes);
    // Runs of one category, as bands and the cloud deliver them.
    for (size_t m = 0; m < banddata::kMinutesPerDay;) {
      uint8_t category = kCategories[random() % std::size(kCategories)];
      // Runs last 1 to 90 minutes and are clipped at the end of the day. The inner loop advances
      // m, which is why the outer loop has no step of its own.
      for (size_t end = std::min<size_t>(m + 1 + random() % 90, banddata::kMinutesPerDay); m < end; ++m) {
        bytes[m * 3] = category;
        bytes[m * 3 + 1] = static_cast<uint8_t>(random());
        bytes[m * 3 + 2] = static_cast<uint8_t>(random());
      }
    }
    return bytes;
  };
  for (int i = 0; i < 300; ++i) {
    const base::Bytes before = anyDay();
    const base::Bytes incoming = anyDay();
    const int64_t from = random() % banddata::kMinutesPerDay;
    // The end falls between from and 1439. With from at 1439 the remainder is taken by 1, giving 0
    // and a range of one minute.
    const int64_t to = from + random() % (banddata::kMinutesPerDay - from);
    const bool fromServer = i % 2 == 0;
    KVBandData day = KVBandData::initWithRawData(before).value();
    // The buffer handed to a merge starts with the sample for minute from, not with minute 0, so
    // the slice is cut out of the day first.
    std::span<const uint8_t> slice(incoming.data() + from * 3, static_cast<size_t>(to - from + 1) * 3);
    ASSERT_TRUE(day.mergeDataFromToIsFromServer(slice, from, to, fromServer).ok());
    for (int64_t m = 0; m < banddata::kMinutesPerDay; ++m) {
      auto empty = [](uint8_t category) { return category == 126 || category == 127; };
      // The whole day is checked, so minutes outside the range must still hold their old bytes.
      bool taken = m >= from && m <= to && (fromServer ? !empty(incoming[m * 3]) : empty(before[m * 3]));
      const base::Bytes& expected = taken ? incoming : before;
      ASSERT_TRUE(std::equal(expected.begin() + m * 3, expected.begin() + m * 3 + 3, day.raw().begin() + m * 3))
          << "case " << i << " minute " << m;
    }
  }
}

TEST(KVBandDataTest, WholeCloudDayMergesOverStoredDay) {
  KVBandData stored;
  ASSERT_TRUE(stored.setDataFromTo(samples(0, 99, kWalk), 0, 99).ok());
  KVBandData cloud;
  ASSERT_TRUE(cloud.setDataFromTo(samples(50, 149, 0x22), 50, 149).ok());
  // The four minutes read below cover each combination: 10 is only stored, 60 is in both and the
  // cloud wins, 120 is only in the cloud, and 200 is empty in both.
  ASSERT_TRUE(stored.mergeDataFromToIsFromServer(cloud.raw(), 0, 1439, true).ok());
  EXPECT_EQ(at(stored, 10).category, kWalk);
  EXPECT_EQ(at(stored, 60).category, 0x22);
  EXPECT_EQ(at(stored, 120).category, 0x22);
  EXPECT_EQ(at(stored, 200).category, 126);
}

TEST(KVBandDataTest, MinuteOperationsRefuseWhatDoesNotFit) {
  struct Case {
    const char* what;
    int64_t from;
    int64_t to;
    size_t bytes;
  };
  // Six bytes hold two minutes. The first two cases therefore have a buffer of the right size and
  // fail on the range alone, while 0 to 2 is a good range that would need nine bytes.
  for (const Case& c : {Case{"before the day", -1, 0, 6}, Case{"past the day", 1439, 1440, 6},
                        Case{"reversed", 10, 9, 6}, Case{"buffer too short", 0, 2, 6}}) {
    KVBandData day;
    base::Bytes buffer(c.bytes, 1);
    EXPECT_FALSE(day.mergeDataFromToIsFromServer(buffer, c.from, c.to, false).ok()) << c.what;
    EXPECT_FALSE(day.setDataFromTo(buffer, c.from, c.to).ok()) << c.what;
    // Minutes 0 and 1439 lie within the day in the first two cases, yet they must not be written:
    // a refused call has no partial effect.
    EXPECT_EQ(day, KVBandData()) << c.what << " leaves the day unchanged";
  }
}

TEST(KVBandDataTest, DayOfAnotherLengthIsKeptButRefused) {
  base::Result<KVBandData> longDay = KVBandData::initWithRawData(base::Bytes(4323, 126));
  ASSERT_TRUE(longDay.ok()) << "the first 4,320 bytes make a day";
  EXPECT_EQ(longDay.value().raw().size(), 4320u);

  // 4,317 bytes are 1,439 minutes. A surplus is cut off, but a missing minute is not filled in.
  base::Result<KVBandData> shortDay = KVBandData::initWithRawData(base::Bytes(4317, 126));
  ASSERT_FALSE(shortDay.ok());
  EXPECT_EQ(shortDay.error().domain, KVBandData::kErrorDomain);

  // "fgAA" is one empty minute: a stored day of 3 bytes.
  base::Result<KVBandData> stored = KVBandData::initWithLocalJson(R"({"raw":"fgAA"})");
  ASSERT_TRUE(stored.ok()) << "any length is read";
  KVBandData day = stored.value();
  EXPECT_EQ(day.raw().size(), 3u);
  EXPECT_FALSE(day.isWholeDay());
  // Minute 0 does exist in these three bytes. The operations still refuse it, since they need a
  // whole day and not just the minute asked for.
  base::Status merge = day.mergeDataFromToIsFromServer(samples(0, 0, kWalk), 0, 0, false);
  ASSERT_FALSE(merge.ok());
  EXPECT_NE(merge.error().message.find("3 bytes"), std::string::npos) << merge.error().message;
  EXPECT_FALSE(day.setDataAtMinute(samples(0, 0, kWalk), 0).ok());
  EXPECT_FALSE(day.sampleAtMinute(0).ok());
  EXPECT_EQ(day.raw(), (base::Bytes{126, 0, 0})) << "nothing changed";
}

// The compact form is read without the JSON parser; every way of writing
// the same object must read the same.
TEST(KVBandDataTest, StoredFormsReadTheSameHoweverWritten) {
  for (const char* text : {R"({"raw":"fgAA"})", R"({ "raw" : "fgAA" })", R"({"raw":"fgAA","other":"x"})",
                           R"({"raw":"fg\u0041A"})", R"({"other":"\"}","raw":"fgAA"})"}) {
    KVBandData day;
    EXPECT_TRUE(day.setLocalJson(text).ok()) << text;
    EXPECT_EQ(day.raw(), (base::Bytes{126, 0, 0})) << text;
  }
  KVBandData fresh;
  EXPECT_EQ(fresh.localJson(), json({{"raw", json::parse(fresh.localJson())["raw"]}}).dump())
      << "written as the JSON writer writes it";
}

TEST(KVBandDataTest, UnreadableStoredFormsAreErrors) {
  // These fail at different stages: not JSON, not an object, "raw" not a text, characters outside
  // Base64, a length that is no multiple of four, padding in the middle, and text after the
  // closing brace. Some appear with and without a space because the compact form takes its own
  // reading path.
  for (const char* text : {"", "not json", "[]", R"({"raw": 5})", R"({"raw": "***"})", R"({"raw": "fgA"})",
                           R"({"raw": "fg==AA=="})", R"({"raw":"***"})", R"({"raw":"fgA"})", R"({"raw":"fgAA"}x)"}) {
    KVBandData day;
    EXPECT_FALSE(day.setLocalJson(text).ok()) << text;
    // A new object starts with 4,320 bytes, so an empty buffer shows that the failed read dropped
    // them.
    EXPECT_TRUE(day.raw().empty()) << text;
  }
}

TEST(KVBandDataTest, ForServerSendsTheWholeDay) {
  KVBandData day;
  // The server form is a list with one entry whose stop is inclusive, and its value is the same
  // Base64 text as the local "raw".
  json form = day.forServer();
  ASSERT_EQ(form.size(), 1u);
  EXPECT_EQ(form[0]["start"], 0);
  EXPECT_EQ(form[0]["stop"], 1439);
  EXPECT_EQ(form[0]["value"], json::parse(day.localJson())["raw"]);
}

TEST(KVBandDataTest, HeartRateIndicesAndSummaryForms) {
  // Heart rates take one byte a minute, so a day is 1,440 bytes and 1439 is the last index that
  // can be set.
  KVHeartRateData rates;
  EXPECT_EQ(rates.raw(), base::Bytes(1440, 0));
  ASSERT_TRUE(rates.setDataAtMinute(72, 1439).ok());
  EXPECT_FALSE(rates.setDataAtMinute(72, 1440).ok());
  EXPECT_FALSE(rates.setDataAtMinute(72, -1).ok());
  base::Result<KVHeartRateData> back = KVHeartRateData::initWithLocalJson(rates.localJson());
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value(), rates);
  EXPECT_FALSE(KVHeartRateData::initWithRawData(base::Bytes(1439, 0)).ok());

  KVBandIndices indices;
  indices.addIndex(KVBandIndex::initWithStartEnd(0, 599));
  indices.addIndex(KVBandIndex::initWithStartEnd(600, 1439));
  EXPECT_EQ(json::parse(indices.localJson()),
            json::parse(R"([{"startIndex":0,"stopIndex":599},{"startIndex":600,"stopIndex":1439}])"));
  EXPECT_EQ(KVBandIndices::initWithLocalJson(indices.localJson()), indices);
  // Text of the wrong shape reads as an empty list here, not as an error as it does for the day
  // types.
  EXPECT_TRUE(KVBandIndices::initWithLocalJson("{}").indices().empty());

  KVHeartRateSummary summary;
  EXPECT_EQ(json::parse(summary.localJson()), (json{{"version", 1}, {"manualCount", 0}}));
  EXPECT_EQ(KVHeartRateSummary::initWithLocalJson(R"({"version": 3, "manualCount": 2})"), (KVHeartRateSummary{3, 2}));
}

}  // namespace
