// Resolver reply bytes through the reply judgement into a stored host list
// (written and read back as JSON text, as the preference store keeps it) and
// then many host choices on both network kinds. A list is kept only from a
// successful, non-empty reply; every choice is a non-empty text of the
// section's list at the position it took, and positions stay in range.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/Json.h"
#include "base/JsonParse.h"
#include "push/DLSmartHost.h"
#include "push/RvPushNetWorkBaseUtils.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

void choose(const base::json& hosts, bool wifi) {
  int32_t position = 0;
  const base::json* app = nullptr;
  if (hosts.is_object()) {
    auto section = hosts.find(wifi ? "wifi" : "wap");
    if (section != hosts.end() && section->is_object()) {
      auto list = section->find("app");
      if (list != section->end() && list->is_array()) app = &*list;
    }
  }
  for (int i = 0; i < 8; ++i) {
    int32_t before = position;
    auto host = DLSmartHost::hostFromList(hosts, wifi, position);
    if (!app || app->empty()) {
      if (host || position != before) std::abort();
      continue;
    }
    int32_t taken = static_cast<size_t>(before) >= app->size() ? 0 : before;
    if (position != taken + 1 || static_cast<size_t>(position) > app->size()) std::abort();
    const base::json& entry = (*app)[static_cast<size_t>(taken)];
    bool usable = entry.is_string() && !entry.get_ref<const std::string&>().empty();
    if (usable != host.has_value()) std::abort();
    if (host && *host != entry.get_ref<const std::string&>()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  base::json output = base::json::object();
  RvPushResultCode code = RvPushNetWorkBaseUtils::judgeReply(body, output);
  if (!output.is_object()) std::abort();
  if (code != kRvPushResultSuccess || output.empty()) return 0;

  base::json stored = base::parseJson(output.dump());
  if (stored != output) std::abort();
  choose(stored, true);
  choose(stored, false);
  return 0;
}
