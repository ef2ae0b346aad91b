// The day tips' held lists under loads, picks and write-backs from several threads, on the
// stores of a temporary home: the loading step, the day models' picks and the write-back
// queue share one mutex, and each day keeps one set of tips.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/Calendar.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVBaseModel.h"
#include "foundation/KVSuggestion.h"
#include "foundation/ModelDatabase.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "support/TestSupport.h"

namespace {

using Dispose = KVDayDetailSuggestPercentDispose;
using Days = foundation::ModelStore<KVSuggestionLogicModel>;
using Advice = foundation::ModelStore<KVSuggestion>;

std::string dayText(base::Date date) { return base::Calendar::format(date, "yyyy-MM-dd"); }

class DailyTipsThreadsTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // Day records since ten days ago: the loading step makes two or three weeks.
    const base::Date first = base::Calendar::dateByAddingDays(tarlin::test::virtualClock().now(), -10);
    Dispose::setEarliestDayQuery([first] { return std::optional<base::Date>(first); });
  }
  void TearDown() override {
    Dispose::reset();
    KVBaseModel::resetForTesting();
    TempHome::TearDown();
  }

  // Advice rows of the current language, as the settings reply stores them.
  static void storeAdvice(const std::string& title, int64_t type, int64_t metric) {
    auto row = KVSuggestion::initWithDictionary(
        {{"title", title},
         {"content", title + " body"},
         {"isLoad", "0"},
         {"type", type},
         {"metricType", metric},
         {"languageType", static_cast<uint64_t>(KVAPPLanguage::getCurrentAppLanguage())}});
    ASSERT_TRUE(row.ok());
    ASSERT_TRUE(Advice::saveToDB(row.value()).ok());
  }

  static std::vector<KVSuggestionLogicModel> storedRows() { return Days::searchWithWhere({}, {{"date"}}).value(); }

  static std::vector<base::Date> showDays() {
    std::vector<base::Date> days;
    for (const auto& row : storedRows()) {
      if (row.show.value_or(false)) days.push_back(base::Calendar::parse(*row.date, "yyyy-MM-dd").value());
    }
    return days;
  }
};

TEST_F(DailyTipsThreadsTest, ConcurrentLoadPickAndWriteBack) {
  for (const char* step : {"a", "b", "c"}) storeAdvice(step, KVSuggestionTypeStep, 0);
  storeAdvice("eat", KVSuggestionTypeCalory, 0);
  storeAdvice("late", KVSuggestionTypeBadSleep, 1);
  storeAdvice("later", KVSuggestionTypeBadSleep, 2);
  Dispose::getSuggestionDataMappingShowFromSql();
  const size_t rows = storedRows().size();
  ASSERT_GE(rows, 14u);
  const std::vector<base::Date> days = showDays();
  ASSERT_EQ(days.size(), rows / 7 * 3);

  std::atomic<bool> stop{false};
  std::thread loader([&] {
    for (int i = 0; i < 20; ++i) Dispose::getSuggestionDataMappingShowFromSql();
  });
  std::thread writer([&] {
    while (!stop) Dispose::saveArrayDataToDB();
  });
  std::map<std::string, std::set<std::string>> seen;
  std::thread picker([&] {
    for (int round = 0; round < 50; ++round) {
      for (base::Date day : days) {
        auto tips = Dispose::kvgetDayDetailSuggestionWithDateWithMertric(day, 1 + round % 2);
        seen[dayText(day)].insert(tips->stepTitle.value_or("none"));
      }
    }
  });
  picker.join();
  loader.join();
  stop = true;
  writer.join();
  Dispose::saveArrayDataToDB();

  // Every day ends with a step text the picker was given, and the loads made no week twice.
  for (const base::Date day : days) {
    const std::string step = *Dispose::kvgetDayDetailSuggestionWithDateWithMertric(day, 0)->stepTitle;
    EXPECT_TRUE(seen[dayText(day)].count(step)) << dayText(day);
  }
  EXPECT_EQ(storedRows().size(), rows);
}

}  // namespace
