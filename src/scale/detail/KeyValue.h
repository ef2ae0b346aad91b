#pragma once

#include <cstdint>
#include <string>

#include "base/Json.h"

namespace scale::detail {

// Key-value filling of the calculator's value types: a number is first turned into its
// text form and the text is then read the way the platform reads a text into a scalar
// (leading number, 0 when there is none). Null is no value and leaves the field alone.
bool keyValueDouble(const base::json& value, double& out);
bool keyValueInteger(const base::json& value, int64_t& out);

// The base description of an object: "<ClassName: 0x...>".
std::string baseDescription(const char* className, const void* self);

// printf-style formatting into a string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace scale::detail
