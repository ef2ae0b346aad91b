// The day tips and percentile tables of the day-detail helper on the signed-in world's
// per-user database and synchronised week.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "activity/KVDayModel.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "base/Localization.h"
#include "base/Random.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVBaseModel.h"
#include "foundation/KVDayDetailUtility.h"
#include "foundation/ModelDatabase.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "shell/KVApplicationSettingNetworkTask.h"
#include "shell/UserStoreHooks.h"
#include "support/TestSupport.h"
#include "support/world/SignedInWorld.h"

namespace {

using Dispose = KVDayDetailSuggestPercentDispose;
using Task = KVApplicationSettingNetworkTask;
using Days = foundation::ModelStore<KVSuggestionLogicModel>;

// Runs the day tips and percentile tables against the stored rows of a user: advice is stored,
// week rows are made, a tip is picked when a day is opened, and the picks are written back and
// read again. The helper keeps its lists in static state, so clearing them in the middle of a test
// stands for a new process, while the rows stay in the database. Loading has to come before a day
// is opened, because it brings the rows into those lists. The last test needs no synchronised
// week; it sets the zone, the clock and the earliest record itself.
std::string dayText(base::Date date) { return base::Calendar::format(date, "yyyy-MM-dd"); }

class DailyTipsTest : public tarlin::test::SignedInWorld {
 protected:
  // Language and held lists outlive the fixture object. Without this a later test could start in
  // Chinese or with a day list already there, which the first-load test rules out.
  void TearDown() override {
    useLanguage("en");
    SignedInWorld::TearDown();
    Dispose::clearUserData();
  }

  // The language is held twice, in the preference list and in the localisation tables. Both are
  // set together so that the app language and the built-in texts agree.
  static void useLanguage(const std::string& language) {
    platform::Preferences::standard().setObjectForKey(base::json::array({language}), "AppleLanguages");
    base::setLocalizationLanguage(language);
  }

  // The advice reply: step texts, one calorie text, bad-sleep texts of metric 3; stored
  // twice, as two identical replies would.
  static void storeAdvice(const std::vector<std::string>& steps) {
    base::json stepItems = base::json::array();
    for (const std::string& s : steps) stepItems.push_back({{"title", s}, {"content", s + " body"}});
    // The values are themselves JSON written out as text, hence the dump() calls: the outer object
    // maps keys to strings, not to arrays.
    base::json entries = {
        {Task::kSuggestionStepKey, stepItems.dump()},
        {Task::kSuggestionCaloryKey, base::json::array({{{"title", "eat"}, {"content", "less"}}}).dump()},
        {Task::kSuggestionBadSleepKey,
         base::json::array(
             {{{"metric", 3},
               {"suggestions", {{{"title", "late"}, {"content", "bed"}}, {{"title", "later"}, {"content", "x"}}}}}})
             .dump()},
    };
    Task::refillSuggestions(entries);
    // The second pass must not double the texts: the permutation test counts three step texts plus
    // the built-in one, four in a round and not seven.
    Task::refillSuggestions(entries);
  }

  // The dates are stored as yyyy-MM-dd, so ordering them as text is ordering them by day; the
  // tests index weeks by this.
  std::vector<KVSuggestionLogicModel> storedRows() const { return Days::searchWithWhere({}, {{"date"}}).value(); }

