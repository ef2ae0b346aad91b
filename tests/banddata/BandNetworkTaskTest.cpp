/*
 * Drives the band network calls end to end against a simulated cloud and checks three sides of
 * each: the request that went out, the completion's reply, and the rows and console text left
 * behind. The fixture supplies the cloud, a signed-in account and a bound band; helpers store days
 * and sections, script the download answer and pump the queues until a reply has landed. Downloads
 * are followed from the cloud's JSON into day rows and step goals, uploads from stored rows and
 * sections to the POST and back to the marks set on what was sent. Order matters in many tests:
 * handlers, gates and stored rows must be in place before the call, and rows may be read only
 * after the queues have run dry.
 */
#include "banddata/network/BandNetworkTask.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BandBlocks.h"
#include "BandCloudHome.h"
#include "DayMinutes.h"
#include "banddata/KVSectionalData.h"
#include "banddata/MinuteSample.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Base64.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "devcloud/Envelope.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVProductCommon.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"

namespace tarlin::test {
namespace {

// Downloads (GET) and uploads (POST) share this path, so handlers and gates are set per method,
// and the last request to it can be of either kind.
constexpr const char* kBand = "/v1/data/band.json";
constexpr const char* kBind = "/v1/device/bind.json";

// Starts each test with a band bound by id, MAC and UUID. Requests take their device id from that
// global band info, so a test that needs another band, or none, overwrites it before calling.
class BandNetworkTaskTest : public BandCloudHome {
 protected:
  void SetUp() override {
    BandCloudHome::SetUp();
    KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID("band-77", "AABBCCDDEEFF", "uuid-1");
  }

  // Runs the asynchronous form of either download and pumps until idle, so the rows are already
  // written when the reply is returned. The date texts are passed on as given.
  std::shared_ptr<Reply> fetch(bool summary, const std::string& from, const std::string& to) {
    auto reply = std::make_shared<Reply>();
    BandNetworkTask task;
    if (summary) {
      task.fetchBandSummaryFromToCompeletionIsSynchronous(from, to, record(reply), false);
    } else {
      task.fetchBandDetailFromToCompeletionIsSynchronous(from, to, record(reply), false);
    }
    platform::runUntilIdle();
    return reply;
  }

  // Answers the band data GET with this list as the envelope's data.
  void answerDownloadWith(const base::json& data) {
    // The list is captured by value, so it may be a temporary at the call. The handler ignores the
    // query type: summary and detail fetches both receive it, which lets one list carry both
    // fields. Code 1 is the envelope's success code.
    cloud.setHandler("GET", kBand, [data](const devcloud::Request&) { return devcloud::envelopeReply(1, "ok", data); });
  }

  // A missing or unreadable row fails the test but yields an empty model instead of dereferencing
  // an empty optional, so the checks that follow still run. Where absence is the expected result,
  // hasDay asks without failing.
  static KVBandDataModel storedDay(const std::string& text) {
    auto row = KVBandDataModel::modelOfDate(day(text));
    EXPECT_TRUE(row.ok() && row.value().has_value()) << text;
    return row.ok() && row.value() ? *row.value() : KVBandDataModel();
  }
  static bool hasDay(const std::string& text) {
    auto row = KVBandDataModel::modelOfDate(day(text));
    return row.ok() && row.value().has_value();
  }

  // The text form in which the cloud sends a summary. The step total under "stp" is what a stored
  // summary reports as its step count; the distance is just half of it, so 5000 steps give 2500.
  static std::string summaryWithGoal(int64_t goal, int64_t steps) {
    return nlohmann::json{{"v", 8}, {"goal", goal}, {"stp", {{"ttl", steps}, {"dis", steps / 2}}}}.dump();
  }

  // A day row with analysed minutes and its sections saved from a band block.
  static KVBandDataModel bandDay(const std::string& text, int lastMinute) {
    // Thirty walked minutes, 480 to 509 inclusive, at the helper's default pace, which the tests
    // rely on being 100 steps a minute: 3000 steps for the day. The section covers minutes 0 to
    // lastMinute, while the row below holds the whole day.
    DayBuffer minutes = DayBuffer::awake().walk(480, 509);
    EXPECT_TRUE(KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray(
                    {bandBlock(text, 0, 0, minutesOf(minutes.bytes(), 0, lastMinute))})
                    .ok());
    KVBandDataModel row(day(text));
    row.dataOfBand = KVBandData::initWithRawData(minutes.bytes()).value();
    // An upload reports its last synchronised time from this index: the start of the day plus 60
    // seconds for each minute, so 700 gives 42,000 seconds into the day.
    row.newDataEndIndex = lastMinute;
    row.deviceid = "band-77";
    row.source = KVBandDataModel::kSourceBand;
    // Analysing the minutes fills in the summary, without which an upload passes the day over. The
    // row must be processed before it is saved, as tests compare the stored row with the returned
    // one.
    EXPECT_TRUE(row.process().ok());
    EXPECT_TRUE(row.save().ok());
    return row;
  }

  // Collects the sections of one day whether or not they were uploaded, in the order the handler
  // lists them; a test with two sections of a day tells them apart by that order.
  static std::vector<KVSectionalData> sectionsOf(const std::string& text) {
    std::vector<KVSectionalData> found;
    for (const auto& section : KVSectionalDataHandler::allSections().valueOr({})) {
      if (section.date && banddata::dayText(*section.date) == text) found.push_back(section);
    }
    return found;
  }
};

// --- binding

TEST_F(BandNetworkTaskTest, BindQuerySendsTheChecksumAsDecimalAndReadsWhoHoldsTheBand) {
  // Each call gets a reply of its own, so the count of completion calls starts from zero every
  // time.
  auto ask = [&] {
    auto reply = std::make_shared<Reply>();
    BandNetworkTask().queryCanbeBindBandWithDeviceIDBandUserIDCRCDeviceTypeDeviceSourceCompeletion("band-77", "A5", 0,
                                                                                                   6, record(reply));
    platform::runUntilIdle();
    return reply;
  };
  std::shared_ptr<Reply> free = ask();
  ASSERT_EQ(free->calls, 1);
  EXPECT_TRUE(free->success);
  EXPECT_EQ(free->data, (base::json{{"status", 1}}));
  auto sent = cloud.lastRequest(kBind);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->method, "GET");
  // The checksum arrives as hexadecimal text and is sent as decimal: A5 is 10 * 16 + 5 = 165.
  EXPECT_EQ(sent->paramOr("code"), "165");
  EXPECT_EQ(sent->paramOr("deviceid"), "band-77");
  EXPECT_EQ(sent->paramOr("device_type"), "0");
  EXPECT_EQ(sent->paramOr("device_source"), "6");

