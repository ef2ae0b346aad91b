// Feeds arbitrary bytes, read as JSON, to a comparison row of the goal card and on to
// its sentence: the first 8 bytes are today's value, the rest the row. Checks that a row
// the mapper takes always gives a sentence that is empty or holds the factor's text,
// highlighted where it first occurs, and that rows of no positive unit are never picked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "screens/home/KVGoalEncourageRule.h"
#include "support/FuzzCheck.h"
#include "ui/style/KVAppFonts.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint64_t value = 0;
  std::memcpy(&value, data, 8);
  const base::json dictionary = base::parseJson(std::string(reinterpret_cast<const char*>(data) + 8, size - 8));
  auto row = KVGoalEncourageStep::initWithDictionary(dictionary);
  if (!row.ok()) return 0;
  KVGoalEncourageRule::caculateWithValue(row.value(), value);
  const std::string number = KVGoalEncourageRule::TOString(row.value().x());
  check(!number.empty());
  const auto sentence = KVGoalEncourageRule::contentOfEncourage(row.value());
  if (!sentence.string().empty()) {
    const auto at = sentence.rangeOfString(number);
    check(at.has_value());
    check(sentence.attributesAt(at->location).value().font == KVAppFonts::avenirNextCondensedDemiBoldOfScaledSize(24));
  }
  auto picked = KVGoalEncourageRule::pickFrom(std::vector<KVGoalEncourageStep>{row.value()}, value);
  check(picked.has_value() == (row.value().unit().value_or(0) > 0));
  return 0;
}
