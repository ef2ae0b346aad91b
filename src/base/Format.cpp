/*
 * Renders printf-like formats with typed arguments, and decodes percent escapes. formatWithArgs
 * copies plain text, reads each conversion into a Spec, takes arguments strictly in order and lets
 * convert choose the rendering by conversion letter and argument kind. Numbers go through
 * printfOne or decimal, texts through padText. A mismatch does not stop the run: it leaves a mark
 * starting with "%!" in the output, and arguments left over are listed at the end.
 */
#include "base/Format.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

namespace base {
namespace detail {

// Compact, on one line. Invalid UTF-8 inside a string becomes the replacement character, where the
// default handler would throw.
std::string describeJson(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace detail

namespace {

// Widths and precisions beyond this are refused: a format is ours, and a
// larger number is a typo that would otherwise allocate without bound.
constexpr long kMaxWidth = 4096;

// A width or precision of -1 means none was given. Zero is a real precision: "%.0f" differs from
// "%f".
struct Spec {
  std::string flags;
  long width = -1;
  long precision = -1;
  std::string length;
  char conv = 0;
};

const char* kindName(FormatArg::Kind k) {
  switch (k) {
    case FormatArg::Kind::Signed:
      return "int";
    case FormatArg::Kind::Unsigned:
      return "uint";
    case FormatArg::Kind::Double:
      return "double";
    case FormatArg::Kind::Float:
      return "float";
    case FormatArg::Kind::String:
      return "string";
    case FormatArg::Kind::Pointer:
      return "pointer";
    case FormatArg::Kind::Null:
      return "null";
  }
  return "?";
}

// Without a precision, to_chars writes the shortest digits that read back as the same value,
// whatever the C locale. It adds no terminator, so r.ptr marks the end.
std::string shortestDouble(double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

std::string shortestFloat(float f) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

std::string hexPointer(uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

// The argument as %@ writes it.
std::string describe(const FormatArg& a) {
  switch (a.kind) {
    case FormatArg::Kind::Signed:
      return std::to_string(a.i);
    case FormatArg::Kind::Unsigned:
      return std::to_string(a.u);
    case FormatArg::Kind::Double:
      return shortestDouble(a.d);
    case FormatArg::Kind::Float:
      // Narrowed back first: 0.1f held as a double would print as 0.10000000149011612 instead of
      // 0.1.
      return shortestFloat(static_cast<float>(a.d));
    case FormatArg::Kind::String:
      return a.s;
    case FormatArg::Kind::Pointer:
      return hexPointer(reinterpret_cast<uintptr_t>(a.p));
    case FormatArg::Kind::Null:
      return "(null)";
  }
  return {};
}

// Shows the letter, the kind and the value: %d given the text abc becomes "%!d(string=abc)".
std::string mark(char conv, const FormatArg& a) {
  return std::string("%!") + conv + "(" + kindName(a.kind) + "=" + describe(a) + ")";
}

// Cuts a UTF-8 text to at most n bytes without splitting a character.
std::string cutUtf8(const std::string& s, size_t n) {
  // Past this return s[n] exists, and the loop below backs up while it is a continuation byte.
  // Cutting "aé" (61 C3 A9) to 2 bytes finds A9 at index 2, steps back to C3 at index 1 and keeps
  // "a".
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

// Cuts first, then pads: "%5.2s" of "abc" gives three blanks and "ab". Width and precision count
// bytes, not characters, and "-" is the one flag that matters here, so "0" still pads with blanks.
std::string padText(std::string s, const Spec& spec) {
  if (spec.precision >= 0) s = cutUtf8(s, static_cast<size_t>(spec.precision));
  if (spec.width > 0 && s.size() < static_cast<size_t>(spec.width)) {
    std::string pad(static_cast<size_t>(spec.width) - s.size(), ' ');
    bool left = spec.flags.find('-') != std::string::npos;
    s = left ? s + pad : pad + s;
  }
  return s;
}

// The length and letter passed in must match V ("lld" for long long, a bare "f" for double), since
// snprintf cannot check them.
template <typename V>
std::string printfOne(const Spec& spec, const char* lengthAndConv, V value) {
  std::string f = "%" + spec.flags;
  if (spec.width >= 0) f += std::to_string(spec.width);
  if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
  f += lengthAndConv;
  char small[128];
  int n = std::snprintf(small, sizeof small, f.c_str(), value);
  if (n < 0) return "%!(BADFORMAT)";
  // snprintf returns the full length even when it had to cut the text, so a long result, such as
  // %f of 1e300, is written again into a buffer of exactly that size plus the terminator.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), f.c_str(), value);
  out.resize(static_cast<size_t>(n));
  return out;
}

bool isInteger(const FormatArg& a) { return a.kind == FormatArg::Kind::Signed || a.kind == FormatArg::Kind::Unsigned; }

// Call it after isInteger: other kinds would read a.u regardless. A negative value keeps its two's
// complement bits, which the two functions below cut to size.
uint64_t bitsOf(const FormatArg& a) { return a.kind == FormatArg::Kind::Signed ? static_cast<uint64_t>(a.i) : a.u; }

// The argument as the signed C type the length modifier names.
long long signedFor(const std::string& length, const FormatArg& a) {
  // Cuts to the named width, then reads the sign: 200 under "hhd" gives -56, and 4294967295 under
  // a plain "d" gives -1. Lengths other than hh, h and none keep all 64 bits.
  uint64_t bits = bitsOf(a);
  if (length == "hh") return static_cast<signed char>(static_cast<uint8_t>(bits));
  if (length == "h") return static_cast<int16_t>(static_cast<uint16_t>(bits));
  if (length.empty()) return static_cast<int32_t>(static_cast<uint32_t>(bits));
  return static_cast<long long>(bits);
}

// The same cut without a sign: -1 prints as ffffffff under "%x" and as sixteen f digits under
// "%lx".
unsigned long long unsignedFor(const std::string& length, const FormatArg& a) {
  uint64_t bits = bitsOf(a);
  if (length == "hh") return static_cast<uint8_t>(bits);
  if (length == "h") return static_cast<uint16_t>(bits);
  if (length.empty()) return static_cast<uint32_t>(bits);
  return bits;
}

std::string utf8Of(uint32_t cp) {
  std::string out;
  // Surrogates and values past the Unicode range have no UTF-8 form, so U+FFFD stands in for them.
  // U+20AC takes the three-byte branch below and gives E2 82 AC.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

template <typename V>
std::string decimal(V value) {
  // Enough for any 64-bit integer, whose longest decimal form has 20 characters, sign included.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// Formats one conversion whose argument has been taken.
std::string convert(const Spec& spec, const FormatArg& a) {
  // A bare %d, %i or %u prints the digits printf would, without building a
  // printf format for each number: logs print thousands of them.
  const bool bare = spec.flags.empty() && spec.width < 0 && spec.precision < 0;
  switch (spec.conv) {
    case 'd':
    case 'i':
      if (!isInteger(a)) return mark(spec.conv, a);
      if (bare) return decimal(signedFor(spec.length, a));
      // The value is already cut to its length and widened again, so "lld" fits whatever modifier
      // the format had.
      return printfOne(spec, "lld", signedFor(spec.length, a));
    case 'u':
      if (!isInteger(a)) return mark(spec.conv, a);
      if (bare) return decimal(unsignedFor(spec.length, a));
      return printfOne(spec, "llu", unsignedFor(spec.length, a));
    case 'x':
    case 'X':
    case 'o': {
      if (!isInteger(a)) return mark(spec.conv, a);
      const char* c = spec.conv == 'x' ? "llx" : spec.conv == 'X' ? "llX" : "llo";
      return printfOne(spec, c, unsignedFor(spec.length, a));
    }
    case 'c':
    case 'C': {
      if (!isInteger(a)) return mark(spec.conv, a);
      uint64_t v = bitsOf(a);
      bool wide = spec.conv == 'C' || spec.length == "l";
      // A plain %c writes the low byte as it is; %C and %lc treat the number as a code point.
      std::string ch = wide ? utf8Of(static_cast<uint32_t>(v)) : std::string(1, static_cast<char>(v & 0xFF));
      Spec textSpec = spec;
      // A precision would count bytes and could cut a multi-byte character down to nothing.
      textSpec.precision = -1;
      return padText(ch, textSpec);
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A': {
      // Integers are not converted: %f given 3 yields "%!f(int=3)".
      if (a.kind != FormatArg::Kind::Double && a.kind != FormatArg::Kind::Float) return mark(spec.conv, a);
      const char c[2] = {spec.conv, '\0'};
      // The length modifier is dropped, because a.d is a double and "L" would promise a long
      // double.
      return printfOne(spec, c, a.d);
    }
    case 's':
      if (a.kind == FormatArg::Kind::Null) return padText("(null)", spec);
      if (a.kind != FormatArg::Kind::String) return mark(spec.conv, a);
      return padText(a.s, spec);
    case '@':
      return padText(describe(a), spec);
    case 'p':
      if (a.kind == FormatArg::Kind::Pointer) return padText(hexPointer(reinterpret_cast<uintptr_t>(a.p)), spec);
      if (a.kind == FormatArg::Kind::Null) return padText("0x0", spec);
      if (isInteger(a)) return padText(hexPointer(bitsOf(a)), spec);
      return mark(spec.conv, a);
    default:
      return mark(spec.conv, a);
  }
}

// Must list the same letters as the switch in convert: one missing here is refused as BADVERB
// before convert sees it.
bool isConversion(char c) { return std::strchr("diuxXocCfFeEgGaAs@p", c) != nullptr; }

}  // namespace

std::string formatWithArgs(std::string_view format, const std::vector<FormatArg>& args) {
  std::string out;
  // Log lines nest descriptions in descriptions: grow the text once.
  size_t expected = format.size();
  for (const FormatArg& a : args) expected += a.s.size();
  out.reserve(expected);
  size_t next = 0;
  // Hands out arguments in order, star values before the value itself: "%*.*f" with 8, 2 and
  // 3.14159 takes all three and writes 3.14 after four blanks.
  auto take = [&](const FormatArg*& a) {
    if (next >= args.size()) return false;
    a = &args[next++];
    return true;
  };

  size_t i = 0;
  const size_t n = format.size();
  while (i < n) {
    if (format[i] != '%') {
      // This next is a position in the text and hides the argument counter of the same name within
      // this block.
      size_t next = format.find('%', i);
      if (next == std::string_view::npos) next = n;
      out.append(format.substr(i, next - i));
      i = next;
      continue;
    }
    ++i;
    if (i >= n) {
      out += "%!(NOVERB)";
      break;
    }
    if (format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    Spec spec;
    // Set when a star argument is missing or no integer. Its mark is already written, so the rest
    // of the conversion is read past without output, and the value argument stays untaken: "%*d"
    // with the text x and 5 gives "%!*(string=x)%!(EXTRA int=5)".
    bool bad = false;
    while (i < n && std::strchr("-+ #0", format[i]) != nullptr) spec.flags += format[i++];
    if (i < n && format[i] == '*') {
      ++i;
      const FormatArg* w = nullptr;
      if (!take(w)) {
        out += "%!*(MISSING)";
        bad = true;
      } else if (!isInteger(*w)) {
        out += mark('*', *w);
        bad = true;
      } else {
        long long v = static_cast<long long>(bitsOf(*w));
        // As in printf, a negative star width means left-justified with the positive width.
        if (v < 0) {
          spec.flags += '-';
          v = -v;
        }
        // A star value over the limit is stored as the limit plus one, which fits a long and is
        // refused below.
        spec.width = v > kMaxWidth ? kMaxWidth + 1 : static_cast<long>(v);
      }
    } else {
      long v = 0;
      bool any = false;
      while (i < n && format[i] >= '0' && format[i] <= '9') {
        // Stops growing past the limit, so v cannot exceed 40969 however many digits follow, yet
        // they are all skipped.
        if (v <= kMaxWidth) v = v * 10 + (format[i] - '0');
        ++i;
        any = true;
      }
      if (any) spec.width = v;
    }
    if (i < n && format[i] == '.') {
      ++i;
      if (i < n && format[i] == '*') {
        ++i;
        const FormatArg* p = nullptr;
        if (!take(p)) {
          out += "%!.*(MISSING)";
          bad = true;
        } else if (!isInteger(*p)) {
          out += mark('*', *p);
          bad = true;
        } else {
          long long v = static_cast<long long>(bitsOf(*p));
          // A negative star precision counts as none given, as in printf.
          spec.precision = v < 0 ? -1 : (v > kMaxWidth ? kMaxWidth + 1 : static_cast<long>(v));
        }
      } else {
        long v = 0;
        while (i < n && format[i] >= '0' && format[i] <= '9') {
          if (v <= kMaxWidth) v = v * 10 + (format[i] - '0');
          ++i;
        }
        // A point without digits means precision 0, so "%.f" of 2.7 gives "3".
        spec.precision = v;
      }
    }
    // Most conversions have no length modifier: look for one only where one starts.
    if (i < n && format[i] != '\0' && std::strchr("hlqLztj", format[i]) != nullptr) {
      // Two-letter modifiers come first; otherwise "%hhd" would match "h" and take the second h
      // for the conversion letter.
      for (const char* len : {"hh", "ll", "h", "l", "q", "L", "z", "t", "j"}) {
        size_t k = std::strlen(len);
        if (format.substr(i, k) == len) {
          spec.length = std::string(len, k);  // assign() trips a false -Wrestrict in g++ 12
          i += k;
          break;
        }
      }
    }
    if (spec.length == "q") spec.length = "ll";
    if (i >= n) {
      out += "%!(NOVERB)";
      break;
    }
    spec.conv = format[i++];
    if (bad) continue;
    // Checked after the letter is read, so the mark can name it. Neither this refusal nor BADVERB
    // takes the value, which goes to the next conversion or to the EXTRA list.
    if (spec.width > kMaxWidth || spec.precision > kMaxWidth) {
      out += std::string("%!") + spec.conv + "(BADWIDTH)";
      continue;
    }
    if (!isConversion(spec.conv)) {
      out += std::string("%!") + spec.conv + "(BADVERB)";
      continue;
    }
    const FormatArg* a = nullptr;
    if (!take(a)) {
      out += std::string("%!") + spec.conv + "(MISSING)";
      continue;
    }
    // A text as it stands is appended without a copy on the way.
    if (spec.conv == '@' && a->kind == FormatArg::Kind::String && spec.width < 0 && spec.precision < 0) {
      out += a->s;
      continue;
    }
    out += convert(spec, *a);
  }

  // "a%d" with 1 and 2 gives "a1%!(EXTRA int=2)".
  if (next < args.size()) {
    out += "%!(EXTRA ";
    for (size_t k = next; k < args.size(); ++k) {
      if (k > next) out += ", ";
      out += std::string(kindName(args[k].kind)) + "=" + describe(args[k]);
    }
    out += ")";
  }
  return out;
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A "%" without two hex digits after it stays as it is: "a%20b%4" becomes "a b%4". Decoded text is
// not scanned again, so "%2541" gives "%41", and "+" is not turned into a blank.
std::string percentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace base
