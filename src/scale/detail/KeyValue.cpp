/*
 * Converts JSON values to scalars by way of their text, and provides the printf-style formatter
 * that this conversion and the object descriptions share.
 */
#include "scale/detail/KeyValue.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace scale::detail {
namespace {

bool textOf(const base::json& value, std::string& out) {
  if (value.is_null()) return false;
  if (value.is_string()) {
    out = value.get<std::string>();
  } else if (value.is_number_float()) {
    out = format("%.17g", value.get<double>());
  } else {
    out = value.dump();  // integers and booleans print as numbers; containers read as 0
    if (value.is_boolean()) out = value.get<bool>() ? "1" : "0";
  }
  return true;
}

}  // namespace

bool keyValueDouble(const base::json& value, double& out) {
  std::string text;
  if (!textOf(value, text)) return false;
  out = std::strtod(text.c_str(), nullptr);
  return true;
}

// Reads only the leading digits, so 72.9 gives 72, "12kg" gives 12, and "abc" gives 0 and still
// returns true; false means null alone, with `out` untouched.
bool keyValueInteger(const base::json& value, int64_t& out) {
  std::string text;
  if (!textOf(value, text)) return false;
  out = std::strtoll(text.c_str(), nullptr, 10);
  return true;
}

std::string baseDescription(const char* className, const void* self) { return format("<%s: %p>", className, self); }

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  // The measuring pass uses up its argument list, so the writing pass needs its own; a failed
  // measurement yields an empty text.
  va_list copy;
  va_copy(copy, args);
  int size = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  std::vsnprintf(out.data(), out.size() + 1, fmt, args);
  va_end(args);
  return out;
}

}  // namespace scale::detail
