// Feeds arbitrary bytes to the percentile lookup as a stored reference table: the first 8
// bytes are the value looked up, the rest the column's text as the database holds it.
// Checks that a text the column refuses gives no table and the answer 0, that any answer
// is 0 or the percentage at the first threshold at or above the value, and that the
// built-in tables answer within 0 to 100.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "foundation/KVStandardModel.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "support/FuzzCheck.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

using Dispose = KVDayDetailSuggestPercentDispose;

// An element as a whole number, ends of the range kept (no overflowing cast).
int64_t whole(double v) {
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int64_t value = 0;
  if (size >= sizeof(value)) {
    std::memcpy(&value, data, sizeof(value));
    data += sizeof(value);
    size -= sizeof(value);
  }
  const std::string text(reinterpret_cast<const char*>(data), size);

  KVStandardModel row;
  const base::json parsed = base::parseJson(text);
  const bool taken = row.mergeFromDictionary({{"step", parsed}}).ok();
  if (!taken) check(!row.step().has_value());
  const int64_t answer = Dispose::exceedPercentInTable(row.step(), value);
  if (answer != 0) {
    check(row.step().has_value() && row.step()->size() == 2);
    const auto& thresholds = (*row.step())[0];
    const auto& percents = (*row.step())[1];
    check(thresholds.size() == percents.size());
    bool found = false;
    for (size_t i = 0; i < thresholds.size() && !found; ++i) {
      if (whole(thresholds[i]) >= value) {
        found = true;
        check(whole(percents[i]) == answer);
      }
    }
    check(found);
  }

  const KVStandardModel builtIn = Dispose::builtInStandardModel();
  for (const auto& table : {builtIn.step(), builtIn.calory(), builtIn.sleep()}) {
    const int64_t share = Dispose::exceedPercentInTable(table, value);
    check(share >= 0 && share <= 100);
  }
  return 0;
}
