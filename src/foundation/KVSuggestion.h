#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "base/Result.h"
#include "foundation/KVBaseModel.h"

// The kinds of day-detail advice.
enum KVSuggestionType : int64_t {
  KVSuggestionTypeBadSleep = 0,
  KVSuggestionTypeCalory = 1,
  KVSuggestionTypeStep = 2,
  KVSuggestionTypeSleep = 3,
};

// One day-detail advice text from the cloud's settings or the built-in
// defaults. Table "KVSuggestion", rows by row id. Bad-sleep advice answers one
// metric (1 too short, 2 too long, 3 late start, 4 long awake, 5 little deep
// sleep); the other kinds carry metric 0.
class KVSuggestion final : public KVBaseModel {
 public:
  static std::string getTableName() { return "KVSuggestion"; }
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }

  // The row mapped from a dictionary (numbers may come as decimal texts, as
  // "isLoad" "0" does), or the mapper's error.
  static base::Result<KVSuggestion> initWithDictionary(const base::json& dictionary);
  // In storage order.
  static base::Result<std::vector<KVSuggestion>> searchAll();

  const std::optional<std::string>& title() const { return title_; }
  const std::optional<std::string>& content() const { return content_; }
  const std::optional<int64_t>& type() const { return type_; }
  const std::optional<int64_t>& metricType() const { return metricType_; }
  // The interface language code the row was stored in.
  const std::optional<uint64_t>& languageType() const { return languageType_; }
  // Already given out in the current round of picks.
  const std::optional<bool>& isLoad() const { return isLoad_; }
  void setIsLoad(bool loaded) { isLoad_ = loaded; }

 private:
  std::optional<std::string> title_;
  std::optional<std::string> content_;
  std::optional<int64_t> type_;
  std::optional<int64_t> metricType_;
  std::optional<uint64_t> languageType_;
  std::optional<bool> isLoad_;
};
