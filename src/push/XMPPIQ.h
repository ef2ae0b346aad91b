#pragma once

#include <memory>
#include <optional>
#include <string>

#include "push/XMPPElement.h"
#include "push/XMPPJID.h"

// A view of an "iq" element: it shares the element, so changes through the
// view are changes of the element. The push dialect adds the channel id
// attribute "chid".
class XMPPIQ {
 public:
  // A new "iq" with "type", "to" (full form) and "id", each only when given,
  // then the child when given.
  explicit XMPPIQ(std::optional<std::string> type = {}, std::optional<XMPPJID> to = {},
                  std::optional<std::string> elementID = {}, std::shared_ptr<XMPPElement> child = {});

  static XMPPIQ iq() { return XMPPIQ(); }
  static XMPPIQ iqWithType(std::optional<std::string> type) { return XMPPIQ(std::move(type)); }
  static XMPPIQ iqWithTypeTo(std::optional<std::string> type, std::optional<XMPPJID> to) {
    return XMPPIQ(std::move(type), std::move(to));
  }
  static XMPPIQ iqWithTypeToElementID(std::optional<std::string> type, std::optional<XMPPJID> to,
                                      std::optional<std::string> elementID) {
    return XMPPIQ(std::move(type), std::move(to), std::move(elementID));
  }
  static XMPPIQ iqWithTypeToElementIDChild(std::optional<std::string> type, std::optional<XMPPJID> to,
                                           std::optional<std::string> elementID, std::shared_ptr<XMPPElement> child) {
    return XMPPIQ(std::move(type), std::move(to), std::move(elementID), std::move(child));
  }
  // Attributes in the order "chid", "type", "from", "to", "id", each only when given.
  static XMPPIQ iqWithTypeChidFromToElementIDChild(std::optional<std::string> type, std::optional<std::string> chid,
                                                   std::optional<XMPPJID> from, std::optional<XMPPJID> to,
                                                   std::optional<std::string> elementID,
                                                   std::shared_ptr<XMPPElement> child);
  // Re-types the element as an IQ in place and answers a view of it.
  static XMPPIQ iqFromElement(std::shared_ptr<XMPPElement> element);

  const std::shared_ptr<XMPPElement>& element() const { return element_; }

  // The "type" attribute in lower case ("" when absent).
  std::string type() const;
  bool isGetIQ() const { return type() == "get"; }
  bool isSetIQ() const { return type() == "set"; }
  bool isResultIQ() const { return type() == "result"; }
  bool isErrorIQ() const { return type() == "error"; }
  bool requiresResponse() const { return isGetIQ() || isSetIQ(); }
  // The first child not named "error" (any case), or none.
  std::shared_ptr<XMPPElement> childElement() const;
  // The first child named "error" (any case), or none.
  std::shared_ptr<XMPPElement> childErrorElement() const;

 private:
  explicit XMPPIQ(std::shared_ptr<XMPPElement> element) : element_(std::move(element)) {}

  std::shared_ptr<XMPPElement> element_;
};

// Lower-cases ASCII letters.
std::string asciiLower(std::string text);
