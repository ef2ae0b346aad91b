/*
 * Checks that the JSON parser takes nesting up to kMaxJsonDepth and refuses one level more, and
 * that a refused or malformed text gives a discarded value with a reason, not an exception. Depth
 * is what counts, not the number of brackets in the text.
 */
#include "base/JsonParse.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Builds depth openings followed by as many closings, so a depth of 2 gives [[]].
std::string nested(std::size_t depth, const std::string& open = "[", const std::string& close = "]") {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(JsonParseTest, RefusesNestingPastTheLimitAndKeepsEverythingWithinIt) {
  struct Case {
    std::string name;
    std::string text;
    bool accepted;
  };
  // The innermost object has no value yet, so this is not valid JSON as it stands. The cases cut
  // off the closing braces, one character per level, put in a 1 and close again; two levels would
  // give {"a":{"a":1}}.
  const std::string objects = nested(base::kMaxJsonDepth, "{\"a\":", "}");
  // Siblings reach depth 1 + 100 = 101 although 201 arrays are opened in all. In the escaped-quote
  // case, a scan that took the quote for the end of the string would count 500 braces.
  const Case cases[] = {
      {"arrays at the limit", nested(base::kMaxJsonDepth), true},
      {"arrays one past", nested(base::kMaxJsonDepth + 1), false},
      {"objects at the limit",
       objects.substr(0, objects.size() - base::kMaxJsonDepth) + "1" + std::string(base::kMaxJsonDepth, '}'), true},
      {"objects one past",
       "[" + objects.substr(0, objects.size() - base::kMaxJsonDepth) + "1" + std::string(base::kMaxJsonDepth, '}') +
           "]",
       false},
      {"brackets inside strings", "{\"k\":\"" + std::string(10000, '[') + "\"}", true},
      {"escaped quote keeps the string open", "[\"\\\"" + std::string(500, '{') + "\"]", true},
      {"siblings do not add up", "[" + nested(100) + "," + nested(100) + "]", true},
      {"a hostile reply 100,000 deep", nested(100000), false},
  };
  for (const Case& c : cases) {
    std::string problem;
    nlohmann::json parsed = base::parseJson(c.text, &problem);
    EXPECT_EQ(!parsed.is_discarded(), c.accepted) << c.name;
    // The reason must be empty exactly when the text is accepted, so callers may test either one.
    EXPECT_EQ(problem.empty(), c.accepted) << c.name << ": " << problem;
    if (c.accepted) {
      // The walks the limit protects: dump, copy and compare recurse.
      EXPECT_EQ(nlohmann::json::parse(parsed.dump()), parsed) << c.name;
    } else {
      // The number is written out here while the inputs follow kMaxJsonDepth, so a new limit may
      // need an edit here too.
      EXPECT_NE(problem.find("nested deeper than 128"), std::string::npos) << c.name;
    }
  }
}

TEST(JsonParseTest, MalformedTextIsDiscardedWithTheParserReason) {
  for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "nul"}) {
    std::string problem;
    EXPECT_TRUE(base::parseJson(text, &problem).is_discarded()) << text;
    // The library puts this tag in its syntax errors, which tells them apart from a refusal for
    // depth.
    EXPECT_NE(problem.find("parse_error"), std::string::npos) << text << ": " << problem;
    // The reason is optional; without it the same text is still discarded quietly.
    EXPECT_TRUE(base::parseJson(text).is_discarded()) << text;
  }
  EXPECT_EQ(base::parseJson(R"({"a":[1,"x",null]})"), nlohmann::json::parse(R"({"a":[1,"x",null]})"));
}

}  // namespace