  // The days of the stored rows that show useful tips, oldest first.
  std::vector<base::Date> showDays() const {
    std::vector<base::Date> days;
    for (const auto& row : storedRows()) {
      // An unset show mark counts as not shown.
      if (row.show.value_or(false)) days.push_back(base::Calendar::parse(*row.date, "yyyy-MM-dd").value());
    }
    return days;
  }
};

TEST_F(DailyTipsTest, FirstLoadMakesEveryWeekSinceTheEarliestRecordWithThreeShowDays) {
  EXPECT_FALSE(Dispose::dayList()) << "nothing before the first load";
  Dispose::getSuggestionDataMappingShowFromSql();
  std::vector<KVSuggestionLogicModel> rows = storedRows();
  // The synchronised week reaches back into the week before today's.
  ASSERT_EQ(rows.size(), 14u);
  // Collects the dates as a set, so a day stored twice would leave fewer than 14.
  std::set<std::string> dates;
  for (size_t week = 0; week < 2; ++week) {
    int shown = 0;
    for (size_t day = 0; day < 7; ++day) {
      const KVSuggestionLogicModel& row = rows[week * 7 + day];
      dates.insert(*row.date);
      const base::DateComponents c = base::Calendar::components(base::Calendar::parse(*row.date, "yyyy-MM-dd").value());
      // The calendar counts Sunday as 1. Day 0 of a week therefore expects 2, day 5 expects 7, and
      // day 6 wraps to 1.
      EXPECT_EQ(c.weekday, day == 6 ? 1 : static_cast<int>(day) + 2) << *row.date << " runs Monday to Sunday";
      shown += row.show.value_or(false);
      // The week step writes an empty title, not an absent one; a text is only picked when the day
      // is opened.
      EXPECT_EQ(row.stepTitle, "");
      // The fallback is true, so a row whose saved mark is missing fails here as well.
      EXPECT_FALSE(row.stepSaved.value_or(true));
    }
    EXPECT_EQ(shown, 3) << "week " << week;
  }
  EXPECT_EQ(dates.size(), 14u);
  // Weeks are made whole, so the rows may begin before the first synchronised day and end after
  // today; the bounds are therefore not equalities.
  EXPECT_LE(*dates.begin(), dayText(firstDay()));
  EXPECT_GE(*dates.rbegin(), dayText(tarlin::test::kStartDate));

  Dispose::getSuggestionDataMappingShowFromSql();
  EXPECT_EQ(storedRows().size(), 14u) << "a second load makes no week twice";
  EXPECT_EQ(Dispose::dayList()->size(), 14u);
}

TEST_F(DailyTipsTest, StepTextsAreGivenAsPermutationsInRoundsUnderThePinnedSource) {
  storeAdvice({"one", "two", "three"});
  // Starts from cleared lists, loads the rows and opens the show days oldest first. The order
  // matters, because each newly opened day takes the next draw.
  auto picks = [this] {
    Dispose::clearUserData();
    Dispose::getSuggestionDataMappingShowFromSql();
    std::vector<std::string> titles;
    for (base::Date day : showDays()) {
      titles.push_back(*Dispose::kvgetDayDetailSuggestionWithDateWithMertric(day, 0)->stepTitle);
    }
    return titles;
  };
  std::vector<std::string> first;
  {
    // The pin lives only in this block, so the reopening check below runs unpinned: equal titles
    // there come from the picks already held, not from a repeated draw.
    base::Random::Pin pin(61);
    first = picks();
  }
  // Two weeks of three show days give six picks: one full round of four and the first two of the
  // next. Stopping here on another count also keeps the indices below in range.
  ASSERT_EQ(first.size(), 6u);
  // Three texts from the reply and the built-in one: all four before any repeats.
  std::vector<std::string> round(first.begin(), first.begin() + 4);
  // The order within a round is random, so both sides are sorted and only the set of texts is
  // compared.
  std::sort(round.begin(), round.end());
  const std::string builtIn = base::localized("day_default_useful_step_title", "Localizable");
  std::vector<std::string> all = {"one", "three", "two", builtIn};
  std::sort(all.begin(), all.end());
  EXPECT_EQ(round, all);
  EXPECT_NE(first[4], first[5]) << "the new round draws without repetition too";

  // Opening the same days again gives the same tips.
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(Dispose::kvgetDayDetailSuggestionWithDateWithMertric(showDays()[i], 0)->stepTitle, first[i]);
  }

  // The pinned source gives the same picks on fresh rows.
  ASSERT_TRUE(Days::deleteWithWhere({}).ok());
  // The same number, 61, starts the same sequence again. The rows were deleted so that the days
  // are made and drawn anew, and both runs must draw equally often and in the same order to agree.
  base::Random::Pin pin(61);
  EXPECT_EQ(picks(), first);
}

