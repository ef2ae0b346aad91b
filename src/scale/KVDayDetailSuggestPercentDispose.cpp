/*
 * Holds the body-fat advice rows in memory and gives them out at random without repeating one
 * before the matching rows are used up. A load fills the two lists through the installed query; a
 * choice then copies the rows that match a pattern, draws one of the unmarked copies and marks it
 * both in the copy and in the held list. The isLoad marks in the held rows are what carries a
 * round from one call to the next. The helpers ending in Locked, and listFor, expect the caller to
 * hold the mutex; the public functions take it themselves and must not be called with it held.
 */
#include "scale/KVDayDetailSuggestPercentDispose.h"

#include <cstdlib>
#include <mutex>

#include "base/SharedInstance.h"
#include "scale/ScaleEnvironment.h"
#include "scale/detail/TextParts.h"

namespace {

// The marks live inside the rows, so replacing a list also replaces the state of its rounds.
struct Lists {
  std::mutex mutex;  // guards everything below
  std::vector<KVBodyfatSuggestion> single;
  std::vector<KVBodyfatSuggestion> multiple;
  KVDayDetailSuggestPercentDispose::SuggestionQuery query;
};

// The function-local static is set up once even when several threads come first.
Lists& lists() {
  static auto* l = base::withResetHook(new Lists, &KVDayDetailSuggestPercentDispose::reset);
  return *l;
}

// Returns a reference into the shared state, so the lock must be held for as long as the result is
// used.
std::vector<KVBodyfatSuggestion>& listFor(bool multiple) { return multiple ? lists().multiple : lists().single; }

// A text read as an integer the way the platform does: leading blanks, a sign and digits,
// stopping at the first other character; 0 when there are none, clamped on overflow.
long long leadingInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// The language is read anew at each call: after a switch, rows of the old language are no longer
// picked, even though they stay in the lists until the next load.
bool isCurrentLanguage(const KVBodyfatSuggestion& row) {
  return static_cast<int64_t>(row.languageType) == scale::environment().appLanguage();
}

// The row of `list` a candidate stands for, when the list still holds it there.
KVBodyfatSuggestion* rowInList(std::vector<KVBodyfatSuggestion>& list, const KVBodyfatSuggestion& candidate) {
  if (candidate.selectedIndex < 0 || static_cast<size_t>(candidate.selectedIndex) >= list.size()) return nullptr;
  KVBodyfatSuggestion& row = list[static_cast<size_t>(candidate.selectedIndex)];
  // A caller may keep its candidates across a load, after which the same position can hold another
  // row. Comparing id, version and value keeps the mark from landing on that one.
  if (row.suggestionId != candidate.suggestionId || row.suggestionV != candidate.suggestionV ||
      row.value != candidate.value) {
    return nullptr;
  }
  return &row;
}

std::optional<KVBodyfatSuggestion> pickLocked(std::vector<KVBodyfatSuggestion>& need, bool multiple) {
  // Holds positions in `need`, not rows. With four candidates of which 0 and 2 are given it
  // becomes {1, 3}, and a drawn 1 means candidate 3.
  std::vector<size_t> open;
  for (size_t i = 0; i < need.size(); ++i) {
    if (isCurrentLanguage(need[i]) && !need[i].isLoad) open.push_back(i);
  }
  std::optional<uint64_t> drawn = KVDayDetailSuggestPercentDispose::getRandomNeedIndex(open.size());
  if (!drawn) return std::nullopt;
  size_t chosen = open[*drawn];
  need[chosen].isLoad = true;
  // The held row needs the mark too, because the next choice starts from fresh copies of the list.
  // When the list no longer holds the row, only the candidate is marked.
  if (KVBodyfatSuggestion* row = rowInList(listFor(multiple), need[chosen])) row->isLoad = true;
  return need[chosen];
}

std::optional<KVBodyfatSuggestion> unloadAndPickLocked(std::vector<KVBodyfatSuggestion>& need, bool multiple) {
  // Only the marks of these candidates are cleared; rows that do not match the pattern keep
  // theirs.
  for (KVBodyfatSuggestion& candidate : need) {
    candidate.isLoad = false;
    if (KVBodyfatSuggestion* row = rowInList(listFor(multiple), candidate)) row->isLoad = false;
  }
  // Candidates of another language are never picked; then there is nothing to give, and
  // picking must not start yet another round.
  return pickLocked(need, multiple);
}

// With two matching rows the first two calls give one each; the third finds none open, clears both
// marks and draws again, so it may repeat the row given last.
std::optional<KVBodyfatSuggestion> loadLocked(std::vector<KVBodyfatSuggestion>& need, bool multiple) {
  if (auto picked = pickLocked(need, multiple)) return picked;
  return unloadAndPickLocked(need, multiple);
}

}  // namespace

