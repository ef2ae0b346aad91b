// Feeds arbitrary bytes as an address an outside service's page navigates
// to: the escapes decoded, the command split off, its value and share
// parameters read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "discovery/KVDiscoveryUtility.h"
#include "discovery/KVServiceBridge.h"
#include "platform/Console.h"
#include "support/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::ConsoleCapture quiet = platform::Console::capture();
  const auto decoded = KVServiceBridge::decodedAddress(bytes);
  if (!decoded) return 0;
  check(decoded->size() <= bytes.size());
  const auto call = KVServiceBridge::callOf(*decoded);
  if (!call) return 0;
  check(call->address.find('?') == std::string::npos);
  check(!call->argument || !call->argument->empty());
  (void)KVServiceBridge::commandOf(call->address);
  if (auto value = KVServiceBridge::valueOf(call->argument)) check(value->find('=') == std::string::npos);
  if (call->argument) (void)KVDiscoveryUtility::shareItmeFromString(*call->argument);
  return 0;
}
