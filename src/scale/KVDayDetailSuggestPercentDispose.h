#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "foundation/KVStandardModel.h"
#include "foundation/KVSuggestion.h"
#include "foundation/KVSuggestionLogicModel.h"
#include "scale/KVBodyfatSuggestion.h"

// The kinds of percentile table.
enum KVExceedPercentType : int64_t {
  KVExceedPercentTypeCalory = 1,
  KVExceedPercentTypeStep = 2,
  KVExceedPercentTypeSleep = 3,
};

// The day-detail helper: percentile tables, the daily tips and the body-fat advice.
//
// Percentile tables: the reference row of "KVStandardModel" is read at the first request
// (built-in tables when there is none) and held until the user changes.
//
// Daily tips: two lists held for the signed-in user, the advice texts ("KVSuggestion") and
// the day rows ("KVSuggestionLogicModel") of the current language. The loading step fills
// them (a background queue), picks change rows in them (the day models' thread) and the
// write-back stores them (another background queue); one mutex guards both lists. Until the
// first load every day gets the built-in tips and shows no useful tips.
//
// Body fat: two process-wide lists of
// advice rows of the current application language (single-measurement rows, whose value
// has no comma, and multi-measurement rows), matching a pattern, and giving the matching
// rows out at random in rounds: within one pattern every row is given once before any is
// given again.
//
// The lists are replaced by a load (on a background queue) while records are created on
// other threads; a mutex guards them, and a choice runs whole under it.
class KVDayDetailSuggestPercentDispose {
 public:
  // ---- percentile tables
  // The share of users (0 to 100) at or below the first threshold at or above `number`
  // in the table of `type`; 0 without a table, for a table that is not two numeric lists
  // of equal length, or above every threshold.
  static int64_t getExceedPercentWithNumberWithType(int64_t number, int64_t type);
  // The table of type 1 calories, 2 steps or 3 sleep score of the held reference row.
  static std::optional<KVStandardModel::Table> getDayDetailExceedPercentDataModelWithType(int64_t type);
  // The lookup in one table (elements read as integers, fractions cut).
  static int64_t exceedPercentInTable(const std::optional<KVStandardModel::Table>& table, int64_t number);
  // The built-in reference row (never stored).
  static KVStandardModel builtInStandardModel();

  // ---- daily tips
  // The date of the earliest stored day record, or nothing. Installed at start-up by the
  // layer that owns the day records; without it the loading step makes no week.
  using EarliestDayQuery = std::function<std::optional<base::Date>()>;
  static void setEarliestDayQuery(EarliestDayQuery query);

  // The loading step: makes the day rows of every week from the week after the latest
  // row (or from the earliest day record's week) up to the current week, then fills both
  // lists with the rows of the current language. Nothing without a day record.
  static void getSuggestionDataMappingShowFromSql();
  // Stores the seven rows of the date's week (Monday to Sunday in the phone's zone), three
  // different days of them showing useful tips.
  static void kvRestRandomDayDetailSuggestionWithDateWithTypeWithMertric(base::Date date, int64_t type, int64_t metric);
  // The day's tips for its bad-sleep metric (0 to 5): missing tips are picked and kept in
  // the held row; the answer is a decoded copy with built-in texts in every gap. A day
  // without a row gets the built-in tips and `show` false. Nothing without a date.
  static std::optional<KVSuggestionLogicModel> kvgetDayDetailSuggestionWithDateWithMertric(
      std::optional<base::Date> date, int64_t metric);
  // Writes both held lists back, each row by its row id.
  static void saveArrayDataToDB();
  // A not-yet-given advice of type `type` and metric `metricType` in the current language,
  // marked given; a new round when all were given; the built-in advice when the list is
  // empty; nothing when there is no advice of that kind.
  static std::optional<KVSuggestion> getArraySuggestWithTypeWithMetricType(int64_t type, int64_t metricType);
  // The built-in advice: type 1 calories, 2 steps, 3 sleep; bad sleep of metric 1 to 5.
  // Others: an empty one.
  static KVSuggestion getDefaultUsefulSuggestWithType(int64_t type);
  static KVSuggestion getDefaultBadSleepMetricSuggestWithType(int64_t metric);
  // A uniformly drawn index below `count` from base::Random; nothing for 0.
  static std::optional<uint64_t> getRandomNeedIndex(uint64_t count);

  // Copies of the held lists (absent before the first load).
  static std::optional<std::vector<KVSuggestion>> suggestionList();
  static std::optional<std::vector<KVSuggestionLogicModel>> dayList();
  // Sign-out: forgets both lists and the held reference row.
  static void clearUserData();

  // The rows of the table "KVBodyfatSuggestion" that satisfy an SQL condition, in storage
  // order. Installed by the storage layer at start-up; without it a load finds no rows.
  using SuggestionQuery = std::function<std::vector<KVBodyfatSuggestion>(const std::string& where)>;
  static void setSuggestionQuery(SuggestionQuery query);

  // Replaces both lists with the rows of the current application language.
  static void getBodyfatSuggestionDataFromSql();

  // A matching row given out at random (marked given), or nothing when no row matches.
  static std::optional<KVBodyfatSuggestion> getBodyfatSuggestWithTypeStringMultipleMeasurement(
      const std::string& typeString, bool multipleMeasurement);
  // A single-measurement pattern matches a value without ";" whose leading integer equals it;
  // a multi-measurement pattern a value of as many ";"-parts whose numbers match bitwise.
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

  // The bitwise pattern comparisons of the multi-measurement rule: the AND of the two
  // numbers at `index` is not zero; and when it lacks bit 1 but has bit 2 or 4, the numbers
  // at `nextIndex` are equal too.
  static bool comparedBitWiseAndSavedArrayUserArrayIndex(const std::vector<int64_t>& saved,
                                                         const std::vector<int64_t>& user, size_t index);
  static bool comparedBitWiseAndSavedArrayUserArrayIndexNextIndex(const std::vector<int64_t>& saved,
                                                                  const std::vector<int64_t>& user, size_t index,
                                                                  size_t nextIndex);
  // The rule of the multi-measurement list: its first single-measurement row, or nothing.
  static std::optional<KVBodyfatSuggestion> getNeedMatchMultipeBodyfatSuggestion();

  // Copies of the current lists.
  static std::vector<KVBodyfatSuggestion> singleMeasurementList();
  static std::vector<KVBodyfatSuggestion> multipleMeasurementList();
  // Empties every list, the held row and the hooks (tests).
  static void reset();
};
