/*
 * Gives the services their request lookups, reply builders and form coding. Parameters are
 * gathered from the query and a form body through decodeForm(), which relies on percentDecode();
 * encodeForm() and percentEncode() do the reverse.
 */
#include "devcloud/Http.h"

#include <nlohmann/json.hpp>

namespace devcloud {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool httpEqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && httpEqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// Names match without regard to ASCII case; with repeated headers the first one wins.
std::optional<std::string> Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (httpEqualsIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

Fields Request::params() const {
  Fields all = query;
  auto type = header("Content-Type");
  // A prefix test, so a type followed by "; charset=utf-8" still counts as a form.
  if (type && startsWithIgnoringCase(*type, "application/x-www-form-urlencoded")) {
    Fields form = decodeForm(body);
    // Form fields go after the query, so param() prefers the query's value when both carry the
    // same name.
    all.insert(all.end(), form.begin(), form.end());
  }
  return all;
}

std::optional<std::string> Request::param(std::string_view key) const {
  for (auto& [name, value] : params()) {
    if (name == key) return value;
  }
  return std::nullopt;
}

std::string Request::paramOr(std::string_view key) const { return param(key).value_or(std::string()); }

Reply Reply::json(int status, const base::json& body) {
  Reply reply;
  reply.status = status;
  reply.body = body.dump();
  return reply;
}

Reply Reply::redirect(int status, std::string location) {
  Reply reply;
  reply.status = status;
  reply.headers.emplace_back("Location", std::move(location));
  reply.contentType = "text/plain";
  return reply;
}

std::string percentDecode(std::string_view text, bool plusAsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Both digits must exist and be hex; otherwise the percent sign is kept as it is, so "%4G"
    // stays "%4G".
    if (c == '%' && i + 2 < text.size()) {
      int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // A decoded byte skips the plus test below, so "%2B" gives a real plus even when
        // plusAsSpace is set.
        out.push_back(char(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plusAsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // The unsigned type keeps the shift below from giving a negative index for bytes above 0x7F.
  // Bytes C3 A9 become "%C3%A9", and a space becomes "%20", not a plus.
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~';
    if (plain) {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    }
  }
  return out;
}

// Splits before decoding, so an encoded "&" or "=" stays inside its field. "a=1&&b&c=x=y" gives a
// with "1", b with an empty value and c with "x=y"; the empty part is dropped.
Fields decodeForm(std::string_view text) {
  Fields fields;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    if (!part.empty()) {
      size_t eq = part.find('=');
      if (eq == std::string_view::npos) {
        fields.emplace_back(percentDecode(part, true), std::string());
      } else {
        fields.emplace_back(percentDecode(part.substr(0, eq), true), percentDecode(part.substr(eq + 1), true));
      }
    }
    // With no "&" left, end is the text's size, so this steps past it and ends the loop.
    start = end + 1;
  }
  return fields;
}

std::string encodeForm(const Fields& fields) {
  std::string out;
  for (const auto& [key, value] : fields) {
    if (!out.empty()) out.push_back('&');
    out += percentEncode(key);
    out.push_back('=');
    out += percentEncode(value);
  }
  return out;
}

}  // namespace devcloud
