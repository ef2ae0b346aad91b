// Feeds arbitrary bytes to what reads a reply of the cloud: the JSON response
// serializer (the envelope's first step), the envelope's code rules, the
// masking of dumps, the e-mail redirect's Location and query, and the ID
// service's reply parser through the one JSON parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "cloud/KeyMask.h"
#include "cloud/email/KVUSRequestTask.h"
#include "cloud/network/KVBaseNetworkTask.h"
#include "cloud/network/KVJSONResponseSerializer.h"
#include "support/FuzzCheck.h"

namespace {

struct QueryReader : KVUSRequestTask {
  using KVUSRequestTask::integerValueOf;
  using KVUSRequestTask::redirectQueryOf;
};

bool anyKey(std::string_view key) { return key.size() % 2 == 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  platform::net::HttpResponse response;
  response.status = 200;
  response.headers.emplace_back("Content-Type", "application/json");
  response.body = text;
  KVJSONResponseSerializer serializer;
  base::Result<base::json> parsed = serializer.responseObjectForResponse(response);
  if (parsed.ok()) {
    int64_t code = -1;
    (void)KVBaseNetworkTask::checkResponseValidCode(parsed.value(), &code);
    // Masking walks every level, JSON carried as text included, and keeps the shape.
    base::json masked = cloud::maskKeys(parsed.value(), anyKey);
    check(masked.type() == parsed.value().type());
    (void)masked.dump(-1, ' ', false, base::json::error_handler_t::replace);
  }
  (void)cloud::maskKeysInUrl("https://h.example/p?" + text, anyKey);

  base::json query = QueryReader::redirectQueryOf("https://x.example/signin/success?" + text);
  check(query.is_object());
  for (const auto& [key, value] : query.items()) check(value.is_string());
  (void)QueryReader::integerValueOf(text);
  return 0;
}
