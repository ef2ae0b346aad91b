#pragma once

#include <memory>
#include <string>
#include <vector>

#include "banddata/KVDayGoalSource.h"
#include "base/Date.h"
#include "support/TestSupport.h"

namespace tarlin::test {

// A temp home with a signed-in user and every shared object of the band data
// and the foundation back at its start: the stores, profile, database
// handles and goal source forgotten.
class BandDataHome : public TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;

  void signIn(const std::string& userId);
  std::string documents() const;
  std::string databasePath() const;
  // The local midnight of a "yyyy-MM-dd" day.
  static base::Date day(const std::string& text);
  // `day` at hh:mm.
  static base::Date at(const std::string& text, int hour, int minute);
};

// Goals a test sets by hand.
class FixedGoals : public KVDayGoalSource {
 public:
  FixedGoals(int64_t steps, int64_t calories) : steps_(steps), calories_(calories) {}
  int64_t stepGoalOnDate(base::Date) override { return steps_; }
  int64_t consumptionGoalOnDate(base::Date) override { return calories_; }
  void updateStepGoalOnDate(int64_t goal, base::Date) override { steps_ = goal; }

 private:
  int64_t steps_;
  int64_t calories_;
};

// Runs SQL on the database file through a connection of its own, as another
// part of the application (or a fault) would.
void execOnFile(const std::string& path, const std::string& sql);

}  // namespace tarlin::test
