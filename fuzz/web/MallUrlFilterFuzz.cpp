// Feeds arbitrary bytes as an address a points-mall page is about to load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/FuzzCheck.h"
#include "web/CreditUrlFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const auto decision = CreditUrlFilter::decide(url);
  check(!(decision.loginLink && decision.command));
  if (decision.command) {
    // The word's first occurrence became "none"; nothing else changed.
    const size_t at = url.find(*decision.command);
    check(at != std::string_view::npos);
    check(decision.changedUrl.size() == url.size() - decision.command->size() + 4);
    check(decision.changedUrl.compare(0, at, url.substr(0, at)) == 0);
    check(decision.changedUrl.compare(at, 4, "none") == 0);
    // No earlier word of the table occurs anywhere in the address.
    for (const char* word : CreditUrlFilter::kCommandWords) {
      if (*decision.command == word) break;
      check(url.find(word) == std::string_view::npos);
    }
  } else {
    check(decision.changedUrl.empty());
  }
  return 0;
}
