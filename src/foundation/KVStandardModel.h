#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/KVBaseModel.h"

// The one row of reference values for the day-detail comparisons (filled
// from the application settings of the cloud). Each column is a table: two
// lists, the thresholds and, at the same positions, the percentages of users
// at or below them. A stored value of another shape reads as no table.
class KVStandardModel : public KVBaseModel {
 public:
  using Table = std::vector<std::vector<double>>;
  static std::string getTableName();
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override;

  // The row whose row id is 1, or a new unsaved object with no arrays.
  static KVStandardModel shareInstance();

  const std::optional<Table>& calory() const { return calory_; }
  void setCalory(std::optional<Table> v) { calory_ = std::move(v); }
  const std::optional<Table>& sleep() const { return sleep_; }
  void setSleep(std::optional<Table> v) { sleep_ = std::move(v); }
  const std::optional<Table>& step() const { return step_; }
  void setStep(std::optional<Table> v) { step_ = std::move(v); }

 private:
  std::optional<Table> calory_;
  std::optional<Table> sleep_;
  std::optional<Table> step_;
};
