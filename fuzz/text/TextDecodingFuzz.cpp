// Feeds arbitrary bytes to the URL, percent and hexadecimal decoders and to
// the JSON parser's depth limit, and checks what their callers rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Base64.h"
#include "base/Format.h"
#include "base/JsonParse.h"
#include "foundation/NSStringHex.h"
#include "foundation/NSStringURLCoder.h"
#include "support/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Decoding never makes a text longer; a text without "%" comes back as it was.
  const std::string decoded = base::percentDecoded(text);
  check(decoded.size() <= text.size());
  if (text.find('%') == std::string::npos) check(decoded == text);
  (void)NSStringURLCoder::decodeFromPercentEscapeString(text);
  (void)NSStringURLCoder::decodeFromPercentEscapeString(NSStringURLCoder::encodeToPercentEscapeString(text));

  (void)NSStringHex::ToHexInt(text);
  (void)NSStringHexData::getDataFromHexString(text);
  (void)NSStringHexData::getKVPrettyPeripheralMacAddrStr(text);
  (void)NSStringHexData::getKVPeripheralMacAddrStr(text);
  (void)NSStringHex::stringToByte(text);
  (void)base::base64Decode(text);

  std::string problem;
  nlohmann::json parsed = base::parseJson(text, &problem);
  check(parsed.is_discarded() != problem.empty());
  if (!parsed.is_discarded()) (void)parsed.dump();  // the walks the depth limit protects
  return 0;
}
