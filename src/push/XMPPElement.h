#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "push/XMPPJID.h"

namespace pushproto {
class KeyedArchive;
}

// One XML element of the stream: a qualified name ("stream:error"), its
// namespace, the namespace declarations and attributes in document order, its
// text and child elements. Elements read from the stream are built by the
// stream's parser; stanza views (XMPPIQ, XMPPMessage, XMPPPresence) re-type an
// element in place without copying it.
//
// Not thread safe: an element belongs to the queue holding it; hand a copy()
// to another queue.
class XMPPElement {
 public:
  enum class Kind { Element, IQ, Message, Presence };

  explicit XMPPElement(std::string name, std::string xmlns = {});

  static std::shared_ptr<XMPPElement> elementWithName(std::string name, std::string xmlns = {});
  // Parses one element from its XML text (DTDs and entities refused).
  static base::Result<std::shared_ptr<XMPPElement>> elementWithXMLString(const std::string& xml);

  const std::string& name() const { return name_; }
  // The namespace the element is in ("" when none).
  const std::string& xmlns() const { return xmlns_; }
  // Declares `uri` as the default namespace on this element and puts it there.
  void setXmlns(std::string uri);
  // Puts the element in `uri` without a declaration (inherited from above).
  void setResolvedXmlns(std::string uri) { xmlns_ = std::move(uri); }
  // Namespace declarations written on this element: (prefix, uri), prefix ""
  // for the default namespace.
  const std::vector<std::pair<std::string, std::string>>& namespaceDeclarations() const { return nsDecls_; }
  void addNamespaceDeclaration(std::string prefix, std::string uri);

  const std::vector<std::pair<std::string, std::string>>& attributes() const { return attributes_; }
  std::optional<std::string> attributeStringValueForName(const std::string& name) const;
  // Replaces the value in place when the attribute exists, else appends it.
  void addAttribute(const std::string& name, std::string value);
  void removeAttributeForName(const std::string& name);

  const std::vector<std::shared_ptr<XMPPElement>>& children() const { return children_; }
  void addChild(std::shared_ptr<XMPPElement> child);
  // First child of that name (and namespace, when given).
  std::shared_ptr<XMPPElement> elementForName(const std::string& name) const;
  std::shared_ptr<XMPPElement> elementForName(const std::string& name, const std::string& xmlns) const;

  // The element's own text (character data directly inside it).
  const std::string& stringValue() const { return text_; }
  void setStringValue(std::string text) { text_ = std::move(text); }
  void appendText(std::string_view text) { text_.append(text); }

  // The element as compact XML: no blanks between tags, values escaped.
  std::string compactXMLString() const;
  // A deep copy, detached from any tree; its kind is kept.
  std::shared_ptr<XMPPElement> copy() const;

  Kind kind() const { return kind_; }
  void setKind(Kind kind) { kind_ = kind; }

  // Common stanza attributes; none when absent.
  std::optional<std::string> elementID() const { return attributeStringValueForName("id"); }
  std::optional<std::string> toStr() const { return attributeStringValueForName("to"); }
  std::optional<std::string> fromStr() const { return attributeStringValueForName("from"); }
  std::optional<std::string> typeStr() const { return attributeStringValueForName("type"); }
  std::optional<std::string> sStr() const { return attributeStringValueForName("s"); }
  // The addresses of "to" and "from"; none when absent or not a valid address.
  std::optional<XMPPJID> to() const;
  std::optional<XMPPJID> from() const;

  // Archiving: the compact XML text under "xmlString".
  void encodeWithCoder(pushproto::KeyedArchive& coder) const;
  static base::Result<std::shared_ptr<XMPPElement>> initWithCoder(const pushproto::KeyedArchive& coder);

 private:
  void write(std::string& out) const;

  std::string name_;
  std::string xmlns_;
  std::vector<std::pair<std::string, std::string>> nsDecls_;
  std::vector<std::pair<std::string, std::string>> attributes_;
  std::vector<std::shared_ptr<XMPPElement>> children_;
  std::string text_;
  Kind kind_ = Kind::Element;
};

// Escapes &, <, >, " and ' for use in XML text and attribute values.
std::string xmlEscape(std::string_view text);
