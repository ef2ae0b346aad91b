/*
 * Converts between XML property lists and JSON values, in memory and on disk. Reading runs from
 * parse, where libxml2 builds a tree, to value, which walks that tree recursively and copies it
 * into JSON. Writing runs from serialize to the recursive write, which appends to one string. Both
 * directions count depth from 0 at the root value and give up past kMaxDepth, and errors travel up
 * unchanged until readFile turns them into an empty object.
 */
#include "platform/PropertyList.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/Files.h"

namespace platform {

namespace {

base::Error malformed(const std::string& what) {
  return {PropertyList::kErrorDomain, PropertyList::kErrorMalformed, "property list: " + what};
}

// Joins the direct text and CDATA children, since one string may be split over several nodes:
// a<![CDATA[<b]]> gives "a<b". Comments and nested elements are skipped, and an element without
// children gives "".
std::string text(const xmlNode* node) {
  std::string out;
  for (const xmlNode* c = node->children; c; c = c->next) {
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) {
      out += reinterpret_cast<const char*>(c->content);
    }
  }
  return out;
}

// The type is checked first because libxml2 gives text and comment nodes names too. The comparison
// is case-sensitive.
bool named(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Starts at the node itself, so a caller moving on passes c->next. Skips the whitespace between
// elements; null in or no element left gives null.
const xmlNode* nextElement(const xmlNode* node) {
  while (node && node->type != XML_ELEMENT_NODE) node = node->next;
  return node;
}

// Recursion is bounded by depth: a value at depth 64 is still read, one at 65 is refused, scalars
// included.
base::Result<base::json> value(const xmlNode* node, int depth) {
  if (depth > PropertyList::kMaxDepth) {
    return base::Error{PropertyList::kErrorDomain, PropertyList::kErrorTooLarge,
                       "property list nested deeper than " + std::to_string(PropertyList::kMaxDepth)};
  }
  if (named(node, "dict")) {
    base::json object = base::json::object();
    for (const xmlNode* c = nextElement(node->children); c; c = nextElement(c->next)) {
      if (!named(c, "key")) return malformed("a dictionary entry without its key");
      // Keys and values are siblings, so the value is the next element after the key, whatever its
      // tag.
      const xmlNode* v = nextElement(c->next);
      if (!v) return malformed("the key \"" + text(c) + "\" without a value");
      auto parsed = value(v, depth + 1);
      if (!parsed) return parsed;
      object[text(c)] = std::move(parsed).value();  // a repeated key: the later value wins
      // Steps onto the value so that the loop's own step lands on the next key: for key, string,
      // key, true the loop body sees only the two keys.
      c = v;
    }
    return object;
  }
  if (named(node, "array")) {
    base::json array = base::json::array();
    for (const xmlNode* c = nextElement(node->children); c; c = nextElement(c->next)) {
      auto parsed = value(c, depth + 1);
      if (!parsed) return parsed;
      array.push_back(std::move(parsed).value());
    }
    return array;
  }
  // The text of a date or data element is taken as it stands, without checking its form.
  if (named(node, "string") || named(node, "date") || named(node, "data")) return base::json(text(node));
  if (named(node, "integer")) {
    std::string t = text(node);
    int64_t n = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // The whole text must be a number: "12 " stops before the space and "" yields no digits, so
    // both are refused, as is 9223372036854775808, one above the int64_t range.
    if (ec != std::errc{} || end != t.data() + t.size()) return malformed("the integer \"" + t + "\"");
    return base::json(n);
  }
  if (named(node, "real")) {
    std::string t = text(node);
    char* end = nullptr;
    double d = std::strtod(t.c_str(), &end);
    // Empty text needs its own test, because strtod would stop at the start, which is also the
    // end, and pass as 0. The isfinite test refuses "nan" and "inf", which strtod accepts, and
    // overflow such as 1e999.
    if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(d)) return malformed("the real \"" + t + "\"");
    return base::json(d);
  }
  if (named(node, "true")) return base::json(true);
  if (named(node, "false")) return base::json(false);
  return malformed(std::string("the element <") + reinterpret_cast<const char*>(node->name) + ">");
}

// Appends s as element text: "a<b&c" becomes "a&lt;b&amp;c". Quotes stay as they are, which is
// enough only because the result is not used inside attributes.
void escape(std::string& out, const std::string& s) {
  for (char c : s) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\r':
        out += "&#13;";
        break;  // a bare one would come back as a line feed
      default:
        out += c;
    }
  }
}

