/*
 * Asks the cloud for setting entries and turns the replies into rows of the user's tables. A fetch
 * builds its query from flag bits, sends it and, in its completion, hands the entries to a refill.
 * The refill lets a row builder unpack the JSON text under each key and map the items, then saves
 * the rows and logs a failure. Advice rows also draw on an installed helper that may be absent.
 * Both advice fetches ask for a reread of the stored advice after their refill, so that order
 * matters.
 */
#include "shell/KVApplicationSettingNetworkTask.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "cloud/network/KVNetworkCommon.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVLogger.h"
#include "foundation/ModelDatabase.h"
#include "foundation/NSStringYSKit.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "scalecontrol/KVBodyfatSuggestionTable.h"

namespace {

constexpr const char* kClassName = "KVApplicationSettingNetworkTask";

base::SharedInstance<KVApplicationSettingAdvice>& adviceSlot() {
  static auto* made = new base::SharedInstance<KVApplicationSettingAdvice>(nullptr);
  return *made;
}

uint64_t currentLanguage() { return static_cast<uint64_t>(KVAPPLanguage::getCurrentAppLanguage()); }

// The entries of a successful reply: a dictionary, else none.
base::json entriesOf(const base::json& data) { return data.is_object() ? data : base::json::object(); }

// An integer as the platform reads one from a number or a text ("3", "3.7",
// " 4x"); 0 for anything else or a value out of range.
int64_t integerValue(const base::json& value) {
  // Unsigned numbers are tested first because the JSON library counts them as integers too, and
  // reading one above INT64_MAX as signed would wrap: 2^63 gives 0 here, not a negative number.
  if (value.is_number_unsigned()) {
    return value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX) ? 0 : static_cast<int64_t>(value.get<uint64_t>());
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number()) {
    const double number = value.get<double>();
    // The bounds lie just inside the int64 range (about 9.22e18), since casting a double beyond
    // that range is undefined. NaN fails both comparisons and gives 0; 3.7 gives 3 and -3.7 gives
    // -3.
    return number > -9.2e18 && number < 9.2e18 ? static_cast<int64_t>(number) : 0;
  }
  if (value.is_string()) return std::strtoll(value.get_ref<const std::string&>().c_str(), nullptr, 10);
  return 0;
}

template <class Row>
base::Status refill(std::vector<Row>& rows) {
  return foundation::ModelStore<Row>::saveAllToDB(rows, true);
}

template <class Row>
void logRefill(const base::Status& status) {
  // A failure ends here as a log line and is not passed on, so a refill of several tables goes on
  // to the next one.
  if (!status.ok()) KVERR(base::stringWithFormat("%@ was not refilled: %@", Row::getTableName(), status.error()));
}

void reloadAdviceLists() {
  if (auto advice = KVApplicationSettingAdvice::current()) {
    // The block holds its own shared pointer, so the helper stays alive until the reload has run
    // even if another one is installed meanwhile.
    platform::globalAsync([advice] { advice->getSuggestionDataMappingShowFromSql(); });
  }
}

}  // namespace

std::shared_ptr<KVApplicationSettingAdvice> KVApplicationSettingAdvice::current() { return adviceSlot().get(); }

void KVApplicationSettingAdvice::install(std::shared_ptr<KVApplicationSettingAdvice> advice) {
  adviceSlot().set(std::move(advice));
}

// ---- requests

base::json KVApplicationSettingNetworkTask::dictionaryWith(uint64_t flags) {
  // Each bit is tested by itself, so flags combine freely: 5 (1 + 4) sends the country and
  // language parameters, 13 sends all three, and 0 leaves the dictionary empty.
  base::json parameters = base::json::object();
  if (flags & KVSettingDependenceCountry) parameters["countryDependent"] = "1";
  if (flags & KVSettingDependenceLanguage) parameters["languageDependent"] = "1";
  if (flags & KVSettingDependencePlatform) parameters["platformDependent"] = "1";
  return parameters;
}

