// Parses arbitrary bytes as one element and reads it through the stanza
// views and the address parser. A parsed element must write itself back as
// text that parses to the same text; an address must survive its own text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "push/XMPPElement.h"
#include "push/XMPPIQ.h"
#include "push/XMPPJID.h"
#include "push/XMPPPresence.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

void checkAddress(const std::string& text) {
  auto jid = XMPPJID::jidWithString(text);
  if (!jid) return;
  if (jid->domain().empty()) std::abort();
  auto again = XMPPJID::jidWithString(jid->full());
  if (!again || !(*again == *jid)) std::abort();
  if (!XMPPJID::jidWithString(jid->bare())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  checkAddress(text);
  auto parsed = XMPPElement::elementWithXMLString(text);
  if (!parsed.ok()) return 0;
  auto element = parsed.value();
  std::string written = element->compactXMLString();
  auto reparsed = XMPPElement::elementWithXMLString(written);
  if (!reparsed.ok() || reparsed.value()->compactXMLString() != written) std::abort();

  for (const auto& name : {"to", "from", "id", "type", "s"}) {
    if (auto value = element->attributeStringValueForName(name)) checkAddress(*value);
  }
  (void)element->to();
  (void)element->from();
  auto iq = XMPPIQ::iqFromElement(element->copy());
  std::string type = iq.type();
  if (iq.requiresResponse() != (type == "get" || type == "set")) std::abort();
  if (auto child = iq.childElement(); child && asciiLower(child->name()) == "error") std::abort();
  if (auto error = iq.childErrorElement(); error && asciiLower(error->name()) != "error") std::abort();
  (void)XMPPPresence::presenceFromElement(element->copy()).type();
  return 0;
}
