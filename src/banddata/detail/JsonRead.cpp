/*
 * Parses JSON text and reads single members out of it by kind. The readers look their key up
 * through one helper that gives null both for a missing key and for a value that is not an object,
 * so they need no check of their own. The pointers handed out point into the caller's JSON value,
 * which must outlive them and stay unchanged.
 */
#include "banddata/detail/JsonRead.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/JsonParse.h"

namespace banddata::detail {

using nlohmann::json;

namespace {
const json* find(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}
}  // namespace

json parseObject(const std::string& text) {
  json parsed = base::parseJson(text);
  return parsed.is_object() ? parsed : json::object();
}

int64_t readInt(const json& object, const char* key) {
  const json* v = find(object, key);
  if (v == nullptr) return 0;
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  // Tested before the integer case, because the library counts unsigned numbers as integers too,
  // and reading one above INT64_MAX as signed would wrap to a negative.
  if (v->is_number_unsigned()) {
    uint64_t u = v->get<uint64_t>();
    return u > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(u);
  }
  if (v->is_number_integer()) return v->get<int64_t>();
  if (v->is_number_float()) {
    double d = std::trunc(v->get<double>());
    // Casting a double outside the 64-bit range is undefined, so the limits sit just inside it
    // (2^63 is about 9.223e18). A real of 9.21e18 therefore already reads as INT64_MAX.
    if (d >= 9.2e18) return INT64_MAX;
    if (d <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(d);
  }
  return 0;
}

double readFloat(const json& object, const char* key) {
  const json* v = find(object, key);
  if (v == nullptr) return 0;
  double d = 0;
  if (v->is_boolean()) {
    d = v->get<bool>() ? 1 : 0;
  } else if (v->is_number()) {
    // Clamped first so that the narrowing below stays in range: 1e300 reads as FLT_MAX.
    d = std::clamp(v->get<double>(), -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
  }
  // The trip through float drops the extra digits: 0.1 comes back as about 0.10000000149.
  return static_cast<double>(static_cast<float>(d));
}

bool readBool(const json& object, const char* key) {
  const json* v = find(object, key);
  if (v == nullptr) return false;
  if (v->is_boolean()) return v->get<bool>();
  // Nothing is cut here, so 0.5 is true although readInt gives 0 for it.
  if (v->is_number()) return v->get<double>() != 0;
  return false;
}

std::vector<const json*> readObjects(const json& object, const char* key) {
  std::vector<const json*> out;
  const json* v = find(object, key);
  if (v == nullptr || !v->is_array()) return out;
  for (const json& e : *v) {
    if (e.is_object()) out.push_back(&e);
  }
  return out;
}

const std::string* readText(const json& object, const char* key) {
  const json* v = find(object, key);
  if (v == nullptr || !v->is_string()) return nullptr;
  return v->get_ptr<const std::string*>();
}

std::string serialise(const json& value) {
  try {
    // Bytes that are not valid UTF-8 come out as the replacement character instead of raising an
    // exception.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const json::exception&) {
    return "{}";
  }
}

}  // namespace banddata::detail
