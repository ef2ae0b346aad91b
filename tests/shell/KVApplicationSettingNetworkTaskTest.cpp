/*
 * Checks the way of remote settings from the request to the local tables and the reference model.
 * A test stores entries on the development cloud as JSON text, starts a fetch, waits for the reply
 * and reads the rows back; the last test hands JSON of the wrong shape directly to the refill and
 * row-building functions. The kinds of setting differ in what a poor reply does: some empty their
 * table, one keeps it, and day advice mixes in built-in rows from a helper that the fixture
 * installs. Since a refill replaces rows, repeated fetches in a test matter as much as the first.
 */
#include "shell/KVApplicationSettingNetworkTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AccountWorld.h"
#include "devcloud/ApplicationSettingsService.h"
#include "devcloud/DevCloud.h"
#include "devworld/Development.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/ModelDatabase.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "scalecontrol/KVBodyfatSuggestionTable.h"

namespace {

using Task = KVApplicationSettingNetworkTask;

// The built-in advice of the suggestion helper: one text per type and metric.
class Advice final : public KVApplicationSettingAdvice {
 public:
  // The type goes into the title, so a stored row such as "built-in 2" shows which type was asked
  // for.
  std::optional<base::json> defaultUsefulSuggestion(int64_t type) override {
    return base::json{{"title", "built-in " + std::to_string(type)}, {"content", "use it"}};
  }
  std::optional<base::json> defaultBadSleepMetricSuggestion(int64_t metric) override {
    // Built-in advice exists for metrics 1 to 5 alone. Metric 9, which a test sends from the
    // cloud, therefore gets its own row but no built-in one beside it.
    if (metric < 1 || metric > 5) return std::nullopt;
    return base::json{{"title", "built-in bad sleep " + std::to_string(metric)}};
  }
  void getSuggestionDataMappingShowFromSql() override { ++reloads; }
  // Atomic, so the count holds whichever thread the reload runs on.
  std::atomic<int> reloads{0};
};

// A list as the cloud keeps it: JSON text.
std::string text(const base::json& list) { return list.dump(); }

// (type, metric, title) of every advice row, in storage order.
std::vector<std::string> adviceRows() {
  std::vector<std::string> rows;
  const std::vector<KVSuggestion> stored = KVSuggestion::searchAll().value();
  for (const KVSuggestion& row : stored) {
    // A missing number is written as -1, because 0 is a real value here: bad-sleep rows have type
    // 0 and the other rows metric 0.
    rows.push_back(std::to_string(row.type().value_or(-1)) + "/" + std::to_string(row.metricType().value_or(-1)) + " " +
                   row.title().value_or(""));
  }
  return rows;
}

TEST(KVApplicationSettingFlagsTest, EachDependenceFlagSendsItsParameter) {
  // Bit 8 adds the platform, and 1 and 4 together give country and language, so 13 = 8 + 5 sends
  // all three. Bit 2 sends nothing. A flag that is not set is left out rather than sent as "0".
  const std::pair<uint64_t, base::json> cases[] = {
      {13, {{"countryDependent", "1"}, {"languageDependent", "1"}, {"platformDependent", "1"}}},
      {5, {{"countryDependent", "1"}, {"languageDependent", "1"}}},
      {0, base::json::object()},
      {2, base::json::object()},
      {8, {{"platformDependent", "1"}}},
  };
  for (const auto& [flags, parameters] : cases) EXPECT_EQ(Task::dictionaryWith(flags), parameters) << flags;
}

class KVApplicationSettingNetworkTaskTest : public tarlin::test::AccountWorld {
 protected:
  void SetUp() override {
    AccountWorld::SetUp();
    signIn("ada@mail.example.com");
    advice = std::make_shared<Advice>();
    // Installed after the sign-in, so reloads the sign-in might cause are not counted; the
    // day-advice test relies on an exact number.
    KVApplicationSettingAdvice::install(advice);
    // Drops the requests made by the sign-in, so a test sees its own.
    cloud().clearRequests();
  }
  devcloud::ApplicationSettingsService& settings() const { return development().applicationSettings(); }
  // Runs a fetch and waits for its reply (and the reloads it starts).
  void fetch(const std::function<void()>& start) {
    // The number is taken before the start, so a request that arrives at once is not missed.
    const size_t before = cloud().requests().size();
    start();
    // The wait ends when the request reaches the cloud; the second after it is for the reply to be
    // stored. A failing ASSERT leaves this helper only, and the calling test goes on.
    ASSERT_TRUE(pumpUntil([&] { return cloud().requests().size() > before; }));
    platform::runFor(1);
  }

