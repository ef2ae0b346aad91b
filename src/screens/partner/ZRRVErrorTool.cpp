/*
 * Turns an error into a type number and a text to show. A text is first built from the error's own
 * details, then a table of known codes is walked and a match replaces it with a fixed localised
 * sentence. Matching looks at two numbers, the error's own code and the one replyCode reads from
 * the user information.
 */
#include "screens/partner/ZRRVErrorTool.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "screens/partner/ZRRVResource.h"

namespace {

// One rule of the table. A row that lists a single code leaves the second at 0, and the matching
// loop skips zeros, so an error with code 0 matches no row.
struct Row {
  ZRRVErrorType type;
  long codes[2];  // 0: none
  // True keeps the reply's code out of the comparison: an own code of 8 gives type 8, a reply code
  // of 8 does not.
  bool ownCodeOnly;
  const char* message;
};

// In the order they are tried; a later match replaces an earlier one.
const Row kRows[] = {
    {ZRRVErrorTypeNoNetwork, {-1005, -1009}, false, "网络未连接"},
    {ZRRVErrorTypeTimeout, {-1001, -1002}, false, "请求超时"},
    {ZRRVErrorTypeServerUnreachable, {-1003}, false, "无法连接服务器"},
    {ZRRVErrorTypeTooFrequent, {403}, false, "您的操作频率过快，请稍后再试"},
    {ZRRVErrorTypeBadPhoneNumber, {10017}, false, "手机号码格式错误"},
    {ZRRVErrorTypeAccountOrPassword, {20003, 70016}, false, "账号或密码错误,请重新填写"},
    {ZRRVErrorTypeDynamicCode, {81003}, false, "动态口令错误"},
    {ZRRVErrorTypeCaptcha, {87001}, false, "您输入的验证码有误"},
    {ZRRVErrorTypeNumberRegistered, {25001}, false, "该号码已经注册过Ravonia账号"},
    {ZRRVErrorTypeWrongSmsCode, {70014}, false, "验证码错误"},
    {ZRRVErrorTypeRequestError, {12}, true, "请求出错了"},
    {ZRRVErrorTypeTooManySms, {8}, true, "您今天已经发送太多短信,请换个时间或改用其他号码"},
};

// A value as its text: a text as it is, a number in decimal; "" otherwise.
std::string textOf(const base::json& value) {
  if (value.is_string()) return value.get<std::string>();
  // True for signed and unsigned JSON integers alike, so only floating-point numbers reach the
  // next test.
  if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
  if (value.is_number_float()) return base::stringWithFormat("%@", value.get<double>());
  return {};
}

}  // namespace

long ZRRVErrorTool::replyCode(const social::PartnerError& error) {
  auto code = error.userInfo().find("code");
  if (code == error.userInfo().end()) return 0;
  if (code->is_number_integer()) return static_cast<long>(code->get<int64_t>());
  if (code->is_number_float()) {
    const double value = code->get<double>();
    // Casting NaN, an infinity or a value too large for the target is undefined, so such numbers
    // give 0 here; 70016.9 gives 70016.
    return std::isfinite(value) && std::fabs(value) < 9e18 ? static_cast<long>(value) : 0;
  }
  // strtol stops at the first character that is no digit: "70016x" gives 70016, and "x" gives 0.
  if (code->is_string()) return std::strtol(code->get<std::string>().c_str(), nullptr, 10);
  return 0;
}

base::json ZRRVErrorTool::errorDictionaryWithError(const social::PartnerError& error) {
  const long own = error.code();
  const long reply = replyCode(error);
  std::string message;
  // With a desc of "busy" and a reply code of 5 the text is "busy(5)". The number is the reply's
  // here, but the error's own in the next fallback.
  if (auto desc = error.userInfo().find("desc"); desc != error.userInfo().end() && !textOf(*desc).empty()) {
    message = base::stringWithFormat("%@(%ld)", textOf(*desc), reply);
  }
  if (message.empty() && !error.localizedDescription().empty()) {
    message = base::stringWithFormat("%@(%ld)", error.localizedDescription(), own);
  }
  if (message.empty()) {
    message = base::stringWithFormat("%@(%@)", ZRRVResource::localizedString("未知错误"), error.localizedDescription());
  }
  ZRRVErrorType type = ZRRVErrorTypeUnknown;
  // There is no early exit. An own code of -1001 first sets type 2, and a reply code of 70016 in
  // the same error then turns it into type 6.
  for (const Row& row : kRows) {
    bool matches = false;
    for (long code : row.codes) {
      matches = matches || (code != 0 && (own == code || (!row.ownCodeOnly && reply == code)));
    }
    if (!matches) continue;
    type = row.type;
    message = ZRRVResource::localizedString(row.message);
  }
  return {{kErrorCodeKey, static_cast<uint64_t>(type)}, {kErrorMessageKey, message}};
}

std::string ZRRVErrorTool::errorMessageWithError(const social::PartnerError& error) {
  return errorDictionaryWithError(error).value(kErrorMessageKey, "");
}
