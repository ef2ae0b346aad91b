// Feeds arbitrary bytes to the property-list reader. Checks that whatever
// parses writes back and reads back as the same value (dates and data come
// back as their text), and that refusals carry a known code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/PropertyList.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::PropertyList;
  auto parsed = PropertyList::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) {
    const long code = parsed.error().code;
    if (code != PropertyList::kErrorMalformed && code != PropertyList::kErrorTooLarge) std::abort();
    return 0;
  }
  auto written = PropertyList::serialize(*parsed);
  if (!written) std::abort();
  auto again = PropertyList::parse(*written);
  if (!again || *again != *parsed) std::abort();
  return 0;
}