// Appends v at the given depth, one tab per level. After an error, out holds a partial document,
// which serialize discards.
base::Status write(std::string& out, const base::json& v, int depth) {
  if (depth > PropertyList::kMaxDepth) {
    return base::Error{PropertyList::kErrorDomain, PropertyList::kErrorTooLarge, "value nested too deep to write"};
  }
  std::string indent(static_cast<size_t>(depth), '\t');
  out += indent;
  if (v.is_object()) {
    out += "<dict>\n";
    for (const auto& [k, e] : v.items()) {
      out += indent + "\t<key>";
      escape(out, k);
      out += "</key>\n";
      if (auto s = write(out, e, depth + 1); !s) return s;
    }
    out += indent + "</dict>\n";
  } else if (v.is_array()) {
    out += "<array>\n";
    for (const auto& e : v) {
      if (auto s = write(out, e, depth + 1); !s) return s;
    }
    out += indent + "</array>\n";
  } else if (v.is_string()) {
    // No line break or indent goes inside the tags, since on reading it would become part of the
    // string.
    out += "<string>";
    escape(out, v.get<std::string>());
    out += "</string>\n";
  } else if (v.is_boolean()) {
    // Unsigned is tested before integer because is_number_integer is true for both; read as
    // int64_t, 9223372036854775808 would come out negative.
    out += v.get<bool>() ? "<true/>\n" : "<false/>\n";
  } else if (v.is_number_unsigned()) {
    out += "<integer>" + std::to_string(v.get<uint64_t>()) + "</integer>\n";
  } else if (v.is_number_integer()) {
    out += "<integer>" + std::to_string(v.get<int64_t>()) + "</integer>\n";
  } else if (v.is_number_float() && std::isfinite(v.get<double>())) {
    char buffer[40];
    // Seventeen significant digits bring the same double back: 0.1 is written as
    // 0.10000000000000001. A whole number such as 3.0 is written as "3" but stays a double through
    // its real tag.
    std::snprintf(buffer, sizeof buffer, "%.17g", v.get<double>());
    out += std::string("<real>") + buffer + "</real>\n";
  } else {
    // Reached by null, NaN, the infinities and binary values. One of them anywhere in the tree
    // fails the whole serialization.
    return base::Error{PropertyList::kErrorDomain, PropertyList::kErrorUnwritable,
                       std::string("a ") + v.type_name() + " value has no property-list form"};
  }
  return {};
}

}  // namespace

base::Result<base::json> PropertyList::parse(std::string_view xml) {
  // Checked before parsing, which also keeps the cast of the size to int below in range.
  if (xml.size() > kMaxBytes) {
    return base::Error{kErrorDomain, kErrorTooLarge,
                       "property list of " + std::to_string(xml.size()) + " bytes, above " + std::to_string(kMaxBytes)};
  }
  // No network, no entity expansion, no DTD loading: the file is data only.
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  if (!doc) return malformed("not well-formed XML");
  // The nodes belong to doc and are freed with it on return; value copies their text into the
  // JSON, so the result does not depend on the tree.
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root || !named(root, "plist")) return malformed("no <plist> root");
  // Only the first element under the root is read; any later sibling is ignored.
  const xmlNode* first = nextElement(root->children);
  if (!first) return malformed("an empty <plist>");
  return value(first, 0);
}

base::Result<std::string> PropertyList::serialize(const base::json& value) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\">\n";
  if (auto s = write(out, value, 0); !s) return s.error();
  out += "</plist>\n";
  return out;
}

base::json PropertyList::readFile(const std::string& path) {
  auto bytes = Files::readFile(path);
  // A caller cannot tell a failed read from an empty dictionary. On success the root may also be
  // an array or a scalar, so check its type before looking up keys.
  if (!bytes) return base::json::object();
  auto parsed = parse(*bytes);
  return parsed ? std::move(parsed).value() : base::json::object();
}

base::Status PropertyList::writeFileAtomically(const std::string& path, const base::json& value) {
  // Serializing first means that a value that cannot be written leaves the existing file
  // untouched.
  auto xml = serialize(value);
  if (!xml) return xml.error();
  return Files::writeFileAtomically(path, *xml);
}

}  // namespace platform
