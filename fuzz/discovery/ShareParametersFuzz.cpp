// Feeds arbitrary bytes as the share parameters an outside service's page
// sends, and as the Base64 of its share icon.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "discovery/KVDiscoveryUtility.h"
#include "platform/Console.h"
#include "platform/graphics/Image.h"
#include "support/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::ConsoleCapture quiet = platform::Console::capture();
  static const std::set<std::string> kKeys = {"title", "url", "content", "topic", "showDialog", "icon"};
  for (const auto& [key, value] : KVDiscoveryUtility::shareItmeFromString(bytes)) {
    check(kKeys.count(key) == 1);
    // Every value is a part of the text (the address less its "url=" marks).
    check(value.size() <= bytes.size());
  }
  if (auto image = KVDiscoveryUtility::decodeImageFromBase64String(bytes)) {
    check(image->pixelWidth() > 0 && image->pixelHeight() > 0);
  }
  return 0;
}
