/*
 * Answers which percentage belongs to a calorie, step or sleep figure. The first request puts a
 * reference row into the shared day-detail state, either the stored one or one built from the
 * constants below, and later requests reuse it. Table selection runs under that state's mutex and
 * returns a copy, so the scan for the threshold needs no lock. A table is a pair of lists of equal
 * length, thresholds first and percentages second, matched by position.
 */
#include "scale/KVDayDetailSuggestPercentDispose.h"

#include <cmath>
#include <limits>

#include "scale/detail/DayDetailState.h"

namespace {

// Thresholds of the built-in tables; the calorie and step percentages are 1 to 100.
constexpr double kCaloryThresholds[] = {
    1,    2,    5,    9,    20,   48,   98,   155,  193,  219,  242,  262,  282,  305,  333,  366,  402,
    441,  480,  520,  560,  598,  634,  669,  702,  733,  764,  793,  821,  848,  875,  901,  926,  951,
    974,  996,  1017, 1036, 1054, 1071, 1087, 1101, 1116, 1129, 1142, 1154, 1166, 1178, 1190, 1201, 1213,
    1225, 1236, 1248, 1261, 1273, 1286, 1299, 1312, 1326, 1341, 1356, 1371, 1386, 1402, 1418, 1433, 1448,
    1463, 1478, 1493, 1507, 1520, 1534, 1547, 1560, 1573, 1586, 1599, 1613, 1626, 1639, 1652, 1666, 1681,
    1695, 1711, 1727, 1744, 1762, 1781, 1802, 1825, 1852, 1882, 1919, 1966, 2033, 2155, 27376};
// The values must rise, since the lookup stops at the first one that reaches the number. 5000
// steps stop at 5110, the 29th value, which gives 29.
constexpr double kStepThresholds[] = {
    101,   169,   256,   402,   613,   881,   1175,  1470,  1753,  2019,  2263,  2491,  2706,  2908,  3098,
    3278,  3448,  3611,  3766,  3918,  4065,  4206,  4343,  4477,  4609,  4738,  4866,  4991,  5110,  5228,
    5347,  5464,  5580,  5696,  5812,  5927,  6040,  6153,  6265,  6378,  6490,  6603,  6716,  6830,  6944,
    7059,  7173,  7289,  7405,  7524,  7644,  7764,  7887,  8011,  8117,  8228,  8342,  8460,  8581,  8704,
    8831,  8960,  9092,  9226,  9365,  9507,  9655,  9807,  9963,  10101, 10235, 10378, 10527, 10682, 10844,
    11014, 11187, 11369, 11559, 11758, 11965, 12177, 12400, 12634, 12884, 13148, 13427, 13726, 14050, 14397,
    14781, 15196, 15650, 16165, 16751, 17445, 18302, 19428, 20976, 23677};
// Each value belongs to the percentage at the same position in kSleepPercents: a score of 51 stops
// at 52, the tenth value, and gives 10.
constexpr double kSleepThresholds[] = {32, 37, 41, 43, 45, 47, 48, 49, 50, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62,
                                       63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82,
                                       83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100};
// Must have as many values as kSleepThresholds, because tableOf takes its count from the
// thresholds and would read past a shorter list.
constexpr double kSleepPercents[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21,
                                     23, 24, 25, 27, 29, 30, 32, 34, 36, 37, 39, 42, 44, 46, 48, 51, 53, 56, 58, 61,
                                     64, 66, 69, 72, 74, 76, 79, 81, 84, 86, 89, 91, 93, 94, 96, 97, 98, 100};

// Without `percents` the percentage is the position counted from 1, so a list of 100 thresholds
// gets 1 to 100.
template <size_t N>
KVStandardModel::Table tableOf(const double (&thresholds)[N], const double* percents) {
  KVStandardModel::Table table(2);
  for (size_t i = 0; i < N; ++i) {
    table[0].push_back(thresholds[i]);
    table[1].push_back(percents ? percents[i] : static_cast<double>(i + 1));
  }
  return table;
}

// An element read as an integer; a fraction is cut, and a value past the range stays
// at its end rather than being undefined.
int64_t integerOf(double value) {
  // Has to come first: comparisons with NaN are false, so it would slip past both range tests into
  // a cast that is undefined for it.
  if (std::isnan(value)) return 0;
  // The limit lies a little below 2^63, so whatever passes both tests fits the cast.
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace

// Makes a fresh row at each call and does not touch the held one.
KVStandardModel KVDayDetailSuggestPercentDispose::builtInStandardModel() {
  KVStandardModel row;
  row.setCalory(tableOf(kCaloryThresholds, nullptr));
  row.setStep(tableOf(kStepThresholds, nullptr));
  row.setSleep(tableOf(kSleepThresholds, kSleepPercents));
  return row;
}

std::optional<KVStandardModel::Table> KVDayDetailSuggestPercentDispose::getDayDetailExceedPercentDataModelWithType(
    int64_t type) {
  scale::detail::DayDetailState& state = scale::detail::dayDetailState();
  // The lock also covers the first read, so two early requests cannot both load the row; others
  // that need this state wait meanwhile.
  std::lock_guard lock(state.mutex);
  if (!state.standard) {
    // A stored row counts even with unreadable columns: those give no table. A file that
    // cannot be read gives the built-in tables, as a missing row does.
    auto stored = foundation::ModelStore<KVStandardModel>::searchSingleWithWhere({}, {{"rowid"}});
    state.standard = stored.ok() && stored.value() ? std::move(*stored.value()) : builtInStandardModel();
  }
  // The type is looked at only after the row is in place, so an unknown type still triggers the
  // first read.
  switch (type) {
    case KVExceedPercentTypeCalory:
      return state.standard->calory();
    case KVExceedPercentTypeStep:
      return state.standard->step();
    case KVExceedPercentTypeSleep:
      return state.standard->sleep();
    default:
      return std::nullopt;
  }
}

int64_t KVDayDetailSuggestPercentDispose::exceedPercentInTable(const std::optional<KVStandardModel::Table>& table,
                                                               int64_t number) {
  // These checks make the positions used below valid in both lists; a stored table of another
  // shape answers 0.
  if (!table || table->size() != 2) return 0;
  const std::vector<double>& thresholds = (*table)[0];
  const std::vector<double>& percents = (*table)[1];
  if (thresholds.empty() || thresholds.size() != percents.size()) return 0;
  for (size_t i = 0; i < thresholds.size(); ++i) {
    // The fraction is cut before comparing: a threshold of 52.9 counts as 52 and is not enough for
    // 53.
    if (integerOf(thresholds[i]) >= number) return integerOf(percents[i]);
  }
  return 0;
}

int64_t KVDayDetailSuggestPercentDispose::getExceedPercentWithNumberWithType(int64_t number, int64_t type) {
  // An unknown type yields no table, which the lookup turns into 0.
  return exceedPercentInTable(getDayDetailExceedPercentDataModelWithType(type), number);
}