TEST_F(DailyTipsTest, BadSleepTipChangesOnlyWithTheMetric) {
  storeAdvice({"walk"});
  Dispose::getSuggestionDataMappingShowFromSql();
  const base::Date day = firstDay();
  auto zero = Dispose::kvgetDayDetailSuggestionWithDateWithMertric(day, 0);
  EXPECT_EQ(zero->badSleepTitle, "") << "a row made by the week step keeps its empty texts";
  EXPECT_EQ(zero->metricType, 0);

  auto late = Dispose::kvgetDayDetailSuggestionWithDateWithMertric(day, 3);
  ASSERT_TRUE(late->badSleepTitle);
  // Metric 3 can draw one of the two stored texts or its built-in one. Nothing is pinned here, so
  // each of the three has to be accepted.
  std::set<std::string> lateTitles = {"late", "later", base::localized("day_default_bad_sleep_title_three")};
  EXPECT_TRUE(lateTitles.count(*late->badSleepTitle)) << *late->badSleepTitle;
  // A fresh draw could give the same text by chance, so the day is asked several times.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Dispose::kvgetDayDetailSuggestionWithDateWithMertric(day, 3)->badSleepTitle, late->badSleepTitle);
  }
  // Metric 0 draws nothing and keeps what the day held.
  EXPECT_EQ(Dispose::kvgetDayDetailSuggestionWithDateWithMertric(day, 0)->badSleepTitle, late->badSleepTitle);
  // A metric without stored advice: the built-in tip of that metric.
  auto awake = Dispose::kvgetDayDetailSuggestionWithDateWithMertric(day, 4);
  EXPECT_EQ(awake->badSleepTitle, base::localized("day_default_bad_sleep_title_four"));
  EXPECT_EQ(awake->metricType, 4);

  // A day without a row: built-in tips, no useful ones.
  auto outside = Dispose::kvgetDayDetailSuggestionWithDateWithMertric(base::Date{0}, 2);
  // The fallback is true, so the answer has to say false itself and not just leave the mark unset.
  EXPECT_FALSE(outside->show.value_or(true));
  EXPECT_EQ(outside->badSleepTitle, base::localized("day_default_bad_sleep_title_two"));
  EXPECT_EQ(outside->stepTitle, base::localized("day_default_useful_step_title"));
  // With metric 0 a day without a row has no bad-sleep title at all, while a row made by the week
  // step has an empty one. Readers meet both.
  EXPECT_FALSE(Dispose::kvgetDayDetailSuggestionWithDateWithMertric(base::Date{0}, 0)->badSleepTitle);
  // Without a date the result is null, so it must be checked before use.
  EXPECT_FALSE(Dispose::kvgetDayDetailSuggestionWithDateWithMertric(std::nullopt, 0));
}

TEST_F(DailyTipsTest, ApostrophesAreKeptAsTheMarkerInEnglishAndAsTheyAreInChinese) {
  for (const std::string language : {"en", "zh-Hans"}) {
    useLanguage(language);
    // The language object has to be told of the change; the stored language type checked below is
    // compared with what it reports.
    KVAPPLanguageCommon::defaultAppLanguageCommon().languageHasChanged();
    Dispose::clearUserData();
    // Both texts are equal, so the expected title is certain whichever one is drawn.
    storeAdvice({"Don't stop", "Don't stop"});
    // Only the reply's texts: the built-in one would be picked too.
    ASSERT_TRUE(foundation::ModelStore<KVSuggestion>::deleteWithWhere(
                    {"title = ?", {base::localized("day_default_useful_step_title", "Localizable")}})
                    .ok());
    Dispose::getSuggestionDataMappingShowFromSql();
    const base::Date day = showDays().front();
    auto tips = Dispose::kvgetDayDetailSuggestionWithDateWithMertric(day, 0);
    EXPECT_EQ(tips->stepTitle, "Don't stop") << language;

    Dispose::saveArrayDataToDB();
    auto stored = Days::searchSingleWithWhere({"date = ?", {dayText(day)}}).value();
    // In English the apostrophe is stored as a-彩蛋-b between the n and the t. The title handed out
    // above has the plain apostrophe, so the marker exists only in the row.
    EXPECT_EQ(stored->stepTitle, language == "en" ? "Dona-彩蛋-bt stop" : "Don't stop") << language;
    EXPECT_EQ(stored->languageType, static_cast<uint64_t>(KVAPPLanguage::getCurrentAppLanguage()));

    // Read back after a reload: the same text.
    Dispose::clearUserData();
    Dispose::getSuggestionDataMappingShowFromSql();
    EXPECT_EQ(Dispose::kvgetDayDetailSuggestionWithDateWithMertric(day, 0)->stepTitle, "Don't stop") << language;
  }
}

