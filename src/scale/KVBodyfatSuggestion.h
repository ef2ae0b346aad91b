#pragma once

#include <cstdint>
#include <string>

#include "base/Json.h"

// One body-fat advice row of the table "KVBodyfatSuggestion", as the server supplies it in
// the user's language.
class KVBodyfatSuggestion {
 public:
  std::string metric;
  std::string value;  // the pattern the advice applies to
  std::string suggestionId;
  std::string suggestionV;  // version
  std::string title;
  std::string content;
  uint64_t languageType = 0;  // application language code the row was stored for
  int64_t selectedIndex = 0;  // while choosing: the row's position in its in-memory list
  bool isLoad = false;        // given out in the current round

  static std::string getTableName();

  // Takes every entry whose key is a field name; numbers and texts convert into each other
  // ("isLoad" "0", "languageType" 2, "suggestionId" 12).
  static KVBodyfatSuggestion initWithDictionary(const base::json& dict);
};
