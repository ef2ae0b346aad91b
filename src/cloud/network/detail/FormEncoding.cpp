#include "cloud/network/detail/FormEncoding.h"

#include <random>

#include <nlohmann/json.hpp>

#include "base/Format.h"

namespace cloud::detail {

namespace {

void flatten(const std::string& field, const base::json& value, std::vector<QueryPair>& out) {
  if (value.is_object()) {
    // A JSON object keeps its members sorted by key, the order the form uses.
    for (const auto& [key, member] : value.items()) flatten(field.empty() ? key : field + "[" + key + "]", member, out);
  } else if (value.is_array()) {
    for (const auto& element : value) flatten(field + "[]", element, out);
  } else if (value.is_null()) {
    out.push_back(QueryPair{field, std::nullopt});
  } else {
    out.push_back(QueryPair{field, valueText(value)});
  }
}

bool unescaped(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/' || c == '?';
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
  if (parameters.is_object()) flatten("", parameters, pairs);
  return pairs;
}

std::string percentEscape(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (unescaped(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string queryString(const base::json& parameters) {
  std::string query;
  for (const QueryPair& pair : queryPairs(parameters)) {
    if (!query.empty()) query.push_back('&');
    query += percentEscape(pair.field);
    if (pair.value) query += "=" + percentEscape(*pair.value);
  }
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
