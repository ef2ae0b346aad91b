#pragma once

#include <optional>
#include <string>

#include "base/Date.h"
#include "base/Json.h"

// A remote push message, read from the top level of its payload. Missing or
// null entries, and entries that are no text, give empty fields; both dates
// are read with "yyyy-MM-dd HH:mm:ss" in the device's time zone, and text that
// does not parse gives no date.
class KVNotificationMessage {
 public:
  // None when the payload is no dictionary.
  static std::optional<KVNotificationMessage> initWithNotificationMessageDictionary(const base::json& payload);
  static std::optional<base::Date> dateFormDateString(const std::string& text);
  // Exactly "jumpdirect" (letter case counts).
  bool needJumpDirect() const { return msgType == "jumpdirect"; }

  std::string msgType;
  std::string msgId;
  std::string typeImgURL;
  std::string title;
  std::string detail;
  std::string msgURL;
  std::optional<base::Date> startDate;
  std::optional<base::Date> expriation;
};