// Takes effect at the next load; the lists already held stay as they are.
void KVDayDetailSuggestPercentDispose::setSuggestionQuery(SuggestionQuery query) {
  std::lock_guard lock(lists().mutex);
  lists().query = std::move(query);
}

void KVDayDetailSuggestPercentDispose::getBodyfatSuggestionDataFromSql() {
  SuggestionQuery query;
  {
    std::lock_guard lock(lists().mutex);
    // The query is copied and then run without the lock, so a slow read does not hold up choices
    // on other threads.
    query = lists().query;
  }
  std::vector<KVBodyfatSuggestion> single, multiple;
  // Without a query both lists end up empty, replacing whatever was held.
  if (query) {
    const std::string language = std::to_string(static_cast<long>(scale::environment().appLanguage()));
    single = query("languageType = " + language + " and value not like '%,%'");
    multiple = query("languageType = " + language + " and value like '%,%'");
  }
  // Both lists change under one lock, so no choice sees a new list beside an old one.
  std::lock_guard lock(lists().mutex);
  lists().single = std::move(single);
  lists().multiple = std::move(multiple);
}

std::optional<KVBodyfatSuggestion> KVDayDetailSuggestPercentDispose::getBodyfatSuggestWithTypeStringMultipleMeasurement(
    const std::string& typeString, bool multipleMeasurement) {
  // Matching, drawing and marking happen under a single lock; otherwise two threads could draw the
  // same row, or a load could shift the positions in between.
  std::lock_guard lock(lists().mutex);
  const std::vector<KVBodyfatSuggestion>& list = listFor(multipleMeasurement);
  std::vector<KVBodyfatSuggestion> need;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!comparedMultipleStandardSavedTypeUserTypeString(list[i].value, typeString)) continue;
    need.push_back(list[i]);
    // The position is written to the copy only; it is how the pick finds its way back to the held
    // row.
    need.back().selectedIndex = static_cast<int64_t>(i);
  }
  if (need.empty()) return std::nullopt;
  return loadLocked(need, multipleMeasurement);
}

bool KVDayDetailSuggestPercentDispose::comparedMultipleStandardSavedTypeUserTypeString(
    const std::string& savedType, const std::string& userTypeString) {
  const bool savedParts = savedType.find(';') != std::string::npos;
  // Without ";" the whole number must be equal, so a difference in one figure's code rules the row
  // out.
  if (!savedParts) return leadingInteger(savedType) == leadingInteger(userTypeString);
  // A multi-measurement rule: the same number of parts, and from the second part on five
  // numbers each, the figures' codes and the flag compared bitwise.
  if (userTypeString.find(';') == std::string::npos) return false;
  const std::vector<std::string> saved = scale::detail::splitText(savedType, ';'),
                                 user = scale::detail::splitText(userTypeString, ';');
  if (saved.size() != user.size()) return false;
  // The first part only counts towards the number of parts. Saved "x;1,2,4,1,0" matches
  // "y;3,6,4,1,9": the codes share the bits 1, 2 and 4, and the shared flag bit 1 makes the last
  // numbers irrelevant.
  for (size_t i = 1; i < saved.size(); ++i) {
    std::vector<int64_t> a, b;
    for (const std::string& n : scale::detail::splitText(saved[i], ',')) a.push_back(leadingInteger(n));
    for (const std::string& n : scale::detail::splitText(user[i], ',')) b.push_back(leadingInteger(n));
    if (a.size() != 5 || b.size() != 5) return false;
    for (size_t k = 0; k < 3; ++k) {
      if (!comparedBitWiseAndSavedArrayUserArrayIndex(a, b, k)) return false;
    }
    if (!comparedBitWiseAndSavedArrayUserArrayIndexNextIndex(a, b, 3, 4)) return false;
  }
  return true;
}