  // The band is now held by an account other than the signed-in one, which turns the answer from 1
  // (free) to -2.
  band->setBinding("band-77", devcloud::BandDataService::Binding{"1999999999", 0, 6, "", "", 0, ""});
  EXPECT_EQ(ask()->data, (base::json{{"status", -2}}));
}

TEST_F(BandNetworkTaskTest, RegistrationAndUnbindReachTheCloudAndKeepIdentifiersOffTheConsole) {
  auto reply = std::make_shared<Reply>();
  // The MAC goes in without separators and is expected with colons; the checksum "0b" must go out
  // as 11.
  BandNetworkTask()
      .updateBindBandInfoWithMacAdrBandDeviceIDDeviceTypeDeviceSourceDeviceFwVerBandUserIDCRCBindDateCompeletion(
          "AABBCCDDEEFF", "band-77", 0, 6, "1.2.3.4", "0b", base::Date{1772409600.5}, record(reply));
  platform::runUntilIdle();
  ASSERT_TRUE(reply->success) << reply->message.value_or("");
  auto sent = cloud.lastRequest(kBind);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->method, "POST");
  EXPECT_EQ(sent->paramOr("mac"), "AA:BB:CC:DD:EE:FF");
  EXPECT_EQ(sent->paramOr("fw_version"), "1.2.3.4");
  EXPECT_EQ(sent->paramOr("code"), "11");
  // The bind time keeps its half second. It is compared as a number because the text form of a
  // floating-point value may differ without the time being different.
  EXPECT_DOUBLE_EQ(std::stod(sent->paramOr("app_time")), 1772409600.5);
  EXPECT_EQ(sent->paramOr("brand"), "Apple");
  // A reverse search limited to position 0 is a prefix test: the version must begin with "ios_",
  // whatever follows.
  EXPECT_EQ(sent->paramOr("sys_version").rfind("ios_", 0), 0u);
  EXPECT_FALSE(sent->paramOr("soft_version").empty());
  EXPECT_FALSE(sent->paramOr("sys_model").empty());
  auto binding = band->binding("band-77");
  ASSERT_TRUE(binding);
  EXPECT_EQ(binding->userId, userId);

  auto unbound = std::make_shared<Reply>();
  BandNetworkTask().doUnbindBandInfoWithMacAdrBandDeviceIDDeviceTypeDeviceSourceCompeletion("AABBCCDDEEFF", "band-77",
                                                                                            0, 6, record(unbound));
  platform::runUntilIdle();
  EXPECT_TRUE(unbound->success);
  auto unbind = cloud.lastRequest("/v1/device/unbind.json");
  ASSERT_TRUE(unbind);
  EXPECT_EQ(unbind->method, "DELETE");
  // A MAC is handed to the unbind call, yet the request must name the band by its device id alone.
  EXPECT_FALSE(unbind->param("mac").has_value());
  EXPECT_FALSE(band->binding("band-77"));

  // The search for "parameters: " comes first because it shows that the requests were logged at
  // all; on an empty console the two absence checks below would pass without meaning anything.
  std::string printed = console->text();
  EXPECT_NE(printed.find("parameters: "), std::string::npos);
  EXPECT_EQ(printed.find("band-77"), std::string::npos);
  EXPECT_EQ(printed.find("AA:BB:CC"), std::string::npos);
}

// The signed-in account may not release a band bound to someone else: the refusal reaches the
// completion with the cloud's code 3, and the other account's binding stays as it was.
TEST_F(BandNetworkTaskTest, UnbindOfABandHeldByAnotherAccountFails) {
  band->setBinding("band-77", devcloud::BandDataService::Binding{"1999999999", 0, 6, "", "", 0, ""});
  auto reply = std::make_shared<Reply>();
  BandNetworkTask().doUnbindBandInfoWithMacAdrBandDeviceIDDeviceTypeDeviceSourceCompeletion("", "band-77", 0, 6,
                                                                                            record(reply));
  platform::runUntilIdle();
  EXPECT_FALSE(reply->success);
  EXPECT_EQ(reply->code, 3);
  EXPECT_TRUE(band->binding("band-77"));
}

TEST(BandNetworkTaskCodes, ChecksumTextBecomesDecimal) {
  // Either letter case is accepted. Reading stops at the first character that is not a hexadecimal
  // digit, so "1g" gives 1, and a text with no leading digit, the empty one included, gives 0
  // instead of an error.
  const std::pair<const char*, const char*> cases[] = {
      {"A5", "165"}, {"a5", "165"}, {"00", "0"}, {"", "0"}, {"zz", "0"}, {"1g", "1"}, {"ff", "255"},
  };
  for (const auto& [hex, decimal] : cases) EXPECT_EQ(BandNetworkTask::decimalCode(hex), decimal) << hex;
}

// The cloud may send days with or without leading zeros, and both must name the same day. Text
// that is not a day gives an empty result, which callers have to check before using it.
TEST_F(BandNetworkTaskTest, ReplyDaysReadBothForms) {
  EXPECT_EQ(BandNetworkTask::replyDay("2026-02-03"), day("2026-02-03"));
  EXPECT_EQ(BandNetworkTask::replyDay("2026-2-3"), day("2026-02-03"));
  EXPECT_EQ(BandNetworkTask::replyDay("2026-12-31"), day("2026-12-31"));
  EXPECT_FALSE(BandNetworkTask::replyDay("yesterday"));
  EXPECT_FALSE(BandNetworkTask::replyDay(""));
}

TEST(BandNetworkTaskCodes, RankPercentageIsCutToWholePercent) {
  // The fraction is cut and not rounded: 0.8567 gives 85 and 0.999 gives 99. The 0.29 case guards
  // the arithmetic, since 0.29 * 100 in double precision comes out just under 29 and a bare cast
  // would make it 28. A text value, a missing key, an array or null all count as 0.
  const std::pair<base::json, int64_t> cases[] = {
      {{{"beat_percentage", 0.8567}}, 85}, {{{"beat_percentage", 0.999}}, 99},
      {{{"beat_percentage", 0.29}}, 29},   {{{"beat_percentage", 1}}, 100},
      {{{"beat_percentage", "0.5"}}, 0},   {{{"other", 0.5}}, 0},
      {base::json::array({0.5}), 0},       {base::json(), 0},
  };
  for (const auto& [data, percent] : cases) EXPECT_EQ(BandNetworkTask::rankPercentage(data), percent) << data.dump();
}