  std::shared_ptr<Advice> advice;
};

TEST_F(KVApplicationSettingNetworkTaskTest, EachFetchAsksForItsEntryWithItsModeAndFlags) {
  struct Case {
    const char* name;
    std::function<void()> start;
    const char* path;
    const char* nameKey;
    const char* entry;
    const char* mode;
    base::json flags;
  };
  const base::json country = "1";
  // Body-fat advice is the odd one: it has its own path, names its entry under "settingName" and
  // writes the mode in capitals. These spellings go over the wire, so the table holds them as
  // literal text.
  const Case cases[] = {
      {"greetings",
       [] { Task::getGreetings(); },
       "/v1/ApplicationSettings",
       "settingentryname",
       Task::kGreetingsEntry,
       "Single",
       {{"countryDependent", "1"}, {"languageDependent", "1"}}},
      {"encouragements",
       [] { Task::getEncorage(); },
       "/v1/ApplicationSettings",
       "settingentryname",
       Task::kEncourageEntry,
       "Range",
       {{"countryDependent", "1"}, {"languageDependent", "1"}, {"platformDependent", "1"}}},
      {"reference model", [] { Task::getDayDetailModel(); }, "/v1/ApplicationSettings", "settingentryname",
       Task::kModelEntry, "Range", base::json::object()},
      {"day advice",
       [] { Task::getDayDetailSuggestion(); },
       "/v1/ApplicationSettings",
       "settingentryname",
       Task::kSuggestionEntry,
       "Range",
       {{"countryDependent", "1"}, {"languageDependent", "1"}}},
      {"body-fat advice",
       [] { Task::getBodyfatSuggestion(); },
       "/apps/com.korva.borvale/settings",
       "settingName",
       Task::kBodyfatEntry,
       "SINGLE",
       {{"countryDependent", "1"}, {"languageDependent", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case because four of them share one path, and an earlier request could
    // otherwise pass for the current one.
    cloud().clearRequests();
    fetch(c.start);
    auto request = cloud().lastRequest(c.path);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->paramOr(c.nameKey), c.entry);
    EXPECT_EQ(request->paramOr("mode"), c.mode);
    // An absent flag is checked as well: the parameter has to be missing altogether, not merely
    // different from "1".
    for (const char* flag : {"countryDependent", "languageDependent", "platformDependent"}) {
      EXPECT_EQ(request->param(flag), c.flags.contains(flag) ? std::optional<std::string>("1") : std::nullopt) << flag;
    }
    EXPECT_TRUE(request->header("apptoken").has_value());
  }
}

TEST_F(KVApplicationSettingNetworkTaskTest, EncouragementsReplaceBothTablesEvenWithoutTheirKeys) {
  // The second item has text where the unit needs a number, so it is refused while its neighbour
  // is still stored.
  settings().setEntry(Task::kEncourageCaloryKey, text({{{"title", "%s bowls of rice"},
                                                        {"unit", 120},
                                                        {"pictures", {{{"url", "rice.png"}}}},
                                                        {"startcolor", "FF8800"},
                                                        {"endcolor", "FFCC00"}},
                                                       {{"title", "no unit"}, {"unit", "a lot"}}}));
  settings().setEntry(Task::kEncourageStepKey, text({{{"title", "%s laps"}, {"unit", 400}}}));
  // Capturing starts before the fetch, as the refused item is reported while the reply is being
  // handled.
  platform::ConsoleCapture console = platform::Console::capture();
  fetch([] { Task::getEncorage(); });
  auto calory = KVGoalEncourageCalory::searchAll().value();
  auto steps = KVGoalEncourageStep::searchAll().value();
  ASSERT_EQ(calory.size(), 1u) << "the item the mapper refused gives no row";
  EXPECT_EQ(calory[0].title(), "%s bowls of rice");
  EXPECT_EQ(calory[0].unit(), 120);
  EXPECT_EQ(calory[0].pictures(), base::json::parse(R"([{"url":"rice.png"}])"));
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].unit(), 400);
  size_t told = 0;
  for (const std::string& line : console.lines()) {
    if (line.find("KVApplicationSettingNetworkTask解析错误") != std::string::npos) ++told;
  }
  // Two good items and one bad one across both lists give exactly one message.
  EXPECT_EQ(told, 1u);

  // A reply without the two keys counts as two empty lists, not as "no change", so the rows stored
  // above have to go.
  settings().removeEntry(Task::kEncourageCaloryKey);
  settings().removeEntry(Task::kEncourageStepKey);
  fetch([] { Task::getEncorage(); });
  EXPECT_TRUE(KVGoalEncourageCalory::searchAll().value().empty());
  EXPECT_TRUE(KVGoalEncourageStep::searchAll().value().empty());
}

TEST_F(KVApplicationSettingNetworkTaskTest, GreetingsAndTheReferenceModelAreRefilled) {
  // The second round would find two rows if a refill kept the old ones.
  for (const char* title : {"Good morning", "Hello again"}) {
    settings().setEntry(Task::kGreetingsEntry,
                        text({{{"title", title}, {"starttime", "1772380800"}, {"endtime", "1772467200"}}}));
    fetch([] { Task::getGreetings(); });
    auto rows = KVActivityfeedsGreetings::searchAll().value();
    ASSERT_EQ(rows.size(), 1u) << "the table is refilled, not added to";
    EXPECT_EQ(rows[0].title(), title);
    EXPECT_EQ(rows[0].starttime(), "1772380800");
  }
  settings().setEntry(Task::kModelCaloryKey, text({{1200, 1800.5}, {40, 60}}));
  settings().setEntry(Task::kModelSleepKey, text({60, 70}));
  // Stored without text(), so the entry itself is not JSON and reads as an empty table. The sleep
  // entry above does parse but is a single list instead of a list of lists, which leaves that
  // table without a value.
  settings().setEntry(Task::kModelStepKey, "not JSON");
  fetch([] { Task::getDayDetailModel(); });
  KVStandardModel model = KVStandardModel::shareInstance();
  EXPECT_EQ(model.calory(), (KVStandardModel::Table{{1200, 1800.5}, {40, 60}}));
  EXPECT_EQ(model.step(), KVStandardModel::Table{}) << "a list that does not parse counts as empty";
  EXPECT_FALSE(model.sleep().has_value()) << "a flat list is no table";
}

// A successful reply replaces the whole table with its rows and the built-in
// ones, in the order of the types; the same reply twice gives the same rows.
TEST_F(KVApplicationSettingNetworkTaskTest, DayAdviceReplacesTheTableWithItsRowsAndTheBuiltInOnes) {
  settings().setEntry(Task::kSuggestionCaloryKey, text({{{"title", "eat less"}}}));
  settings().setEntry(Task::kSuggestionSleepKey, text({{{"title", "sleep more"}}}));
  settings().setEntry(Task::kSuggestionStepKey, text({{{"title", "walk more"}}}));
  // The metric comes once as text and once as a number; both are read, as the rows "0/2" and "0/9"
  // show.
  settings().setEntry(Task::kSuggestionBadSleepKey,
                      text({{{"metric", "2"}, {"suggestions", {{{"title", "go to bed later"}}}}},
                            {{"metric", 9}, {"suggestions", {{{"title", "unknown metric"}}}}}}));
  // Each row reads type/metric and title. Calorie advice has type 1, sleep 3, step 2 and bad sleep
  // 0 with its metric. Built-in rows follow the cloud's own for types 1 and 2 and for metric 2,
  // but sleep gets none. Because the cloud sent a bad-sleep list, only the metrics in it are
  // completed, so metrics 1, 3, 4 and 5 do not appear.
  const std::vector<std::string> expected = {
      "1/0 eat less",   "1/0 built-in 1",      "3/0 sleep more",           "2/0 walk more",
      "2/0 built-in 2", "0/2 go to bed later", "0/2 built-in bad sleep 2", "0/9 unknown metric"};
  // The second reply finds the table already full, so rows added instead of replaced would show up
  // as 16.
  for (int reply = 1; reply <= 2; ++reply) {
    fetch([] { Task::getDayDetailSuggestion(); });
    EXPECT_EQ(adviceRows(), expected) << "reply " << reply;
  }
  const std::vector<KVSuggestion> stored = KVSuggestion::searchAll().value();
  for (const KVSuggestion& row : stored) {
    EXPECT_EQ(row.isLoad(), false);
    EXPECT_EQ(row.languageType(), static_cast<uint64_t>(KVAPPLanguage::getCurrentAppLanguage()));
  }
  // No step advice: still the whole table, not rows added to the old ones.
  settings().setEntry(Task::kSuggestionStepKey, text(base::json::array()));
  // With the bad-sleep entry gone, built-in advice fills in for all five metrics. Four rows of the
  // other types and these five make the 9 counted after the refused request.
  settings().removeEntry(Task::kSuggestionBadSleepKey);
  fetch([] { Task::getDayDetailSuggestion(); });
  EXPECT_EQ(adviceRows(), (std::vector<std::string>{"1/0 eat less", "1/0 built-in 1", "3/0 sleep more",
                                                    "2/0 built-in 2", "0/1 built-in bad sleep 1",
                                                    "0/2 built-in bad sleep 2", "0/3 built-in bad sleep 3",
                                                    "0/4 built-in bad sleep 4", "0/5 built-in bad sleep 5"}));
  // A refused request keeps the rows; the advice lists are read again after every reply.
  const int reloads = advice->reloads;
  // Answers with an error from here on, in place of the settings service.
  cloud().setHandler("GET", "/v1/ApplicationSettings", [](const devcloud::Request&) {
    return devcloud::Reply::json(500, {{"message", "down"}});
  });
  fetch([] { Task::getDayDetailSuggestion(); });
  EXPECT_EQ(adviceRows().size(), 9u);
  // The reload follows the failed reply too, although no row has changed.
  EXPECT_EQ(advice->reloads, reloads + 1);
  // Two replies in the loop and the one without step advice make 3; the refused request is the
  // fourth.
  EXPECT_EQ(reloads, 3);
}

TEST_F(KVApplicationSettingNetworkTaskTest, BodyFatAdviceIsRefilledFromItemsAndAnEmptyListKeepsTheTable) {
  // The outer metric and value serve as defaults for every suggestion inside. The first one takes
  // over "2", while the second brings "3" and keeps it.
  settings().setEntry(
      Task::kBodyfatEntry,
      text({{{"metric", "bmi"},
             {"value", "2"},
             {"suggestions",
              {{{"title", "keep going"}, {"suggestionId", 7}}, {{"title", "own value"}, {"value", "3"}}}}}}));
  fetch([] { Task::getBodyfatSuggestion(); });
  const uint64_t language = static_cast<uint64_t>(KVAPPLanguage::getCurrentAppLanguage());
  auto rows = KVBodyfatSuggestionTable::rowsOfLanguage(language, false);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].metric, "bmi");
  EXPECT_EQ(rows[0].value, "2");
  // Sent as the number 7 and stored as text.
  EXPECT_EQ(rows[0].suggestionId, "7");
  EXPECT_EQ(rows[1].value, "3") << "the suggestion's own entries win";
  EXPECT_FALSE(rows[0].isLoad);

  // Here an empty list leaves the old rows in place, unlike the encouragements, whose tables are
  // emptied when their keys are missing.
  settings().setEntry(Task::kBodyfatEntry, text(base::json::array()));
  fetch([] { Task::getBodyfatSuggestion(); });
  EXPECT_EQ(KVBodyfatSuggestionTable::rowsOfLanguage(language, false).size(), 2u);
}

