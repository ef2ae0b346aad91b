#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "base/Result.h"
#include "foundation/KVBaseModel.h"

// The unit setting of a user: KVDistanceUnit, KVWeightUnit, KVHeightUnit
// codes; -1 when the server had no unit entry. Rows of "UserSettingUnit".
class KVUserSettingUnit : public KVBaseModel {
 public:
  static std::string getTableName() { return "UserSettingUnit"; }
  static std::string getPrimaryKey() { return "rowid"; }
  static std::shared_ptr<foundation::ModelDatabase> getUsingDatabase() { return KVBaseModel::getUsingDatabase(); }
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }

  // Unset fields read 0.
  int64_t distance() const { return distance_.value_or(0); }
  void setDistance(int64_t v) { distance_ = v; }
  int64_t weight() const { return weight_.value_or(0); }
  void setWeight(int64_t v) { weight_ = v; }
  int64_t height() const { return height_.value_or(0); }
  void setHeight(int64_t v) { height_ = v; }

 private:
  std::optional<int64_t> distance_;
  std::optional<int64_t> weight_;
  std::optional<int64_t> height_;
};

// The goal setting of a user: daily steps, daily kcal and the headline goal
// (KVGoalType); -1 when the server had no goal entry. Rows of "UserSettingGoal".
class KVUserSettingGoal : public KVBaseModel {
 public:
  static std::string getTableName() { return "UserSettingGoal"; }
  static std::string getPrimaryKey() { return "rowid"; }
  static std::shared_ptr<foundation::ModelDatabase> getUsingDatabase() { return KVBaseModel::getUsingDatabase(); }
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }

  int64_t step() const { return step_.value_or(0); }
  void setStep(int64_t v) { step_ = v; }
  int64_t consumption() const { return consumption_.value_or(0); }
  void setConsumption(int64_t v) { consumption_ = v; }
  int64_t showType() const { return showType_.value_or(0); }
  void setShowType(int64_t v) { showType_ = v; }

 private:
  std::optional<int64_t> step_;
  std::optional<int64_t> consumption_;
  std::optional<int64_t> showType_;
};

// The settings row of a user in "UserSetting" (primary key "userID"): the
// unit and goal settings, each a row of its own table referenced by row id
// from the columns "unit" and "goal". One row per user, in the database of
// the user that is current when it is opened.
class KVUserSetting : public KVBaseModel {
 public:
  static std::string getTableName() { return "UserSetting"; }
  static std::string getPrimaryKey() { return "userID"; }
  static std::shared_ptr<foundation::ModelDatabase> getUsingDatabase() { return KVBaseModel::getUsingDatabase(); }
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }

  // The current user's row (the profile's user id), read from the database on
  // every call; a new empty row (not saved, no unit, no goal) when there is
  // none or it cannot be read.
  static KVUserSetting shareInstance();
  // The row of `userID`, with its unit and goal rows; nothing when none.
  [[nodiscard]] static base::Result<std::optional<KVUserSetting>> settingOfUser(const std::string& userID);
  // Maps {"unit": {...}, "goal": {...}, "userID": text}; member values may be
  // decimal texts. A value of the wrong kind is an error naming its key.
  [[nodiscard]] static base::Result<KVUserSetting> initWithDictionary(const base::json& dictionary);
  // Makes the profile read its unit codes from the current user's row.
  static void registerUnitSettingsReader();

  // Saves the unit and goal rows, then this row, replacing the user's earlier
  // row. Nested rows reuse the row ids the stored row references, and a
  // nested row this object lacks is deleted, so replacing leaves no orphans.
  [[nodiscard]] base::Status saveToDB();

  const std::optional<KVUserSettingUnit>& unit() const { return unit_; }
  void setUnit(std::optional<KVUserSettingUnit> unit) { unit_ = std::move(unit); }
  const std::optional<KVUserSettingGoal>& goal() const { return goal_; }
  void setGoal(std::optional<KVUserSettingGoal> goal) { goal_ = std::move(goal); }
  std::string userID() const { return userID_.value_or(""); }
  void setUserID(const std::string& userID) { userID_ = userID; }

  // {"unit": {...}, "goal": {...}, "userID": ...} of what is set.
  base::json dictionary() const;

 private:
  std::optional<std::string> userID_;
  std::optional<int64_t> unitRef_;  // row id in "UserSettingUnit"
  std::optional<int64_t> goalRef_;  // row id in "UserSettingGoal"
  std::optional<KVUserSettingUnit> unit_;
  std::optional<KVUserSettingGoal> goal_;
};
