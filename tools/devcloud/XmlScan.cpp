/*
 * Pulls attributes and child elements out of XML text by plain string search, without building a
 * tree. childContent() finds its tag through childStartTag() and, like childText(), decodes
 * entities with unescape(); attribute() and childStartTag() return raw text. No value means not
 * found or not closed, an empty string means present but empty.
 */
#include "devcloud/detail/XmlScan.h"

#include <utility>

namespace devcloud::detail {

std::optional<std::string> attribute(const std::string& element, const std::string& name) {
  for (char quote : {'\'', '"'}) {
    // The leading space stops a match inside a longer name: "id" does not match in " userid='7'".
    std::string key = " " + name + "=" + quote;
    size_t at = element.find(key);
    if (at == std::string::npos) continue;
    size_t start = at + key.size();
    size_t end = element.find(quote, start);
    if (end != std::string::npos) return element.substr(start, end - start);
  }
  return std::nullopt;
}

// The five entities a client's writer produces; anything else stays as it is.
std::string unescape(std::string_view text) {
  static const std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      // One pass only, so decoded text is not decoded again: "&amp;lt;" gives "&lt;", not "<".
      if (text.compare(i, entity.size(), entity) == 0) {
        out.push_back(c);
        // The loop's own ++i takes the last step: for "&lt;" at 0, i becomes 3 here, then 4.
        i += entity.size() - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(text[i]);
  }
  return out;
}

// The text of a child element without attributes ("<name>text</name>" or
// "<name/>"), unescaped; none when there is no such child.
std::optional<std::string> childText(const std::string& element, const std::string& name) {
  if (element.find("<" + name + "/>") != std::string::npos) return std::string();
  std::string open = "<" + name + ">";
  size_t start = element.find(open);
  if (start == std::string::npos) return std::nullopt;
  start += open.size();
  size_t end = element.find("</" + name + ">", start);
  if (end == std::string::npos) return std::nullopt;
  return unescape(std::string_view(element).substr(start, end - start));
}

std::optional<std::string> childStartTag(const std::string& element, const std::string& name) {
  // Past the element's own start tag, so a child of the element's own name is not the element.
  size_t from = element.find('>');
  if (from == std::string::npos) return std::nullopt;
  for (size_t at = element.find("<" + name, from); at != std::string::npos; at = element.find("<" + name, at + 1)) {
    char next = at + 1 + name.size() < element.size() ? element[at + 1 + name.size()] : '\0';
    // The name must end here, so looking for "item" passes over "<items>"; a tag cut off at the
    // end of the text gives '\0' and is passed over too.
    if (next != ' ' && next != '>' && next != '/') continue;
    size_t end = element.find('>', at);
    if (end == std::string::npos) return std::nullopt;
    return element.substr(at, end + 1 - at);
  }
  return std::nullopt;
}

std::optional<std::string> childContent(const std::string& element, const std::string& name) {
  auto tag = childStartTag(element, name);
  if (!tag) return std::nullopt;
  // A '/' just before the closing '>' marks an element without content, so no end tag is looked
  // for.
  if (tag->size() >= 2 && (*tag)[tag->size() - 2] == '/') return std::string();
  size_t start = element.find(*tag) + tag->size();
  size_t end = element.find("</" + name + ">", start);
  if (end == std::string::npos) return std::nullopt;
  return unescape(std::string_view(element).substr(start, end - start));
}

}  // namespace devcloud::detail
