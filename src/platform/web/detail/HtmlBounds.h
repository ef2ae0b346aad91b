#pragma once

#include <cstddef>
#include <string_view>

namespace platform::web::detail {

// How deep and how large a page's tree will be, read from its bytes before
// the parser builds it (the layout engine walks trees recursively and keeps
// a few hundred bytes a node, so an outsize page must be refused before it is
// parsed). An upper estimate: an element counts open until its end tag, its
// parent's end tag, or (for the elements whose end tag may be left out) the
// next sibling of its kind; void elements and "/>" never open.
struct HtmlShape {
  int depth = 0;         // the deepest nesting of open elements
  size_t elements = 0;   // start tags
  size_t textNodes = 0;  // words and blanks outside tags
};

HtmlShape measureHtml(std::string_view html);

// The first `maxRules` rules of a style sheet (a rule ends at a "}" outside
// strings and comments, at-rule blocks counting their inner rules), cut where
// the next one begins.
std::string_view firstRulesOf(std::string_view css, size_t maxRules);

}  // namespace platform::web::detail