KVApplicationSettingNetworkTask::TaskPtr
KVApplicationSettingNetworkTask::applicationSettingWithEntryNameModeDependentCompeletion(const std::string& entryName,
                                                                                         const std::string& mode,
                                                                                         uint64_t flags,
                                                                                         Completion completion) {
  base::json parameters = dictionaryWith(flags);
  // This path takes the entry's name as "settingentryname", while the newer path takes
  // "settingName"; the two parameter sets cannot be swapped.
  parameters["settingentryname"] = entryName;
  parameters["mode"] = mode;
  return KVApplicationSettingNetworkTask().GETParametersNeedAppTokenCompeletion(
      KVNetworkCommon::appServerHost() + kPath, std::move(parameters), true, std::move(completion));
}

KVNewNetworkTask::TaskPtr KVApplicationSettingNetworkTask::newNetTaskWithEntryNameModeDependentCompeletion(
    const std::string& entryName, const std::string& mode, uint64_t flags, KVNewNetworkTask::Completion completion) {
  base::json parameters = dictionaryWith(flags);
  parameters["settingName"] = entryName;
  parameters["mode"] = mode;
  return KVNewNetworkTask().GETParametersNeedAppTokenCompeletion(KVNetworkCommon::appServerHost() + kNewPath,
                                                                 parameters, true, std::move(completion));
}

// The "Range" fetches read keys that extend the entry name they asked for, such as ".calory" and
// ".step" here, while the "Single" ones read the entry name itself. The mode and the keys a refill
// reads therefore have to change together.
KVApplicationSettingNetworkTask::TaskPtr KVApplicationSettingNetworkTask::getEncorage() {
  return applicationSettingWithEntryNameModeDependentCompeletion(
      kEncourageEntry, "Range", KVSettingDependenceCountry | KVSettingDependenceLanguage | KVSettingDependencePlatform,
      [](bool success, const std::optional<std::string>&, const base::json& data, int64_t) {
        if (success) refillEncouragements(entriesOf(data));
      });
}

KVApplicationSettingNetworkTask::TaskPtr KVApplicationSettingNetworkTask::getGreetings() {
  return applicationSettingWithEntryNameModeDependentCompeletion(
      kGreetingsEntry, "Single", KVSettingDependenceCountry | KVSettingDependenceLanguage,
      [](bool success, const std::optional<std::string>&, const base::json& data, int64_t) {
        if (success) refillGreetings(entriesOf(data));
      });
}

// Flags of 0 send no dependence parameter, so this request is the same for every country, language
// and platform.
KVApplicationSettingNetworkTask::TaskPtr KVApplicationSettingNetworkTask::getDayDetailModel() {
  return applicationSettingWithEntryNameModeDependentCompeletion(
      kModelEntry, "Range", 0, [](bool success, const std::optional<std::string>&, const base::json& data, int64_t) {
        if (success) refillStandardModel(entriesOf(data));
      });
}

KVApplicationSettingNetworkTask::TaskPtr KVApplicationSettingNetworkTask::getDayDetailSuggestion() {
  return applicationSettingWithEntryNameModeDependentCompeletion(
      kSuggestionEntry, "Range", KVSettingDependenceCountry | KVSettingDependenceLanguage,
      [](bool success, const std::optional<std::string>&, const base::json& data, int64_t) {
        if (success) refillSuggestions(entriesOf(data));
        // This stands outside the success test: the lists are read anew after a failed request
        // too, then from the unchanged table. It has to follow the refill, or the reload could
        // read the old rows.
        reloadAdviceLists();
      });
}

