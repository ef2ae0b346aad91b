/*
 * Reads and writes loosely typed values in JSON dictionaries and converts dictionaries to and from
 * text, bytes and files. The typed getters find the value through valueFor and coerce booleans,
 * numbers and number-like strings, giving false or 0 for a missing key or another kind. Loading
 * runs as a chain, from URL to file path to bytes to parser, and the first step that fails
 * supplies the error. The mutating functions turn a null target into an object and leave other
 * non-object targets as they are.
 */
#include "foundation/NSDictionaryYSKit.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/Format.h"
#include "base/JsonParse.h"
#include "foundation/detail/TextCoding.h"
#include "platform/Console.h"

namespace {

constexpr const char* kDomain = "foundation.dictionary";

// The result points into `dict`, so it must not be used after the dictionary changes. A key
// holding JSON null gives a non-null pointer, which the getters then treat as an unsupported kind.
const base::json* valueFor(const base::json& dict, const std::string& key) {
  if (!dict.is_object()) return nullptr;
  auto it = dict.find(key);
  return it == dict.end() ? nullptr : &*it;
}

size_t skipBlanks(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  return i;
}

// A text's leading decimal number, as the platform's text-to-number reads it.
double leadingDouble(const std::string& s) {
  size_t i = skipBlanks(s);
  bool negative = false;
  // The sign is taken by hand because from_chars does not accept a leading "+".
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  double v = 0;
  // Parsing stops at the first character that does not fit, so "12.5kg" gives 12.5. On an error v
  // is not written, which is why the branches below set it.
  auto r = std::from_chars(s.data() + i, s.data() + s.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range)
    v = std::numeric_limits<double>::infinity();
  else if (r.ec != std::errc())
    v = 0;
  return negative ? -v : v;
}

int64_t leadingInteger(const std::string& s) {
  size_t i = skipBlanks(s);
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  uint64_t v = 0;
  const uint64_t max = uint64_t(std::numeric_limits<int64_t>::max());
  // The smallest int64_t has a magnitude one above the largest, so a negative number may reach max
  // + 1.
  const uint64_t limit = negative ? max + 1 : max;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + uint64_t(s[i] - '0');
    if (v >= limit) {
      v = limit;
      break;
    }
  }
  // A magnitude equal to the limit has no positive int64_t form to negate, so the minimum is
  // returned directly.
  if (negative) return v == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(v);
  return static_cast<int64_t>(v);
}

bool leadingBool(const std::string& s) {
  size_t i = skipBlanks(s);
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < s.size() && s[i] == '0') ++i;
  if (i >= s.size()) return false;
  const char c = s[i];
  // Only the first character after the sign and zeros counts: "007", "-1" and "Yes" are true,
  // while "0", "NO" and "0.5" are false.
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

double asDouble(const base::json* v) {
  if (v == nullptr) return 0;
  if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) return leadingDouble(v->get<std::string>());
  return 0;
}

int64_t clampToInt64(double d) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(d)) return 0;
  // The constant rounds to 2^63 as a double, one past the int64_t maximum, so the test must be >=
  // to keep 2^63 itself from the cast.
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

