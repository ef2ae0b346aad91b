/*
 * Holds an XML element as a tree of shared children with ordered attributes and namespace
 * declarations, and writes it back as compact text. Lookups are linear and return the first match.
 * Archiving goes through the same text: encoding stores compactXMLString, and decoding parses it
 * again, so what the writer leaves out is lost in an archive.
 */
#include "push/XMPPElement.h"

#include "push/detail/XMPPParser.h"
#include "pushproto/KeyedArchive.h"

namespace {
constexpr const char* kArchiveKey = "xmlString";
}

// One pass over the bytes, so text that is already escaped is escaped again: "a&b" becomes
// "a&amp;b", and "&amp;" becomes "&amp;amp;".
std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

XMPPElement::XMPPElement(std::string name, std::string xmlns) : name_(std::move(name)) {
  if (!xmlns.empty()) setXmlns(std::move(xmlns));
}

std::shared_ptr<XMPPElement> XMPPElement::elementWithName(std::string name, std::string xmlns) {
  return std::make_shared<XMPPElement>(std::move(name), std::move(xmlns));
}

base::Result<std::shared_ptr<XMPPElement>> XMPPElement::elementWithXMLString(const std::string& xml) {
  return push::detail::parseElement(xml);
}

void XMPPElement::setXmlns(std::string uri) {
  // Copied first because uri is moved into the declaration below; the field and the default
  // declaration must stay equal.
  xmlns_ = uri;
  for (auto& [prefix, value] : nsDecls_) {
    if (prefix.empty()) {
      value = std::move(uri);
      return;
    }
  }
  // Placed at the front, so the default namespace is written before the prefixed ones.
  nsDecls_.emplace(nsDecls_.begin(), "", std::move(uri));
}

// Replaces the URI of a known prefix in place, so no prefix is declared twice. xmlns_ is not
// touched, even for an empty prefix.
void XMPPElement::addNamespaceDeclaration(std::string prefix, std::string uri) {
  for (auto& [p, value] : nsDecls_) {
    if (p == prefix) {
      value = std::move(uri);
      return;
    }
  }
  nsDecls_.emplace_back(std::move(prefix), std::move(uri));
}

std::optional<std::string> XMPPElement::attributeStringValueForName(const std::string& name) const {
  for (const auto& [key, value] : attributes_) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// Replacing keeps the attribute's position, and names stay unique, as XML requires.
void XMPPElement::addAttribute(const std::string& name, std::string value) {
  for (auto& [key, existing] : attributes_) {
    if (key == name) {
      existing = std::move(value);
      return;
    }
  }
  attributes_.emplace_back(name, std::move(value));
}

void XMPPElement::removeAttributeForName(const std::string& name) {
  std::erase_if(attributes_, [&](const auto& entry) { return entry.first == name; });
}

void XMPPElement::addChild(std::shared_ptr<XMPPElement> child) {
  if (child) children_.push_back(std::move(child));
}

std::shared_ptr<XMPPElement> XMPPElement::elementForName(const std::string& name) const {
  for (const auto& child : children_) {
    if (child->name_ == name) return child;
  }
  return nullptr;
}

std::shared_ptr<XMPPElement> XMPPElement::elementForName(const std::string& name, const std::string& xmlns) const {
  for (const auto& child : children_) {
    // Compares the child's own xmlns_ exactly; an empty argument matches children that have none
    // set.
    if (child->name_ == name && child->xmlns_ == xmlns) return child;
  }
  return nullptr;
}

std::string XMPPElement::compactXMLString() const {
  std::string out;
  write(out);
  return out;
}

void XMPPElement::write(std::string& out) const {
  out += '<';
  out += name_;
  for (const auto& [prefix, uri] : nsDecls_) {
    out += prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
    out += xmlEscape(uri);
    out += '"';
  }
  for (const auto& [key, value] : attributes_) {
    out += ' ';
    out += key;
    out += "=\"";
    out += xmlEscape(value);
    out += '"';
  }
  // An element with neither text nor children closes itself; otherwise the text goes out ahead of
  // all children.
  if (children_.empty() && text_.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  out += xmlEscape(text_);
  for (const auto& child : children_) child->write(out);
  out += "</";
  out += name_;
  out += '>';
}

std::shared_ptr<XMPPElement> XMPPElement::copy() const {
  auto element = std::make_shared<XMPPElement>(*this);
  // The copy constructor copied just the pointers; replacing each one with its own copy keeps
  // later changes from reaching the original's children.
  for (auto& child : element->children_) child = child->copy();
  return element;
}

std::optional<XMPPJID> XMPPElement::to() const {
  auto text = toStr();
  // Empty both for a missing attribute and for one that is not a valid JID.
  return text ? XMPPJID::jidWithString(*text) : std::nullopt;
}

std::optional<XMPPJID> XMPPElement::from() const {
  auto text = fromStr();
  return text ? XMPPJID::jidWithString(*text) : std::nullopt;
}

void XMPPElement::encodeWithCoder(pushproto::KeyedArchive& coder) const {
  coder.encodeObjectForKey(compactXMLString(), kArchiveKey);
}

base::Result<std::shared_ptr<XMPPElement>> XMPPElement::initWithCoder(const pushproto::KeyedArchive& coder) {
  auto object = coder.decodeObjectForKey(kArchiveKey);
  // A missing or unreadable entry, an entry of another type and unparsable XML all come back as
  // errors, never as a null element.
  if (!object.ok()) return object.error();
  const auto* text = std::get_if<std::string>(&object.value());
  if (!text) return base::Error{"XMPPElement", 1, "the archive's \"xmlString\" is not a text"};
  return elementWithXMLString(*text);
}