TEST(BandNetworkTaskCodes, LogCopiesMaskIdentifiersAtAnyDepth) {
  // The upload carries its day records as JSON text, itself holding JSON text.
  const base::json dayRecords =
      base::json::array({{{"date", "2026-12-11"},
                          {"summary", base::json{{"mac", "band-4"}, {"goal", 8000}}.dump()},
                          {"data", base::json::array({{{"deviceid", "band-3"}, {"start", 0}}})}}});
  // The identifiers sit at growing depth: at the top, inside an array, inside JSON held as text,
  // and inside a summary that is JSON text within that text. Masking has to parse each level,
  // replace the values and print it back as text.
  base::json masked = BandNetworkTask::maskedForLog({{"uuid", "phone-1"},
                                                     {"deviceid", "band-1"},
                                                     {"data", {{{"deviceid", "band-2"}, {"start", 3}}}},
                                                     {"data_json", dayRecords.dump()},
                                                     {"note", "[not JSON"}});
  std::string text = masked.dump();
  for (const char* secret : {"phone-1", "band-1", "band-2", "band-3", "band-4"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
  }
  // The neighbours of a masked value must survive with their types, otherwise the log would lose
  // what it is there to show.
  EXPECT_EQ(masked["data"][0]["start"], 3);
  ASSERT_TRUE(masked["data_json"].is_string()) << "JSON text stays text";
  base::json inner = base::json::parse(masked["data_json"].get<std::string>());
  EXPECT_EQ(inner[0]["date"], "2026-12-11");
  EXPECT_EQ(inner[0]["data"][0]["deviceid"], "******");
  EXPECT_EQ(base::json::parse(inner[0]["summary"].get<std::string>())["goal"], 8000);
  // This text begins like JSON but does not parse, so it passes through unchanged and raises no
  // error.
  EXPECT_EQ(masked["note"], "[not JSON");
}

// The upload looks into a summary only when masking could change it: the
// quick test must say so whenever masking does, and read as the plain search
// for each quoted key it replaces.
TEST(BandNetworkTaskCodes, OnlyTextsThatMayNameAMaskedKeyAreLookedInto) {
  auto quotedKeySearch = [](const std::string& text) {
    if (text.find('\\') != std::string::npos) return true;
    for (const char* key : {"uuid", "deviceid", "mac", "r", "apptoken"}) {
      if (text.find("\"" + std::string(key) + "\"") != std::string::npos) return true;
    }
    return false;
  };
  // The handwritten texts cover the edges of a quote-by-quote scan: empty text, a lone quote, a
  // key with no closing quote, doubled quotes, keys that merely contain a masked name, and a
  // masked name used as a value.
  std::vector<std::string> texts = {"",
                                    R"({"goal":8000,"steps":[1,2]})",
                                    R"({"uuid":"x"})",
                                    R"({"mac":1})",
                                    R"({"r":2})",
                                    R"({"a":1,"apptoken":"t"})",
                                    R"({"deviceid":"d"})",
                                    R"({"macs":1,"xmac":2,"rr":3})",
                                    R"({"a":"mac"})",
                                    R"({"a":"{\"uuid\":1}"})",
                                    R"({"a":"\u0075uid"})",
                                    R"("mac)",
                                    R"(")",
                                    R"(""mac"")"};
  // The fixed seed gives the same 400 texts on every run, so a failure can be repeated. Each joins
  // 0 to 11 pieces, and as no piece holds a backslash, these texts exercise the key search alone.
  std::mt19937 random(21);
  const char* pieces[] = {"\"", "uuid", "mac", "r", "deviceid", "apptoken", ":", "x", "{", "}", ",", "1"};
  for (int k = 0; k < 400; ++k) {
    std::string text;
    for (int n = static_cast<int>(random() % 12); n > 0; --n) text += pieces[random() % std::size(pieces)];
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const bool may = BandNetworkTask::mayNameMaskedKey(text);
    EXPECT_EQ(may, quotedKeySearch(text)) << text;
    // Only this direction is required. When the quick test says no, masking must change nothing,
    // or skipping it would let an identifier into the log; when it says yes, masking may still
    // leave the text as it is.
    if (!may) EXPECT_EQ(BandNetworkTask::maskedForLog(base::json(text)), base::json(text)) << text;
  }
  // One fixed answer each way, so the result does not rest solely on agreement with the reference
  // search above.
  EXPECT_TRUE(BandNetworkTask::mayNameMaskedKey(R"({"mac":1})"));
  EXPECT_FALSE(BandNetworkTask::mayNameMaskedKey(R"({"macs":1,"xmac":2,"rr":3})"));
}

// --- step rank

TEST_F(BandNetworkTaskTest, StepRankComparesWithOtherAccountsOverThePeriod) {
  // For the day, 5000 steps beat 3000 but not 9000, one account of two, hence 50. Over the week
  // other-b adds up to 18,000 and other-a stays at 3000, so 20,000 beats both, hence 100.
  band->setDay("other-a", "2026-02-23", {summaryWithGoal(8000, 3000), std::nullopt});
  band->setDay("other-b", "2026-02-23", {summaryWithGoal(8000, 9000), std::nullopt});
  band->setDay("other-b", "2026-02-24", {summaryWithGoal(8000, 9000), std::nullopt});
  auto dayRank = std::make_shared<Reply>();
  BandNetworkTask().getStepRankWithCountOnWithCompeletion(5000, day("2026-02-23"), record(dayRank));
  auto weekRank = std::make_shared<Reply>();
  BandNetworkTask().getStepRankWithCountFromToWithCompeletion(20000, day("2026-02-23"), day("2026-03-01"),
                                                              record(weekRank));
  platform::runUntilIdle();
  EXPECT_EQ(dayRank->data, 50);
  EXPECT_EQ(weekRank->data, 100);
  auto requests = requestsTo("/v1/data/rank.json");
  ASSERT_EQ(requests.size(), 2u);
  // The two rank calls were started together, so the week's request is picked by its period type
  // and not by its position.
  const devcloud::Request& week = requests[0].paramOr("rank_time_type") == "week" ? requests[0] : requests[1];
  EXPECT_EQ(week.paramOr("record_type"), "step");
  EXPECT_EQ(week.paramOr("record"), "20000");
  EXPECT_EQ(week.paramOr("from_date"), "2026-02-23");
  EXPECT_EQ(week.paramOr("to_date"), "2026-03-01");

  cloud.setHandler("GET", "/v1/data/rank.json",
                   [](const devcloud::Request&) { return devcloud::envelopeReply(5, "busy", nullptr); });
  auto failed = std::make_shared<Reply>();
  BandNetworkTask().getStepRankWithCountOnWithCompeletion(5000, day("2026-02-23"), record(failed));
  platform::runUntilIdle();
  EXPECT_FALSE(failed->success);
  // A refused rank request still hands the completion a number, 0, beside the failure.
  EXPECT_EQ(failed->data, 0);
}

