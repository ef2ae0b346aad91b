#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "base/Random.h"
#include "scale/ScaleEnvironment.h"

namespace tarlin::test {

// A fixed world for the scale's computations: a pinned "now" in Asia/Shanghai, texts that
// show their table and key, chosen language codes and weight unit, a pinned random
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
  static constexpr uint64_t kRandomSeed = 143;
  base::Random::Pin randomPin{kRandomSeed};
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
    env.log = [this](const std::string& line) { logs.push_back(line); };
    scale::installEnvironment(std::move(env));
  }
};

}  // namespace tarlin::test
