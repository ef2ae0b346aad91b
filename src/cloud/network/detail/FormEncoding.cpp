#include "cloud/network/detail/FormEncoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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
    for (const auto& [key, member] : value.items())
      flatten(field.empty() ? key : field + "[" + key + "]", member, visit);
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

// Whether the 8 bytes at `at` are all ASCII letters and digits, which stay
// as they are: tested on the word at once (each range test is exact, no
// borrow crosses a byte once every byte's top bit is set).
bool alphanumericWord(const char* at) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  uint64_t x;
  std::memcpy(&x, at, sizeof x);
  if ((x & kHighs) != 0) return false;
  const uint64_t raised = x | kHighs;
  // The top bit of each byte is set where the byte is at least `low`.
  auto atLeast = [raised](uint64_t low) { return raised - kOnes * low; };
  const uint64_t digits = atLeast('0') & ~atLeast('9' + 1);
  const uint64_t upper = atLeast('A') & ~atLeast('Z' + 1);
  const uint64_t lower = atLeast('a') & ~atLeast('z' + 1);
  return ((digits | upper | lower) & kHighs) == kHighs;
}

// Appends the escaped text. An upload's records run to megabytes, mostly
// base64: words of letters and digits are copied whole, other bytes written
// as their form without a branch, the pointer moving by the form's size. The
// text goes a piece at a time through a buffer that stays in the cache, so
// the result's pages are the only ones written (reserve `out` first).
void appendEscaped(std::string& out, std::string_view text) {
  constexpr size_t kPiece = 4096;
  char buffer[3 * kPiece];
  for (size_t start = 0; start < text.size(); start += kPiece) {
    const char* from = text.data() + start;
    const size_t size = std::min(kPiece, text.size() - start);
    char* to = buffer;
    for (size_t i = 0; i < size;) {
      if (i + 8 <= size && alphanumericWord(from + i)) {
        std::memcpy(to, from + i, 8);
        to += 8;
        i += 8;
        continue;
      }
      // A word with something to escape goes byte by byte before the next try.
      for (const size_t end = std::min(size, i + 8); i < end; ++i) {
        const Escape& e = kEscapes[static_cast<unsigned char>(from[i])];
        std::memcpy(to, e.text, 3);
        to += e.size;
      }
    }
    out.append(buffer, static_cast<size_t>(to - buffer));
  }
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
  out.reserve(text.size());
  appendEscaped(out, text);
  return out;
}

std::string queryString(const base::json& parameters) {
  // Room for the worst case (every byte escaped), so a body of megabytes is
  // written once and never moved; the pages of the room not used are never
  // touched.
  size_t room = 0;
  auto measure = [&room](const std::string& field, const base::json& value) {
    room += 2 + 3 * field.size();
    if (value.is_string()) {
      room += 3 * value.get_ref<const std::string&>().size();
    } else if (!value.is_null()) {
      room += 3 * valueText(value).size();
    }
  };
  if (parameters.is_object()) flatten("", parameters, measure);
  std::string query;
  query.reserve(room);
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
