#include "cloud/network/detail/FormEncoding.h"

#include <array>
#include <cstring>
#include <memory>
#include <random>

#include <nlohmann/json.hpp>

#include "base/Format.h"

namespace cloud::detail {

namespace {

// Calls `visit(field, value)` for every flattened parameter, value null for
// a null; the values are the parameters' own, not copies.
template <typename Visit>
void flatten(const std::string& field, const base::json& value, Visit& visit) {
  if (value.is_object()) {
    // A JSON object keeps its members sorted by key, the order the form uses.
    for (const auto& [key, member] : value.items()) flatten(field.empty() ? key : field + "[" + key + "]", member, visit);
  } else if (value.is_array()) {
    for (const auto& element : value) flatten(field + "[]", element, visit);
  } else {
    visit(field, value);
  }
}

// Each byte's form in the text: itself or its three-character escape.
struct Escape {
  char text[3];
  uint8_t size;
};

constexpr auto kEscapes = [] {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::array<Escape, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || c == '/' || c == '?';
    Escape& e = table[static_cast<size_t>(c)];
    if (kept) {
      e = Escape{{static_cast<char>(c), 0, 0}, 1};
    } else {
      e = Escape{{'%', kHex[c >> 4], kHex[c & 0x0F]}, 3};
    }
  }
  return table;
}();

// Appends the escaped text. An upload's records run to megabytes: each byte
// is written as its three characters without a branch, the pointer moving by
// the form's size, into a buffer of the worst case's size whose untouched
// pages are never mapped; the result is copied once.
void appendEscaped(std::string& out, std::string_view text) {
  std::unique_ptr<char[]> buffer(new char[3 * text.size() + 3]);
  char* to = buffer.get();
  for (char ch : text) {
    const Escape& e = kEscapes[static_cast<unsigned char>(ch)];
    std::memcpy(to, e.text, 3);
    to += e.size;
  }
  out.append(buffer.get(), static_cast<size_t>(to - buffer.get()));
}

// A name or file name inside a quoted header parameter: quotes and line
// breaks would end the header or the part, so they travel escaped.
std::string quotedParameter(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"') {
      out += "%22";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::vector<QueryPair> queryPairs(const base::json& parameters) {
  std::vector<QueryPair> pairs;
  auto add = [&pairs](const std::string& field, const base::json& value) {
    pairs.push_back(QueryPair{field, value.is_null() ? std::nullopt : std::optional<std::string>(valueText(value))});
  };
  if (parameters.is_object()) flatten("", parameters, add);
  return pairs;
}

std::string percentEscape(std::string_view text) {
  std::string out;
  appendEscaped(out, text);
  return out;
}

std::string queryString(const base::json& parameters) {
  std::string query;
  auto add = [&query](const std::string& field, const base::json& value) {
    if (!query.empty()) query.push_back('&');
    appendEscaped(query, field);
    if (value.is_null()) return;
    query.push_back('=');
    if (value.is_string()) {
      appendEscaped(query, value.get_ref<const std::string&>());
    } else {
      appendEscaped(query, valueText(value));
    }
  };
  if (parameters.is_object()) flatten("", parameters, add);
  return query;
}

std::string urlWithQuery(const std::string& url, const std::string& query) {
  if (query.empty()) return url;
  return url + (url.find('?') == std::string::npos ? "?" : "&") + query;
}

std::string valueText(const base::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  if (value.is_null()) return "";
  return base::stringWithFormat("%@", value);
}

std::string makeBoundary() {
  static thread_local std::mt19937 random{std::random_device{}()};
  return base::stringWithFormat("Boundary+%08X%08X", static_cast<unsigned>(random()), static_cast<unsigned>(random()));
}

std::string multipartBody(const std::string& boundary, const base::json& parameters,
                          const std::optional<MultipartFile>& file) {
  std::string body;
  auto part = [&](const std::string& disposition, const std::string& contentType, const std::string& content) {
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; " + disposition + "\r\n";
    if (!contentType.empty()) body += "Content-Type: " + contentType + "\r\n";
    body += "\r\n" + content + "\r\n";
  };
  for (const QueryPair& pair : queryPairs(parameters)) {
    part("name=\"" + quotedParameter(pair.field) + "\"", "", pair.value.value_or(""));
  }
  if (file) {
    part("name=\"" + quotedParameter(file->fieldName) + "\"; filename=\"" + quotedParameter(file->fileName) + "\"",
         quotedParameter(file->mimeType), file->data);
  }
  body += "--" + boundary + "--\r\n";
  return body;
}

}  // namespace cloud::detail
