// Feeds arbitrary bytes to the mapping of the cloud's application settings.
// The first byte's top bit picks the form: clear, the rest is the text of
// the entry the byte's other bits pick (the form the service sends); set,
// the rest is the reply's entries themselves, as a JSON object. One entry
// and one form an input: every entry is parsed again by each mapping that
// reads it, which cost most of a run when all held the bytes. Checks that every
// advice row carries a known type with the metric and language the refill
// set, unread, that illustrations are lists of dictionaries, that no list
// yields more rows than it has items (plus the built-in advice), and that the
// same reply maps to the same advice rows twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "platform/Console.h"
#include "shell/KVApplicationSettingNetworkTask.h"
#include "support/FuzzCheck.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

using Task = KVApplicationSettingNetworkTask;

constexpr uint64_t kLanguage = 2;

// One built-in text per type and metric, as the suggestion helper gives them.
class BuiltIn final : public KVApplicationSettingAdvice {
 public:
  std::optional<base::json> defaultUsefulSuggestion(int64_t type) override {
    return base::json{{"title", "built-in"}, {"type", type}};
  }
  std::optional<base::json> defaultBadSleepMetricSuggestion(int64_t metric) override {
    if (metric < 1 || metric > 5) return std::nullopt;
    return base::json{{"title", "built-in"}};
  }
  void getSuggestionDataMappingShowFromSql() override {}
};

size_t itemsOf(const base::json& entries, const char* key) { return Task::listOf(entries, key).size(); }

template <class Rows>
base::json dictionaries(const Rows& rows) {
  base::json all = base::json::array();
  for (const auto& row : rows) all.push_back(row.toDictionary());
  return all;
}

void mapEntries(const base::json& entries) {
  BuiltIn builtIn;
  auto encourage = Task::encourageRowsOf(entries);
  check(encourage.calory.size() <= itemsOf(entries, Task::kEncourageCaloryKey));
  check(encourage.step.size() <= itemsOf(entries, Task::kEncourageStepKey));
  for (const auto& row : encourage.calory) {
    if (!row.pictures()) continue;
    check(row.pictures()->is_array());
    for (const base::json& picture : *row.pictures()) check(picture.is_object());
  }
  check(Task::greetingRowsOf(entries).size() <= itemsOf(entries, Task::kGreetingsEntry));
  (void)Task::standardModelOf(entries);

  auto advice = Task::suggestionRowsOf(entries, kLanguage, &builtIn);
  size_t badSleepItems = 0;
  for (const base::json& item : Task::listOf(entries, Task::kSuggestionBadSleepKey)) {
    if (!item.is_object()) continue;
    auto suggestions = item.find("suggestions");
    if (suggestions != item.end() && suggestions->is_array()) badSleepItems += suggestions->size();
    ++badSleepItems;  // the metric's built-in text
  }
  const size_t bound = itemsOf(entries, Task::kSuggestionCaloryKey) + itemsOf(entries, Task::kSuggestionSleepKey) +
                       itemsOf(entries, Task::kSuggestionStepKey) + 2 + badSleepItems + Task::kBadSleepMetrics;
  check(advice.size() <= bound);
  for (const KVSuggestion& row : advice) {
    const int64_t type = row.type().value_or(-1);
    check(type >= KVSuggestionTypeBadSleep && type <= KVSuggestionTypeSleep);
    if (type != KVSuggestionTypeBadSleep) check(row.metricType() == 0);
    check(!row.isLoad().value_or(true));
    check(row.languageType() == kLanguage);
  }
  check(dictionaries(advice) == dictionaries(Task::suggestionRowsOf(entries, kLanguage, &builtIn)));

  size_t bodyfatSuggestions = 0;
  for (const base::json& item : Task::listOf(entries, Task::kBodyfatEntry)) {
    if (!item.is_object()) continue;
    auto suggestions = item.find("suggestions");
    if (suggestions != item.end() && suggestions->is_array()) bodyfatSuggestions += suggestions->size();
  }
  check(Task::bodyfatRowsOf(entries, kLanguage).size() <= bodyfatSuggestions);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  platform::ConsoleCapture quiet = platform::Console::capture();
  static constexpr const char* kKeys[] = {
      Task::kEncourageCaloryKey,  Task::kEncourageStepKey,      Task::kGreetingsEntry,    Task::kModelCaloryKey,
      Task::kModelSleepKey,       Task::kModelStepKey,          Task::kSuggestionStepKey, Task::kSuggestionSleepKey,
      Task::kSuggestionCaloryKey, Task::kSuggestionBadSleepKey, Task::kBodyfatEntry};
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 0x80) == 0) {
    mapEntries(base::json{{kKeys[data[0] % std::size(kKeys)], text}});
    return 0;
  }
  base::json parsed = base::parseJson(text);
  if (parsed.is_object()) mapEntries(parsed);
  return 0;
}
