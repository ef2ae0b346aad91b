// Feeds arbitrary bytes to the router's query reader and its URL check.
// Checks that every key read comes from a piece of the query holding "=",
// that no key or value holds "&" and no value holds "=", and that reading
// the same query twice gives the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/KVDistributionCenter.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string query(reinterpret_cast<const char*>(data), size);
  const auto info = KVDistributionCenter::distributionInfoFromString(query);
  if (info != KVDistributionCenter::distributionInfoFromString(query)) std::abort();
  if (info.size() > query.size() + 1) std::abort();
  for (const auto& [key, value] : info) {
    if (key.find('&') != std::string::npos || value.find('&') != std::string::npos) std::abort();
    if (key.find('=') != std::string::npos || value.find('=') != std::string::npos) std::abort();
    if (query.find(key + "=" + value) == std::string::npos) std::abort();
  }
  // With no key window the route itself must end quietly whatever the URL.
  KVDistributionCenter::distributeToViewControllerWithUrl("tarlin://za.zev.iv.adivor?" + query);
  KVDistributionCenter::distributeToViewControllerWithUrl(query);
  return 0;
}
