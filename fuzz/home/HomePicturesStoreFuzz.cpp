// Feeds arbitrary bytes, read as JSON, to the decoder of the home pictures'
// stored list (one archive per entry). Checks that no list yields more
// entries than it has archives and that what decodes archives back to the
// same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "screens/home/KVStatusImageConfig.h"
#include "support/FuzzCheck.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const base::json stored = base::parseJson(std::string(reinterpret_cast<const char*>(data), size));
  const auto items = KVStatusImageConfig::unarchiveItems(stored);
  check(items.size() <= (stored.is_array() ? stored.size() : 0));
  const base::json again = KVStatusImageConfig::archiveItems(items);
  const auto decoded = KVStatusImageConfig::unarchiveItems(again);
  check(decoded.size() == items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    check(decoded[i].itemID == items[i].itemID && decoded[i].url == items[i].url &&
          decoded[i].startTime == items[i].startTime && decoded[i].expireTime == items[i].expireTime);
  }
  return 0;
}
