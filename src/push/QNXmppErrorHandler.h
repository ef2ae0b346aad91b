#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"

class XMPPElement;

// An error value of the long connection: a domain, a code and user
// information ("reason": the reason attribute when there is one,
// "description": the element's text).
struct QNXmppError {
  std::string domain;
  long code = 0;
  std::map<std::string, std::string> userInfo;

  QNXmppError() = default;
  QNXmppError(std::string domain, long code, std::map<std::string, std::string> userInfo = {})
      : domain(std::move(domain)), code(code), userInfo(std::move(userInfo)) {}
  // Any other error value (a stream's, a socket's), message as description.
  explicit QNXmppError(const base::Error& error)
      : domain(error.domain), code(error.code), userInfo{{"description", error.message}} {}

  bool operator==(const QNXmppError&) const = default;
};

// Turns the push service's error elements into error values of
// kQNXmppErrorDomain and answers what the connection layer should do next.
// Type and reason attributes are compared exactly (with case); a known type
// with a missing or unlisted reason gives the type's base code, an unknown
// or missing type 500000. Stateless; any thread.
class QNXmppErrorHandler {
 public:
  static constexpr const char* kQNXmppErrorDomain = "com.ravoni.delvan.error.xmpp";

  static constexpr long kErrorUnknown = 500000;
  static constexpr long kErrorAuth = 500100;
  static constexpr long kErrorAuthTokenExpired = 500104;
  static constexpr long kErrorAuthInvalidToken = 500105;
  static constexpr long kErrorWait = 500200;
  static constexpr long kErrorWaitServerTimeout = 500201;
  static constexpr long kErrorWaitInternalError = 500202;
  static constexpr long kErrorModify = 500300;
  static constexpr long kErrorModifyFailDecrypt = 500307;
  static constexpr long kErrorCancel = 500400;
  static constexpr long kErrorCancelMultiLogin = 500401;
  static constexpr long kErrorCancelBlocked = 500402;
  static constexpr long kErrorClient = 500500;

  // From the element itself when it is named "error", else from its first
  // child named "error"; none when there is neither.
  static std::optional<QNXmppError> parseErrorFromElement(const std::shared_ptr<XMPPElement>& element);
  // From the element's first child named "kick"; none without one.
  static std::optional<QNXmppError> parseKickAsErrorFromElement(const std::shared_ptr<XMPPElement>& element);
  static bool hasErrorInElement(const std::shared_ptr<XMPPElement>& element);

  // The decisions; false for no error and for an error of another domain.
  static bool shouldRebindAfterError(const std::optional<QNXmppError>& error);
  static bool shouldWaitAndRetryAfterError(const std::optional<QNXmppError>& error);
  static bool shouldNotRetryAfterError(const std::optional<QNXmppError>& error);
  // The code of an error of the domain; none otherwise. Nothing else is done
  // with it by default.
  static std::optional<long> handleErrorByDefault(const std::optional<QNXmppError>& error);

  // The code of a type and reason pair (either may be missing).
  static long codeForTypeReason(const std::optional<std::string>& type, const std::optional<std::string>& reason);
};
