/*
 * Builds iq elements and reads them through a view that shares the element. Attributes are added
 * in a fixed order, as addAttribute appends new ones, and the readers lower-case types and child
 * names before comparing, so "Result" counts as "result".
 */
#include "push/XMPPIQ.h"

#include <algorithm>

std::string asciiLower(std::string text) {
  // The fixed A to Z range keeps the result independent of the locale and leaves the bytes of
  // multi-byte UTF-8 characters as they are.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return text;
}

XMPPIQ::XMPPIQ(std::optional<std::string> type, std::optional<XMPPJID> to, std::optional<std::string> elementID,
               std::shared_ptr<XMPPElement> child)
    : element_(XMPPElement::elementWithName("iq")) {
  element_->setKind(XMPPElement::Kind::IQ);
  if (type) element_->addAttribute("type", std::move(*type));
  if (to) element_->addAttribute("to", to->full());
  if (elementID) element_->addAttribute("id", std::move(*elementID));
  element_->addChild(std::move(child));
}

XMPPIQ XMPPIQ::iqWithTypeChidFromToElementIDChild(std::optional<std::string> type, std::optional<std::string> chid,
                                                  std::optional<XMPPJID> from, std::optional<XMPPJID> to,
                                                  std::optional<std::string> elementID,
                                                  std::shared_ptr<XMPPElement> child) {
  // Starts without arguments because the constructor would write "type" at once, ahead of "chid".
  XMPPIQ iq;
  auto& element = iq.element_;
  if (chid) element->addAttribute("chid", std::move(*chid));
  if (type) element->addAttribute("type", std::move(*type));
  if (from) element->addAttribute("from", from->full());
  if (to) element->addAttribute("to", to->full());
  if (elementID) element->addAttribute("id", std::move(*elementID));
  element->addChild(std::move(child));
  return iq;
}

XMPPIQ XMPPIQ::iqFromElement(std::shared_ptr<XMPPElement> element) {
  // Changes the caller's own element, which must not be null.
  element->setKind(XMPPElement::Kind::IQ);
  return XMPPIQ(std::move(element));
}

// An absent type gives "", so none of the isGetIQ() to isErrorIQ() tests holds for it.
std::string XMPPIQ::type() const { return asciiLower(element_->typeStr().value_or("")); }

std::shared_ptr<XMPPElement> XMPPIQ::childElement() const {
  for (const auto& child : element_->children()) {
    if (asciiLower(child->name()) != "error") return child;
  }
  return nullptr;
}

std::shared_ptr<XMPPElement> XMPPIQ::childErrorElement() const {
  for (const auto& child : element_->children()) {
    if (asciiLower(child->name()) == "error") return child;
  }
  return nullptr;
}
