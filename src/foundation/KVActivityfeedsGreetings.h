#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "base/Result.h"
#include "foundation/KVBaseModel.h"

// A greeting of the home timeline from the cloud's settings, with the span
// in which it applies (seconds since 1970 as decimal texts). Table
// "KVActivityfeedsGreetings", rows by row id. A row applies strictly after
// its start and strictly before its end; a time that is not a whole decimal
// number never applies, so neither does a row whose end is not after its start.
class KVActivityfeedsGreetings final : public KVBaseModel {
 public:
  static std::string getTableName() { return "KVActivityfeedsGreetings"; }
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }

  // The row mapped from one item of the cloud's list, or the mapper's error.
  static base::Result<KVActivityfeedsGreetings> initWithDictionary(const base::json& dictionary);
  static base::Result<std::vector<KVActivityfeedsGreetings>> searchAll();
  // The title of the first stored row that applies now (the platform clock's
  // second); nothing when none does or the table cannot be read.
  static std::optional<std::string> OnlineGreetings();

  // A stored time: an optional minus and decimal digits only, within 64 bits.
  static std::optional<int64_t> secondsFromText(const std::string& text);
  bool isValidAt(int64_t now) const;

  const std::optional<std::string>& title() const { return title_; }
  const std::optional<std::string>& starttime() const { return starttime_; }
  const std::optional<std::string>& endtime() const { return endtime_; }

 private:
  std::optional<std::string> title_;
  std::optional<std::string> starttime_;
  std::optional<std::string> endtime_;
};
