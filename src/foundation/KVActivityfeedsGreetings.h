#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "base/Result.h"
#include "foundation/KVBaseModel.h"

// A greeting of the home timeline from the cloud's settings, with the span
// in which it applies (seconds since 1970 as decimal texts). Table
// "KVActivityfeedsGreetings", rows by row id.
class KVActivityfeedsGreetings final : public KVBaseModel {
 public:
  static std::string getTableName() { return "KVActivityfeedsGreetings"; }
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }

  // The row mapped from one item of the cloud's list, or the mapper's error.
  static base::Result<KVActivityfeedsGreetings> initWithDictionary(const base::json& dictionary);
  static base::Result<std::vector<KVActivityfeedsGreetings>> searchAll();

  const std::optional<std::string>& title() const { return title_; }
  const std::optional<std::string>& starttime() const { return starttime_; }
  const std::optional<std::string>& endtime() const { return endtime_; }

 private:
  std::optional<std::string> title_;
  std::optional<std::string> starttime_;
  std::optional<std::string> endtime_;
};
