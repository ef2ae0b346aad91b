#pragma once

#include <optional>
#include <string>

// The host lookup behind a measured request's address.
class RvStatNetHandle {
 public:
  // The first IPv4 address, dotted, of the URL's host: the text after a
  // leading "http://" or "https://" (in any case) up to the port, path,
  // query or fragment, without user information. None when the lookup
  // fails. Blocks its caller for the system's lookup.
  static std::optional<std::string> getIPAddressByHostName(const std::string& url);
  // The host part that is looked up; "" when there is none.
  static std::string hostOfURL(const std::string& url);
};
