#pragma once

#include <cstdint>
#include <string>

// The headline sentences of the day and week share cards, texts of the table
// "shareLoccalizable" picked by fixed thresholds and, where several fit, by
// draws of base::Random (evenness, or the remainder by 3, or an index). A key
// the table lacks reads as empty text. Times of day are minutes from the
// counted day's midnight (negative the evening before). Stateless; any thread.
class KVDettailShareText {
 public:
  static constexpr const char* kShareTextTable = "shareLoccalizable";

  static KVDettailShareText& shareText();

  // Special step counts first (their text, when the table has one), then one
  // of the candidates by steps against the goal, wake time, bedtime and
  // minutes asleep, else "dayDetail_steps_default".
  std::string getDayTextWithStepsNumStepTargetSleepNumSleepTimeWakeTime(int64_t stepsNum, int64_t stepTarget,
                                                                        int64_t sleepNum, int64_t sleepTime,
                                                                        int64_t wakeTime) const;
  std::string getWeekStepsTextWithGoalDays(int64_t goalDays) const;
  std::string getWeekSleepTextWithAverageSleepNumFirstWakeLastSleep(int64_t averageSleepNum, int64_t firstWake,
                                                                    int64_t lastSleep) const;

  // The key the day sentence takes (what the texts above are looked up by).
  static std::string dayKey(int64_t stepsNum, int64_t stepTarget, int64_t sleepNum, int64_t sleepTime,
                            int64_t wakeTime);
  static std::string weekStepsKey(int64_t goalDays);
  static std::string weekSleepKey(int64_t averageSleepNum, int64_t firstWake, int64_t lastSleep);
  static std::string textOf(const std::string& key);
};
