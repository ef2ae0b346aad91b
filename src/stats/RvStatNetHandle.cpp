/*
 * Cuts the host out of a URL and asks the system resolver for its IPv4 address, skipping the
 * lookup when no host is left.
 */
#include "stats/RvStatNetHandle.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

// The prefix must be given in lower case, since only the text is folded.
bool startsWithNoCase(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char wanted, char c) { return std::tolower(static_cast<unsigned char>(c)) == wanted; });
}

}  // namespace

std::string RvStatNetHandle::hostOfURL(const std::string& url) {
  std::string rest = url;
  if (startsWithNoCase(rest, "http://")) {
    rest.erase(0, 7);
  } else if (startsWithNoCase(rest, "https://")) {
    rest.erase(0, 8);
  }
  // Only the host is a name: path, query, fragment, user and port are not.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string::npos) rest.erase(0, at + 1);
  if (rest.starts_with("[")) return {};  // an IPv6 literal has no IPv4 address
  return rest.substr(0, rest.find(':'));
}

std::optional<std::string> RvStatNetHandle::getIPAddressByHostName(const std::string& url) {
  const std::string host = hostOfURL(url);
  if (host.empty()) return std::nullopt;
  addrinfo hints{};
  // Restricting the answers to IPv4 is what makes the sockaddr_in cast below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  // Frees the whole result list on each way out.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) return std::nullopt;
  return std::string(text);
}
