/*
 * Copies JSON values and URLs for diagnostics with the values of secret names replaced by a fixed
 * mask. maskKeys walks objects and arrays recursively and also looks into strings that hold JSON.
 * maskKeysInUrl decodes each query value, passes it through maskKeys and encodes it again only
 * when something was masked, so the rest of the URL keeps its exact spelling.
 */
#include "cloud/KeyMask.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/JsonParse.h"

namespace cloud {

namespace {

// Bytes outside the unreserved set become %XX, so a space gives %20. The loop variable is unsigned
// because isalnum and the table index both need a non-negative value.
std::string percentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

}  // namespace

base::json maskKeys(const base::json& value, SecretKeyTest isSecret) {
  if (value.is_object()) {
    base::json masked = base::json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      // A secret key hides its whole value, even an object or array, while null stays null so the
      // line still shows that no value was there.
      masked[it.key()] =
          isSecret(it.key()) && !it.value().is_null() ? base::json(kMaskedValue) : maskKeys(it.value(), isSecret);
    }
    return masked;
  }
  if (value.is_array()) {
    base::json masked = base::json::array();
    for (const auto& element : value) masked.push_back(maskKeys(element, isSecret));
    return masked;
  }
  if (value.is_string()) {
    // An upload carries its records as JSON text ("data_json"): mask inside it too.
    const std::string& text = value.get_ref<const std::string&>();
    size_t first = text.find_first_not_of(" \t\r\n");
    // Only text that starts like an object or array is parsed; plain words, numbers and blank text
    // return unchanged.
    if (first == std::string::npos || (text[first] != '{' && text[first] != '[')) return value;
    base::json inner = base::parseJson(text);
    if (inner.is_discarded()) return value;
    base::json masked = maskKeys(inner, isSecret);
    // With nothing masked the original text goes back, keeping its spacing and key order, which a
    // new dump could change.
    if (masked == inner) return value;
    // The replace handler substitutes invalid UTF-8, where the default one would throw.
    return masked.dump(-1, ' ', false, base::json::error_handler_t::replace);
  }
  return value;
}

std::string maskKeysInUrl(const std::string& url, SecretKeyTest isSecret) {
  size_t query = url.find('?');
  if (query == std::string::npos) return url;
  size_t fragment = url.find('#', query);
  size_t end = fragment == std::string::npos ? url.size() : fragment;
  std::string out = url.substr(0, query + 1);
  std::string_view rest(url.data() + query + 1, end - query - 1);
  bool first = true;
  while (true) {
    size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    if (!first) out.push_back('&');
    first = false;
    size_t equals = pair.find('=');
    if (equals != std::string_view::npos && isSecret(base::percentDecoded(pair.substr(0, equals)))) {
      out.append(pair.substr(0, equals + 1));
      out.append(kMaskedValue);
    } else if (equals != std::string_view::npos) {
      // A structured parameter travels as JSON text: mask inside it.
      base::json value = base::percentDecoded(pair.substr(equals + 1));
      // maskKeys returns a string for a string, masked or not, which is what lets the get below
      // succeed.
      base::json masked = maskKeys(value, isSecret);
      out.append(pair.substr(0, equals + 1));
      out.append(masked == value ? std::string(pair.substr(equals + 1)) : percentEncoded(masked.get<std::string>()));
    } else {
      out.append(pair);
    }
    // The test comes after the pair is written, so a trailing "&" yields one last empty pair and
    // is kept.
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  out.append(url.substr(end));
  return out;
}

}  // namespace cloud
