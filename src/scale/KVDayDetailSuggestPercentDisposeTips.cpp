/*
 * Gives each day its calorie, step and bad-sleep tips and remembers which advice was already
 * given. Loading first stores a row for each day of the weeks still missing, then reads advice and
 * day rows of the current language into one shared state. A request for a day picks its missing
 * tips in that state and returns a decoded copy, or built-in texts when no row is held. The picks
 * live only in memory until the write-back stores both lists. The earliest-day query must be set
 * before loading, since without a first day the load ends at once.
 */
#include <string>

#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Random.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVDayDetailUtility.h"
#include "foundation/KVLogger.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "scale/ScaleEnvironment.h"
#include "scale/detail/DayDetailState.h"

namespace scale::detail {

// Allocated on first use and never deleted, so it stays usable while other static objects are
// destroyed at exit. The functions here lock its mutex before they touch a field.
DayDetailState& dayDetailState() {
  static auto* state = new DayDetailState;
  return *state;
}

}  // namespace scale::detail

namespace {

using scale::detail::DayDetailState;
using scale::detail::dayDetailState;
using Dispose = KVDayDetailSuggestPercentDispose;
using Days = foundation::ModelStore<KVSuggestionLogicModel>;
using Advice = foundation::ModelStore<KVSuggestion>;

// How many of a week's seven rows get the show mark, which brings them a calorie and a step tip.
constexpr int kShowDays = 3;
constexpr const char* kTipsTable = "Localizable";

// Two loading steps at once would both make the missing weeks.
std::mutex& loadingMutex() {
  // Kept apart from the state mutex, so tips can still be served from the held lists while a load
  // reads and writes the database.
  static auto* m = new std::mutex;
  return *m;
}

uint64_t currentLanguage() { return static_cast<uint64_t>(KVAPPLanguage::getCurrentAppLanguage()); }

std::string dayText(base::Date date) { return base::Calendar::format(date, "yyyy-MM-dd"); }

// Weeks run Monday to Sunday, in calendar days of the phone's zone.
base::Date mondayOf(base::Date date) {
  const int weekday = base::Calendar::components(date).weekday;  // 1 Sunday .. 7 Saturday
  // (weekday + 5) % 7 is the number of days since Monday: Monday 2 gives 0, Saturday 7 gives 5,
  // Sunday 1 gives 6.
  return base::Calendar::dateByAddingDays(base::Calendar::startOfDay(date), -((weekday + 5) % 7));
}

KVSuggestion builtIn(const std::string& titleKey, const std::string& contentKey) {
  auto row = KVSuggestion::initWithDictionary(
      {{"title", scale::localized(titleKey, kTipsTable)}, {"content", scale::localized(contentKey, kTipsTable)}});
  // A dictionary that cannot be turned into a suggestion yields an empty one instead of an error.
  return row.ok() ? std::move(row.value()) : KVSuggestion();
}

// A row without a language is compared as the largest 64-bit value, so it does not pass for a row
// of language 0.
bool sameLanguage(const std::optional<uint64_t>& language) { return language.value_or(~0ull) == currentLanguage(); }

// The held day row of the date in the current language.
KVSuggestionLogicModel* heldDay(DayDetailState& state, const std::string& day) {
  // The pointer leads into the held vector: use it only while the state mutex is held, because a
  // load or a clear replaces the vector.
  if (!state.days) return nullptr;
  for (KVSuggestionLogicModel& row : *state.days) {
    if (row.date == day && sameLanguage(row.languageType)) return &row;
  }
  return nullptr;
}

// Draws one advice of the kind that was not given yet and marks it as given. The caller must hold
// the state mutex. Without a loaded list the built-in text is returned and nothing is marked.
std::optional<KVSuggestion> pickLocked(DayDetailState& state, int64_t type, int64_t metric) {
  if (!state.suggestions || state.suggestions->empty()) {
    return type != KVSuggestionTypeBadSleep ? Dispose::getDefaultUsefulSuggestWithType(type)
                                            : Dispose::getDefaultBadSleepMetricSuggestWithType(metric);
  }
  std::vector<KVSuggestion>& list = *state.suggestions;
  auto ofKind = [&](const KVSuggestion& row) {
    return row.type() == type && row.metricType().value_or(0) == metric && sameLanguage(row.languageType());
  };
  // With three texts of a kind all marked, round 0 finds no candidate, the marks are cleared and
  // round 1 draws among the three. If the list has no text of the kind, both rounds come up empty
  // and nothing is returned.
  for (int round = 0; round < 2; ++round) {
    std::vector<size_t> candidates;
    for (size_t i = 0; i < list.size(); ++i) {
      if (ofKind(list[i]) && !list[i].isLoad().value_or(false)) candidates.push_back(i);
    }
    if (std::optional<uint64_t> drawn = Dispose::getRandomNeedIndex(candidates.size())) {
      // The draw is a position among the candidates, not in the list: with candidates {2, 5} a
      // draw of 1 takes list[5].
      KVSuggestion& chosen = list[candidates[*drawn]];
      // The mark is set on the held row, so it counts for the next pick and is stored by the next
      // write-back.
      chosen.setIsLoad(true);
      return chosen;
    }
    // Every text of the kind was given: a new round over all of them.
    for (KVSuggestion& row : list) {
      // Only the exhausted kind starts over; other types, metrics and languages keep their marks.
      if (ofKind(row)) row.setIsLoad(false);
    }
  }
  return std::nullopt;
}

std::optional<std::string> encoded(const std::optional<std::string>& text) {
  // An absent text stays absent, because fillTip tells it apart from an empty one.
  if (!text) return std::nullopt;
  return KVDayDetailUtility::transferredMeaningForSql(*text);
}

std::optional<std::string> decoded(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return KVDayDetailUtility::transferredMeaningFromSql(*text);
}

// Picks the tips the row still lacks and keeps them in it, so later requests for the day return
// the same texts. The caller must hold the state mutex. A saved flag is set even when the pick
// found nothing, which leaves the texts absent and lets fillTip use the built-in advice.
void pickMissingLocked(DayDetailState& state, KVSuggestionLogicModel& row, int64_t metric) {
  if (row.show.value_or(false)) {
    if (!row.consumeSaved.value_or(false)) {
      std::optional<KVSuggestion> pick = pickLocked(state, KVSuggestionTypeCalory, 0);
      row.consumeTitle = pick ? encoded(pick->title()) : std::nullopt;
      row.consumeContent = pick ? encoded(pick->content()) : std::nullopt;
      row.consumeSaved = true;
    }
    if (!row.stepSaved.value_or(false)) {
      std::optional<KVSuggestion> pick = pickLocked(state, KVSuggestionTypeStep, 0);
      row.stepTitle = pick ? encoded(pick->title()) : std::nullopt;
      row.stepContent = pick ? encoded(pick->content()) : std::nullopt;
      row.stepSaved = true;
    }
  }
  // Metric 0 needs no pick: the texts stay as they are. As the row now carries metric 0, a later
  // request with metric 2 differs from it and picks.
  if (metric == 0) {
    row.metricType = 0;
    row.badSleepSaved = true;
    return;
  }
  // A changed metric replaces the tip even if one was saved: a row picked for metric 2 and asked
  // for metric 3 gets a new text, while asking for 2 again keeps the old one.
  if (!row.badSleepSaved.value_or(false) || row.metricType.value_or(0) != metric) {
    std::optional<KVSuggestion> pick = pickLocked(state, KVSuggestionTypeBadSleep, metric);
    row.badSleepTitle = pick ? encoded(pick->title()) : std::nullopt;
    row.badSleepContent = pick ? encoded(pick->content()) : std::nullopt;
    row.badSleepSaved = true;
    row.metricType = metric;
  }
}

// Both texts present (an empty one counts): decoded; otherwise the built-in advice.
void fillTip(std::optional<std::string>& title, std::optional<std::string>& content, const KVSuggestion& fallback) {
  // If one of the two is missing both are replaced, so a title never stands above the content of
  // another advice.
  if (title && content) {
    title = decoded(title);
    content = decoded(content);
  } else {
    title = fallback.title();
    content = fallback.content();
  }
}

}  // namespace

