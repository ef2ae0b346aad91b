#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Json.h"

namespace devcloud {

// Name and value pairs in the order they were sent.
using Fields = std::vector<std::pair<std::string, std::string>>;

// One request as it reached the development cloud.
struct Request {
  std::string method;  // "GET", "POST", "PUT", "DELETE", "PATCH", "OPTIONS"
  std::string path;    // percent-decoded ("+" stays "+"), without the query
  std::string target;  // the request target exactly as sent, query included
  Fields headers;      // in arrival order, names and values as sent
  Fields query;        // the query pairs, percent-decoded ("+" is a space), in order
  std::string body;    // the bytes after the header block as sent; de-chunked for chunked bodies

  // The first header of that name; names compare without regard to case.
  std::optional<std::string> header(std::string_view name) const;
  // The query pairs followed by the pairs of a form-encoded body
  // ("application/x-www-form-urlencoded"); other bodies add nothing.
  Fields params() const;
  // The first value of that key among params(); a key sent without "=" has the empty value.
  std::optional<std::string> param(std::string_view key) const;
  // param() with a missing key read as the empty text.
  std::string paramOr(std::string_view key) const;
};

// The answer a handler gives.
struct Reply {
  int status = 200;
  Fields headers;  // sent as given, after the content type
  std::string body;
  std::string contentType = "application/json";

  static Reply json(int status, const base::json& body);
  // A redirect (301, 302, 303, 307, 308) whose "Location" is `location`.
  static Reply redirect(int status, std::string location);
};

// Answers one request. Runs on one of the server's worker threads.
using Handler = std::function<Reply(const Request&)>;

// Percent-decoding of a URL component; malformed escapes stay as they are.
std::string percentDecode(std::string_view text, bool plusAsSpace);
// Escapes every byte except ASCII letters, digits and "-._~".
std::string percentEncode(std::string_view text);
// "a=1&b=%20" into {{"a","1"},{"b"," "}}; a part without "=" is a key with the empty value.
Fields decodeForm(std::string_view text);
// The inverse of decodeForm.
std::string encodeForm(const Fields& fields);

}  // namespace devcloud