TEST_F(DailyTipsTest, WriteBackStoresPicksAndMarksByRowId) {
  storeAdvice({"a", "b"});
  Dispose::getSuggestionDataMappingShowFromSql();
  const base::Date day = showDays().front();
  const std::string picked = *Dispose::kvgetDayDetailSuggestionWithDateWithMertric(day, 0)->stepTitle;
  // Opening a day adds no row, so the count before the write-back is still the two made weeks.
  EXPECT_EQ(storedRows().size(), 14u);
  Dispose::saveArrayDataToDB();
  EXPECT_EQ(storedRows().size(), 14u) << "rows are updated, not added";
  auto row = Days::searchSingleWithWhere({"date = ?", {dayText(day)}}).value();
  EXPECT_EQ(row->stepTitle, picked);
  EXPECT_TRUE(row->stepSaved.value_or(false));
  // The loaded mark sits on the advice texts, not on the day rows; it shows which texts have been
  // handed out.
  auto marked = foundation::ModelStore<KVSuggestion>::searchWithWhere({"isLoad = ?", {int64_t{1}}}).value();
  // One day was opened with metric 0, which draws no bad-sleep text, so two marks are left.
  ASSERT_EQ(marked.size(), 2u) << "a step text and the calorie text";

  // A new process (lists cleared) keeps the day's tips.
  Dispose::clearUserData();
  Dispose::getSuggestionDataMappingShowFromSql();
  EXPECT_EQ(Dispose::kvgetDayDetailSuggestionWithDateWithMertric(day, 0)->stepTitle, picked);
}

TEST_F(DailyTipsTest, DayModelsOfTheSynchronisedWeekCarryTheirTipsAndShares) {
  storeAdvice({"walk"});
  Dispose::getSuggestionDataMappingShowFromSql();
  std::set<std::string> shown;
  // Kept as day texts, so that a day matches whatever time its date carries.
  for (const base::Date day : showDays()) shown.insert(dayText(day));
  int dataDays = 0;
  for (int i = 0; i < kDays; ++i) {
    const base::Date date = base::Calendar::dateByAddingDays(firstDay(), i);
    std::shared_ptr<const KVDayModel> model;
    // The final argument asks for a synchronous answer: the callback fills `model`, a local caught
    // by reference, before the call returns.
    KVBandDataManager::shared()->dataOnDayWithCallbackIsSynchronous(
        date, dayModelCallback([&model](std::shared_ptr<const KVDayModel> made) { model = std::move(made); }), true);
    ASSERT_TRUE(model);
    // Days without data have a model of another type and no detail to check. The count at the end
    // makes sure that the loop did not skip nearly everything.
    if (model->type != KVDetailModelTypeData) continue;
    ++dataDays;
    ASSERT_TRUE(model->dayDetailStepModel && model->dayDetailSleepModel);
    if (model->dayStepsNum > 0) {
      EXPECT_EQ(model->dayDetailStepModel->showSuggestion(), shown.count(dayText(date)) == 1) << dayText(date);
      // This user has no stored percentile table, so the share is worked out from the built-in
      // step table and compared as text.
      EXPECT_EQ(model->dayDetailStepModel->exceedPercent(),
                std::to_string(Dispose::exceedPercentInTable(Dispose::builtInStandardModel().step(),
                                                             static_cast<int64_t>(model->dayStepsNum))));
    }
    // The last day of the span is left out, because only past days are filled up to 24 entries.
    if (i + 1 < kDays) {
      EXPECT_EQ(model->stepsArray.size(), 24u) << "a past day is completed: " << dayText(date);
    }
  }
  EXPECT_GT(dataDays, 3);
}