KVNewNetworkTask::TaskPtr KVApplicationSettingNetworkTask::getBodyfatSuggestion() {
  return newNetTaskWithEntryNameModeDependentCompeletion(
      kBodyfatEntry, "SINGLE", KVSettingDependenceCountry | KVSettingDependenceLanguage,
      [](const base::json& reply, const std::optional<base::Error>& error) {
        // This path reports failure through an optional error instead of a success flag, and the
        // reply is already the dictionary of entries. The reread below is queued in either case,
        // after the refill has returned.
        if (!error) refillBodyfatSuggestions(entriesOf(reply));
        platform::globalAsync([] { KVDayDetailSuggestPercentDispose::getBodyfatSuggestionDataFromSql(); });
      });
}

// ---- what the entries become

base::json KVApplicationSettingNetworkTask::listOf(const base::json& entries, const char* key) {
  if (!entries.is_object()) return base::json::array();
  auto it = entries.find(key);
  if (it == entries.end() || !it->is_string()) return base::json::array();
  // The list is JSON text inside a JSON reply, so it needs a second parse: the text "[{\"a\":1}]"
  // under the key becomes an array of one dictionary.
  std::optional<base::json> parsed = NSStringYSKit::ys_JSONValue(it->get<std::string>());
  if (!parsed || !parsed->is_array()) return base::json::array();
  // The explicit move is needed because the array sits inside an optional; returning it plainly
  // would copy the whole list.
  return std::move(*parsed);
}

// Maps the two lists one after the other. A refused item is left out and its error overwrites the
// one before, so with two bad calorie items and one bad step item the step item's error is the one
// reported.
KVApplicationSettingNetworkTask::EncourageRows KVApplicationSettingNetworkTask::encourageRowsOf(
    const base::json& entries) {
  EncourageRows rows;
  for (const base::json& item : listOf(entries, kEncourageCaloryKey)) {
    auto row = KVGoalEncourageCalory::initWithDictionary(item);
    row.ok() ? rows.calory.push_back(std::move(row.value())) : void(rows.lastMappingError = row.error());
  }
  for (const base::json& item : listOf(entries, kEncourageStepKey)) {
    auto row = KVGoalEncourageStep::initWithDictionary(item);
    row.ok() ? rows.step.push_back(std::move(row.value())) : void(rows.lastMappingError = row.error());
  }
  return rows;
}

// Items the mapper refuses are dropped without a trace here; unlike the encouragement rows, no
// error is kept for the caller to log.
std::vector<KVActivityfeedsGreetings> KVApplicationSettingNetworkTask::greetingRowsOf(const base::json& entries) {
  std::vector<KVActivityfeedsGreetings> rows;
  for (const base::json& item : listOf(entries, kGreetingsEntry)) {
    auto row = KVActivityfeedsGreetings::initWithDictionary(item);
    if (row.ok()) rows.push_back(std::move(row.value()));
  }
  return rows;
}

// Gives one row whatever the entries hold, because a missing or unreadable list reaches its column
// as an empty array.
KVStandardModel KVApplicationSettingNetworkTask::standardModelOf(const base::json& entries) {
  KVStandardModel row;
  const std::pair<const char*, const char*> columns[] = {
      {"calory", kModelCaloryKey}, {"sleep", kModelSleepKey}, {"step", kModelStepKey}};
  for (const auto& [column, key] : columns) {
    // Columns are merged one at a time so that a refused list costs its own column and leaves the
    // other two filled.
    base::Status taken = row.mergeFromDictionary({{column, listOf(entries, key)}});
    if (!taken.ok()) KVERR(base::stringWithFormat("%@解析错误%@", kClassName, taken.error()));
  }
  return row;
}

base::json KVApplicationSettingNetworkTask::suggestionDictionary(const base::json& item, int64_t type, int64_t metric,
                                                                 uint64_t language) {
  // Types inside this range keep their number and get metric 0; anything else is stored as type 0
  // and told apart by its metric. Calorie advice passed with metric 7 gives type 1 and metricType
  // 0, while bad-sleep advice of metric 4 gives type 0 and metricType 4.
  const bool useful = type >= KVSuggestionTypeCalory && type <= KVSuggestionTypeSleep;
  base::json dictionary = {
      {"isLoad", "0"}, {"type", useful ? type : 0}, {"metricType", useful ? 0 : metric}, {"languageType", language}};
  if (item.is_object()) {
    // The item's entries are written last so that they win: an item carrying its own "isLoad" or
    // "languageType" replaces the value set above. An item that is no dictionary leaves just those
    // defaults.
    for (const auto& [key, value] : item.items()) dictionary[key] = value;
  }
  return dictionary;
}

