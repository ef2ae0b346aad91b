#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/Error.h"
#include "base/Json.h"

namespace base {

// One argument of stringWithFormat, with the type it really has so that a
// conversion can be checked against it instead of trusting the format.
struct FormatArg {
  enum class Kind { Signed, Unsigned, Double, Float, String, Pointer, Null };
  Kind kind = Kind::Null;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
  std::string s;
  const void* p = nullptr;
};

namespace detail {

std::string describeJson(const json& value);

template <typename T>
FormatArg makeFormatArg(const T& v) {
  using D = std::decay_t<T>;
  FormatArg a;
  if constexpr (std::is_same_v<D, bool>) {
    a.kind = FormatArg::Kind::Signed;
    a.i = v ? 1 : 0;
  } else if constexpr (std::is_same_v<D, char>) {
    a.kind = FormatArg::Kind::Signed;
    a.i = static_cast<unsigned char>(v);
  } else if constexpr (std::is_enum_v<D>) {
    return makeFormatArg(static_cast<std::underlying_type_t<D>>(v));
  } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
    a.kind = FormatArg::Kind::Signed;
    a.i = static_cast<int64_t>(v);
  } else if constexpr (std::is_integral_v<D>) {
    a.kind = FormatArg::Kind::Unsigned;
    a.u = static_cast<uint64_t>(v);
  } else if constexpr (std::is_same_v<D, float>) {
    a.kind = FormatArg::Kind::Float;
    a.d = v;
  } else if constexpr (std::is_floating_point_v<D>) {
    a.kind = FormatArg::Kind::Double;
    a.d = static_cast<double>(v);
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    a.kind = FormatArg::Kind::Null;
  } else if constexpr (std::is_array_v<T> && (std::is_same_v<D, const char*> || std::is_same_v<D, char*>)) {
    // A string literal or char array is never null.
    a.kind = FormatArg::Kind::String;
    a.s = v;
  } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
    if (v == nullptr) {
      a.kind = FormatArg::Kind::Null;
    } else {
      a.kind = FormatArg::Kind::String;
      a.s = v;
    }
  } else if constexpr (std::is_same_v<D, json>) {
    // Before the text case: json converts implicitly to almost anything.
    a.kind = FormatArg::Kind::String;
    a.s = describeJson(v);
  } else if constexpr (std::is_same_v<D, Error>) {
    a.kind = FormatArg::Kind::String;
    a.s = v.toString();
  } else if constexpr (std::is_convertible_v<const D&, std::string_view>) {
    a.kind = FormatArg::Kind::String;
    a.s = std::string(std::string_view(v));
  } else if constexpr (std::is_pointer_v<D>) {
    a.kind = FormatArg::Kind::Pointer;
    a.p = static_cast<const void*>(v);
  } else {
    static_assert(!sizeof(D), "stringWithFormat: unsupported argument type");
  }
  return a;
}

}  // namespace detail

// The engine behind stringWithFormat, for callers that already hold the
// arguments as a list.
std::string formatWithArgs(std::string_view format, const std::vector<FormatArg>& args);

// printf-style formatting that understands the platform's formats as they
// stand: %@ (any argument: strings as they are, numbers as the shortest text
// that reads back, JSON as compact text, nullptr as "(null)"), %d %i %u %x %X
// %o %c with the length modifiers hh h l ll q z t j, %f %e %g %a (and upper
// case), %s, %p and %%, flags "-+ #0", width and precision (numbers or *).
//
// Never undefined behaviour: every argument is formatted as the type it has.
// A conversion that does not fit its argument is written as a marked text in
// place of the conversion and the rest goes on:
//   "%!d(string=abc)"  wrong type      "%!d(MISSING)"  too few arguments
//   "%!(EXTRA int=5)"  too many        "%!q(BADVERB)"  unknown conversion
// so a mistake shows in the text (and in tests) instead of crashing the log.
// Integers print with %d, %u, %x ... (truncated to the width the length
// modifier names, as C does); doubles with %f, %e, %g; both with %@.
template <typename... Args>
std::string stringWithFormat(std::string_view format, const Args&... args) {
  return formatWithArgs(format, std::vector<FormatArg>{detail::makeFormatArg(args)...});
}

// "%XX" escapes decoded; a malformed escape stays as it is.
std::string percentDecoded(std::string_view text);

}  // namespace base
