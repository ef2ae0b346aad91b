#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "base/Result.h"
#include "foundation/KVBaseModel.h"

// The comparison texts shown when a goal is reached, from the cloud's
// settings: one row per comparison ("%s" in the title takes the number).
// Never stored under its own name: KVGoalEncourageStep and
// KVGoalEncourageCalory are the two tables, each with these columns.
class KVGoalEncourage : public KVBaseModel {
 public:
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }

  const std::optional<std::string>& title() const { return title_; }
  // How much of the quantity (steps, kilocalories) makes one item.
  const std::optional<int32_t>& unit() const { return unit_; }
  // Illustrations, each a dictionary (the last one's "url" is shown).
  const std::optional<base::json>& pictures() const { return pictures_; }
  const std::optional<std::string>& startcolor() const { return startcolor_; }
  const std::optional<std::string>& endcolor() const { return endcolor_; }
  // Today's value divided by the unit; worked out on the phone, never stored.
  float x() const { return x_; }
  void setX(float x) { x_ = x; }
  // Takes an array of dictionaries, or null (unset); false for anything else.
  bool setPicturesFromJson(const base::json& value);

 private:
  std::optional<std::string> title_;
  std::optional<int32_t> unit_;
  std::optional<base::json> pictures_;  // an array of dictionaries
  std::optional<std::string> startcolor_;
  std::optional<std::string> endcolor_;
  float x_ = 0;
};

// Rows of a table of KVGoalEncourage's columns named after the class.
template <class Self>
class KVGoalEncourageTable : public KVGoalEncourage {
 public:
  // The row mapped from one item of the cloud's list, or the mapper's error
  // (an item that is no dictionary, a value of the wrong kind).
  static base::Result<Self> initWithDictionary(const base::json& dictionary) {
    Self row;
    if (base::Status mapped = row.mergeFromDictionary(dictionary); !mapped.ok()) return mapped.error();
    return row;
  }
  static base::Result<std::vector<Self>> searchAll() { return foundation::ModelStore<Self>::searchWithWhere(); }
};

class KVGoalEncourageStep final : public KVGoalEncourageTable<KVGoalEncourageStep> {
 public:
  static std::string getTableName() { return "KVGoalEncourageStep"; }
};

class KVGoalEncourageCalory final : public KVGoalEncourageTable<KVGoalEncourageCalory> {
 public:
  static std::string getTableName() { return "KVGoalEncourageCalory"; }
};
