#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "social/PartnerError.h"

// Loads captcha pictures from the partner account host over the module's
// shared session, with the process's cookies (those the form requests keep).
// Completions run on the session's loading queue ("partner.session"), never
// on the main thread: callers hop to it before they touch a screen. Keeps no
// state; any thread.
class ZRRVDownLoader {
 public:
  using Completion =
      std::function<void(const std::optional<base::Bytes>& data, const std::optional<social::PartnerError>& error)>;

  // With a captcha address (a path on the account host, as a captcha error's
  // "captchaUrl" gives it) that picture: the data, or nothing when the load
  // fails (never an error); an address that is not such a path loads
  // nothing. Without one the login captcha for `account` (percent-encoded):
  // the data or the transport's error.
  static void loadLoginCodeImageWithURLStringAccountCompleteHandle(const std::optional<std::string>& urlString,
                                                                   const std::string& account, Completion completion);
  // The registration captcha for the phone number (percent-encoded).
  static void loadRegisterCodeImageWithAccountCompleteHandle(const std::string& phoneNumber, Completion completion);
};
