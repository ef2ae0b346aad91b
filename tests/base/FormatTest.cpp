/*
 * Exercises a printf-like formatter that knows the types of its arguments, adds %@ for values of
 * many kinds, and writes a marker into the text where a directive and its argument do not fit. Two
 * tables pair finished output with the expected text. Plain integer conversions are compared with
 * snprintf instead, and a last test covers precision on UTF-8 text.
 */
#include "base/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

namespace {

using base::stringWithFormat;

TEST(FormatTest, ObjectiveCFormatsAsTheyStand) {
  // Both columns are strings, so the formatting is over before the loop starts and a failure shows
  // the two texts side by side.
  struct Case {
    std::string got;
    std::string want;
  };
  // Short lengths wrap as in C: 300 as %hhd is 300 - 256 = 44, and 70000 as %hd is 70000 - 65536 =
  // 4464. 2.25 lies exactly between two results and rounds to the even 2.2, while 2.55 is stored
  // slightly below its decimal value and gives 2.5. A star takes its width or precision from the
  // arguments, ahead of the value.
  const Case cases[] = {
      {stringWithFormat("%@ %@[%d,%llu] %@\n", "2026-03-02 08:00:00.000", "tarlin", 42, uint64_t{7}, "msg"),
       "2026-03-02 08:00:00.000 tarlin[42,7] msg\n"},
      {stringWithFormat("{%@:%d %s} => %@", std::string("Band.cpp"), 12, "sync", "done"), "{Band.cpp:12 sync} => done"},
      {stringWithFormat("%d|%i|%ld|%lld", -1, 2, 3L, -4LL), "-1|2|3|-4"},
      {stringWithFormat("%u|%lu", -1, std::numeric_limits<uint64_t>::max()), "4294967295|18446744073709551615"},
      {stringWithFormat("%x|%02x|%02X|%X", 255, 10, 171, 0xBEEF), "ff|0a|AB|BEEF"},
      {stringWithFormat("%.2f|%5.1f|%-6.1f|%05.1f", 3.14159, 2.25f, 1.0, 9.5), "3.14|  2.2|1.0   |009.5"},
      {stringWithFormat("100%%"), "100%"},
      {stringWithFormat("[%5d][%-5d][%05d]", 42, 42, 42), "[   42][42   ][00042]"},
      {stringWithFormat("[%*d][%.*f]", 4, 7, 1, 2.55), "[   7][2.5]"},
      {stringWithFormat("[%8@][%-4@][%.2@]", "abc", "x", "long"), "[     abc][x   ][lo]"},
      {stringWithFormat("%hhd|%hd|%hhu", 300, 70000, 257), "44|4464|1"},
      {stringWithFormat("%c%c", 'o', 75), "oK"},
      {stringWithFormat("%@|%@|%@|%@", 2.5, 1.0, 42, 0.1f), "2.5|1|42|0.1"},
      {stringWithFormat("%@", nlohmann::json{{"a", 1}}), "{\"a\":1}"},
      {stringWithFormat("%@|%s", nullptr, static_cast<const char*>(nullptr)), "(null)|(null)"},
      {stringWithFormat("%@", true), "1"},
      {stringWithFormat("%d", true), "1"},
      {stringWithFormat("%qd", int64_t{-5}), "-5"},
      {stringWithFormat("%e", 12345.0), "1.234500e+04"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// A marker holds the conversion, then the type and value it received, and uses up that argument:
// %d given "abc" becomes %!d(string=abc), with nothing left over.
TEST(FormatTest, MismatchedArgumentsAreMarkedNotUndefined) {
  struct Case {
    std::string got;
    std::string want;
  };
  // An unknown conversion or a refused width leaves its argument unused, so the 1 turns up again
  // under EXTRA. Leftovers share one marker at the end. A star given a string uses it up and ends
  // the directive there, which leaves the 1 over as well.
  const Case cases[] = {
      {stringWithFormat("%d", "abc"), "%!d(string=abc)"},
      {stringWithFormat("%s", 5), "%!s(int=5)"},
      {stringWithFormat("%f", 3), "%!f(int=3)"},
      {stringWithFormat("%x", 2.5), "%!x(double=2.5)"},
      {stringWithFormat("%d and %d", 1), "1 and %!d(MISSING)"},
      {stringWithFormat("%@"), "%!@(MISSING)"},
      {stringWithFormat("%d", 1, 2, "x"), "1%!(EXTRA int=2, string=x)"},
      {stringWithFormat("%y", 1), "%!y(BADVERB)%!(EXTRA int=1)"},
      {stringWithFormat("50%"), "50%!(NOVERB)"},
      {stringWithFormat("%*d", "w", 1), "%!*(string=w)%!(EXTRA int=1)"},
      {stringWithFormat("%99999999d", 1), "%!d(BADWIDTH)%!(EXTRA int=1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Bare integer conversions skip printf; they must print what printf prints
// for the C type the length modifier names, at the edges and anywhere.
TEST(FormatTest, BareIntegerConversionsPrintAsPrintfDoes) {
  // The value must already have the type the conversion expects, as snprintf cannot check it; that
  // is why the callers cast. 64 bytes are ample for a 64-bit number of at most 20 characters.
  auto printf1 = [](const char* format, auto value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return std::string(buf);
  };
  // The formatter gets the full 64-bit value, while snprintf gets it cut down to the C type. For
  // 128, %hhd has to print -128 and %hhu 128.
  auto check = [&](int64_t v) {
    auto u = static_cast<uint64_t>(v);
    EXPECT_EQ(stringWithFormat("%d", v), printf1("%d", static_cast<int32_t>(u))) << v;
    EXPECT_EQ(stringWithFormat("%i", v), printf1("%i", static_cast<int32_t>(u))) << v;
    EXPECT_EQ(stringWithFormat("%hhd", v), printf1("%hhd", static_cast<signed char>(u))) << v;
    EXPECT_EQ(stringWithFormat("%hd", v), printf1("%hd", static_cast<int16_t>(u))) << v;
    // All four 64-bit spellings are held against %lld, so the expected text does not depend on the
    // width of long or on the platform's printf knowing %qd.
    EXPECT_EQ(stringWithFormat("%ld|%lld|%qd|%zd", v, v, v, v),
              printf1("%lld", static_cast<long long>(v)) + "|" + printf1("%lld", static_cast<long long>(v)) + "|" +
                  printf1("%lld", static_cast<long long>(v)) + "|" + printf1("%lld", static_cast<long long>(v)))
        << v;
    EXPECT_EQ(stringWithFormat("%u", v), printf1("%u", static_cast<uint32_t>(u))) << v;
    EXPECT_EQ(stringWithFormat("%hhu|%hu", v, v),
              printf1("%hhu", static_cast<unsigned char>(u)) + "|" + printf1("%hu", static_cast<uint16_t>(u)))
        << v;
    EXPECT_EQ(stringWithFormat("%lu", u), printf1("%llu", static_cast<unsigned long long>(u))) << v;
  };
  // The values sit on either side of the type limits. 1 << 32 has only zeros in its low 32 bits,
  // so %d has to print 0 for it.
  for (int64_t v : {int64_t{0}, int64_t{-1}, int64_t{127}, int64_t{128}, int64_t{-129}, int64_t{65535},
                    int64_t{INT32_MAX}, int64_t{INT32_MIN}, int64_t{1} << 32, INT64_MAX, INT64_MIN}) {
    check(v);
  }
  // The fixed seed repeats the same values in every run, so a failure can be reproduced.
  std::mt19937_64 random(17);
  // Shifting by 0 to 63 bits gives numbers of all lengths; unshifted draws would nearly all be
  // huge. Every second value is negated.
  for (int i = 0; i < 2000; ++i) check(static_cast<int64_t>(random() >> (random() % 64)) * (i % 2 == 0 ? 1 : -1));
  // Literal text around the numbers, and texts as they stand, are kept.
  EXPECT_EQ(stringWithFormat("a %d b%@c %@", 5, std::string("x%dy"), ""), "a 5 bx%dyc ");
}

TEST(FormatTest, PrecisionNeverSplitsAUtf8Character) {
  // "汉" is three bytes: cutting at two keeps nothing rather than half a character.
  EXPECT_EQ(stringWithFormat("[%.2s]", "汉字"), "[]");
  // Precision counts bytes: three are just enough for the first character, and the second is left
  // out whole.
  EXPECT_EQ(stringWithFormat("[%.3s]", "汉字"), "[汉]");
}

}  // namespace