// Uniform index below count, or nothing for 0. The count must not exceed 2^32: a larger one makes
// the limit 0, and no draw would be accepted.
std::optional<uint64_t> KVDayDetailSuggestPercentDispose::getRandomNeedIndex(uint64_t count) {
  if (count == 0) return std::nullopt;
  // Draws in the top partial span would favour small indices.
  constexpr uint64_t kSpan = uint64_t{1} << 32;
  // The limit is the largest multiple of count within the span. For count 7 the remainder is 4, so
  // the limit is 4294967292; the four values from there up are drawn again and each index keeps
  // 613566756 draws.
  const uint64_t limit = kSpan - kSpan % count;
  for (;;) {
    const uint64_t drawn = base::Random::next();
    if (drawn < limit) return drawn % count;
  }
}

// Bad sleep has no case here, as its texts depend on the metric; it and unknown types give an
// empty suggestion.
KVSuggestion KVDayDetailSuggestPercentDispose::getDefaultUsefulSuggestWithType(int64_t type) {
  switch (type) {
    case KVSuggestionTypeCalory:
      return builtIn("day_default_useful_consume_title", "day_default_useful_consume_content");
    case KVSuggestionTypeStep:
      return builtIn("day_default_useful_step_title", "day_default_useful_step_content");
    case KVSuggestionTypeSleep:
      return builtIn("day_default_useful_sleep_title", "day_default_useful_sleep_content");
    default:
      return KVSuggestion();
  }
}