// Builds the rows in table order, with built-in advice following the reply's own rows of its kind.
// Both go through the same mapping, so they get the same defaults. The helper pointer may be null
// and is not kept; it has to stay valid for the length of the call.
std::vector<KVSuggestion> KVApplicationSettingNetworkTask::suggestionRowsOf(const base::json& entries,
                                                                            uint64_t language,
                                                                            KVApplicationSettingAdvice* advice) {
  std::vector<KVSuggestion> rows;
  // An item that is no dictionary is no advice: it gives no row.
  auto add = [&](const base::json& item, int64_t type, int64_t metric) {
    if (!item.is_object()) return;
    auto row = KVSuggestion::initWithDictionary(suggestionDictionary(item, type, metric, language));
    if (row.ok()) rows.push_back(std::move(row.value()));
  };
  auto addBuiltIn = [&](std::optional<base::json> item, int64_t type, int64_t metric) {
    if (item) add(*item, type, metric);
  };
  for (const base::json& item : listOf(entries, kSuggestionCaloryKey)) add(item, KVSuggestionTypeCalory, 0);
  if (advice) addBuiltIn(advice->defaultUsefulSuggestion(KVSuggestionTypeCalory), KVSuggestionTypeCalory, 0);
  for (const base::json& item : listOf(entries, kSuggestionSleepKey)) add(item, KVSuggestionTypeSleep, 0);
  for (const base::json& item : listOf(entries, kSuggestionStepKey)) add(item, KVSuggestionTypeStep, 0);
  if (advice) addBuiltIn(advice->defaultUsefulSuggestion(KVSuggestionTypeStep), KVSuggestionTypeStep, 0);
  const base::json badSleep = listOf(entries, kSuggestionBadSleepKey);
  for (const base::json& item : badSleep) {
    if (!item.is_object()) continue;
    // The key is checked first because indexing a constant JSON object with a missing key is
    // undefined in this library. A missing metric becomes null, which reads as 0.
    const int64_t metric = integerValue(item.contains("metric") ? item["metric"] : base::json());
    auto suggestions = item.find("suggestions");
    if (suggestions != item.end() && suggestions->is_array()) {
      for (const base::json& suggestion : *suggestions) add(suggestion, KVSuggestionTypeBadSleep, metric);
    }
    // This sits outside the test on "suggestions", so an item with a metric but no usable list
    // still brings in that metric's built-in advice.
    if (advice) addBuiltIn(advice->defaultBadSleepMetricSuggestion(metric), KVSuggestionTypeBadSleep, metric);
  }
  // The test is on the reply's list, not on the rows made from it. One item of metric 2 is enough
  // to leave out the built-in advice of metrics 1, 3, 4 and 5.
  if (badSleep.empty() && advice) {
    for (int64_t metric = 1; metric <= kBadSleepMetrics; ++metric) {
      addBuiltIn(advice->defaultBadSleepMetricSuggestion(metric), KVSuggestionTypeBadSleep, metric);
    }
  }
  return rows;
}

