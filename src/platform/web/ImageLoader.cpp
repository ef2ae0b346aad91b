#include "platform/web/ImageLoader.h"

#include <cctype>

#include "platform/Files.h"

namespace platform::web {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Malformed escapes stay as they are, as in a file name typed by hand.
std::string percentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

ImageLoader::~ImageLoader() = default;

void FileImageLoader::load(const std::string& url, Completion done) {
  static constexpr std::string_view kScheme = "file://";
  std::string_view rest(url);
  if (rest.size() < kScheme.size() || rest.substr(0, kScheme.size()) != kScheme) {
    done(base::Error{kErrorDomain, kErrorUnsupportedAddress, "not a file address: " + addressForLog(url)});
    return;
  }
  rest.remove_prefix(kScheme.size());
  size_t slash = rest.find('/');
  std::string_view host = rest.substr(0, slash);
  if (slash == std::string_view::npos || (!host.empty() && host != "localhost")) {
    done(base::Error{kErrorDomain, kErrorUnsupportedAddress, "not a local file address: " + addressForLog(url)});
    return;
  }
  std::string_view path = rest.substr(slash);
  path = path.substr(0, path.find_first_of("?#"));
  done(Files::readFile(percentDecode(path)));
}

std::string addressForLog(const std::string& url) {
  std::string shown = url.substr(0, url.find_first_of("?#"));
  size_t scheme = shown.find("://");
  if (scheme != std::string::npos) {
    size_t authority = scheme + 3;
    size_t pathStart = shown.find('/', authority);
    size_t at = shown.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at != std::string::npos && at >= authority) shown.erase(authority, at + 1 - authority);
  }
  return shown;
}

}  // namespace platform::web
