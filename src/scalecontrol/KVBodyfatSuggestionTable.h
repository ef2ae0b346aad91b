#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/KVBaseModel.h"
#include "scale/KVBodyfatSuggestion.h"

// The local table "KVBodyfatSuggestion" of the user's "data.s3db": the
// body-fat advice rows the application settings deliver, one column per
// field of KVBodyfatSuggestion.
class KVBodyfatSuggestionTable : public KVBaseModel {
 public:
  static std::string getTableName() { return KVBodyfatSuggestion::getTableName(); }
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }

  // Installs the advice lists' query over this table (start-up). The lists
  // ask by language and by whether the value holds a comma; the condition
  // is read into those two facts and run with bound values, and a condition
  // of any other shape finds no rows.
  static void registerAtStartUp();
  // The installed query: the rows for one of the lists' two conditions.
  static std::vector<KVBodyfatSuggestion> rowsForCondition(const std::string& where);
  // The rows of one language whose value does (or does not) hold a comma,
  // in storage order.
  static std::vector<KVBodyfatSuggestion> rowsOfLanguage(uint64_t languageType, bool withComma);
  // Appends rows (tests and the settings fetch); false when a write fails.
  static bool insertRows(const std::vector<KVBodyfatSuggestion>& rows);
  // The table becomes exactly `rows`, in one transaction: false, and the
  // table as it was, when a write fails.
  static bool replaceRows(const std::vector<KVBodyfatSuggestion>& rows);

 private:
  static KVBodyfatSuggestionTable rowOf(const KVBodyfatSuggestion& s);

  std::optional<std::string> metric_;
  std::optional<std::string> value_;
  std::optional<std::string> suggestionId_;
  std::optional<std::string> suggestionV_;
  std::optional<std::string> title_;
  std::optional<std::string> content_;
  std::optional<uint64_t> languageType_;
  std::optional<int64_t> selectedIndex_;
  std::optional<bool> isLoad_;
};