// Metrics 1 to 5 have a text; others, 0 included, give an empty suggestion.
KVSuggestion KVDayDetailSuggestPercentDispose::getDefaultBadSleepMetricSuggestWithType(int64_t metric) {
  switch (metric) {
    case 1:
      return builtIn("day_default_bad_sleep_title_one", "day_default_bad_sleep_content_one");
    case 2:
      return builtIn("day_default_bad_sleep_title_two", "day_default_bad_sleep_content_two");
    case 3:
      return builtIn("day_default_bad_sleep_title_three", "day_default_bad_sleep_content_three");
    case 4:
      return builtIn("day_default_bad_sleep_title_four", "day_default_bad_sleep_content_four");
    case 5:
      return builtIn("day_default_bad_sleep_title_five", "day_default_bad_sleep_content_five");
    default:
      return KVSuggestion();
  }
}

// A pick uses the advice up: it is marked as given whether or not the caller shows it.
std::optional<KVSuggestion> KVDayDetailSuggestPercentDispose::getArraySuggestWithTypeWithMetricType(
    int64_t type, int64_t metricType) {
  DayDetailState& state = dayDetailState();
  std::lock_guard lock(state.mutex);
  return pickLocked(state, type, metricType);
}

void KVDayDetailSuggestPercentDispose::setEarliestDayQuery(EarliestDayQuery query) {
  DayDetailState& state = dayDetailState();
  std::lock_guard lock(state.mutex);
  state.earliestDay = std::move(query);
}