// --- summaries

TEST_F(BandNetworkTaskTest, SummariesAreStoredAndTheirGoalsWrittenFromTheFirstDayOfEachRun) {
  // The days arrive out of order and one without leading zeros. Put in order, the 10th and 11th
  // form one run with goal 8000 and the 12th begins another with 10,000, so the goals must come
  // from the sorted days and not from the order of the reply.
  answerDownloadWith(base::json::array({
      {{"date_time", "2026-02-12"}, {"summary", summaryWithGoal(10000, 12000)}},
      {{"date_time", "2026-2-10"}, {"summary", summaryWithGoal(8000, 5000)}},
      {{"date_time", "2026-02-11"}, {"summary", summaryWithGoal(8000, 7000)}},
      {{"date_time", "2026-02-13"}, {"summary", ""}},
  }));
  std::shared_ptr<Reply> reply = fetch(true, "2026-02-01", "2026-03-02");
  ASSERT_EQ(reply->calls, 1);
  EXPECT_TRUE(reply->success);
  auto sent = cloud.lastRequest(kBand);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->paramOr("query_type"), "summary");
  EXPECT_EQ(sent->paramOr("deviceid"), "band-77");
  EXPECT_EQ(sent->paramOr("device_type"), "0");
  EXPECT_EQ(sent->paramOr("uuid"), KVAccountSDK::uniqueDeviceIdentifier());

  EXPECT_EQ(storedDay("2026-02-10").summaryOfBand->stepTotalCount, 5000);
  EXPECT_EQ(storedDay("2026-02-12").summaryOfBand->stepTotalCount, 12000);
  for (const char* text : {"2026-02-10", "2026-02-11", "2026-02-12", "2026-02-13"}) {
    EXPECT_EQ(storedDay(text).state, 2) << text;
  }
  // An empty summary text still leaves a row in the downloaded state, 2, but with no summary in
  // it.
  EXPECT_FALSE(storedDay("2026-02-13").summaryOfBand);

  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(day("2026-02-11")), 8000);
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(day("2026-02-12")), 10000);
  // The goal found for the 11th carries the date of the 10th, the first day of its run.
  auto goalOfEleventh = KVUserGoalHandler::userGoalBeforeDate(day("2026-02-11"));
  ASSERT_TRUE(goalOfEleventh);
  EXPECT_EQ(banddata::dayText(*goalOfEleventh->date()), "2026-02-10");
  // The day without a summary brings no goal of 0 with it.
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(day("2026-02-14")), 10000);
}

TEST_F(BandNetworkTaskTest, DownloadsNameNoDeviceWithoutABoundBand) {
  // (device id, MAC): nothing bound, and a device id left without its MAC.
  const std::pair<const char*, const char*> bands[] = {{"", ""}, {"band-77", ""}};
  for (const auto& [deviceId, mac] : bands) {
    KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID(deviceId, mac, "");
    // Earlier requests are dropped in each round, so the count of two below covers just this
    // round's summary and detail fetches.
    cloud.clearRequests();
    fetch(true, "2026-02-01", "2026-03-02");
    fetch(false, "2026-02-01", "2026-03-02");
    auto requests = requestsTo(kBand);
    ASSERT_EQ(requests.size(), 2u) << deviceId;
    for (const auto& request : requests) {
      // "-1" is sent in place of a device id. An id without its MAC does not count as a bound
      // band, so it must not be sent either.
      EXPECT_EQ(request.paramOr("deviceid"), "-1") << deviceId << " " << request.paramOr("query_type");
    }
  }
}

TEST_F(BandNetworkTaskTest, BadSummaryRepliesChangeNothingStored) {
  KVBandDataModel kept = bandDay("2026-02-10", 1439);
  // Each reply is wrong in one way: an object where a list belongs, a numeric summary, a numeric
  // date, no date, a summary that is not JSON, and an entry that is a bare string. The completion
  // must still be called exactly once for each.
  const base::json replies[] = {
      base::json{{"date_time", "2026-02-10"}},
      base::json::array({{{"date_time", "2026-02-10"}, {"summary", 5}}}),
      base::json::array({{{"date_time", 20260210}, {"summary", summaryWithGoal(8000, 1)}}}),
      base::json::array({{{"summary", summaryWithGoal(8000, 1)}}}),
      base::json::array({{{"date_time", "2026-02-10"}, {"summary", "not json"}}}),
      base::json::array({"2026-02-10"}),
  };
  for (const base::json& data : replies) {
    answerDownloadWith(data);
    std::shared_ptr<Reply> reply = fetch(true, "2026-02-01", "2026-03-02");
    EXPECT_EQ(reply->calls, 1) << data.dump();
    // The whole row is compared, so a change to the minutes, the state or the indexes would show,
    // and not just one to the summary.
    EXPECT_EQ(storedDay("2026-02-10"), kept) << data.dump();
  }
  cloud.setHandler("GET", kBand, [](const devcloud::Request&) { return devcloud::envelopeReply(7, "down", nullptr); });
  std::shared_ptr<Reply> failed = fetch(true, "2026-02-01", "2026-03-02");
  EXPECT_FALSE(failed->success);
  EXPECT_EQ(storedDay("2026-02-10"), kept);
}

// --- details

