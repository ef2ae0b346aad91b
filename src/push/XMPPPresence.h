#pragma once

#include <memory>
#include <optional>
#include <string>

#include "push/XMPPElement.h"
#include "push/XMPPJID.h"

// A view of a "presence" element (shares it).
class XMPPPresence {
 public:
  // A new "presence" with "type" and "to", each only when given.
  explicit XMPPPresence(std::optional<std::string> type = {}, std::optional<XMPPJID> to = {});
  static XMPPPresence presenceFromElement(std::shared_ptr<XMPPElement> element);

  const std::shared_ptr<XMPPElement>& element() const { return element_; }
  // The "type" attribute in lower case, "available" when absent.
  std::string type() const;

 private:
  explicit XMPPPresence(std::shared_ptr<XMPPElement> element) : element_(std::move(element)) {}
  std::shared_ptr<XMPPElement> element_;
};
