#include "cloud/KeyMask.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"

namespace cloud {

base::json maskKeys(const base::json& value, SecretKeyTest isSecret) {
  if (value.is_object()) {
    base::json masked = base::json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      masked[it.key()] = isSecret(it.key()) && !it.value().is_null() ? base::json(kMaskedValue)
                                                                     : maskKeys(it.value(), isSecret);
    }
    return masked;
  }
  if (value.is_array()) {
    base::json masked = base::json::array();
    for (const auto& element : value) masked.push_back(maskKeys(element, isSecret));
    return masked;
  }
  return value;
}

std::string maskKeysInUrl(const std::string& url, SecretKeyTest isSecret) {
  size_t query = url.find('?');
  if (query == std::string::npos) return url;
  size_t fragment = url.find('#', query);
  size_t end = fragment == std::string::npos ? url.size() : fragment;
  std::string out = url.substr(0, query + 1);
  std::string_view rest(url.data() + query + 1, end - query - 1);
  bool first = true;
  while (true) {
    size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    if (!first) out.push_back('&');
    first = false;
    size_t equals = pair.find('=');
    if (equals != std::string_view::npos && isSecret(base::percentDecoded(pair.substr(0, equals)))) {
      out.append(pair.substr(0, equals + 1));
      out.append(kMaskedValue);
    } else {
      out.append(pair);
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  out.append(url.substr(end));
  return out;
}

}  // namespace cloud
