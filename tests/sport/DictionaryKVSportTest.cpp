/*
 * Checks the helpers that read and write JSON dictionaries without failing on missing keys, nulls
 * or values that are no dictionary, and those that turn dictionaries into text and back. Reads
 * answer a pointer that is null when there is nothing to use. Conversions answer an optional and
 * can also fill in a base::Error for the caller.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "sport/DictionaryKVSport.h"

namespace {

using base::json;

TEST(DictionaryKVSportTest, SafeReadsAnswerNothingForMissingOrNullValues) {
  const json dict = {{"trackid", 1500000000}, {"city", nullptr}, {"laps", json::array()}};
  ASSERT_NE(kvSport_ObjectForSafeKey(dict, "trackid"), nullptr);
  EXPECT_EQ(*kvSport_ObjectForSafeKey(dict, "trackid"), 1500000000);
  EXPECT_EQ(kvSport_ObjectForSafeKey(dict, "city"), nullptr);
  EXPECT_EQ(kvSport_ObjectForSafeKey(dict, "missing"), nullptr);
  // An empty list is still a value, unlike null, which reads the same as a missing key.
  EXPECT_NE(kvSport_ObjectForSafeKey(dict, "laps"), nullptr);
  EXPECT_EQ(kvSport_ObjectForSafeKey(json::array({1, 2}), "0"), nullptr);
  EXPECT_EQ(kvSport_ObjectForSafeKey(json(), "trackid"), nullptr);
}

TEST(DictionaryKVSportTest, SafeWritesStoreOnlyGivenValues) {
  json dict = json::object();
  kvSport_SetSafeObjectForKey(dict, nullptr, "city");
  EXPECT_TRUE(dict.empty());
  const json city = "Valparaíso";
  kvSport_SetSafeObjectForKey(dict, &city, "city");
  EXPECT_EQ(dict["city"], "Valparaíso");
  const json null;
  kvSport_SetSafeObjectForKey(dict, &null, "location");  // a null value is a given value
  EXPECT_TRUE(dict.contains("location"));
  // A default-constructed json is null, and the first write turns it into an object. A list,
  // below, is left as it is.
  json fresh;
  kvSport_SetSafeObjectForKey(fresh, &city, "city");
  EXPECT_EQ(fresh, (json{{"city", "Valparaíso"}}));
  json list = json::array();
  kvSport_SetSafeObjectForKey(list, &city, "city");
  EXPECT_EQ(list, json::array());
}

TEST(DictionaryKVSportTest, JsonTextIsPrettyPrintedAndOptionallyTrimmed) {
  const json dict = {{"a", 1}, {"b", "x\ty"}, {"c", {{"d", true}}}};
  const std::optional<std::string> pretty = kvSport_DictionaryToJsonStringTrimError(dict, false);
  ASSERT_TRUE(pretty.has_value());
  EXPECT_NE(pretty->find('\n'), std::string::npos);
  EXPECT_EQ(json::parse(*pretty), dict);
  const std::optional<std::string> trimmed = kvSport_DictionaryToJsonStringTrimError(dict, true);
  ASSERT_TRUE(trimmed.has_value());
  // Trimming drops the line breaks but keeps the indentation, two spaces for each level, which is
  // why four spaces stand before "d".
  EXPECT_EQ(*trimmed, "{  \"a\": 1,  \"b\": \"x\\ty\",  \"c\": {    \"d\": true  }}");
  EXPECT_EQ(json::parse(*trimmed), dict) << "a tab inside a text is escaped, so trimming keeps it";
}

// JSON has no form for NaN or infinity, and the library's own dump would write null for them, so
// refusing them takes a separate check that also reaches into nested lists.
TEST(DictionaryKVSportTest, UnwritableDictionariesGiveNothingAndAReason) {
  struct Case {
    const char* what;
    json value;
  };
  const Case cases[] = {
      {"not a dictionary", json::array({1})},
      {"not a number", json{{"pace", NAN}}},
      {"infinite inside a list", json{{"laps", {1.0, INFINITY}}}},
      {"not UTF-8", json{{"city", std::string("\xff\xfe")}}},
  };
  for (const Case& c : cases) {
    base::Error error;
    EXPECT_EQ(kvSport_DictionaryToJsonStringTrimError(c.value, true, &error), std::nullopt) << c.what;
    EXPECT_EQ(error.code, 3840) << c.what;
    EXPECT_FALSE(error.message.empty()) << c.what;
    // The error argument may be left out; the result is the same.
    EXPECT_EQ(kvSport_DictionaryToJsonStringTrimError(c.value, false), std::nullopt) << c.what;
  }
}

TEST(DictionaryKVSportTest, TrimmingAndReadingTexts) {
  // Line breaks and tabs go wherever they stand, while spaces stay, even at the end.
  EXPECT_EQ(kvSport_TrimSpecialCode("a\r\nb\tc \n"), "abc ");
  EXPECT_EQ(kvSport_TrimSpecialCode(""), "");
  const std::optional<json> read = kvSport_StringToDictionaryError("{\"mTotalDistance\": 1234.5}");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ((*read)["mTotalDistance"], 1234.5);
  base::Error error;
  EXPECT_EQ(kvSport_StringToDictionaryError("{\"a\":", &error), std::nullopt);
  EXPECT_EQ(error.code, 3840);
  EXPECT_EQ(kvSport_StringToDictionaryError(""), std::nullopt);
}

}  // namespace
