#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "foundation/ModelDatabase.h"

// One row of the goal history: the goals in force from `date` on. Table
// "UserGoal" of the current user's "data.s3db", primary key "date", kept as
// the text "yyyy-MM-dd" in the phone's calendar and time zone (so the texts
// compare in date order). Not a KVBaseModel: it keeps its own handle on the
// database, opened again whenever the current user's path changes.
class KVUserGoal : public foundation::DbObject {
 public:
  static std::string getTableName() { return "UserGoal"; }
  static std::string getPrimaryKey() { return "date"; }
  // The handle on the current user's database; null when it cannot be opened.
  static std::shared_ptr<foundation::ModelDatabase> getUsingDatabase();
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }
  // Every field may be missing from a dictionary.
  bool propertyIsOptional(const std::string&) const override { return true; }
  // Tests: forgets the handle.
  static void resetForTesting();

  // "yyyy-MM-dd" of the day of `date`.
  static std::string dateText(base::Date date);
  // Ten characters read as "yyyy-MM-dd", others as "yyyy-M-d"; nothing for
  // the empty text or a text that is no date.
  static std::optional<base::Date> dateFromText(const std::string& text);

  const std::optional<base::Date>& date() const { return date_; }
  void setDate(std::optional<base::Date> date) { date_ = date; }
  int64_t goal() const { return goal_.value_or(0); }
  void setGoal(int64_t v) { goal_ = v; }
  int64_t consumptionGoal() const { return consumptionGoal_.value_or(0); }
  void setConsumptionGoal(int64_t v) { consumptionGoal_ = v; }
  int64_t defaultGoal() const { return defaultGoal_.value_or(0); }
  void setDefaultGoal(int64_t v) { defaultGoal_ = v; }

 private:
  std::optional<base::Date> date_;
  std::optional<int64_t> goal_;
  std::optional<int64_t> consumptionGoal_;
  std::optional<int64_t> defaultGoal_;
};
