/*
 * Checks how a service reply or a local error becomes a KVIDErrorItem and what the item then
 * reports. A table of replies goes through initWithDict, and one parameterised test compares the
 * code, error and status of each. The single tests after it cover the choice of error domain, the
 * time fields that can come with code 0108, items built from a local error or from none, and the
 * titled error helper.
 */
#include "cloud/account/KVIDErrorItem.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloud/account/NSErrorKVID.h"

namespace {

// One table row: the reply and what the item must report for it. code and errorCode are separate
// fields because they can differ: a reply of "0105" gives item code 105 but error code 2001.
struct CodeCase {
  base::json dict;
  int64_t code;
  long errorCode;
  std::string description;
  uint64_t status;
};

class KVIDErrorItemCodeTable : public ::testing::TestWithParam<CodeCase> {};

TEST_P(KVIDErrorItemCodeTable, ClassifiesTheServiceCode) {
  const CodeCase& c = GetParam();
  auto item = KVIDErrorItem::initWithDict(c.dict);
  EXPECT_EQ(item->code(), c.code);
  // Stops the case here when there is no error, since the lines below dereference it.
  ASSERT_TRUE(item->error());
  EXPECT_EQ(item->error()->domain, "ID System Remote Error");
  EXPECT_EQ(item->error()->code, c.errorCode);
  EXPECT_EQ(item->error()->message, c.description);
  EXPECT_EQ(item->responseStatus(), c.status);
}

// Text codes are read as decimal, so "0108" gives 108, while the description keeps the text as it
// came. error_code wins when code is present too. Status 2002 belongs to the text "0108" alone:
// the number 108 is described as unknown and stays at 2001. Unreadable text, a missing or nested
// value and an array in place of an object all give code 0.
INSTANTIATE_TEST_SUITE_P(
    Codes, KVIDErrorItemCodeTable,
    ::testing::Values(
        CodeCase{{{"error_code", "0100"}},
                 100,
                 100,
                 "Invalid request data, e.g., null required data or wrong data format (0100)",
                 2001},
        CodeCase{{{"error_code", "0101"}}, 101, 101, "Invalid app_name(0101)", 2001},
        CodeCase{{{"error_code", "0102"}}, 102, 102, "Invalid app_token (0102)", 2001},
        CodeCase{{{"error_code", "0103"}}, 103, 103, "Invalid verification code (0103)", 2001},
        CodeCase{{{"error_code", "0104"}}, 104, 104, "Unkown Error Code (0104)", 2001},
        CodeCase{{{"error_code", "0105"}}, 105, 2001, "Invalid login_token (0105)", 2001},
        CodeCase{{{"error_code", "0106"}}, 106, 106, "Three party verification failure (0106)", 2001},
        CodeCase{{{"error_code", "0107"}}, 107, 107, "Registration failure (0107)", 2001},
        CodeCase{{{"error_code", "0108"}}, 108, 108, "Mutex login failure (0108)", 2002},
        CodeCase{{{"code", "0102"}}, 102, 102, "Invalid app_token (0102)", 2001},
        CodeCase{{{"error_code", "0105"}, {"code", "0108"}}, 105, 2001, "Invalid login_token (0105)", 2001},
        CodeCase{{{"code", 108}}, 108, 108, "Unkown Error Code (108)", 2001},
        CodeCase{{{"error_code", "x7"}}, 0, 0, "Unkown Error Code (x7)", 2001},
        CodeCase{base::json::object(), 0, 0, "Unkown Error Code ((null))", 2001},
        CodeCase{base::json{{"error_code", base::json{{"nested", 1}}}}, 0, 0, "Unkown Error Code ((null))", 2001},
        CodeCase{base::json::array({1, 2}), 0, 0, "Unkown Error Code ((null))", 2001}));

// The flag changes the domain but not the classification, so "0108" still yields 2002.
TEST(KVIDErrorItemTest, TheMakersCloudDomainIsChosenByTheCaller) {
  auto item = KVIDErrorItem::initWithDictIsBusinessSeverAuth({{"error_code", "0108"}}, true);
  EXPECT_EQ(item->error()->domain, "BusinessSever ID Error");
  EXPECT_EQ(item->responseStatus(), 2002u);
}

TEST(KVIDErrorItemTest, AnotherDevicesSignInCarriesItsTime) {
  auto item = KVIDErrorItem::initWithDict(
      {{"error_code", "0108"}, {"mutime", "2026-03-02 08:00:00"}, {"mutime_long", "1772409600000"}});
  EXPECT_EQ(item->mutime(), "2026-03-02 08:00:00");
  // The reply carries this value as text, and the item must hand it out as a number.
  EXPECT_EQ(item->mutime_long(), 1772409600000.0);
  EXPECT_EQ(item->errorUserInfo().value("mutime", ""), "2026-03-02 08:00:00");
  base::json dict = item->dictionary();
  EXPECT_EQ(dict["code"], 108);
  EXPECT_EQ(dict["mutime"], "2026-03-02 08:00:00");
  EXPECT_EQ(dict["mutime_long"], 1772409600000.0);
  EXPECT_EQ(dict["NSError"]["domain"], "ID System Remote Error");
}

TEST(KVIDErrorItemTest, AnotherDevicesSignInWithoutItsTimeHasNoTimeEntries) {
  auto item = KVIDErrorItem::initWithDict({{"error_code", "0108"}});
  EXPECT_EQ(item->responseStatus(), 2002u);
  EXPECT_FALSE(item->mutime());
  base::json dict = item->dictionary();
  // A missing time must leave the keys out altogether rather than put null under them, so readers
  // can test for presence.
  EXPECT_FALSE(dict.contains("mutime"));
  EXPECT_FALSE(dict.contains("mutime_long"));
  EXPECT_FALSE(item->errorUserInfo().contains("mutime"));
  EXPECT_EQ(item->errorUserInfo()["NSLocalizedDescription"], "Mutex login failure (0108)");
}

TEST(KVIDErrorItemTest, ALocalErrorIsStatus2000WithTheErrorsCode) {
  auto item = KVIDErrorItem::initWithError(NSErrorKVID::kvID_LocalParamErrorkey("app_name"));
  EXPECT_EQ(item->responseStatus(), 2000u);
  EXPECT_EQ(item->code(), 800);
  EXPECT_EQ(item->error()->domain, "local require parameter error");
  EXPECT_EQ(item->error()->message, "app_name 必填项不能为空");

  // With no error the code falls back to 0 and the dictionary has no NSError entry. The comparison
  // covers the whole object, so any added key fails it.
  auto none = KVIDErrorItem::initWithError(std::nullopt);
  EXPECT_EQ(none->code(), 0);
  EXPECT_EQ(none->responseStatus(), 2000u);
  EXPECT_EQ(none->dictionary(), base::json({{"code", 0}}));
  EXPECT_EQ(none->description(), "{\"code\":0}");
}

TEST(KVIDErrorItemTest, TheTitledErrorKeepsTitleCodeAndDescription) {
  base::Error error = NSErrorKVID::kvID_ErrorWithTitleDescriptionCode("title", "why", 42);
  // The helper takes the description before the code, while base::Error takes the code before the
  // message.
  EXPECT_EQ(error, (base::Error{"title", 42, "why"}));
}

}  // namespace