// For callers that keep their own candidates between calls. Each selectedIndex must be a position
// in the list that `multiplebodyfat` names, or the mark does not reach the held row.
std::optional<KVBodyfatSuggestion>
KVDayDetailSuggestPercentDispose::setBodyfatSuggetionArrayLoadDataWithNeedMultiplebodyfat(
    std::vector<KVBodyfatSuggestion>& need, bool multiplebodyfat) {
  std::lock_guard lock(lists().mutex);
  return loadLocked(need, multiplebodyfat);
}

// Starts the new round even when some candidates are still open.
std::optional<KVBodyfatSuggestion>
KVDayDetailSuggestPercentDispose::setBodyfatSuggetionArrayToUnloadWithNeedMultiplebodyfat(
    std::vector<KVBodyfatSuggestion>& need, bool multiplebodyfat) {
  std::lock_guard lock(lists().mutex);
  return unloadAndPickLocked(need, multiplebodyfat);
}

// A plain lookup that leaves the marks alone, so it does not use up a row of the round.
std::optional<KVBodyfatSuggestion> KVDayDetailSuggestPercentDispose::getBodyfatSuggestionIdVersion(
    const std::string& suggestionId, const std::string& version) {
  std::lock_guard lock(lists().mutex);
  for (bool multiple : {true, false}) {
    for (const KVBodyfatSuggestion& row : listFor(multiple)) {
      if (row.suggestionV == version && row.suggestionId == suggestionId && isCurrentLanguage(row)) return row;
    }
  }
  return std::nullopt;
}

bool KVDayDetailSuggestPercentDispose::comparedBitWiseAndSavedArrayUserArrayIndex(const std::vector<int64_t>& saved,
                                                                                  const std::vector<int64_t>& user,
                                                                                  size_t index) {
  // A missing number counts as no match instead of being read past the end.
  if (index >= saved.size() || index >= user.size()) return false;
  return (saved[index] & user[index]) != 0;
}

bool KVDayDetailSuggestPercentDispose::comparedBitWiseAndSavedArrayUserArrayIndexNextIndex(
    const std::vector<int64_t>& saved, const std::vector<int64_t>& user, size_t index, size_t nextIndex) {
  if (!comparedBitWiseAndSavedArrayUserArrayIndex(saved, user, index)) return false;
  const int64_t both = saved[index] & user[index];
  // Shared flag bit 1 stands for an unchanged figure, where the amount has no meaning. Flags 6 and
  // 4 share only 4, so the amounts must be equal; flags 5 and 7 share 5, which includes 1, and
  // pass with any amounts.
  if ((both & 1) == 0 && (both & (2 | 4)) != 0) {
    if (nextIndex >= saved.size() || nextIndex >= user.size()) return false;
    return saved[nextIndex] == user[nextIndex];
  }
  return true;
}

// The row is only read, not marked as given, and depends on the order in which the query returned
// the rows.
std::optional<KVBodyfatSuggestion> KVDayDetailSuggestPercentDispose::getNeedMatchMultipeBodyfatSuggestion() {
  std::lock_guard lock(lists().mutex);
  if (lists().single.empty()) return std::nullopt;
  return lists().single.front();
}

// A copy, because a reference would outlast the lock and a load could replace the rows while they
// are read.
std::vector<KVBodyfatSuggestion> KVDayDetailSuggestPercentDispose::singleMeasurementList() {
  std::lock_guard lock(lists().mutex);
  return lists().single;
}

std::vector<KVBodyfatSuggestion> KVDayDetailSuggestPercentDispose::multipleMeasurementList() {
  std::lock_guard lock(lists().mutex);
  return lists().multiple;
}

void KVDayDetailSuggestPercentDispose::reset() {
  std::lock_guard lock(lists().mutex);
  lists().single.clear();
  lists().multiple.clear();
  lists().query = nullptr;
  // Both calls run with the body-fat mutex still held, so neither may lock it: a std::mutex cannot
  // be taken twice by one thread.
  setEarliestDayQuery(nullptr);
  clearUserData();
}