float toFloat(double d) {
  // Converting a double beyond float's range is undefined, so such values become infinities first;
  // NaN passes both tests and stays NaN.
  if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (d < std::numeric_limits<float>::lowest()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

}  // namespace

bool NSDictionaryYSKit::ys_boolForKey(const base::json& dict, const std::string& key) {
  const base::json* v = valueFor(dict, key);
  if (v == nullptr) return false;
  if (v->is_boolean()) return v->get<bool>();
  // A number is true when it is not zero, fractions included, so the number 0.5 is true although
  // the text "0.5" is false.
  if (v->is_number()) return v->get<double>() != 0;
  if (v->is_string()) return leadingBool(v->get<std::string>());
  return false;
}

float NSDictionaryYSKit::ys_floatForKey(const base::json& dict, const std::string& key) {
  return toFloat(asDouble(valueFor(dict, key)));
}

int64_t NSDictionaryYSKit::ys_integerForKey(const base::json& dict, const std::string& key) {
  const base::json* v = valueFor(dict, key);
  if (v == nullptr) return 0;
  // is_number_integer also holds for unsigned values, so these are handled first and clamped; 2^63
  // and above would not fit int64_t.
  if (v->is_number_integer() && v->is_number_unsigned()) {
    const uint64_t u = v->get<uint64_t>();
    return u > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max() : int64_t(u);
  }
  // Integers are returned directly and not through asDouble, since a double is exact only up to
  // 2^53.
  if (v->is_number_integer()) return v->get<int64_t>();
  // Text is read as digits only, so "1e3" gives 1 here but 1000 from ys_doubleForKey.
  if (v->is_string()) return leadingInteger(v->get<std::string>());
  // Booleans and fractions arrive here: true gives 1 and 2.9 is cut to 2.
  return clampToInt64(asDouble(v));
}

double NSDictionaryYSKit::ys_doubleForKey(const base::json& dict, const std::string& key) {
  return asDouble(valueFor(dict, key));
}

std::optional<std::string> NSDictionaryYSKit::ys_JSONString(const base::json& dict) {
  try {
    return dict.dump();
  } catch (const base::json::exception& e) {
    // dump() throws on strings that are not valid UTF-8. The log text is dumped with the replace
    // handler so that the same bytes do not throw again inside the catch.
    platform::Console::write(base::stringWithFormat("fail to get JSON from dictionary: %@, error: %@",
                                                    dict.dump(-1, ' ', false, base::json::error_handler_t::replace),
                                                    e.what()));
    return std::nullopt;
  }
}

std::optional<base::json> NSDictionaryYSKit::ys_dictionaryWithJSON(const std::string& text) {
  std::string problem;
  base::json value = base::parseJson(text, &problem);
  // Failure shows as a discarded value. The kind of a parsed value is not checked, so "[1]" comes
  // back as an array.
  if (value.is_discarded()) {
    platform::Console::write(base::stringWithFormat("fail to get dictioanry from JSON: %@, error: %@", text, problem));
    return std::nullopt;
  }
  return value;
}

base::Result<base::json> NSDictionaryYSKit::ys_dictionaryWithContentsOfDataError(const base::Bytes& data) {
  std::string problem;
  base::json doc = base::parseJson(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), &problem);
  if (doc.is_discarded()) return base::Error{kDomain, 1, "unreadable dictionary data: " + problem};
  // Valid JSON that is not an object gets its own code, 2, apart from code 1 for data that does
  // not parse.
  if (!doc.is_object()) {
    return base::Error{kDomain, 2, std::string("the data holds a ") + doc.type_name() + ", not a dictionary"};
  }
  return doc;
}

base::Result<base::json> NSDictionaryYSKit::ys_dictionaryWithContentsOfURLError(const std::string& url) {
  static const std::string kFileScheme = "file://";
  if (url.compare(0, kFileScheme.size(), kFileScheme) != 0) {
    return base::Error{kDomain, 3, "only file URLs can be read: " + url};
  }
  auto path = foundation::detail::percentUnescape(url.substr(kFileScheme.size()), false);
  if (!path) return base::Error{kDomain, 3, "malformed file URL: " + url};
  return ys_dictionaryWithContentsOfFileError(*path);
}

base::Result<base::json> NSDictionaryYSKit::ys_dictionaryWithContentsOfFileError(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::Error{kDomain, 4, "cannot read " + path};
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  return ys_dictionaryWithContentsOfDataError(base::Bytes(text.begin(), text.end()));
}

size_t NSMutableDictionaryYSKit::ys_addEntriesFromDictionaryWithSpecifiedKeys(base::json& dict, const base::json& other,
                                                                              const std::vector<std::string>& keys) {
  if (!other.is_object()) return 0;
  if (dict.is_null()) dict = base::json::object();
  if (!dict.is_object()) return 0;
  size_t copied = 0;
  for (const auto& key : keys) {
    auto it = other.find(key);
    // Keys missing from `other` are skipped and leave any value already in `dict` alone. A key
    // listed twice is copied and counted twice.
    if (it == other.end()) continue;
    dict[key] = *it;
    ++copied;
  }
  return copied;
}

namespace {
template <typename T>
void setNumber(base::json& dict, const std::string& key, T value) {
  if (dict.is_null()) dict = base::json::object();
  if (dict.is_object()) dict[key] = value;
}
}  // namespace

void NSMutableDictionaryYSKit::ys_setBoolForKey(base::json& dict, bool value, const std::string& key) {
  setNumber(dict, key, value);
}
void NSMutableDictionaryYSKit::ys_setFloatForKey(base::json& dict, float value, const std::string& key) {
  // The float is widened when stored, so 0.1f reads back through ys_doubleForKey as about
  // 0.100000001.
  setNumber(dict, key, value);
}
void NSMutableDictionaryYSKit::ys_setIntegerForKey(base::json& dict, int64_t value, const std::string& key) {
  setNumber(dict, key, value);
}
void NSMutableDictionaryYSKit::ys_setDoubleForKey(base::json& dict, double value, const std::string& key) {
  setNumber(dict, key, value);
}
