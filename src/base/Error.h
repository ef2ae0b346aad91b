#pragma once

#include <string>

namespace base {

// An error as the system reports it: a domain, a numeric code and a message
// that carries the facts (which device, which field, which length).
struct Error {
  std::string domain;
  long code = 0;
  std::string message;

  bool operator==(const Error&) const = default;
  std::string toString() const;
};

}  // namespace base