TEST_F(BandNetworkTaskTest, DetailsMergeWithTheCloudPreferredAndAreAnalysed) {
  // The local walk lies outside the remote one, but the remote day starts from awake minutes and
  // so has something to say about minutes 600 to 609 as well. With the cloud preferred, the merged
  // day equals the remote bytes and the local walk is gone.
  DayBuffer local = DayBuffer().walk(600, 609, 50);
  KVBandDataModel row(day("2026-02-10"));
  row.dataOfBand = KVBandData::initWithRawData(local.bytes()).value();
  ASSERT_TRUE(row.save().ok());
  DayBuffer remote = DayBuffer::awake().walk(480, 509, 100);
  answerDownloadWith(base::json::array({{{"date_time", "2026-02-10"}, {"data", base::base64Encode(remote.bytes())}},
                                        {{"date_time", "2026-02-11"}, {"data", base::base64Encode(remote.bytes())}}}));
  std::shared_ptr<Reply> reply = fetch(false, "2026-02-07", "2026-03-02");
  ASSERT_EQ(reply->calls, 1);
  EXPECT_TRUE(reply->success);
  EXPECT_EQ(cloud.lastRequest(kBand)->paramOr("query_type"), "detail");

  KVBandDataModel merged = storedDay("2026-02-10");
  EXPECT_EQ(merged.dataOfBand->raw(), remote.bytes());
  EXPECT_EQ(merged.state, 2);
  ASSERT_TRUE(merged.summaryOfBand);
  // The summary comes from analysing the merged minutes, 30 * 100 = 3000 steps, as the detail
  // reply carries none.
  EXPECT_EQ(merged.summaryOfBand->stepTotalCount, 3000);
  // No row existed for the 11th, so the download has to create one.
  EXPECT_EQ(storedDay("2026-02-11").dataOfBand->raw(), remote.bytes());
}

TEST_F(BandNetworkTaskTest, DetailsThatAreNotAWholeDayAreRefused) {
  KVBandDataModel kept = bandDay("2026-02-10", 1439);
  // A day is 1440 minutes of 3 bytes, 4320 in all. These two are one minute short and one minute
  // long; both still divide by 3, so a check for whole minutes alone would let them through.
  base::Bytes shortDay(4317, 0);
  base::Bytes longDay(4323, 0);
  answerDownloadWith(base::json::array({
      {{"date_time", "2026-02-10"}, {"data", base::base64Encode(shortDay)}},
      {{"date_time", "2026-02-10"}, {"data", base::base64Encode(longDay)}},
      {{"date_time", "2026-02-10"}, {"data", "%%%"}},
      {{"date_time", "2026-02-11"}, {"data", base::base64Encode(shortDay)}},
  }));
  std::shared_ptr<Reply> reply = fetch(false, "2026-02-07", "2026-03-02");
  EXPECT_EQ(reply->calls, 1);
  EXPECT_EQ(storedDay("2026-02-10"), kept);
  // A refused day must not leave an empty row behind where there was none.
  EXPECT_FALSE(hasDay("2026-02-11"));
}

TEST_F(BandNetworkTaskTest, DetailsReplaceAStoredDayThatCannotBeRead) {
  KVBandDataModel broken(day("2026-02-10"));
  // These stored minutes are far too short for a day, yet the model can be built and saved; the
  // damage comes to light when the download tries to merge into it.
  broken.dataOfBand = KVBandData::initWithLocalJson(R"({"raw":"fgAA"})").value();
  ASSERT_TRUE(broken.save().ok());
  DayBuffer remote = DayBuffer::awake().walk(480, 509, 100);
  answerDownloadWith(base::json::array({{{"date_time", "2026-02-10"}, {"data", base::base64Encode(remote.bytes())}}}));
  fetch(false, "2026-02-07", "2026-03-02");
  KVBandDataModel row = storedDay("2026-02-10");
  EXPECT_EQ(row.dataOfBand->raw(), remote.bytes());
  EXPECT_EQ(row.summaryOfBand->stepTotalCount, 3000);
  EXPECT_EQ(row.state, 2);
  // The unreadable minutes were kept aside first, beside the database.
  const std::string aside = KVProductCommon::userHomePathWithFileName("BandData-2026-02-10.corrupt-1");
  EXPECT_NE(console->text().find("stored minutes of 2026-02-10 unreadable (3 bytes, a day holds 4320); kept in " +
                                 aside + "; replaced by an empty day"),
            std::string::npos)
      << console->text();
  base::Result<std::string> kept = platform::Files::readFile(aside);
  ASSERT_TRUE(kept.ok()) << kept.error().toString();
  // The copy kept aside holds the stored text exactly as it was, together with its day, so nothing
  // is lost when the row is replaced.
  EXPECT_EQ(nlohmann::json::parse(kept.value()), (nlohmann::json{{"date", "2026-02-10"}, {"raw", "fgAA"}}));
}

// A day whose band minutes the cloud has not received yet: downloads merge
// into it but leave it, and its sections, to be uploaded.
TEST_F(BandNetworkTaskTest, DownloadsLeaveADayWaitingForUploadToBeUploaded) {
  KVBandDataModel waiting = bandDay("2026-02-10", 1439);
  ASSERT_EQ(waiting.state, 1);
  ASSERT_EQ(waiting.summaryOfBand->stepTotalCount, 3000);
  // This day is not built from awake minutes, so beyond its run it holds nothing that could
  // replace local minutes in a merge. The run gives 30 * 160 = 4800 steps.
  DayBuffer remote = DayBuffer().run(1080, 1109, 160);
  std::string data = base::base64Encode(remote.bytes());
  answerDownloadWith(
      base::json::array({{{"date_time", "2026-02-10"}, {"summary", summaryWithGoal(8000, 4800)}, {"data", data}},
                         {{"date_time", "2026-02-11"}, {"summary", summaryWithGoal(8000, 4800)}, {"data", data}}}));

  // Summaries are fetched first, while the row is still untouched, so that it can be compared
  // whole with the waiting one. The detail fetch further down does change it.
  fetch(true, "2026-02-01", "2026-03-02");
  EXPECT_EQ(storedDay("2026-02-10"), waiting) << "its own summary, still to be uploaded";
  EXPECT_EQ(storedDay("2026-02-11").state, 2);
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(day("2026-02-10")), 8000) << "the cloud's goal is written all the same";

  fetch(false, "2026-02-01", "2026-03-02");
  KVBandDataModel merged = storedDay("2026-02-10");
  EXPECT_EQ(merged.dataOfBand->raw(), DayBuffer::awake().walk(480, 509).run(1080, 1109, 160).bytes());
  // The total is 7800, counted anew from the merged minutes; the cloud's own summary of 4800 is
  // not taken over for a day that is still waiting.
  EXPECT_EQ(merged.summaryOfBand->stepTotalCount, 3000 + 4800);
  // State 1 has to survive the merge: with 2 the day would no longer be offered for upload, and
  // the local walk would never reach the cloud.
  EXPECT_EQ(merged.state, 1);
  EXPECT_EQ(storedDay("2026-02-11").state, 2);
  for (const auto& section : sectionsOf("2026-02-10")) EXPECT_FALSE(section.uploaded);
}

