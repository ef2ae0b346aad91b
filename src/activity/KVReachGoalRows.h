#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"
#include "foundation/ModelDatabase.h"

// One change of a goal's reached state: `isReach` began at `date`. Rows of
// the current user's "data.s3db", primary key "date", kept as local-time
// text "yyyy-MM-dd HH:mm" (fixed width, so the texts sort in time order); an
// absent date is written as "", and a text that is no such date reads as
// absent. Not KVBaseModel rows: each class keeps its own handle on the
// database, opened again whenever the current user's path changes.
class KVReachGoalRow : public foundation::DbObject {
 public:
  bool propertyIsOptional(const std::string&) const override { return true; }

  // "yyyy-MM-dd HH:mm" of `date` in the phone's zone.
  static std::string dateText(base::Date date);
  // The moment of a stored text; nothing for "" or any text dateText would
  // not have written (another width, unpadded fields, out-of-range values).
  static std::optional<base::Date> dateFromText(const std::string& text);

  const std::optional<base::Date>& date() const { return date_; }
  void setDate(std::optional<base::Date> date) { date_ = date; }
  bool isReach() const { return isReach_.value_or(false); }
  void setIsReach(bool reach) { isReach_ = reach; }

 protected:
  static std::vector<foundation::ModelColumn> makeColumns();

 private:
  std::optional<base::Date> date_;
  std::optional<bool> isReach_;
};

// Table "stepReachGoal".
class KVStepReachGoal final : public KVReachGoalRow {
 public:
  static std::string getTableName() { return "stepReachGoal"; }
  static std::string getPrimaryKey() { return "date"; }
  // The handle on the current user's database; null when it cannot be opened.
  static std::shared_ptr<foundation::ModelDatabase> getUsingDatabase();
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }
  // Tests: forgets the handle.
  static void resetForTesting();
};

// Table "burnReachGoal".
class KVBurnReachGoal final : public KVReachGoalRow {
 public:
  static std::string getTableName() { return "burnReachGoal"; }
  static std::string getPrimaryKey() { return "date"; }
  static std::shared_ptr<foundation::ModelDatabase> getUsingDatabase();
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }
  static void resetForTesting();
};