TEST_F(DailyTipsTest, SignOutForgetsTheHeldTablesSoTheNextUserReadsHis) {
  // This first question makes the helper take up a table, which is why the row saved next goes
  // unnoticed.
  const int64_t builtIn = Dispose::getExceedPercentWithNumberWithType(5000, KVExceedPercentTypeStep);
  KVStandardModel stored;
  stored.setStep(KVStandardModel::Table{{4000, 6000}, {30, 90}});
  ASSERT_TRUE(foundation::ModelStore<KVStandardModel>::saveToDB(stored).ok());
  EXPECT_EQ(Dispose::getExceedPercentWithNumberWithType(5000, KVExceedPercentTypeStep), builtIn)
      << "the held row stays until the user changes";
  // Fills the lists, so that the clearing below has something to forget.
  Dispose::getSuggestionDataMappingShowFromSql();
  ASSERT_TRUE(Dispose::dayList());

  // The hooks are run directly in the order of a user change: clear what is held, then reload. The
  // reload may queue work, so the queue is drained before the result is read.
  shell::UserStoreHooks::shared().clearAll();
  EXPECT_FALSE(Dispose::dayList());
  EXPECT_FALSE(Dispose::suggestionList());
  shell::UserStoreHooks::shared().reloadAll();
  platform::runUntilIdle();
  // 5000 lies between the limits 4000 and 6000 and takes the share of the upper one, 90. Shares
  // are not interpolated; that would give 60.
  EXPECT_EQ(Dispose::getExceedPercentWithNumberWithType(5000, KVExceedPercentTypeStep), 90);
  // The stored row replaces the built-in tables as a whole: it has only a step table, so sleep
  // gives 0 and does not fall back.
  EXPECT_EQ(Dispose::getExceedPercentWithNumberWithType(5000, KVExceedPercentTypeSleep), 0) << "no sleep table";
  EXPECT_TRUE(Dispose::dayList()) << "the reload ran the loading step";
}

}  // namespace

namespace {

// Weeks are calendar days of the phone's zone: a week with the change to summer time
// still runs Monday to Sunday, and the next week starts on a Monday.
class SpringForwardTipsTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // The default zone is shared by the whole process, so the old one is kept and put back at the
    // end.
    zone_ = base::Calendar::defaultTimeZone();
    ASSERT_TRUE(base::Calendar::setDefaultTimeZone("Europe/Berlin"));
  }
  void TearDown() override {
    base::Calendar::setDefaultTimeZone(zone_);
    // The helper and the model base keep static state beyond the fixture; both are reset while the
    // temporary home still exists.
    KVDayDetailSuggestPercentDispose::reset();
    KVBaseModel::resetForTesting();
    TempHome::TearDown();
  }
  std::string zone_;
};

TEST_F(SpringForwardTipsTest, WeeksFollowCalendarDaysAcrossTheChange) {
  const base::Date firstRecord = base::Calendar::parse("2026-03-25", "yyyy-MM-dd").value();
  tarlin::test::virtualClock().setNow(base::Calendar::parse("2026-04-01 12:00", "yyyy-MM-dd HH:mm").value());
  // Stands in for the question about the earliest band record, so the test needs no records of its
  // own.
  Dispose::setEarliestDayQuery([firstRecord] { return std::optional<base::Date>(firstRecord); });
  Dispose::getSuggestionDataMappingShowFromSql();
  std::vector<std::string> dates;
  const std::vector<KVSuggestionLogicModel> made = Days::searchWithWhere({}, {{"date"}}).value();
  for (const auto& row : made) dates.push_back(*row.date);
  // 25 March is a Wednesday, so the first week starts on the 23rd, and the week of 1 April ends on
  // the 5th. The 29th has only 23 hours in Berlin: going back 7 times 24 hours from midnight on
  // Monday the 30th would land at 23:00 on Sunday the 22nd.
  EXPECT_EQ(dates, (std::vector<std::string>{"2026-03-23", "2026-03-24", "2026-03-25", "2026-03-26", "2026-03-27",
                                             "2026-03-28", "2026-03-29", "2026-03-30", "2026-03-31", "2026-04-01",
                                             "2026-04-02", "2026-04-03", "2026-04-04", "2026-04-05"}));

  // The next week, made from the latest row, starts on its Monday too.
  tarlin::test::virtualClock().setNow(base::Calendar::parse("2026-04-06 00:30", "yyyy-MM-dd HH:mm").value());
  // At 00:30 in Berlin it is still 22:30 on 5 April in UTC, so the new week appears only if the
  // day is taken in the phone's zone.
  Dispose::getSuggestionDataMappingShowFromSql();
  auto rows = Days::searchWithWhere({}, {{"date"}}).value();
  ASSERT_EQ(rows.size(), 21u);
  // The 14 earlier rows stay in front, so index 14 is the first day of the added week.
  EXPECT_EQ(rows[14].date, "2026-04-06");
  EXPECT_EQ(rows[20].date, "2026-04-12");
}

}  // namespace
