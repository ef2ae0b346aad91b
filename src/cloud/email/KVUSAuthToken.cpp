/*
 * Builds a token from a JSON object, reading the expiration as a number and the other fields as
 * text, with absent keys falling back to zero or empty text.
 */
#include "cloud/email/KVUSAuthToken.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/Format.h"

namespace {

std::string text(const base::json& dictionary, const char* key) {
  auto it = dictionary.find(key);
  if (it == dictionary.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  // A value that is neither null nor text is formatted into text rather than dropped.
  return base::stringWithFormat("%@", *it);
}

// The leading number of a text, 0 when there is none (as the platform reads one).
double number(const base::json& dictionary, const char* key) {
  auto it = dictionary.find(key);
  if (it == dictionary.end()) return 0;
  if (it->is_number()) return it->get<double>();
  if (!it->is_string()) return 0;
  const std::string& value = it->get_ref<const std::string&>();
  double read = std::strtod(value.c_str(), nullptr);
  // strtod also accepts "inf" and "nan" and overflows on "1e999"; such results become 0.
  return std::isfinite(read) ? read : 0;
}

}  // namespace

std::shared_ptr<KVUSAuthToken> KVUSAuthToken::initWithDictionary(const base::json& dictionary) {
  auto token = std::make_shared<KVUSAuthToken>();
  // Anything but an object yields a token with default fields, not a null pointer.
  if (!dictionary.is_object()) return token;
  token->expiration_ = number(dictionary, "expiration");
  token->access_ = text(dictionary, "access");
  token->state_ = text(dictionary, "state");
  token->region_ = text(dictionary, "region");
  token->sub_ = text(dictionary, "sub");
  return token;
}
