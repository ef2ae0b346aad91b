/*
 * Checks how measured network requests are written out and gathered into a report. A request gives
 * an object with its times as whole milliseconds, and a package groups requests by URL. The
 * package writes the groups as JSON text under "net_value", beside a "time" read from the clock.
 * The package tests therefore set the virtual clock in SetUp, before a report is built.
 */
#include "stats/RvASMJNetPackage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/TestSupport.h"

namespace {

// A request without a source becomes a JSON null, so a test fails on the comparison instead of
// throwing on an empty optional.
base::json sourceOf(const RvASMJNetRequest& request) { return request.getSource().value_or(base::json()); }

TEST(RvASMJNetRequestTest, TimesAreWholeMillisecondsCostCutStartRounded) {
  struct Case {
    double cost;
    double start;
    int64_t costMs;
    int64_t startMs;
  };
  // The cost is cut towards zero: 0.2349 seconds gives 234, and -0.0019 seconds gives -1, not -2.
  // The start is rounded to the nearest millisecond, so 1.0006 gives 1001.
  const Case cases[] = {
      {0.2349, 1.0006, 234, 1001},
      {0.9999, 1.0004, 999, 1000},
      {0, 0, 0, 0},
      {12.5, 1772409600.1234, 12500, 1772409600123},
      {-0.0019, 1772409600.9996, -1, 1772409601000},
  };
  for (const Case& c : cases) {
    base::json source = sourceOf(RvASMJNetRequest(c.cost, c.start, 200, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(source["cost"], c.costMs) << c.cost;
    EXPECT_EQ(source["t"], c.startMs) << c.start;
    // JSON numbers compare equal across integer and floating types, so 234.0 would pass the checks
    // above. The type has to be checked separately.
    EXPECT_TRUE(source["cost"].is_number_integer() && source["t"].is_number_integer());
  }
}

TEST(RvASMJNetRequestTest, OptionalTextsAppearOnlyWhenNotEmpty) {
  EXPECT_EQ(sourceOf(RvASMJNetRequest(0.1, 1, 404, std::nullopt, std::nullopt, std::nullopt)),
            (base::json{{"cost", 100}, {"t", 1000}, {"code", 404}}));
  // Empty texts count as missing, but a code of zero is still written.
  EXPECT_EQ(sourceOf(RvASMJNetRequest(0.1, 1, 0, "", "", "")), (base::json{{"cost", 100}, {"t", 1000}, {"code", 0}}));
  EXPECT_EQ(
      sourceOf(RvASMJNetRequest(0.1, 1, 200, "LTE", "10.0.0.7", "timed out")),
      (base::json{
          {"cost", 100}, {"t", 1000}, {"code", 200}, {"net", "LTE"}, {"dns", "10.0.0.7"}, {"exception", "timed out"}}));
}

TEST(RvASMJNetRequestTest, TimesThatAreNotNumbersReadAsZero) {
  // Converting NaN to an integer is undefined in C++, so this test pins a definite result for it.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  base::json source = sourceOf(RvASMJNetRequest(nan, nan, 200, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(source["cost"], 0);
  EXPECT_EQ(source["t"], 0);
}

class RvASMJNetPackageTest : public ::testing::Test {
 protected:
  // The report's "net_value" read back, with its "time" checked.
  base::json report(const RvASMJNetPackage& package) {
    std::optional<base::json> source = package.getSource();
    EXPECT_TRUE(source.has_value());
    // The report's time is a text, unlike the "t" of a request, which is a number.
    EXPECT_EQ((*source)["time"], "1772409600250") << "now, in whole milliseconds";
    EXPECT_EQ(source->size(), 2u);
    // The list is JSON text inside a JSON object, so it has to be parsed a second time.
    return base::json::parse((*source)["net_value"].get<std::string>());
  }
  void SetUp() override { tarlin::test::virtualClock().setNow(base::Date{1772409600.25}); }
};

TEST_F(RvASMJNetPackageTest, GroupsRequestsByUrlInTheOrderAdded) {
  RvASMJNetPackage package;
  package.addItemWithKeyObject("https://a.example/x",
                               RvASMJNetRequest(0.1, 1, 200, "WIFI", std::nullopt, std::nullopt));
  package.addItemWithKeyObject("https://b.example/page one",
                               RvASMJNetRequest(0.3, 3, 500, std::nullopt, std::nullopt, std::nullopt));
  package.addItemWithKeyObject("https://a.example/x",
                               RvASMJNetRequest(0.2, 2, 404, std::nullopt, std::nullopt, std::nullopt));
  base::json lists = report(package);
  ASSERT_EQ(lists.size(), 2u);
  // Entries are looked up by URL, so the order of the URLs in the report is left open. Within one
  // URL the order of the requests does count: the third request added follows the first one in the
  // same group.
  base::json byUrl = base::json::object();
  for (const auto& entry : lists) byUrl[entry["url"].get<std::string>()] = entry["data"];
  EXPECT_EQ(byUrl["https://a.example/x"], (base::json{{{"cost", 100}, {"t", 1000}, {"code", 200}, {"net", "WIFI"}},
                                                      {{"cost", 200}, {"t", 2000}, {"code", 404}}}));
  EXPECT_EQ(byUrl["https://b.example/page one"], (base::json{{{"cost", 300}, {"t", 3000}, {"code", 500}}}))
      << "the blank inside the URL survives";
}

TEST_F(RvASMJNetPackageTest, AnEmptyReportHasAnEmptyListAndItsTime) {
  RvASMJNetPackage package;
  EXPECT_EQ(report(package), base::json::array());
  // An empty package still writes a list as text. The key is neither missing nor null.
  EXPECT_EQ(package.getSource()->at("net_value"), "[]");
}

}  // namespace
