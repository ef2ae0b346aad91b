// Arbitrary bytes parsed as one element and classified as an error: a value
// comes exactly when the element or a child is named "error", its code is the
// table's code for that element's type and reason, and at most one decision
// holds for it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "push/QNXmppErrorHandler.h"
#include "push/XMPPElement.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

void check(const std::optional<QNXmppError>& error, const std::shared_ptr<XMPPElement>& source) {
  if (error.has_value() != (source != nullptr)) std::abort();
  if (!error) return;
  if (error->domain != QNXmppErrorHandler::kQNXmppErrorDomain) std::abort();
  auto type = source->attributeStringValueForName("type");
  auto reason = source->attributeStringValueForName("reason");
  if (error->code != QNXmppErrorHandler::codeForTypeReason(type, reason)) std::abort();
  if (error->code < 500000 || error->code > 500508) std::abort();
  if (error->userInfo.count("reason") != (reason ? 1u : 0u)) std::abort();
  if (error->userInfo.at("description") != source->stringValue()) std::abort();
  int decisions = QNXmppErrorHandler::shouldRebindAfterError(error) +
                  QNXmppErrorHandler::shouldWaitAndRetryAfterError(error) +
                  QNXmppErrorHandler::shouldNotRetryAfterError(error);
  if (decisions > 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto parsed = XMPPElement::elementWithXMLString(text);
  if (!parsed.ok()) return 0;
  auto element = parsed.value();
  auto errorSource = element->name() == "error" ? element : element->elementForName("error");
  check(QNXmppErrorHandler::parseErrorFromElement(element), errorSource);
  check(QNXmppErrorHandler::parseKickAsErrorFromElement(element), element->elementForName("kick"));
  if (QNXmppErrorHandler::hasErrorInElement(element) != (element->elementForName("error") != nullptr)) std::abort();
  return 0;
}
