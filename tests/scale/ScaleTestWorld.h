#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "scale/ScaleEnvironment.h"

namespace tarlin::test {

// A fixed world for the scale's computations: a pinned "now" in Asia/Shanghai, texts that
// show their table and key, chosen language codes and weight unit, a scripted random
// source and captured log lines. Restores the defaults when it goes.
class ScaleTestWorld {
 public:
  // 2026-03-02 08:00:00 in Asia/Shanghai.
  static constexpr double kNow = 1772409600;

  ScaleTestWorld() {
    base::Calendar::setDefaultTimeZone("Asia/Shanghai");
    install();
  }
  ~ScaleTestWorld() { scale::resetEnvironment(); }
  ScaleTestWorld(const ScaleTestWorld&) = delete;
  ScaleTestWorld& operator=(const ScaleTestWorld&) = delete;

  double now = kNow;
  int64_t appLanguage = 2;
  int64_t family = 0;
  KVWeightUnit weightUnit = KVWeightUnit::kilogram;
  // Answers of the random source, used in turn; when they run out, 0.
  std::vector<uint64_t> randomAnswers;
  std::vector<uint64_t> randomCounts;  // the counts the random source was asked for
  std::vector<std::string> logs;

  bool logged(const std::string& line) const {
    for (const auto& l : logs) {
      if (l == line) return true;
    }
    return false;
  }

  static base::Date local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    base::DateComponents c;
    c.year = y;
    c.month = mo;
    c.day = d;
    c.hour = h;
    c.minute = mi;
    c.second = s;
    return base::Calendar::dateFromComponents(c).value();
  }

 private:
  void install() {
    scale::Environment env;
    env.now = [this] { return base::Date{now}; };
    env.localized = [](const std::string& key, const std::string& table) { return table + ":" + key; };
    env.appLanguage = [this] { return appLanguage; };
    env.familyLanguageType = [this] { return family; };
    env.userWeightUnit = [this] { return weightUnit; };
    env.randomIndex = [this](uint64_t count) {
      randomCounts.push_back(count);
      if (next_ >= randomAnswers.size()) return uint64_t{0};
      return randomAnswers[next_++];
    };
    env.log = [this](const std::string& line) { logs.push_back(line); };
    scale::installEnvironment(std::move(env));
  }

  size_t next_ = 0;
};

}  // namespace tarlin::test