TEST_F(BandNetworkTaskTest, SynchronousFetchReturnsAfterTheRowsAreWritten) {
  DayBuffer remote = DayBuffer::awake();
  answerDownloadWith(base::json::array({{{"date_time", "2026-02-10"}, {"data", base::base64Encode(remote.bytes())}}}));
  // The synchronous form blocks its caller, so it runs on a queue of its own while the main thread
  // pumps. Called on the main thread, it would hold up the very queue its reply is delivered
  // through.
  auto caller = platform::DispatchQueue::create("caller");
  auto seenOnReturn = std::make_shared<bool>(false);
  caller->async([seenOnReturn] {
    // No completion is given here; the wait has to end all the same.
    BandNetworkTask().fetchBandDetailFromToCompeletionIsSynchronous("2026-02-07", "2026-03-02", nullptr, true);
    *seenOnReturn = hasDay("2026-02-10");
  });
  platform::runUntilIdle();
  // An empty block run synchronously returns once the block queued before it has finished, so the
  // flag is final when it is read.
  caller->sync([] {});
  EXPECT_TRUE(*seenOnReturn);
}

TEST_F(BandNetworkTaskTest, SynchronousFetchIsReleasedWhenNobodyIsSignedIn) {
  signOutTokens();
  auto caller = platform::DispatchQueue::create("caller");
  auto reply = std::make_shared<Reply>();
  auto returned = std::make_shared<bool>(false);
  caller->async([reply, returned] {
    BandNetworkTask().fetchBandSummaryFromToCompeletionIsSynchronous("2026-02-07", "2026-03-02", record(reply), true);
    *returned = true;
  });
  // Virtual time runs just past the wait limit, so the test comes to an end even if the refusal
  // failed to release the caller.
  platform::runFor(BandNetworkTask::kSynchronousWaitLimit + 1);
  caller->sync([] {});
  EXPECT_TRUE(*returned);
  EXPECT_EQ(reply->calls, 1);
  EXPECT_FALSE(reply->success);
  EXPECT_TRUE(requestsTo(kBand).empty());
}

TEST_F(BandNetworkTaskTest, ASynchronousFetchIsReleasedByTheTimeOutWhenTheCloudNeverAnswers) {
  std::shared_ptr<devcloud::Gate> never = cloud.hold("GET", kBand);
  auto caller = platform::DispatchQueue::create("caller");
  auto reply = std::make_shared<Reply>();
  auto returned = std::make_shared<bool>(false);
  caller->async([reply, returned] {
    BandNetworkTask().fetchBandSummaryFromToCompeletionIsSynchronous("2026-02-07", "2026-03-02", record(reply), true);
    *returned = true;
  });
  // The request has to be in flight before the clock moves; otherwise its time-out would start
  // from the later time and might not be reached.
  ASSERT_TRUE(never->waitForArrivals(1));
  // Past the HTTP time-out, short of the caller's own limit.
  virtualClock().advance(BandNetworkTask::kSynchronousWaitLimit - 20);
  platform::runUntilIdle();
  caller->sync([] {});
  EXPECT_TRUE(*returned);
  EXPECT_EQ(reply->calls, 1);
  EXPECT_FALSE(reply->success);
}

TEST_F(BandNetworkTaskTest, ASynchronousFetchStopsWaitingAtItsLimitWhenTheReplyIsNotHandled) {
  signOutTokens();  // the refusal is posted to the main queue, with no request in flight
  auto caller = platform::DispatchQueue::create("caller");
  auto reply = std::make_shared<Reply>();
  auto waited = std::make_shared<std::optional<double>>();
  auto watch = std::make_shared<VirtualStopwatch>();
  caller->async([reply, waited, watch] {
    BandNetworkTask().fetchBandSummaryFromToCompeletionIsSynchronous("2026-02-07", "2026-03-02", record(reply), true);
    *waited = watch->elapsed();
  });
  // The main thread sleeps instead of pumping: the reply stays in its queue.
  platform::Clock::current().sleepFor(BandNetworkTask::kSynchronousWaitLimit + 10);
  caller->sync([] {});
  ASSERT_TRUE(waited->has_value());
  // Virtual time makes the wait exact: the caller leaves at the limit itself, although the main
  // thread sleeps 10 seconds longer.
  EXPECT_EQ(**waited, BandNetworkTask::kSynchronousWaitLimit);
  EXPECT_EQ(reply->calls, 0);
  EXPECT_NE(console->text().find("band data fetch: no reply in time"), std::string::npos);
  platform::runUntilIdle();
  EXPECT_EQ(reply->calls, 1) << "the late reply still reaches the completion";
}

// --- upload

// The records, and the log line showing them, are written as texts
// directly: the records must be what the library prints for them (entries in
// their own key order, sections in key order), the line what masking the
// whole parameter dictionary prints. Sections with a band's id (plain, or one
// to escape), without one, and with one that reads as already masked.
TEST_F(BandNetworkTaskTest, UploadTextsAreTheLibrarysPrintAndTheLogLineMasksThemAsAWhole) {
  using ordered = nlohmann::ordered_json;
  // Each case has two days of its own, so sections saved under one device id cannot turn up in the
  // entries of the next case. The last two ids need care when printed: quotes and backslashes in
  // one, a non-ASCII letter and a tab in the other.
  const struct {
    const char* deviceId;
    const char* first;
    const char* second;
  } cases[] = {{"band-77", "2026-02-10", "2026-02-11"},
               {"", "2026-02-12", "2026-02-13"},
               {"******", "2026-02-14", "2026-02-15"},
               {"band \"7\\7\"", "2026-02-16", "2026-02-17"},
               {"b\xc3\xa4nd\t7", "2026-02-18", "2026-02-19"}};
  for (const auto& c : cases) {
    // The band is set before the days are built because new sections take their device id from it,
    // while bandDay gives the rows themselves "band-77" in every case.
    KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID(c.deviceId, "AABBCCDDEEFF", "uuid-1");
    // The later day is listed first on purpose: the entries must follow the order of the argument
    // and not the dates.
    std::vector<KVBandDataModel> days = {bandDay(c.second, 1439), bandDay(c.first, 700)};
    // A later synchronisation of the first day: two sections in its entry.
    ASSERT_TRUE(KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray(
                    {bandBlock(c.first, 12, 0, minutesOf(DayBuffer::awake().bytes(), 720, 730))})
                    .ok());
    // The ordered JSON type prints keys as they were inserted (date, source, summary, data), where
    // the library's default type would sort them. The texts are compared byte for byte, so the
    // order counts.
    ordered entries = ordered::array();
    for (const KVBandDataModel& row : days) {
      ordered entry;
      entry["date"] = row.dateText();
      entry["source"] = row.source;
      entry["summary"] = row.summaryOfBand->serverJsonWithDate(row.date);
      auto pending = KVSectionalDataHandler::sectionalDatasUploadedForServerWithDate(row.dateText());
      ASSERT_TRUE(pending.ok());
      ordered forms = ordered::parse(pending.value().dump());
      ASSERT_FALSE(forms.empty());
      entry["data"] = forms;
      entries.push_back(entry);
    }

    auto reply = std::make_shared<Reply>();
    BandNetworkTask().pushBandDataArrayWithCompeletion(days, record(reply));
    platform::runUntilIdle();
    ASSERT_TRUE(reply->success) << reply->message.value_or("");
    auto sent = cloud.lastRequest(kBand);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->paramOr("data_json"), entries.dump()) << c.deviceId;

    const base::json parameters = {
        {"data_json", entries.dump()},
        {"device_type", 0},
        {"uuid", KVAccountSDK::uniqueDeviceIdentifier()},
        {"deviceid", days[0].deviceid.empty() ? std::string("-1") : days[0].deviceid},
        {"last_sync_data_time", static_cast<int64_t>(day(c.second).timeIntervalSince1970()) + 60 * 1439}};
    std::string line = "Dump paramDict:\n" + BandNetworkTask::maskedForLog(parameters).dump(2);
    EXPECT_NE(console->text().find(line), std::string::npos) << c.deviceId << "\n" << line;
  }
  EXPECT_EQ(console->text().find("band-77\""), std::string::npos) << "no device id reaches the console";
}

