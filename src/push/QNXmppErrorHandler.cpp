/*
 * Maps the type and reason attributes of an error or kick element to numeric codes, then sorts
 * those codes into retry decisions. Both parse functions pick the element to read and hand it to
 * errorFrom, which gets the code from codeForTypeReason and adds the userInfo. The decision
 * functions take the finished error and test its code through codeIn.
 */
#include "push/QNXmppErrorHandler.h"

#include <array>
#include <initializer_list>
#include <vector>

#include "push/XMPPElement.h"

namespace {

struct Category {
  const char* type;
  long base;
  // Position 0 is the empty reason; a reason at position i gives base + i.
  std::vector<const char*> reasons;
};

// Built on first use, which C++ makes thread-safe. List order fixes the codes: token-expired
// stands at position 4 of auth, hence 500100 + 4 = kErrorAuthTokenExpired. Append new reasons at
// the end of a list; one put in the middle would shift later codes away from the header's
// constants.
const std::array<Category, 5>& categories() {
  static const std::array<Category, 5> table = {{
      {"auth",
       QNXmppErrorHandler::kErrorAuth,
       {"", "not-bind", "invalid-from", "invalid-sig", "token-expired", "invalid-token", "forbidden"}},
      {"wait", QNXmppErrorHandler::kErrorWait, {"", "server-timeout", "internal-error"}},
      {"modify",
       QNXmppErrorHandler::kErrorModify,
       {"", "invalid-chid", "invalid-from", "invalid-server", "invalid-resource", "invalid-to", "bad-request",
        "fail-decrypt", "user-not-existed"}},
      {"cancel",
       QNXmppErrorHandler::kErrorCancel,
       {"", "multi-login", "blocked", "rebind", "unexpected-request", "not-allowed", "token-expired"}},
      {"client", QNXmppErrorHandler::kErrorClient, {"", "unknown", "not-supported"}},
  }};
  return table;
}

std::optional<QNXmppError> errorFrom(const std::shared_ptr<XMPPElement>& element) {
  if (!element) return std::nullopt;
  auto reason = element->attributeStringValueForName("reason");
  std::map<std::string, std::string> userInfo{{"description", element->stringValue()}};
  if (reason) userInfo["reason"] = *reason;
  return QNXmppError(QNXmppErrorHandler::kQNXmppErrorDomain,
                     QNXmppErrorHandler::codeForTypeReason(element->attributeStringValueForName("type"), reason),
                     std::move(userInfo));
}

// The domain comes first because an error built from a base::Error may carry the same number with
// another meaning.
bool codeIn(const std::optional<QNXmppError>& error, std::initializer_list<long> codes) {
  if (!error || error->domain != QNXmppErrorHandler::kQNXmppErrorDomain) return false;
  for (long code : codes) {
    if (error->code == code) return true;
  }
  return false;
}

}  // namespace

long QNXmppErrorHandler::codeForTypeReason(const std::optional<std::string>& type,
                                           const std::optional<std::string>& reason) {
  if (!type) return kErrorUnknown;
  for (const auto& category : categories()) {
    if (*type != category.type) continue;
    if (!reason) return category.base;
    for (size_t i = 0; i < category.reasons.size(); ++i) {
      if (*reason == category.reasons[i]) return category.base + static_cast<long>(i);
    }
    // An unlisted reason under auth thus gives 500100, which asks for a rebind, while the listed
    // not-bind gives 500101, which does not.
    return category.base;
  }
  return kErrorUnknown;
}

std::optional<QNXmppError> QNXmppErrorHandler::parseErrorFromElement(const std::shared_ptr<XMPPElement>& element) {
  if (!element) return std::nullopt;
  return errorFrom(element->name() == "error" ? element : element->elementForName("error"));
}

std::optional<QNXmppError> QNXmppErrorHandler::parseKickAsErrorFromElement(
    const std::shared_ptr<XMPPElement>& element) {
  if (!element) return std::nullopt;
  return errorFrom(element->elementForName("kick"));
}

// Looks at children only: an element itself named "error" gives false here, although
// parseErrorFromElement accepts it.
bool QNXmppErrorHandler::hasErrorInElement(const std::shared_ptr<XMPPElement>& element) {
  return element && element->elementForName("error") != nullptr;
}

bool QNXmppErrorHandler::shouldRebindAfterError(const std::optional<QNXmppError>& error) {
  return codeIn(error, {kErrorAuth, kErrorAuthTokenExpired, kErrorAuthInvalidToken, kErrorModifyFailDecrypt});
}

bool QNXmppErrorHandler::shouldWaitAndRetryAfterError(const std::optional<QNXmppError>& error) {
  // With kErrorUnknown listed, an error with a missing or unlisted type is retried too.
  return codeIn(error, {kErrorUnknown, kErrorWait, kErrorWaitServerTimeout, kErrorWaitInternalError});
}

bool QNXmppErrorHandler::shouldNotRetryAfterError(const std::optional<QNXmppError>& error) {
  return codeIn(error, {kErrorCancelBlocked});
}

std::optional<long> QNXmppErrorHandler::handleErrorByDefault(const std::optional<QNXmppError>& error) {
  if (!error || error->domain != kQNXmppErrorDomain) return std::nullopt;
  return error->code;
}
