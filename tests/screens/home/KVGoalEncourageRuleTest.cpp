// The goal card's comparison: the row chosen under the pinned random source, the
// factor's text and the sentence with its highlighted number.
#include "screens/home/KVGoalEncourageRule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Random.h"
#include "support/ui/UiWorld.h"
#include "ui/style/KVAppFonts.h"

namespace {

namespace Rule = KVGoalEncourageRule;

// Unwraps the parsed result at once, so a dictionary the initialiser refuses fails here and not in
// a later expectation.
KVGoalEncourageStep row(const std::string& title, int32_t unit) {
  return KVGoalEncourageStep::initWithDictionary({{"title", title}, {"unit", unit}}).value();
}

// A row's factor is the value divided by its unit. While no factor passes one, the answer does not
// depend on the draw, so a case can name a single expected row.
TEST(KVGoalEncourageRuleTest, APickTakesARandomRowPastOneElseTheLargestFactor) {
  struct Case {
    const char* name;
    std::vector<int32_t> units;
    uint64_t value;
    int32_t unit;  // of the row answered
  };
  // 1499 gives factors of 0.9993 and 0.4997, so 1500 wins. A value of 0 makes the factors equal
  // and the first row stays. 100 over 200 is only 0.5 but wins, because units 0 and -5 do not
  // compete.
  const std::vector<Case> cases = {
      {"just under every unit: the largest factor", {1500, 3000}, 1499, 1500},
      {"a value of 0: the first row", {3000, 1500, 50}, 0, 3000},
      {"a single row whatever its factor", {5000}, 10, 5000},
      {"rows of unit 0 or less are never chosen", {0, -5, 200}, 100, 200},
  };
  for (const Case& c : cases) {
    // Several seeds show that the answer does not hang on one lucky draw.
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
      base::Random::Pin pin(seed);
      std::vector<KVGoalEncourageStep> rows;
      for (int32_t unit : c.units) rows.push_back(row("x <hl>%s</hl>", unit));
      auto picked = Rule::pickFrom(rows, c.value);
      ASSERT_TRUE(picked) << c.name;
      EXPECT_EQ(picked->unit(), c.unit) << c.name << " seed " << seed;
    }
  }
  // With no usable row the answer is an empty optional, for a unit of 0 as for an empty list.
  EXPECT_FALSE(Rule::pickFrom(std::vector<KVGoalEncourageStep>{row("x", 0)}, 10));
  EXPECT_FALSE(Rule::pickFrom(std::vector<KVGoalEncourageStep>{}, 10));

  // Past one, the random row stands even when another's factor is larger.
  std::vector<int32_t> seen;
  // 1000 gives factors of 10 and 100, both past one, so either row may be drawn. A rule that kept
  // taking the largest factor would answer only unit 10 and fail the search for 100 below.
  for (uint64_t seed = 1; seed < 40; ++seed) {
    base::Random::Pin pin(seed);
    seen.push_back(*Rule::pickFrom(std::vector<KVGoalEncourageStep>{row("a", 100), row("b", 10)}, 1000)->unit());
  }
  EXPECT_NE(std::find(seen.begin(), seen.end(), 100), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), 10), seen.end());
}

TEST(KVGoalEncourageRuleTest, FactorsPrintWithOneDecimalOrWhole) {
  struct Case {
    float factor;
    const char* text;
  };
  // Rounding comes before the choice of form: 12.04 and 0.9993 round to 12.0 and 1.0 and so lose
  // the decimal. 12345678.9f is already 12345679, since floats of that size are 1 apart.
  for (const Case& c : {Case{3.0f, "3"}, Case{2.46f, "2.5"}, Case{12.04f, "12"}, Case{0.9993f, "1"}, Case{0.04f, "0"},
                        Case{1e9f, "1000000000"}, Case{12345678.9f, "12345679"}}) {
    EXPECT_EQ(Rule::TOString(c.factor), c.text) << c.factor;
  }
}

TEST(KVGoalEncourageRuleTest, TheSentenceHighlightsTheFirstOccurrenceOfTheNumber) {
  tarlin::test::UiWorld world;
  struct Case {
    const char* name;
    const char* title;
    float x;
    std::string sentence;
    size_t highlightAt;  // UTF-16 index of the number, or npos when empty
  };
  const std::vector<Case> cases = {
      {"the built-in dumplings", "相当于 <hl>%s</hl> 个虾饺", 4, "相当于 4 个虾饺", 4},
      {"digits before the placeholder take the highlight", "Walk 3 laps, <hl>%s</hl> times", 3, "Walk 3 laps, 3 times",
       5},
      {"no placeholder: no sentence", "nothing to fill", 2, "", std::string::npos},
      {"a lone tag stays, other percents stay text", "%n <hl>%s %x", 2.5f, "%n <hl>2.5 %x", 7},
  };
  for (const Case& c : cases) {
    auto r = row(c.title, 10);
    // The factor is set by hand, so the unit of 10 plays no part in the sentence.
    r.setX(c.x);
    const auto text = Rule::contentOfEncourage(r);
    EXPECT_EQ(text.string(), c.sentence) << c.name;
    // An empty sentence has no character whose attributes could be read.
    if (c.highlightAt == std::string::npos) continue;
    EXPECT_EQ(*text.attributesAt(c.highlightAt).value().font, KVAppFonts::avenirNextCondensedDemiBoldOfScaledSize(24))
        << c.name;
    EXPECT_EQ(*text.attributesAt(0).value().font, KVAppFonts::systemFontOfSize(14)) << c.name;
  }
  // Six hex digits in either case pass, with or without a leading #; five digits or a colour name
  // do not.
  EXPECT_TRUE(Rule::isHexColour("1662C7"));
  EXPECT_TRUE(Rule::isHexColour("#ffecA9"));
  EXPECT_FALSE(Rule::isHexColour("red"));
  EXPECT_FALSE(Rule::isHexColour("1662C"));
  EXPECT_TRUE(Rule::isWebAddress("https://cdn.example.com/a.png"));
  EXPECT_FALSE(Rule::isWebAddress("file:///etc/passwd"));
  EXPECT_FALSE(Rule::isWebAddress("javascript:alert(1)"));
}

}  // namespace