// Stores new rows for the whole week around the date, Monday first, in the current language. The
// held lists are not touched, so the rows can be served only after they have been loaded.
void KVDayDetailSuggestPercentDispose::kvRestRandomDayDetailSuggestionWithDateWithTypeWithMertric(base::Date date,
                                                                                                  int64_t type,
                                                                                                  int64_t metric) {
  bool show[7] = {};
  for (int drawn = 0; drawn < kShowDays;) {
    const uint64_t day = getRandomNeedIndex(7).value_or(0);
    // A repeated day is drawn again without being counted: draws 2, 2, 5, 0 show Wednesday,
    // Saturday and Monday.
    if (show[day]) continue;
    show[day] = true;
    ++drawn;
  }
  const uint64_t language = currentLanguage();
  std::vector<KVSuggestionLogicModel> week(7);
  base::Date day = mondayOf(date);
  for (size_t i = 0; i < week.size(); ++i, day = base::Calendar::dateByAddingDays(day, 1)) {
    KVSuggestionLogicModel& row = week[i];
    row.stepTitle = row.stepContent = row.consumeTitle = row.consumeContent = row.badSleepTitle = row.badSleepContent =
        "";
    // The texts start empty, not absent, so these flags are what tells pickMissingLocked that no
    // tip was picked yet.
    row.stepSaved = row.consumeSaved = row.badSleepSaved = false;
    row.show = show[i];
    row.date = dayText(day);
    row.modelType = type;
    row.metricType = metric;
    row.languageType = language;
  }
  // The seven rows of a week are stored together or not at all.
  if (base::Status saved = Days::saveAllToDB(week, false); !saved.ok()) {
    KVERR(base::stringWithFormat("the tips of the week of %@ were not stored: %@", dayText(date), saved.error()));
  }
}

void KVDayDetailSuggestPercentDispose::getSuggestionDataMappingShowFromSql() {
  std::lock_guard loading(loadingMutex());
  DayDetailState& state = dayDetailState();
  EarliestDayQuery earliest;
  {
    // The query is copied out so that it runs without the state mutex; one that reads the held
    // lists would otherwise lock up.
    std::lock_guard lock(state.mutex);
    earliest = state.earliestDay;
  }
  std::optional<base::Date> first = earliest ? earliest() : std::nullopt;
  if (!first) return;

  // Rows of every language are read, so a week stored in another language counts as present.
  auto stored = Days::searchWithWhere({}, {{"date"}});
  if (!stored.ok()) {
    KVERR(base::stringWithFormat("the day tips cannot be read: %@", stored.error()));
    return;
  }
  base::Date start = mondayOf(*first);
  // The rows come in date order, so the first readable date from the end is the latest. Filling
  // resumes the Monday after its week: a latest row on a Sunday makes the next day the start.
  // Without a readable date it starts in the week of the first day.
  for (auto row = stored.value().rbegin(); row != stored.value().rend(); ++row) {
    auto latest = base::Calendar::parse(row->date.value_or(""), "yyyy-MM-dd");
    if (!latest.ok()) continue;
    start = base::Calendar::dateByAddingDays(mondayOf(latest.value()), 7);
    break;
  }
  const base::Date currentWeek = mondayOf(scale::now());
  // The current week is included: a start two weeks back makes three weeks, and a start after the
  // current week makes none.
  for (base::Date week = start; week.secondsSince1970 <= currentWeek.secondsSince1970;
       week = base::Calendar::dateByAddingDays(week, 7)) {
    kvRestRandomDayDetailSuggestionWithDateWithTypeWithMertric(week, 0, 0);
  }

  // Read after the weeks were made, so that the new rows are among those loaded.
  const foundation::SqlWhere ofLanguage{"languageType = ?", {static_cast<int64_t>(currentLanguage())}};
  auto suggestions = Advice::searchWithWhere(ofLanguage, {{"rowid"}});
  auto days = Days::searchWithWhere(ofLanguage, {{"date"}});
  // Both lists must be readable; otherwise the held ones stay as they were.
  if (!suggestions.ok() || !days.ok()) {
    KVERR(base::stringWithFormat("the day tips cannot be loaded: %@",
                                 !suggestions.ok() ? suggestions.error() : days.error()));
    return;
  }
  std::lock_guard lock(state.mutex);
  // Picks and marks not yet written back are lost here, so call saveArrayDataToDB before loading
  // again.
  state.suggestions = std::move(suggestions.value());
  state.days = std::move(days.value());
}

