/*
 * Estimates the size of an HTML page's tree in one forward pass over its bytes, and cuts a style
 * sheet after a given number of rules, building no tree for either. measureHtml alternates between
 * text, which countTextNodes turns into a node count, and tags, which push and pop a stack of open
 * element names whose greatest height becomes the depth. Malformed input does not fail: an
 * unclosed tag, comment or raw text element simply runs to the end of the page.
 */
#include "platform/web/detail/HtmlBounds.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace platform::web::detail {

namespace {

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// These names are never pushed on the stack of open elements. If br were missing here, ten br tags
// in a row would count as ten levels, since no end tag comes to pop them.
bool isVoid(std::string_view name) {
  return oneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
                      "track", "wbr", "keygen", "basefont", "bgsound", "frame"});
}

// Elements whose text the parser keeps as one raw run up to their end tag.
bool isRawText(std::string_view name) {
  return oneOf(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript"});
}

// Opening one of these closes an open paragraph.
bool closesParagraph(std::string_view name) {
  return oneOf(name, {"address", "article", "aside", "blockquote", "div", "dl",      "fieldset", "figure", "footer",
                      "form",    "h1",      "h2",    "h3",         "h4",  "h5",      "h6",       "header", "hr",
                      "main",    "nav",     "ol",    "p",          "pre", "section", "table",    "ul"});
}

// The open element a start tag of `name` ends when it is on top.
bool endsOnTop(std::string_view name, std::string_view top) {
  if (top == "p") return closesParagraph(name);
  if (name == "li") return top == "li";
  if (name == "dt" || name == "dd") return top == "dt" || top == "dd";
  if (name == "td" || name == "th") return top == "td" || top == "th";
  // The caller asks again for each new top, so one start tag can end several elements: with table,
  // tr and td open, a new tr pops the td, then the old tr, and stops at the table.
  if (name == "tr") return top == "tr" || top == "td" || top == "th";
  if (name == "option") return top == "option";
  if (name == "thead" || name == "tbody" || name == "tfoot") return top == "thead" || top == "tbody" || top == "tfoot";
  return false;
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == ':'; }

std::string lowerName(std::string_view s, size_t& at) {
  std::string name;
  while (at < s.size() && isNameChar(s[at])) {
    // Only the first 32 characters are kept, which bounds each stack entry, but `at` still moves
    // past the whole name. Start and end tags are cut alike, so long names still match each other.
    if (name.size() < 32) name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(s[at]))));
    ++at;
  }
  return name;
}

// Past the ">" that ends the tag from `at`, quotes respected.
size_t skipTag(std::string_view s, size_t at) {
  char quote = 0;
  for (; at < s.size(); ++at) {
    const char c = s[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return at + 1;
    }
  }
  return s.size();
}

// Only `s` is lowered while comparing, so `needle` must already be in lower case; names from
// lowerName are.
size_t findInsensitive(std::string_view s, std::string_view needle, size_t from) {
  for (size_t at = from; at + needle.size() <= s.size(); ++at) {
    bool same = true;
    for (size_t k = 0; k < needle.size() && same; ++k) {
      same = std::tolower(static_cast<unsigned char>(s[at + k])) == needle[k];
    }
    if (same) return at;
  }
  return std::string_view::npos;
}

// Words and blanks as the parser makes them: a node per blank, per run of
// other characters and per character of three bytes or more (CJK).
size_t countTextNodes(std::string_view s, size_t from, size_t to) {
  size_t nodes = 0;
  bool inWord = false;
  for (size_t at = from; at < to; ++at) {
    const auto c = static_cast<unsigned char>(s[at]);
    // Continuation bytes of UTF-8 belong to a character already counted. "ab  c" gives four nodes:
    // a word, two blanks and a word.
    if ((c & 0xC0) == 0x80) continue;
    if (std::isspace(c) != 0 || c >= 0xE0) {
      ++nodes;
      inWord = false;
    } else if (!inWord) {
      ++nodes;
      inWord = true;
    }
  }
  return nodes;
}

}  // namespace

HtmlShape measureHtml(std::string_view s) {
  HtmlShape shape;
  std::vector<std::string> open;
  size_t at = 0;
  while (at < s.size()) {
    const size_t lt = s.find('<', at);
    const size_t textEnd = lt == std::string_view::npos ? s.size() : lt;
    shape.textNodes += countTextNodes(s, at, textEnd);
    if (lt == std::string_view::npos) break;
    at = lt + 1;
    if (s.substr(lt, 4) == "<!--") {
      const size_t end = s.find("-->", lt + 4);
      at = end == std::string_view::npos ? s.size() : end + 3;
      continue;
    }
    if (at < s.size() && (s[at] == '!' || s[at] == '?')) {
      at = skipTag(s, at);
      continue;
    }
    if (at < s.size() && s[at] == '/') {
      ++at;
      const std::string name = lowerName(s, at);
      at = skipTag(s, at);
      // An end tag closes the nearest open element of its name and everything above it: with div,
      // ul and li open, "</ul>" leaves only the div. One that matches nothing leaves the stack
      // alone.
      for (size_t k = open.size(); k > 0; --k) {
        if (open[k - 1] == name) {
          open.resize(k - 1);
          break;
        }
      }
      continue;
    }
    if (at >= s.size() || std::isalpha(static_cast<unsigned char>(s[at])) == 0) {
      // A "<" that starts no tag is text and counts as one node; the scan goes on right behind it,
      // so "a < b" gives five nodes.
      shape.textNodes += 1;
      continue;
    }
    const std::string name = lowerName(s, at);
    at = skipTag(s, at);
    ++shape.elements;
    while (!open.empty() && endsOnTop(name, open.back())) open.pop_back();
    if (isRawText(name)) {
      // Markup inside raw text must not count as elements, so the scan jumps to the end tag. The
      // element itself is never pushed and adds nothing to the depth.
      const size_t end = findInsensitive(s, "</" + name, at);
      at = end == std::string_view::npos ? s.size() : skipTag(s, end);
      shape.textNodes += 1;
      continue;
    }
    // "/>" closes foreign elements only; as an upper estimate every element
    // but a void one opens.
    if (isVoid(name)) continue;
    open.push_back(name);
    shape.depth = std::max(shape.depth, static_cast<int>(open.size()));
  }
  return shape;
}

std::string_view firstRulesOf(std::string_view css, size_t maxRules) {
  size_t rules = 0;
  char quote = 0;
  for (size_t at = 0; at < css.size(); ++at) {
    const char c = css[at];
    if (quote != 0) {
      if (c == '\\') {
        // Steps over the escaped character, so that an escaped quote does not end the string.
        ++at;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '/' && at + 1 < css.size() && css[at + 1] == '*') {
      const size_t end = css.find("*/", at + 2);
      if (end == std::string_view::npos) return css;
      // Lands on the closing "/" and the loop's own step moves past it. Braces inside the comment
      // are thus never counted.
      at = end + 1;
    } else if (c == '}') {
      if (++rules >= maxRules) return css.substr(0, at + 1);
    }
  }
  return css;
}

}  // namespace platform::web::detail
