/*
 * Marks an element as a message in place and wraps it in a view sharing it; the element must not
 * be null, as setKind is called on it.
 */
#pragma once

#include <memory>

#include "push/XMPPElement.h"

// A view of a "message" element (shares it).
class XMPPMessage {
 public:
  static XMPPMessage messageFromElement(std::shared_ptr<XMPPElement> element) {
    element->setKind(XMPPElement::Kind::Message);
    return XMPPMessage(std::move(element));
  }
  const std::shared_ptr<XMPPElement>& element() const { return element_; }

 private:
  explicit XMPPMessage(std::shared_ptr<XMPPElement> element) : element_(std::move(element)) {}
  std::shared_ptr<XMPPElement> element_;
};