TEST_F(BandNetworkTaskTest, UploadSendsDaysWithSummariesAndMarksExactlyWhatWasSent) {
  KVBandDataModel withSummary = bandDay("2026-02-11", 700);
  KVBandDataModel without = bandDay("2026-02-10", 1439);
  // The summary is removed from the stored row as well as from the listed one, so the later check
  // of its state reads a day that really has none.
  without.summaryOfBand.reset();
  ASSERT_TRUE(without.save().ok());

  auto reply = std::make_shared<Reply>();
  BandNetworkTask().pushBandDataArrayWithCompeletion({withSummary, without}, record(reply));
  platform::runUntilIdle();
  ASSERT_TRUE(reply->success) << reply->message.value_or("");

  auto sent = cloud.lastRequest(kBand);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->method, "POST");
  base::json entries = base::json::parse(sent->paramOr("data_json"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["date"], "2026-02-11");
  // The source travels as a number: 6 is the value of kSourceBand, which bandDay puts in the row.
  EXPECT_EQ(entries[0]["source"], 6);
  EXPECT_EQ(entries[0]["data"].size(), 1u);
  EXPECT_EQ(sent->paramOr("deviceid"), "band-77");
  EXPECT_EQ(sent->paramOr("last_sync_data_time"),
            std::to_string(static_cast<int64_t>(day("2026-02-11").timeIntervalSince1970()) + 60 * 700));
  EXPECT_EQ(band->days(userId).count("2026-02-11"), 1u);
  // At 3 bytes a minute, minute 480 begins at byte 1440. It is the first walked minute, and it
  // must arrive in the cloud at its own place in the day.
  EXPECT_EQ(band->days(userId).at("2026-02-11").minutes->substr(480 * 3, 3), std::string("\x11\x3c\x64", 3));

  KVBandDataModel marked = storedDay("2026-02-11");
  EXPECT_EQ(marked.state, 2);
  // The start of the new data moves up to the end index that was sent, 700.
  EXPECT_EQ(marked.newDataStartIndex, 700);
  for (const auto& section : sectionsOf("2026-02-11")) EXPECT_TRUE(section.uploaded);
  // The day without a summary went nowhere: it and its sections wait.
  EXPECT_EQ(storedDay("2026-02-10").state, 1);
  for (const auto& section : sectionsOf("2026-02-10")) EXPECT_FALSE(section.uploaded);
}

TEST_F(BandNetworkTaskTest, WhatArrivesDuringTheUploadIsNotMarked) {
  KVBandDataModel listed = bandDay("2026-02-11", 700);
  // The gate holds the upload back, which opens a window for changing the stored day between
  // sending it and marking it.
  std::shared_ptr<devcloud::Gate> gate = cloud.hold("POST", kBand);
  auto reply = std::make_shared<Reply>();
  BandNetworkTask().pushBandDataArrayWithCompeletion({listed}, record(reply));
  ASSERT_TRUE(gate->waitForArrivals(1));
  // A synchronisation lands meanwhile: a new section and new minutes.
  DayBuffer later = DayBuffer::awake().walk(480, 509).walk(701, 710);
  // The new section starts at 11:41, which is 11 * 60 + 41 = 701, the minute after the last one
  // being uploaded.
  ASSERT_TRUE(KVSectionalDataHandler::generateSectionalDataWithBandRawDataArray(
                  {bandBlock("2026-02-11", 11, 41, minutesOf(later.bytes(), 701, 710))})
                  .ok());
  KVBandDataModel changed = listed;
  changed.dataOfBand = KVBandData::initWithRawData(later.bytes()).value();
  changed.newDataEndIndex = 710;
  ASSERT_TRUE(changed.save().ok());
  gate->open();
  platform::runUntilIdle();
  ASSERT_TRUE(reply->success);

  std::vector<KVSectionalData> sections = sectionsOf("2026-02-11");
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_TRUE(sections[0].uploaded);
  EXPECT_FALSE(sections[1].uploaded);
  // The stored day no longer matches the one that was sent, so it must be left alone: marking it,
  // or writing the listed copy back, would lose minutes 701 to 710 or keep them from being
  // uploaded.
  EXPECT_EQ(storedDay("2026-02-11"), changed);
}

TEST_F(BandNetworkTaskTest, FailedUploadMarksNothing) {
  KVBandDataModel listed = bandDay("2026-02-11", 700);
  // Two kinds of failure: a well-formed envelope with an error code, and an HTTP 500 whose body is
  // not JSON. The same listed day serves both, since a failed upload leaves it as it was.
  const devcloud::Handler failures[] = {
      [](const devcloud::Request&) { return devcloud::envelopeReply(2, "bad", nullptr); },
      [](const devcloud::Request&) {
        return devcloud::Reply{500, {}, "oops", "text/plain"};
      },
  };
  for (const auto& failure : failures) {
    cloud.setHandler("POST", kBand, failure);
    auto reply = std::make_shared<Reply>();
    BandNetworkTask().pushBandDataArrayWithCompeletion({listed}, record(reply));
    platform::runUntilIdle();
    EXPECT_EQ(reply->calls, 1);
    EXPECT_FALSE(reply->success);
    EXPECT_EQ(storedDay("2026-02-11"), listed);
    for (const auto& section : sectionsOf("2026-02-11")) EXPECT_FALSE(section.uploaded);
  }
}

