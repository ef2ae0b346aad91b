/*
 * Turns day and week figures into a text key by fixed thresholds, then looks the sentence up in
 * one table. The public getters pass the result of a static key picker to the lookup, so the
 * choice can be examined apart from the wording. Day keys are gathered as candidates and one is
 * drawn, while week keys come from the first rule that matches.
 */
#include "activity/KVDettailShareText.h"

#include <vector>

#include "base/Localization.h"
#include "base/Random.h"

namespace {

std::string byParity(const char* even, const char* odd) { return base::Random::next() % 2 == 0 ? even : odd; }

std::string byRemainder(const char* zero, const char* one, const char* two) {
  switch (base::Random::next() % 3) {
    case 0:
      return zero;
    case 1:
      return one;
    default:
      return two;
  }
}

// An exact count is needed: 1024 gives a key, while 1025 gives null and leaves the choice to the
// general rules.
const char* specialKey(int64_t steps) {
  switch (steps) {
    case 214:
      return "dayDetail_steps_214";
    case 502:
      return "dayDetail_steps_502";
    case 816:
      return "dayDetail_steps_816";
    case 818:
      return "dayDetail_steps_818";
    case 888:
      return "dayDetail_steps_888";
    case 1024:
      return "dayDetail_steps_1024";
    case 1111:
      return "dayDetail_steps_1111";
    case 1234:
      return "dayDetail_steps_1234";
    case 1314:
      return "dayDetail_steps_1314";
    case 2222:
      return "dayDetail_steps_2222_2";
    case 10000:
      return "dayDetail_steps_10000";
    case 10010:
      return "dayDetail_steps_10010";
    case 10086:
      return "dayDetail_steps_10086";
    case 22222:
      return "dayDetail_steps_22222";
    default:
      return nullptr;
  }
}

}  // namespace

KVDettailShareText& KVDettailShareText::shareText() {
  static auto* instance = new KVDettailShareText;
  return *instance;
}

std::string KVDettailShareText::textOf(const std::string& key) {
  return base::localizedWithDefault(key, kShareTextTable, "");
}

std::string KVDettailShareText::dayKey(int64_t S, int64_t G, int64_t D, int64_t B, int64_t W) {
  // The text is looked up before the key is accepted, because a key absent from the table reads as
  // empty; such a count falls through to the candidates below.
  if (const char* special = specialKey(S); special && !textOf(special).empty()) return special;
  std::vector<std::string> candidates;
  // Several rules can hold at once. With S 12000, G 10000, D 280, B 130 and W 400 the list gets a
  // target key, the afterTwo key and a lessThanFive key, and the last draw picks one of the three.
  if (S >= G) candidates.push_back(byParity("dayDetail_steps_target_1", "dayDetail_steps_target_2"));
  if (S == 0) candidates.push_back("dayDetail_steps_0");
  // A zero W or D is kept out of the low rules, so 0 minutes is not taken for an early wake or a
  // short night.
  if (W <= 360 && W != 0) candidates.push_back("dayDetail_sleep_beforeSix");
  if (W >= 600) candidates.push_back("dayDetail_sleep_afterTen");
  if (B <= -60) candidates.push_back(byParity("dayDetail_sleep_beforeEleven_1", "dayDetail_sleep_beforeEleven_2"));
  if (B >= 120) candidates.push_back("dayDetail_sleep_afterTwo");
  if (D >= 600) {
    candidates.push_back(
        byRemainder("dayDetail_sleep_moreThanTen_1", "dayDetail_sleep_moreThanTen_2", "dayDetail_sleep_moreThanTen_3"));
  }
  if (D <= 300 && D != 0) {
    candidates.push_back(byRemainder("dayDetail_sleep_lessThanFive_1", "dayDetail_sleep_lessThanFive_2",
                                     "dayDetail_sleep_lessThanFive_3"));
  }
  if (candidates.empty()) candidates.push_back("dayDetail_steps_default");
  return candidates[base::Random::next() % candidates.size()];
}

std::string KVDettailShareText::weekStepsKey(int64_t N) {
  if (N == 7) return byParity("weekDetail_steps_target7_1", "weekDetail_steps_target7_2");
  if (N == 0) return "weekDetail_steps_target0";
  return "weekDetail_steps_default";
}

// The order decides: with A 450, L -20 and F 430 the answer is the beforeZero key, though F alone
// would lead to a default one. An A of 0 skips the short-sleep rule and goes on to L and F.
std::string KVDettailShareText::weekSleepKey(int64_t A, int64_t F, int64_t L) {
  if (A <= 300 && A != 0) {
    return byRemainder("weekDetail_sleep_lessThanFive_1", "weekDetail_sleep_lessThanFive_2",
                       "weekDetail_sleep_lessThanFive_3");
  }
  if (A >= 600) return byParity("weekDetail_sleep_moreThanTen_2", "weekDetail_sleep_moreThanTen_3");
  if (L <= 0) return "weekDetail_sleep_beforeZero_1";
  if (F > 420)
    return byRemainder("weekDetail_sleep_default_1", "weekDetail_sleep_default_2", "weekDetail_sleep_default_3");
  return "weekDetail_sleep_beforeSeven";
}

std::string KVDettailShareText::getDayTextWithStepsNumStepTargetSleepNumSleepTimeWakeTime(
    int64_t stepsNum, int64_t stepTarget, int64_t sleepNum, int64_t sleepTime, int64_t wakeTime) const {
  return textOf(dayKey(stepsNum, stepTarget, sleepNum, sleepTime, wakeTime));
}

std::string KVDettailShareText::getWeekStepsTextWithGoalDays(int64_t goalDays) const {
  return textOf(weekStepsKey(goalDays));
}

std::string KVDettailShareText::getWeekSleepTextWithAverageSleepNumFirstWakeLastSleep(int64_t averageSleepNum,
                                                                                      int64_t firstWake,
                                                                                      int64_t lastSleep) const {
  return textOf(weekSleepKey(averageSleepNum, firstWake, lastSleep));
}
