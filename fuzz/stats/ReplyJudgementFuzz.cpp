// Feeds arbitrary reply bodies to the statistics client's reply judgement.
// Every body must give one of its three codes, fill the output only as that
// code allows, and give the same answer a second time.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "stats/RvANetworkUtils.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  base::json output = base::json::object();
  RvStatResultCode code = RvANetworkUtils::judgeReply(body, output);
  if (!output.is_object()) std::abort();
  switch (code) {
    case kRvStatResultSuccess:
      break;
    case kRvStatResultRefused:
      // A refusal is a non-empty dictionary, copied whole.
      if (output.empty()) std::abort();
      break;
    case kRvStatResultNotJsonObject:
      if (!output.empty()) std::abort();
      break;
    default:
      std::abort();
  }
  base::json again = base::json::object();
  if (RvANetworkUtils::judgeReply(body, again) != code || again != output) std::abort();
  return 0;
}