// Flattens two levels: an item of metric 2 holding three suggestions gives three rows that share
// its metric and value. Items without a list of suggestions, and suggestions that are no
// dictionary, are skipped. The mapper cannot refuse a row here, so each remaining suggestion
// yields one.
std::vector<KVBodyfatSuggestion> KVApplicationSettingNetworkTask::bodyfatRowsOf(const base::json& entries,
                                                                                uint64_t language) {
  std::vector<KVBodyfatSuggestion> rows;
  for (const base::json& item : listOf(entries, kBodyfatEntry)) {
    if (!item.is_object()) continue;
    auto suggestions = item.find("suggestions");
    if (suggestions == item.end() || !suggestions->is_array()) continue;
    for (const base::json& suggestion : *suggestions) {
      if (!suggestion.is_object()) continue;
      base::json dictionary = {{"isLoad", "0"},
                               {"selectedIndex", "0"},
                               {"metric", item.contains("metric") ? item["metric"] : base::json()},
                               {"value", item.contains("value") ? item["value"] : base::json()},
                               {"languageType", language}};
      // The suggestion's entries go in after the item's, so a suggestion with its own "metric" or
      // "value" overrides the one it would share.
      for (const auto& [key, value] : suggestion.items()) dictionary[key] = value;
      rows.push_back(KVBodyfatSuggestion::initWithDictionary(dictionary));
    }
  }
  return rows;
}

// ---- refills

void KVApplicationSettingNetworkTask::refillEncouragements(const base::json& entries) {
  EncourageRows rows = encourageRowsOf(entries);
  logRefill<KVGoalEncourageCalory>(refill(rows.calory));
  logRefill<KVGoalEncourageStep>(refill(rows.step));
  if (rows.lastMappingError) {
    KVERR(base::stringWithFormat("%@解析错误%@", kClassName, *rows.lastMappingError));
  }
}

void KVApplicationSettingNetworkTask::refillGreetings(const base::json& entries) {
  std::vector<KVActivityfeedsGreetings> rows = greetingRowsOf(entries);
  logRefill<KVActivityfeedsGreetings>(refill(rows));
}

void KVApplicationSettingNetworkTask::refillStandardModel(const base::json& entries) {
  std::vector<KVStandardModel> rows{standardModelOf(entries)};
  logRefill<KVStandardModel>(refill(rows));
}

void KVApplicationSettingNetworkTask::refillSuggestions(const base::json& entries) {
  // The local shared pointer keeps the helper alive while the row builder works with the raw one.
  // The rows carry the language in use when the reply is handled, not when the request went out.
  std::shared_ptr<KVApplicationSettingAdvice> advice = KVApplicationSettingAdvice::current();
  std::vector<KVSuggestion> rows = suggestionRowsOf(entries, currentLanguage(), advice.get());
  logRefill<KVSuggestion>(refill(rows));
}

void KVApplicationSettingNetworkTask::refillBodyfatSuggestions(const base::json& entries) {
  // Leaves before anything is replaced, so a missing, unreadable or empty list keeps the body-fat
  // advice already stored.
  if (listOf(entries, kBodyfatEntry).empty()) return;
  std::vector<KVBodyfatSuggestion> rows = bodyfatRowsOf(entries, currentLanguage());
  const bool saved = KVBodyfatSuggestionTable::replaceRows(rows);
  // The table reports one result for the whole replacement, and it is written once per row: four
  // saved rows give four lines ending in 1.
  for (size_t i = 0; i < rows.size(); ++i)
    platform::Console::write(base::stringWithFormat("saved suggestion = %d", saved ? 1 : 0));
  if (!saved) KVERR("KVBodyfatSuggestion was not refilled");
}

// Adds to the table without clearing it. Unlike the refill, it does not turn away input that is no
// dictionary: the mapper then gets the defaults alone. False stands for a refused row as well as a
// failed save.
bool KVApplicationSettingNetworkTask::saveDataToDBWithDataDictionaryWithTypeWithMetricType(const base::json& dictionary,
                                                                                           int64_t type,
                                                                                           int64_t metric) {
  auto row = KVSuggestion::initWithDictionary(suggestionDictionary(dictionary, type, metric, currentLanguage()));
  if (!row.ok()) return false;
  return foundation::ModelStore<KVSuggestion>::saveToDB(row.value()).ok();
}
