// Feeds a form reply of the partner's account service to the request layer's
// reply handling and checks: exactly one of reply and error; a reply is a
// JSON object whose "code" reads as 0; an error classifies into one of the
// thirteen types with a non-empty message, and a refused reply's error keeps
// the reply's code and the reply itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "screens/partner/ZRRVErrorTool.h"
#include "screens/partner/ZRRVRequestHandle.h"
#include "support/FuzzCheck.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string body(reinterpret_cast<const char*>(bytes), size);
  auto [reply, error] = ZRRVRequestHandle::formReply(body);
  check(reply.has_value() != error.has_value());
  if (reply) {
    check(reply->is_object());
    check(ZRRVErrorTool::replyCode(social::PartnerError("", 0, *reply)) == 0);
    return 0;
  }
  const base::json classified = ZRRVErrorTool::errorDictionaryWithError(*error);
  const uint64_t type = classified.value(ZRRVErrorTool::kErrorCodeKey, uint64_t{0});
  check(type >= ZRRVErrorTypeNoNetwork && type <= ZRRVErrorTypeUnknown);
  check(!classified.value(ZRRVErrorTool::kErrorMessageKey, std::string()).empty());
  if (!error->userInfo().contains(social::PartnerError::kLocalizedDescriptionKey)) {
    check(error->code() != 0 && error->code() == ZRRVErrorTool::replyCode(*error));
  }
  return 0;
}
