#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scale/KVBodyfatSuggestion.h"

// The body-fat operations of the day-detail suggestion helper: two process-wide lists of
// advice rows of the current application language (single-measurement rows, whose value
// has no comma, and multi-measurement rows), matching a pattern, and giving the matching
// rows out at random in rounds: within one pattern every row is given once before any is
// given again.
//
// The lists are replaced by a load (on a background queue) while records are created on
// other threads; a mutex guards them, and a choice runs whole under it.
class KVDayDetailSuggestPercentDispose {
 public:
  // The rows of the table "KVBodyfatSuggestion" that satisfy an SQL condition, in storage
  // order. Installed by the storage layer at start-up; without it a load finds no rows.
  using SuggestionQuery = std::function<std::vector<KVBodyfatSuggestion>(const std::string& where)>;
  static void setSuggestionQuery(SuggestionQuery query);

  // Replaces both lists with the rows of the current application language.
  static void getBodyfatSuggestionDataFromSql();

  // A matching row given out at random (marked given), or nothing when no row matches.
  static std::optional<KVBodyfatSuggestion> getBodyfatSuggestWithTypeStringMultipleMeasurement(
      const std::string& typeString, bool multipleMeasurement);
  // A single-measurement pattern matches a value without ";" whose leading integer equals it.
  static bool comparedMultipleStandardSavedTypeUserTypeString(const std::string& savedType,
                                                              const std::string& userTypeString);
  // Picks among `need` (rows carrying their list position in selectedIndex) one of the
  // current language not yet given, marks it given in `need` and in its list; when all are
  // given, a new round starts.
  static std::optional<KVBodyfatSuggestion> setBodyfatSuggetionArrayLoadDataWithNeedMultiplebodyfat(
      std::vector<KVBodyfatSuggestion>& need, bool multiplebodyfat);
  // Clears the marks of `need` and picks again.
  static std::optional<KVBodyfatSuggestion> setBodyfatSuggetionArrayToUnloadWithNeedMultiplebodyfat(
      std::vector<KVBodyfatSuggestion>& need, bool multiplebodyfat);
  // The first row, multi-measurement list first, with that version and id in the current
  // application language.
  static std::optional<KVBodyfatSuggestion> getBodyfatSuggestionIdVersion(const std::string& suggestionId,
                                                                          const std::string& version);

  // Copies of the current lists.
  static std::vector<KVBodyfatSuggestion> singleMeasurementList();
  static std::vector<KVBodyfatSuggestion> multipleMeasurementList();
  // Empties both lists and removes the query (tests).
  static void reset();
};
