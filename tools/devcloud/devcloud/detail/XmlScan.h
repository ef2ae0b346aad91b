#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace devcloud::detail {

// Plain text scanning of the small, flat elements the push client writes: no
// namespaces, no nesting of an element inside one of the same name.

// The value of the first attribute ` name='...'` or ` name="..."` in the
// text, as written (not unescaped); none when there is none.
std::optional<std::string> attribute(const std::string& element, const std::string& name);
// The five entities a client's writer produces; anything else stays as it is.
std::string unescape(std::string_view text);
// The text of a child element without attributes ("<name>text</name>" or
// "<name/>"), unescaped; none when there is no such child.
std::optional<std::string> childText(const std::string& element, const std::string& name);
// The start tag of the first child named `name` ("<name ...>"), none without one.
std::optional<std::string> childStartTag(const std::string& element, const std::string& name);
// The text between a child's start and end tags (attributes allowed on it),
// unescaped; none without such a child.
std::optional<std::string> childContent(const std::string& element, const std::string& name);

}  // namespace devcloud::detail
