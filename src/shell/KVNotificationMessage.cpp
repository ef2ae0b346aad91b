/*
 * Builds a message object from a push payload, tolerating bad entries: only a payload that is not
 * an object is refused as a whole.
 */
#include "shell/KVNotificationMessage.h"

#include <nlohmann/json.hpp>

#include "base/Calendar.h"

namespace {

// Checks the type before reading, since get<std::string> throws on other types; {"msgId": 5}
// therefore gives an empty msgId.
std::string text(const base::json& payload, const char* key) {
  auto found = payload.find(key);
  return found != payload.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::optional<KVNotificationMessage> KVNotificationMessage::initWithNotificationMessageDictionary(
    const base::json& payload) {
  if (!payload.is_object()) return std::nullopt;
  KVNotificationMessage message;
  message.msgType = text(payload, "msgType");
  message.msgId = text(payload, "msgId");
  message.typeImgURL = text(payload, "typeImgURL");
  message.title = text(payload, "title");
  message.detail = text(payload, "detail");
  message.msgURL = text(payload, "msgURL");
  // An absent or non-text date arrives here as an empty string, which dateFormDateString turns
  // into no date.
  message.startDate = dateFormDateString(text(payload, "startDate"));
  message.expriation = dateFormDateString(text(payload, "expriation"));
  return message;
}

// Returns no date for empty text without trying to parse it.
std::optional<base::Date> KVNotificationMessage::dateFormDateString(const std::string& text) {
  if (text.empty()) return std::nullopt;
  auto parsed =
      base::Calendar::parse(text, "yyyy-MM-dd HH:mm:ss", base::DateLocale::Fixed, base::Calendar::defaultTimeZone());
  if (!parsed) return std::nullopt;
  return *parsed;
}
