#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/Json.h"
#include "cloud/network/KVBaseNetworkTask.h"
#include "cloud/network/KVNewNetworkTask.h"
#include "foundation/KVActivityfeedsGreetings.h"
#include "foundation/KVGoalEncourage.h"
#include "foundation/KVStandardModel.h"
#include "foundation/KVSuggestion.h"
#include "scale/KVBodyfatSuggestion.h"

// Which request parameters a setting depends on; each flag set sends its
// parameter as "1". The value 2 sends nothing.
enum KVSettingDependence : uint64_t {
  KVSettingDependenceCountry = 1,   // "countryDependent"
  KVSettingDependenceLanguage = 4,  // "languageDependent"
  KVSettingDependencePlatform = 8,  // "platformDependent"
};

// The built-in day-detail advice and the reload of the screens' advice
// lists, which the day-detail suggestion helper provides; installed at
// start-up. Without it the refill stores no built-in advice and reloads
// nothing.
class KVApplicationSettingAdvice {
 public:
  virtual ~KVApplicationSettingAdvice() = default;
  static std::shared_ptr<KVApplicationSettingAdvice> current();
  static void install(std::shared_ptr<KVApplicationSettingAdvice> advice);

  // The dictionary form (the keys KVSuggestion maps) of the built-in advice
  // of type 1 (calories) or 2 (steps), or nothing.
  virtual std::optional<base::json> defaultUsefulSuggestion(int64_t type) = 0;
  // ... of the built-in bad-sleep advice of a metric (1 to 5), or nothing.
  virtual std::optional<base::json> defaultBadSleepMetricSuggestion(int64_t metric) = 0;
  // Reads the advice lists anew from the table (on a global queue).
  virtual void getSuggestionDataMappingShowFromSql() = 0;
};

// The texts and reference values the screens show from the cloud's
// application settings: goal encouragements, greetings, the day-detail
// reference model, day-detail advice and body-fat advice. Each fetch names a
// setting entry; a successful reply refills the matching tables of the
// user's database from scratch, each table in one transaction (whole or as
// it was). A failed request changes nothing. The reply's entries are JSON
// texts; one that does not parse (or is no text) counts as an empty list,
// and an item that is no dictionary, or that the row mapper refuses, gives no
// row.
//
// Mended: a day-detail reply replaces the advice table (its rows and the
// built-in ones) whatever its step list holds, so the same reply twice
// leaves the same rows.
//
// Requests go out from any thread; replies are handled on the main queue.
class KVApplicationSettingNetworkTask : public KVBaseNetworkTask {
 public:
  static constexpr const char* kPath = "v1/ApplicationSettings";
  static constexpr const char* kNewPath = "apps/com.korva.borvale/settings";
  static constexpr const char* kEncourageEntry = "korva.zentrix.tarlin.goalencourage";
  static constexpr const char* kEncourageCaloryKey = "korva.zentrix.tarlin.goalencourage.calory";
  static constexpr const char* kEncourageStepKey = "korva.zentrix.tarlin.goalencourage.step";
  static constexpr const char* kGreetingsEntry = "korva.zentrix.tarlin.activityfeeds.greetings";
  static constexpr const char* kModelEntry = "korva.zentrix.tarlin.model";
  static constexpr const char* kModelCaloryKey = "korva.zentrix.tarlin.model.calory";
  static constexpr const char* kModelSleepKey = "korva.zentrix.tarlin.model.sleepscore";
  static constexpr const char* kModelStepKey = "korva.zentrix.tarlin.model.step";
  static constexpr const char* kSuggestionEntry = "korva.zentrix.tarlin.suggestion";
  static constexpr const char* kSuggestionStepKey = "korva.zentrix.tarlin.suggestion.step";
  static constexpr const char* kSuggestionSleepKey = "korva.zentrix.tarlin.suggestion.sleep";
  static constexpr const char* kSuggestionCaloryKey = "korva.zentrix.tarlin.suggestion.calory";
  static constexpr const char* kSuggestionBadSleepKey = "korva.zentrix.tarlin.suggestion.badsleep";
  static constexpr const char* kBodyfatEntry = "korva.zentrix.tarlin.suggestion.bodyfat.v1";
  static constexpr int64_t kBadSleepMetrics = 5;

  // GET kPath on the application host with "settingentryname", "mode" and
  // the flag parameters, the app token and the envelope.
  static TaskPtr applicationSettingWithEntryNameModeDependentCompeletion(const std::string& entryName,
                                                                         const std::string& mode, uint64_t flags,
                                                                         Completion completion);
  // GET kNewPath with "settingName", "mode" and the flag parameters, the app
  // token, plain JSON: the reply is the dictionary of entries itself.
  static KVNewNetworkTask::TaskPtr newNetTaskWithEntryNameModeDependentCompeletion(
      const std::string& entryName, const std::string& mode, uint64_t flags, KVNewNetworkTask::Completion completion);
  static base::json dictionaryWith(uint64_t flags);

  // The five fetches, in the order the home screen starts them.
  static TaskPtr getGreetings();
  static TaskPtr getEncorage();
  static TaskPtr getDayDetailModel();
  static TaskPtr getDayDetailSuggestion();
  static KVNewNetworkTask::TaskPtr getBodyfatSuggestion();

  // Builds one advice row from a suggestion's dictionary and appends it.
  static bool saveDataToDBWithDataDictionaryWithTypeWithMetricType(const base::json& dictionary, int64_t type,
                                                                   int64_t metric);

  // --- what a reply's entries become (no storage)
  // The entry's list: its text parsed; empty when missing, no text, not
  // parsable or no list.
  static base::json listOf(const base::json& entries, const char* key);
  struct EncourageRows {
    std::vector<KVGoalEncourageCalory> calory;
    std::vector<KVGoalEncourageStep> step;
    std::optional<base::Error> lastMappingError;
  };
  static EncourageRows encourageRowsOf(const base::json& entries);
  static std::vector<KVActivityfeedsGreetings> greetingRowsOf(const base::json& entries);
  // The one reference row; a list its column refuses stays unset.
  static KVStandardModel standardModelOf(const base::json& entries);
  // An advice item with "isLoad" "0", "type", "metricType" (0 for types 1 to
  // 3, else `metric`) and "languageType" set first and its own entries over them.
  static base::json suggestionDictionary(const base::json& item, int64_t type, int64_t metric, uint64_t language);
  // The whole advice table a reply makes: calorie rows and the built-in
  // calorie advice, sleep rows, step rows and the built-in step advice, then
  // per bad-sleep item its rows and the metric's built-in advice (or, without
  // bad-sleep items, the built-in advice of metrics 1 to 5).
  static std::vector<KVSuggestion> suggestionRowsOf(const base::json& entries, uint64_t language,
                                                    KVApplicationSettingAdvice* advice);
  // The body-fat rows: per item, each of its "suggestions" with "isLoad" "0",
  // "selectedIndex" "0", the item's "metric" and "value" and "languageType"
  // set first.
  static std::vector<KVBodyfatSuggestion> bodyfatRowsOf(const base::json& entries, uint64_t language);

  // --- refills from a successful reply's entries (main thread; tests)
  static void refillEncouragements(const base::json& entries);
  static void refillGreetings(const base::json& entries);
  static void refillStandardModel(const base::json& entries);
  static void refillSuggestions(const base::json& entries);
  // Nothing happens for an empty list.
  static void refillBodyfatSuggestions(const base::json& entries);
};