// Replies of the wrong shape give defined rows and never a half-refilled table.
TEST_F(KVApplicationSettingNetworkTaskTest, MalformedRepliesGiveDefinedRows) {
  struct Case {
    const char* name;
    base::json entries;
    size_t greetings;
  };
  base::json many = base::json::array();
  for (int i = 0; i < 10000; ++i) many.push_back({{"title", "hello " + std::to_string(i)}});
  // Each case gives the reply and the number of greeting rows it must leave. A wrong container
  // gives none, while one bad item does not spoil the list: of six items of different kinds one
  // still becomes a row.
  const Case cases[] = {
      {"no dictionary", base::json::array({1, 2}), 0},
      {"a number for the text", {{Task::kGreetingsEntry, 7}}, 0},
      {"a list for the text", {{Task::kGreetingsEntry, base::json::array({{{"title", "x"}}})}}, 0},
      {"text that is no JSON", {{Task::kGreetingsEntry, "[{"}}, 0},
      {"an object, not a list", {{Task::kGreetingsEntry, R"({"title":"x"})"}}, 0},
      {"items of every kind", {{Task::kGreetingsEntry, R"([1, "x", null, [], {"title": 5}, {"title": {}}])"}}, 1},
      {"10,000 items", {{Task::kGreetingsEntry, many.dump()}}, 10000},
  };
  for (const Case& c : cases) {
    // Called directly, without the cloud, so shapes the service would not send can be tried. Each
    // refill also has to clear what the case before it left: after the single row of the sixth
    // case, the last must give 10000 and not 10001.
    Task::refillGreetings(c.entries);
    auto rows = KVActivityfeedsGreetings::searchAll().value();
    std::string titles;
    for (const auto& row : rows) titles += row.title().value_or("(none)") + ";";
    // The titles serve the failure message alone and are cut to 80 characters, as the last case
    // would otherwise print ten thousand of them.
    EXPECT_EQ(rows.size(), c.greetings) << c.name << ": " << titles.substr(0, 80);
  }
  // The advice helper's own lists of the wrong shape.
  const base::json badSleep = {
      {Task::kSuggestionBadSleepKey,
       R"([{"metric": [], "suggestions": {"title": "x"}}, {"suggestions": [{"title": 3}, 4]}])"}};
  // With nullptr as the last argument no built-in advice joins in. The first item has an object
  // where the list of suggestions belongs and gives nothing; in the second, the 4 is skipped and
  // the title 3 makes the one row.
  EXPECT_EQ(Task::suggestionRowsOf(badSleep, 2, nullptr).size(), 1u) << "the title 3 reads as text";
  EXPECT_TRUE(Task::bodyfatRowsOf({{Task::kBodyfatEntry, R"([{"suggestions": 5}, 7])"}}, 2).empty());
  // A null reply is taken as one without entries, so the result is empty lists and not an error.
  EXPECT_TRUE(Task::encourageRowsOf(base::json()).calory.empty());
}

}  // namespace
