/*
 * Compares the text built by the JSON helpers byte for byte with what nlohmann::json dumps for the
 * same values. Escaped strings, reals, objects that order their members and objects written
 * straight into a string each have a test, and printed() gives the expected text in all of them.
 * The random inputs come from generators with fixed seeds, so a failing case comes back on the
 * next run.
 */
#include "banddata/detail/JsonText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

namespace tarlin::test {
namespace {

using banddata::detail::arrayText;
using banddata::detail::ObjectText;
using banddata::detail::SortedObjectText;
using banddata::detail::stringText;
using nlohmann::json;

// Compact output with valid UTF-8 left as it is. The replace handler puts U+FFFD in place of
// broken bytes; the default handler would throw on them.
std::string printed(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

TEST(JsonTextTest, StringsAreEscapedAsTheLibraryEscapesThem) {
  // The explicit length of 12 keeps the embedded NUL and the text after it; without a length the
  // string would stop after "nul ".
  const std::string cases[] = {"",
                               "plain",
                               "quote \" and backslash \\ and slash /",
                               std::string("\b\f\n\r\t\x01\x1f\x7f", 8),
                               std::string("nul \0 inside", 12),
                               R"({"v":8,"slp":{"st":-90}})",
                               "caf\xc3\xa9 \xe6\xb1\x89",
                               "broken \xc3 and \xff bytes",
                               "\xe6\xb1"};
  for (const std::string& text : cases) {
    EXPECT_EQ(stringText(text), printed(json(text))) << text;
    // Without the quotes, after other text, also when the library takes over.
    const std::string quoted = printed(json(text));
    std::string inner = "[1,";
    banddata::detail::appendEscapedText(inner, text);
    EXPECT_EQ(inner, "[1," + quoted.substr(1, quoted.size() - 2)) << text;
  }
  // UTF-8 texts escape piece by piece: the escape of a whole is the escapes
  // of its parts, wherever it is cut between characters.
  const std::string characters[] = {"a", "\"", "\\", "\x01", "\n", "\x7f", "caf\xc3\xa9", "\xe6\xb1\x89", "QUJD+/="};
  std::mt19937 pieces(12);
  for (int i = 0; i < 300; ++i) {
    std::string first;
    std::string second;
    // Either part may be empty. The pieces are whole characters, so the cut never falls inside a
    // UTF-8 sequence; a split one would be replaced on both sides and the texts would differ.
    for (size_t k = pieces() % 12; k > 0; --k) first += characters[pieces() % std::size(characters)];
    for (size_t k = pieces() % 40; k > 0; --k) second += characters[pieces() % std::size(characters)];
    std::string joined;
    banddata::detail::appendEscapedText(joined, first);
    banddata::detail::appendEscapedText(joined, second);
    std::string whole;
    banddata::detail::appendEscapedText(whole, first + second);
    ASSERT_EQ(joined, whole) << first << second;
    ASSERT_EQ("\"" + whole + "\"", printed(json(first + second)));
  }

  std::mt19937_64 random(8);
  for (int i = 0; i < 3000; ++i) {
    std::string text(random() % 40, ' ');
    // Mostly ASCII with escapes; now and then a byte above 0x7f.
    for (char& c : text) c = static_cast<char>(i % 5 == 0 ? random() % 256 : random() % 128);
    ASSERT_EQ(stringText(text), printed(json(text)));
  }
  // Long plain runs are taken a word at a time: one byte to escape (or beyond
  // ASCII) at every position of a run, and runs of every length.
  const std::string specials = std::string("\"\\\x01\x1f\x7f\x80\xc3\xa9\0", 9);
  // With eight-byte words, sizes 0 to 69 take in runs shorter than a word, exact multiples and
  // every length of tail.
  for (size_t size = 0; size < 70; ++size) {
    std::string run(size, 'a');
    // None of these eight characters needs an escape, so the run stays plain until one byte is
    // swapped below.
    for (size_t k = 0; k < size; ++k) run[k] = "QUJD+/=x"[random() % 8];
    ASSERT_EQ(stringText(run), printed(json(run))) << size;
    for (size_t at = 0; at < size; ++at) {
      std::string text = run;
      // size() is 9 because the NUL was counted in, so it is drawn too. A lone 0x80, 0xc3 or 0xa9
      // among ASCII is broken UTF-8 and comes out replaced.
      text[at] = specials[random() % specials.size()];
      ASSERT_EQ(stringText(text), printed(json(text))) << size << " " << at;
    }
  }
}

TEST(JsonTextTest, ObjectsPrintTheirMembersInTheLibrarysKeyOrder) {
  const double kInf = std::numeric_limits<double>::infinity();
  // JSON has no number for the infinities and NaN; the library prints null for them.
  for (double real : {0.0, -0.0, 1.0, 0.1, 1e16, 1e-5, 5e-324, kInf, -kInf, std::nan("")}) {
    std::string inner = ObjectText().addInt("b", -1).addBool("a", true).text();
    // Added out of order. The library sorts keys by byte: "Zeta", "alpha", "alphabet", "list",
    // "name", "zeta", upper case first and a prefix before the longer key.
    std::string text = ObjectText()
                           .addReal("zeta", real)
                           .addInt("Zeta", INT64_MIN)
                           .addBool("alpha", false)
                           .addJson("list", arrayText({inner, "[]"}))
                           .addJson("name", stringText("x\"y"))
                           .addInt("alphabet", INT64_MAX)
                           .text();
    json expected = {{"zeta", real},   {"Zeta", INT64_MIN},
                     {"alpha", false}, {"list", json::array({{{"b", -1}, {"a", true}}, json::array()})},
                     {"name", "x\"y"}, {"alphabet", INT64_MAX}};
    EXPECT_EQ(text, printed(expected)) << real;
  }
  EXPECT_EQ(ObjectText().text(), "{}");
  EXPECT_EQ(arrayText({}), "[]");
}

TEST(JsonTextTest, RealsArePrintedAsTheLibraryPrintsThem) {
  const double kInf = std::numeric_limits<double>::infinity();
  // Edges of number printing: signed zero, sizes around the change to exponents, the smallest
  // denormal, the largest double, and 9007199254740993, which a double holds as 9007199254740992.
  std::vector<double> reals = {0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               0.1,
                               1e15,
                               1e16,
                               1e17,
                               1e21,
                               1e22,
                               1e-5,
                               1e-6,
                               5e-324,
                               1.7976931348623157e308,
                               9007199254740993.0,
                               static_cast<float>(81.3),
                               kInf,
                               -kInf,
                               std::nan("")};
  std::mt19937_64 random(21);
  // Even rounds may also yield denormals or NaN; odd rounds give thousandths from 0 to 3999.999.
  for (int i = 0; i < 5000; ++i) {
    // Any bit pattern, and reals of the sizes summaries hold.
    reals.push_back(i % 2 == 0 ? std::bit_cast<double>(random()) : static_cast<double>(random() % 4000000) / 1000);
  }
  for (double real : reals) {
    std::string text = "x";
    banddata::detail::appendReal(text, real);
    ASSERT_EQ(text, "x" + printed(json(real))) << real;
  }
}

TEST(JsonTextTest, SortedObjectsAppendTheTextTheLibraryPrints) {
  struct Pair {
    int64_t a;
    bool b;
  };
  // No element, one and two: an empty array, one without a comma and one with.
  const std::vector<std::vector<Pair>> lists = {{}, {{INT64_MIN, true}}, {{0, false}, {INT64_MAX, true}}};
  for (const std::vector<Pair>& list : lists) {
    std::string out = "[";
    {
      // The string is read after this writer's scope has ended, so whatever its destructor adds is
      // in the text.
      SortedObjectText o(out);
      o.addInt("a", -7)
          .addObjects("items", list, [](SortedObjectText& e, const Pair& p) { e.addInt("a", p.a).addBool("b", p.b); })
          .addReal("r", 0.5)
          .addBool("z", false);
    }
    // Starting from an array makes an empty list print as [] and not as null.
    json items = json::array();
    for (const Pair& p : list) items.push_back({{"a", p.a}, {"b", p.b}});
    EXPECT_EQ(out, "[" + printed({{"z", false}, {"r", 0.5}, {"items", items}, {"a", -7}}));
  }
  std::string empty;
  { SortedObjectText o(empty); }
  EXPECT_EQ(empty, "{}");
}

}  // namespace
}  // namespace tarlin::test
