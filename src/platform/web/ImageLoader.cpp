/*
 * Serves local files by address and shortens addresses for messages. A load strips the scheme,
 * checks the host, cuts the query and fragment, decodes the path and hands it to the file reader;
 * each way out calls done once, before load returns.
 */
#include "platform/web/ImageLoader.h"

#include "base/Format.h"
#include "platform/Files.h"

namespace platform::web {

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
  // Cut before decoding, so an escaped %3F or %23 stays part of the file name.
  path = path.substr(0, path.find_first_of("?#"));
  done(Files::readFile(base::percentDecoded(path)));
}

std::string addressForLog(const std::string& url) {
  std::string shown = url.substr(0, url.find_first_of("?#"));
  size_t scheme = shown.find("://");
  if (scheme != std::string::npos) {
    size_t authority = scheme + 3;
    size_t pathStart = shown.find('/', authority);
    // The search ends at the path, so an @ further on stays: u:p@host/a@b becomes host/a@b.
    size_t at = shown.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at != std::string::npos && at >= authority) shown.erase(authority, at + 1 - authority);
  }
  return shown;
}

}  // namespace platform::web
