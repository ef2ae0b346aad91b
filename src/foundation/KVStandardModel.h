#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/KVBaseModel.h"

// The one row of reference values for the day-detail comparisons (filled
// from the application settings of the cloud).
class KVStandardModel : public KVBaseModel {
 public:
  static std::string getTableName();
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override;

  // The row whose row id is 1, or a new unsaved object with no arrays.
  static KVStandardModel shareInstance();

  const std::optional<std::vector<double>>& calory() const { return calory_; }
  void setCalory(std::optional<std::vector<double>> v) { calory_ = std::move(v); }
  const std::optional<std::vector<double>>& sleep() const { return sleep_; }
  void setSleep(std::optional<std::vector<double>> v) { sleep_ = std::move(v); }
  const std::optional<std::vector<double>>& step() const { return step_; }
  void setStep(std::optional<std::vector<double>> v) { step_ = std::move(v); }

 private:
  std::optional<std::vector<double>> calory_;
  std::optional<std::vector<double>> sleep_;
  std::optional<std::vector<double>> step_;
};
