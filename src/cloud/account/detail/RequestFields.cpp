/*
 * Fills the common parameters of account requests and checks the replies before their values are
 * used. The reply checks build on the lenient readers of JsonValues: a field is looked up, read,
 * and either returned or turned into the one format error that lacks() builds. requiredAddress
 * adds its URL rules on top of requiredText, and tokenInfo checks a nested object field by field,
 * stopping at the first unusable one.
 */
#include "cloud/account/detail/RequestFields.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "cloud/account/KVIDBaseRequest.h"
#include "cloud/account/KVIDNetWorkTool.h"
#include "cloud/account/detail/JsonValues.h"

namespace cloud::detail {

namespace {

base::Error lacks(const std::string& where, const char* key) {
  return base::Error{kKVIDReplyErrorDomain, kKVIDReplyFormatErrorCode,
                     base::stringWithFormat("%@: the reply lacks a usable \"%@\"", where, key)};
}

}  // namespace

void addDeviceFields(base::json& parameters, std::string& deviceIdType, std::string& deviceId) {
  if (deviceIdType.empty()) deviceIdType = "unknown";
  if (deviceId.empty()) deviceId = "unknown";
  parameters["device_id_type"] = deviceIdType;
  parameters["device_id"] = deviceId;
}

void addClientFields(base::json& parameters, const std::string& appName) {
  parameters["lang"] = KVIDNetWorkTool::systemLanguage();
  parameters["source"] = appName;
  parameters["device_model"] = KVIDNetWorkTool::deviceType();
}

// A number is accepted and returned as its decimal text, so a user id of 42 gives "42"; null,
// booleans, containers and empty text are refused.
base::Result<std::string> requiredText(const base::json& object, const char* key, const std::string& where) {
  std::optional<std::string> text = textValue(member(object, key));
  if (!text || text->empty()) return lacks(where, key);
  return *text;
}

namespace {

// `prefix` must be given in lower case, since only the characters of `text` are lowered.
bool startsWithIgnoringCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

base::Result<std::string> requiredAddress(const base::json& object, const char* key, const std::string& where,
                                          const std::string& namedBy) {
  auto text = requiredText(object, key, where);
  if (!text.ok()) return text;
  const std::string& address = text.value();
  const bool secure = startsWithIgnoringCase(address, "https://");
  const size_t hostAt = secure ? 8 : startsWithIgnoringCase(address, "http://") ? 7 : 0;
  const bool hasHost = hostAt != 0 && hostAt < address.size() && address[hostAt] != '/';
  // Refuses blanks, control characters and DEL anywhere in the address; bytes of 0x80 and above
  // pass.
  const bool plain = std::none_of(address.begin(), address.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
  if (!hasHost || !plain || (startsWithIgnoringCase(namedBy, "https://") && !secure)) return lacks(where, key);
  return address;
}

namespace {

// Tokens are texts; a number in their place is a malformed reply.
base::Status requireTokenText(const base::json& object, const char* key, const std::string& where) {
  const base::json* value = member(object, key);
  if (value == nullptr || !value->is_string() || value->get_ref<const std::string&>().empty()) {
    return lacks(where, key);
  }
  return {};
}

}  // namespace

base::Result<const base::json*> tokenInfo(const base::json& body, const std::string& requestName, bool login,
                                          bool app) {
  const base::json* info = member(body, "token_info");
  if (info == nullptr || !info->is_object()) return lacks(requestName, "token_info");
  std::string where = requestName + " token_info";
  if (login) {
    if (auto token = requireTokenText(*info, "login_token", where); !token.ok()) return token.error();
    // The lifetime may be a number or numeric text ("3600" passes); a missing or non-numeric one
    // reads as 0 and is refused here.
    if (integerValue(member(*info, "ttl")) <= 0) return lacks(where, "ttl");
  }
  if (app) {
    if (auto token = requireTokenText(*info, "app_token", where); !token.ok()) return token.error();
    if (integerValue(member(*info, "app_ttl")) <= 0) return lacks(where, "app_ttl");
    if (auto userId = requiredText(*info, "user_id", where); !userId.ok()) return userId.error();
  }
  // Points into `body`, so the caller must keep the body alive and unchanged while using it.
  return info;
}

}  // namespace cloud::detail
