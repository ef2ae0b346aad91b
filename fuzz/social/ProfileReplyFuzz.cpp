// Feeds a QQ or a Weibo profile reply (the first byte chooses: even QQ, odd
// Weibo; the rest is the body) through the reading the handlers do and
// checks the outcome: exactly one of a profile or an error; an error of the
// platform's domain with a non-zero code, or of the request utility for a
// body that is not JSON; a profile of the platform that keeps the decoded
// reply, only when the reply reports success.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/JsonParse.h"
#include "platform/net/HttpTypes.h"
#include "platform/social/QQSDK.h"
#include "social/ZRSinaHandler.h"
#include "social/ZRSoicalRequestHandler.h"
#include "social/ZRTencentHandler.h"
#include "social/ZRUserInfoItem.h"
#include "support/FuzzCheck.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

void checkQQ(const platform::net::HttpResponse& response) {
  const auto read = platform::social::QQSDK::apiResponseWithReply(response, std::nullopt);
  const auto result = ZRTencentHandler::userInfoResultWithResponse(read);
  check((result.item == nullptr) != !result.error.has_value());
  if (read.retCode != 0) {
    check(result.error && result.error->domain == ZRTencentHandler::kUserInfoErrorDomain &&
          result.error->code == static_cast<long>(read.retCode) && result.error->message == read.errorMsg);
    return;
  }
  // Success needs an object whose "ret" reads as 0.
  const base::json reply = base::parseJson(response.body);
  check(reply.is_object() && reply.contains("ret"));
  check(result.item && result.item->platform() == ZRSocialPlatformQQ && result.item->rawObject() == reply);
  check(result.item->genderType() <= ZRUserInfoItem::GenderFemale);
  (void)result.item->description();
}

void checkWeibo(const platform::net::HttpResponse& response) {
  const auto decoded = ZRSoicalRequestHandler::decodeReply(response, std::nullopt);
  const auto result = ZRSinaHandler::userInfoResultWithReply(decoded.reply, decoded.error);
  check((result.item == nullptr) != !result.error.has_value());
  if (decoded.error) {
    check(base::parseJson(response.body).is_discarded());
    check(result.error == decoded.error && result.error->domain == ZRSoicalRequestHandler::kErrorDomain);
    return;
  }
  if (result.error) {
    check(result.error->domain == ZRSinaHandler::kUserInfoErrorDomain && result.error->code != 0);
    check(decoded.reply.is_object() && decoded.reply.contains("error_code"));
    return;
  }
  check(result.item->platform() == ZRSocialPlatformWeibo && result.item->rawObject() == decoded.reply);
  (void)result.item->description();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  platform::net::HttpResponse response;
  response.status = 200;
  response.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    checkQQ(response);
  } else {
    checkWeibo(response);
  }
  return 0;
}
