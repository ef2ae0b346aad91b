// Feeds arbitrary bytes, read as JSON, to the parser of the home pictures'
// list reply. Checks that no list yields more entries than it has elements,
// that every entry survives its archive unchanged, and that the same reply
// parses to the same entries twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "screens/home/KVStatusImageConfig.h"
#include "support/FuzzCheck.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

bool same(const std::vector<KVStatusImageConfigItem>& a, const std::vector<KVStatusImageConfigItem>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].itemID != b[i].itemID || a[i].url != b[i].url || a[i].startTime != b[i].startTime ||
        a[i].expireTime != b[i].expireTime) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const base::json reply = base::parseJson(std::string(reinterpret_cast<const char*>(data), size));
  const auto items = KVStatusImageConfig::itemsFromReplyData(reply);
  check(items.size() <= (reply.is_array() ? reply.size() : 0));
  check(same(items, KVStatusImageConfig::itemsFromReplyData(reply)));
  check(same(items, KVStatusImageConfig::unarchiveItems(KVStatusImageConfig::archiveItems(items))));
  return 0;
}