// The sections and the days that went out are marked in one transaction: a
// mark refused for either table leaves both to be sent again.
TEST_F(BandNetworkTaskTest, MarksOfSectionsAndDaysStandOrFallTogether) {
  const struct {
    const char* table;
    const char* day;
  } cases[] = {{"BandData", "2026-02-11"}, {"SectionalData", "2026-02-12"}};
  for (const auto& c : cases) {
    KVBandDataModel listed = bandDay(c.day, 700);
    // The trigger makes updates of one table fail while the other still accepts them. Both tables
    // take a turn, so the test holds whichever of the two is marked first.
    execOnFile(databasePath(), std::string("CREATE TRIGGER refuse BEFORE UPDATE ON \"") + c.table +
                                   "\" BEGIN SELECT RAISE(ABORT, 'injected'); END");
    auto reply = std::make_shared<Reply>();
    BandNetworkTask().pushBandDataArrayWithCompeletion({listed}, record(reply));
    platform::runUntilIdle();
    // Success reports what the cloud answered. A mark that fails afterwards does not turn it into
    // a failure; it is written to the console, and the day simply stays waiting.
    ASSERT_TRUE(reply->success) << c.table;
    EXPECT_EQ(storedDay(c.day), listed) << c.table;
    for (const auto& section : sectionsOf(c.day)) EXPECT_FALSE(section.uploaded) << c.table;
    EXPECT_NE(console->text().find("uploaded sections and days not marked"), std::string::npos) << c.table;
    // With the trigger gone, the same listed day goes out again and both marks take, so sending a
    // day twice is harmless to the rows here.
    execOnFile(databasePath(), "DROP TRIGGER refuse");

    reply = std::make_shared<Reply>();
    BandNetworkTask().pushBandDataArrayWithCompeletion({listed}, record(reply));
    platform::runUntilIdle();
    ASSERT_TRUE(reply->success) << c.table;
    EXPECT_EQ(storedDay(c.day).state, 2) << c.table;
    for (const auto& section : sectionsOf(c.day)) EXPECT_TRUE(section.uploaded) << c.table;
  }
}

TEST_F(BandNetworkTaskTest, UploadWithoutSummariesSendsAnEmptyList) {
  KVBandDataModel row(day("2026-02-10"));
  row.deviceid = "band-77";
  auto reply = std::make_shared<Reply>();
  BandNetworkTask().pushBandDataArrayWithCompeletion({row}, record(reply));
  platform::runUntilIdle();
  auto sent = cloud.lastRequest(kBand);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->paramOr("data_json"), "[]");
  // The row names a band, but the id is taken from days that are actually sent. With none left,
  // the placeholders "-1" and 0 go out, and the request is made all the same.
  EXPECT_EQ(sent->paramOr("deviceid"), "-1");
  EXPECT_EQ(sent->paramOr("last_sync_data_time"), "0");
}

TEST_F(BandNetworkTaskTest, TheCloudRefusesMalformedUploadsWhole) {
  std::string good = nlohmann::json{{"date", "2026-02-10"}, {"summary", summaryWithGoal(8000, 10)}}.dump();
  // Apart from the first, each list opens with a valid entry that must not be kept when the second
  // is refused. The second has, in turn, a day without leading zeros, no summary, 3 bytes for the
  // two minutes 0 and 1, and a stop of 1440, past the last minute 1439, with the right 6 bytes.
  const std::string lists[] = {
      "{}",
      "[" + good + ", {\"date\": \"2026-2-11\", \"summary\": \"{}\"}]",
      "[" + good + ", {\"date\": \"2026-02-11\"}]",
      "[" + good +
          ", {\"date\": \"2026-02-11\", \"summary\": \"\", \"data\": [{\"start\": 0, \"stop\": 1, \"value\": "
          "\"AAAA\"}]}]",
      "[" + good +
          ", {\"date\": \"2026-02-11\", \"summary\": \"\", \"data\": [{\"start\": 1439, \"stop\": 1440, \"value\": "
          "\"AAAAAAAA\"}]}]",
  };
  for (const std::string& list : lists) {
    auto reply = std::make_shared<Reply>();
    // The list is posted directly, because the upload call builds its records from day rows and
    // could not be made to send such texts.
    BandNetworkTask().POSTParametersNeedAppTokenCompeletion(cloud.baseUrl() + "/" + BandNetworkTask::kBandDataPath,
                                                            base::json{{"data_json", list}, {"last_sync_data_time", 5}},
                                                            true, record(reply));
    platform::runUntilIdle();
    EXPECT_EQ(reply->code, 2) << list;
    EXPECT_TRUE(band->days(userId).empty()) << list;
    EXPECT_FALSE(band->lastSyncDataTime(userId)) << list;
  }
}

// --- band settings

TEST_F(BandNetworkTaskTest, BandSettingsUploadNeverSendsAndHonoursTheMark) {
  auto flags = KVAppCommonInfo::defaultAppCommonInfo();
  // With the mark set, an unforced call has nothing to do and returns without calling the
  // completion, so a caller must not wait for one.
  flags->updateUploadBandInfo(true);
  auto quiet = std::make_shared<Reply>();
  BandNetworkTask().updateBandInfoWithForceCompeletion(false, record(quiet));
  EXPECT_EQ(quiet->calls, 0);

  auto forced = std::make_shared<Reply>();
  BandNetworkTask().updateBandInfoWithForceCompeletion(true, record(forced));
  // The forced call answers before it returns, as no queue has been pumped yet. It reports success
  // with code 0 and clears the mark, although nothing is sent.
  EXPECT_EQ(forced->calls, 1);
  EXPECT_TRUE(forced->success);
  EXPECT_EQ(forced->message, "ok");
  EXPECT_EQ(forced->code, 0);
  EXPECT_FALSE(flags->isUploadSuccessBandInfo());
  // The form without a completion takes the same path; the queues are then run dry so that any
  // request it might have started would show up in the check below.
  BandNetworkTask().updateBandInfoWithForce(true);
  platform::runUntilIdle();
  EXPECT_TRUE(cloud.requests().empty());
  EXPECT_NE(console->text().find("upload band info, but has no info...."), std::string::npos);
}

}  // namespace
}  // namespace tarlin::test