std::optional<KVSuggestionLogicModel> KVDayDetailSuggestPercentDispose::kvgetDayDetailSuggestionWithDateWithMertric(
    std::optional<base::Date> date, int64_t metric) {
  if (!date) return std::nullopt;
  const std::string day = dayText(*date);
  std::optional<KVSuggestionLogicModel> held;
  {
    DayDetailState& state = dayDetailState();
    std::lock_guard lock(state.mutex);
    if (KVSuggestionLogicModel* row = heldDay(state, day)) {
      pickMissingLocked(state, *row, metric);
      // A copy leaves the lock, so the decoding below does not reach the held row.
      held = *row;
    }
  }
  const KVSuggestion badSleep = getDefaultBadSleepMetricSuggestWithType(metric);
  // No row is held for the day in this language: the answer is made of built-in texts, with show
  // off, and is not added to the held list.
  if (!held) {
    KVSuggestionLogicModel row;
    row.date = day;
    row.show = false;
    fillTip(row.consumeTitle, row.consumeContent, getDefaultUsefulSuggestWithType(KVSuggestionTypeCalory));
    fillTip(row.stepTitle, row.stepContent, getDefaultUsefulSuggestWithType(KVSuggestionTypeStep));
    fillTip(row.badSleepTitle, row.badSleepContent, badSleep);
    return row;
  }
  // The held row keeps its texts encoded, so the write-back stores them as they were read.
  if (held->show.value_or(false)) {
    fillTip(held->consumeTitle, held->consumeContent, getDefaultUsefulSuggestWithType(KVSuggestionTypeCalory));
    fillTip(held->stepTitle, held->stepContent, getDefaultUsefulSuggestWithType(KVSuggestionTypeStep));
  }
  // The bad-sleep tip is filled on days without the show mark too; only the calorie and step tips
  // depend on it.
  fillTip(held->badSleepTitle, held->badSleepContent, badSleep);
  return held;
}

void KVDayDetailSuggestPercentDispose::saveArrayDataToDB() {
  // Copies are taken under the mutex and written outside it, so tips can be requested meanwhile;
  // what is picked after the copy waits for the next write-back.
  std::vector<KVSuggestion> suggestions;
  std::vector<KVSuggestionLogicModel> days;
  {
    DayDetailState& state = dayDetailState();
    std::lock_guard lock(state.mutex);
    if (state.suggestions) suggestions = *state.suggestions;
    if (state.days) days = *state.days;
  }
  // Each list in one transaction; a failed one stays as the file had it and the held
  // rows keep their marks, so the next write-back tries again.
  if (!suggestions.empty()) {
    if (base::Status saved = Advice::saveAllToDB(suggestions, false); !saved.ok()) {
      KVERR(base::stringWithFormat("the advice marks were not stored: %@", saved.error()));
    }
  }
  if (!days.empty()) {
    if (base::Status saved = Days::saveAllToDB(days, false); !saved.ok()) {
      KVERR(base::stringWithFormat("the day tips were not stored: %@", saved.error()));
    }
  }
}

// A copy of the held advice with its marks; nothing before the first successful load or after
// clearUserData.
std::optional<std::vector<KVSuggestion>> KVDayDetailSuggestPercentDispose::suggestionList() {
  DayDetailState& state = dayDetailState();
  std::lock_guard lock(state.mutex);
  return state.suggestions;
}

// A copy of the held day rows, whose picked texts are still in their encoded form.
std::optional<std::vector<KVSuggestionLogicModel>> KVDayDetailSuggestPercentDispose::dayList() {
  DayDetailState& state = dayDetailState();
  std::lock_guard lock(state.mutex);
  return state.days;
}

// Drops the held data but keeps the earliest-day query, so a new load can follow directly. Picks
// not written back before are lost.
void KVDayDetailSuggestPercentDispose::clearUserData() {
  DayDetailState& state = dayDetailState();
  std::lock_guard lock(state.mutex);
  state.standard.reset();
  state.suggestions.reset();
  state.days.reset();
}
