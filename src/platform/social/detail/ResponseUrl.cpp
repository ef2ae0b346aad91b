/*
 * Writes and reads the URLs that carry an app's answer. responseUrl encodes each name and value;
 * parseResponseUrl takes the URL apart again, splitting before it decodes so that an encoded & or
 * = stays inside its value. integerField then reads one decoded field as a number. A malformed URL
 * yields no result at all, not the fields read so far.
 */
#include "platform/social/detail/ResponseUrl.h"

#include <cctype>
#include <charconv>

#include "base/Format.h"

namespace platform::social::detail {

std::string percentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // The unsigned type matters: a negative char shifted right would index outside kHex. The byte
  // 0xE4 is written as %E4, its halves 14 and 4 each picking a digit.
  for (unsigned char c : text) {
    const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (alphanumeric || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

namespace {

bool sameScheme(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

bool isUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    uint32_t point = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      point = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      point = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      point = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and points past the last plane.
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // ED A0 80 has the right shape but decodes to 0xD800 and is refused, as is C0 80, whose point
    // 0 is below the 0x80 a two-byte form must reach.
    if (point < kSmallest[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

std::string responseUrl(std::string_view scheme, std::string_view host, const Fields& fields) {
  std::string url = std::string(scheme) + "://" + std::string(host);
  char separator = '?';
  for (const auto& [name, value] : fields) {
    url += separator + percentEncoded(name) + "=" + percentEncoded(value);
    separator = '&';
  }
  return url;
}

std::optional<ResponseUrl> parseResponseUrl(std::string_view url, std::string_view scheme) {
  if (url.size() > kMaxResponseUrlBytes || !isUtf8(url)) return std::nullopt;
  const size_t colon = url.find("://");
  if (colon == std::string_view::npos || !sameScheme(url.substr(0, colon), scheme)) return std::nullopt;
  std::string_view rest = url.substr(colon + 3);
  const size_t question = rest.find('?');
  if (question == std::string_view::npos || question == 0 || question + 1 == rest.size()) return std::nullopt;
  ResponseUrl parsed;
  parsed.host = std::string(rest.substr(0, question));
  std::string_view query = rest.substr(question + 1);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Empty pairs are skipped, so a=1&&b=2 gives two fields, while a query of & alone gives none
    // and is refused after the loop.
    if (pair.empty()) continue;
    // The first = splits the pair: a=b=c gives the value b=c, and a pair without = gets an empty
    // value.
    const size_t equals = pair.find('=');
    std::string name = base::percentDecoded(pair.substr(0, equals));
    std::string value =
        equals == std::string_view::npos ? std::string() : base::percentDecoded(pair.substr(equals + 1));
    // The URL was checked before decoding, where %FF is plain ASCII; decoded it is a byte that
    // UTF-8 never contains, so the texts are checked again.
    if (name.empty() || !isUtf8(name) || !isUtf8(value)) return std::nullopt;
    parsed.fields.emplace_back(std::move(name), std::move(value));
  }
  if (parsed.fields.empty()) return std::nullopt;
  return parsed;
}

std::optional<long long> integerField(const Fields& fields, std::string_view name) {
  std::optional<std::string> text = fieldValue(fields, name);
  if (!text || text->empty()) return std::nullopt;
  long long value = 0;
  const char* end = text->data() + text->size();
  auto [at, error] = std::from_chars(text->data(), end, value);
  // Stopping short of the end, as with 12x, counts as no integer; a leading plus or space and a
  // value beyond long long fail as well.
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

}  // namespace platform::social::detail
