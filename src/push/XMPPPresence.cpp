/*
 * Wraps a "presence" element, marking its kind on both ways in and reading its type without regard
 * to case.
 */
#include "push/XMPPPresence.h"

#include "push/XMPPIQ.h"

XMPPPresence::XMPPPresence(std::optional<std::string> type, std::optional<XMPPJID> to)
    : element_(XMPPElement::elementWithName("presence")) {
  element_->setKind(XMPPElement::Kind::Presence);
  if (type) element_->addAttribute("type", std::move(*type));
  if (to) element_->addAttribute("to", to->full());
}

XMPPPresence XMPPPresence::presenceFromElement(std::shared_ptr<XMPPElement> element) {
  // The caller's own element is marked, not a copy, so it must not be null.
  element->setKind(XMPPElement::Kind::Presence);
  return XMPPPresence(std::move(element));
}

std::string XMPPPresence::type() const {
  auto type = element_->typeStr();
  return type ? asciiLower(*type) : "available";
}
