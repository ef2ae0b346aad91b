/*
 * Checks which stored greeting applies at a given moment. Rows are built from dictionaries shaped
 * like a server reply and saved in the signed-in user's database, then the virtual clock is set
 * and the title that comes back is compared. The times may be text or numbers, and a row whose
 * times can't be read exactly must be passed over without hiding the good ones.
 */
#include "foundation/KVActivityfeedsGreetings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FoundationHome.h"
#include "support/TestSupport.h"

namespace {

using Greetings = foundation::ModelStore<KVActivityfeedsGreetings>;

class KVActivityfeedsGreetingsTest : public tarlin::test::FoundationHome {
 protected:
  void SetUp() override {
    FoundationHome::SetUp();
    signIn("10001");
  }

  // Takes the times as JSON values, so that a test can pass text, a number or null through the
  // same mapping.
  static void store(const std::string& title, const base::json& start, const base::json& end) {
    auto row = KVActivityfeedsGreetings::initWithDictionary({{"title", title}, {"starttime", start}, {"endtime", end}});
    ASSERT_TRUE(row.ok()) << row.error().toString();
    ASSERT_TRUE(Greetings::saveToDB(row.value()).ok());
  }
  static void at(int64_t second) { tarlin::test::virtualClock().setNow(base::Date{static_cast<double>(second)}); }
};

TEST_F(KVActivityfeedsGreetingsTest, AGreetingAppliesStrictlyInsideItsSpanAndTheFirstStoredWins) {
  EXPECT_FALSE(KVActivityfeedsGreetings::OnlineGreetings()) << "an empty table";
  store("spring", "1772409600", "1772409700");
  store("overlapping", "1772409500", "1772409800");
  struct Case {
    int64_t now;
    std::optional<std::string> title;
  };
  // Both ends are exclusive. At 1772409600 "spring" has not begun, so "overlapping" applies; one
  // second later both do and "spring", stored first, wins. At 1772409700 "spring" is over, and at
  // either end of "overlapping" nothing is left.
  for (const Case& c :
       {Case{1772409600, "overlapping"}, Case{1772409601, "spring"}, Case{1772409699, "spring"},
        Case{1772409700, "overlapping"}, Case{1772409800, std::nullopt}, Case{1772409500, std::nullopt}}) {
    at(c.now);
    EXPECT_EQ(KVActivityfeedsGreetings::OnlineGreetings(), c.title) << c.now;
  }
}

// Seconds past 2038 compare as numbers, not as a 32-bit format or as text.
TEST_F(KVActivityfeedsGreetingsTest, TimesPast2038AndOfOtherLengthsCompareAsNumbers) {
  store("far", "4102444800", "4102531200");  // 2100-01-01, one day
  // At second 1000 a comparison as text would put "999" after "1000" and refuse this row; as
  // numbers, 999 lies before 1000 and it applies.
  store("short text", "999", "9999999999");
  at(4102444801);
  EXPECT_EQ(KVActivityfeedsGreetings::OnlineGreetings(), "far");
  at(1000);
  EXPECT_EQ(KVActivityfeedsGreetings::OnlineGreetings(), "short text");
}

TEST_F(KVActivityfeedsGreetingsTest, RowsWithUnreadableOrReversedTimesNeverApply) {
  // This moment lies between 1772409500 and 1772409700, so a row below would apply if its faulty
  // time were read leniently, for instance by ignoring the trailing letters.
  at(1772409600);
  const std::vector<std::pair<base::json, base::json>> refused = {
      {"12abc", "1772409700"},
      {"1772409500", "1772409700x"},
      {"", "1772409700"},
      {" 1772409500", "1772409700"},
      {"1772409500", "99999999999999999999"},
      {"1772409700", "1772409500"},
      {"+1772409500", "1772409700"},
      {"1772409500", nullptr},
  };
  for (const auto& [start, end] : refused) store("bad", start, end);
  EXPECT_FALSE(KVActivityfeedsGreetings::OnlineGreetings());
  store("good", 1772409500, 1772409700);
  EXPECT_EQ(KVActivityfeedsGreetings::OnlineGreetings(), "good");

  EXPECT_EQ(KVActivityfeedsGreetings::secondsFromText("-5"), -5);
  // The largest signed 64-bit value still reads; one more, on the next line, is refused instead of
  // wrapping or being cut to the limit.
  EXPECT_EQ(KVActivityfeedsGreetings::secondsFromText("9223372036854775807"), INT64_MAX);
  EXPECT_FALSE(KVActivityfeedsGreetings::secondsFromText("9223372036854775808"));
  EXPECT_FALSE(KVActivityfeedsGreetings::secondsFromText("1e9"));
}

}  // namespace
