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

std::string printed(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

TEST(JsonTextTest, StringsAreEscapedAsTheLibraryEscapesThem) {
  const std::string cases[] = {"",
                               "plain",
                               "quote \" and backslash \\ and slash /",
                               std::string("\b\f\n\r\t\x01\x1f\x7f", 8),
                               std::string("nul \0 inside", 12),
                               R"({"v":8,"slp":{"st":-90}})",
                               "caf\xc3\xa9 \xe6\xb1\x89",
                               "broken \xc3 and \xff bytes",
                               "\xe6\xb1"};
  for (const std::string& text : cases) EXPECT_EQ(stringText(text), printed(json(text))) << text;

  std::mt19937_64 random(8);
  for (int i = 0; i < 3000; ++i) {
    std::string text(random() % 40, ' ');
    // Mostly ASCII with escapes; now and then a byte above 0x7f.
    for (char& c : text) c = static_cast<char>(i % 5 == 0 ? random() % 256 : random() % 128);
    ASSERT_EQ(stringText(text), printed(json(text)));
  }
}

TEST(JsonTextTest, ObjectsPrintTheirMembersInTheLibrarysKeyOrder) {
  const double kInf = std::numeric_limits<double>::infinity();
  for (double real : {0.0, -0.0, 1.0, 0.1, 1e16, 1e-5, 5e-324, kInf, -kInf, std::nan("")}) {
    std::string inner = ObjectText().addInt("b", -1).addBool("a", true).text();
    std::string text = ObjectText()
                           .addReal("zeta", real)
                           .addInt("Zeta", INT64_MIN)
                           .addBool("alpha", false)
                           .addJson("list", arrayText({inner, "[]"}))
                           .addJson("name", stringText("x\"y"))
                           .addInt("alphabet", INT64_MAX)
                           .text();
    json expected = {{"zeta", real},
                     {"Zeta", INT64_MIN},
                     {"alpha", false},
                     {"list", json::array({{{"b", -1}, {"a", true}}, json::array()})},
                     {"name", "x\"y"},
                     {"alphabet", INT64_MAX}};
    EXPECT_EQ(text, printed(expected)) << real;
  }
  EXPECT_EQ(ObjectText().text(), "{}");
  EXPECT_EQ(arrayText({}), "[]");
}

TEST(JsonTextTest, RealsArePrintedAsTheLibraryPrintsThem) {
  const double kInf = std::numeric_limits<double>::infinity();
  std::vector<double> reals = {0.0, -0.0, 1.0, -1.0, 0.1, 1e15, 1e16, 1e17, 1e21, 1e22, 1e-5, 1e-6, 5e-324,
                               1.7976931348623157e308, 9007199254740993.0, static_cast<float>(81.3), kInf, -kInf,
                               std::nan("")};
  std::mt19937_64 random(21);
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
  const std::vector<std::vector<Pair>> lists = {{}, {{INT64_MIN, true}}, {{0, false}, {INT64_MAX, true}}};
  for (const std::vector<Pair>& list : lists) {
    std::string out = "[";
    {
      SortedObjectText o(out);
      o.addInt("a", -7)
          .addObjects("items", list, [](SortedObjectText& e, const Pair& p) { e.addInt("a", p.a).addBool("b", p.b); })
          .addReal("r", 0.5)
          .addBool("z", false);
    }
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
