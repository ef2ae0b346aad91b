/*
 * Checks typed reads from JSON dictionaries, conversion between dictionaries and JSON text,
 * loading from bytes, files and URLs, and the setters that store numbers. Typed reads fall back to
 * false or 0 when a key is absent or its value has no number. The text converters report failure
 * as an empty optional plus a console line, while the loaders return a result that carries an
 * error.
 */
#include "foundation/NSDictionaryYSKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/Console.h"

namespace {

using D = NSDictionaryYSKit;
using M = NSMutableDictionaryYSKit;
using nlohmann::json;

TEST(NSDictionaryYSKitTest, TypedValuesReadLikeThePlatformsNumbers) {
  const json dict = {{"int", 42},
                     {"neg", -7},
                     {"float", 2.75},
                     {"true", true},
                     {"text", " 12abc"},
                     {"yes", "YES"},
                     {"no", "no"},
                     {"zero", "000"},
                     {"big", "99999999999999999999"},
                     {"list", json::array({1})},
                     {"null", nullptr},
                     {"signed", "-3.5e1x"},
                     {"huge", 1e300}};
  struct Case {
    const char* key;
    bool b;
    int64_t i;
    double d;
  };
  // Text is read by its leading number: " 12abc" gives 12, and "-3.5e1x" gives -3 as an integer,
  // which stops at the point, but -35 as a double, which takes the exponent. A text can be true
  // and still be 0 as a number, as "YES" is. Fractions are cut towards zero (2.75 gives 2), and
  // values beyond 64 bits stop at INT64_MAX.
  const Case cases[] = {
      {"int", true, 42, 42},
      {"neg", true, -7, -7},
      {"float", true, 2, 2.75},
      {"true", true, 1, 1},
      {"text", true, 12, 12},
      {"yes", true, 0, 0},
      {"no", false, 0, 0},
      {"zero", false, 0, 0},
      {"big", true, INT64_MAX, 1e20},
      {"list", false, 0, 0},
      {"null", false, 0, 0},
      {"signed", true, -3, -35},
      {"huge", true, INT64_MAX, 1e300},
      {"absent", false, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(D::ys_boolForKey(dict, c.key), c.b) << c.key;
    EXPECT_EQ(D::ys_integerForKey(dict, c.key), c.i) << c.key;
    EXPECT_DOUBLE_EQ(D::ys_doubleForKey(dict, c.key), c.d) << c.key;
  }
  EXPECT_FLOAT_EQ(D::ys_floatForKey(dict, "float"), 2.75f);
  // 1e300 is far above the largest float, about 3.4e38, so narrowing gives infinity.
  EXPECT_TRUE(std::isinf(D::ys_floatForKey(dict, "huge")));
  EXPECT_EQ(D::ys_integerForKey(json::array({1}), "int"), 0);  // not a dictionary
}

TEST(NSDictionaryYSKitTest, JSONTextsAndFailuresOnTheConsole) {
  EXPECT_EQ(D::ys_JSONString(json{{"a", 1}, {"b", "x"}}), R"({"a":1,"b":"x"})");
  // Arrays and bare values are accepted here, whereas ys_dictionaryWithContentsOfDataError below
  // refuses an array.
  EXPECT_EQ(D::ys_dictionaryWithJSON("[1,2]"), json::array({1, 2}));
  EXPECT_EQ(D::ys_dictionaryWithJSON("7"), json(7));  // fragments allowed

  // Capture starts after the successful calls, so the two lines counted below belong to the two
  // failures, in call order.
  auto capture = platform::Console::capture();
  EXPECT_FALSE(D::ys_dictionaryWithJSON("{oops").has_value());
  // The byte 0xFF never occurs in UTF-8, so this string cannot be written as JSON.
  EXPECT_FALSE(D::ys_JSONString(json{{"bad", std::string("\xFF")}}).has_value());
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 2u);
  // rfind with position 0 tests for a prefix only, which leaves the wording of the parser's own
  // error open.
  EXPECT_EQ(lines[0].rfind("fail to get dictioanry from JSON: {oops, error: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("fail to get JSON from dictionary: ", 0), 0u) << lines[1];
}

TEST(NSDictionaryYSKitTest, DictionariesFromDataFilesAndURLs) {
  auto ok = D::ys_dictionaryWithContentsOfDataError(base::bytesFromString(R"({"k":"v"})"));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ((*ok)["k"], "v");
  auto notDict = D::ys_dictionaryWithContentsOfDataError(base::bytesFromString("[1]"));
  ASSERT_FALSE(notDict.ok());
  // The error must name the type that was found instead of a dictionary.
  EXPECT_NE(notDict.error().message.find("array"), std::string::npos);
  EXPECT_FALSE(D::ys_dictionaryWithContentsOfDataError(base::bytesFromString("{")).ok());

  // The space in the folder name makes the file URL below need an escape, so loading works only if
  // the URL is decoded before the file is opened.
  const auto dir = std::filesystem::temp_directory_path() / "tarlin-dict test";
  std::filesystem::create_directories(dir);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(dir / "d.json") << R"({"n": 3})";
  auto fromFile = D::ys_dictionaryWithContentsOfFileError((dir / "d.json").string());
  ASSERT_TRUE(fromFile.ok());
  EXPECT_EQ((*fromFile)["n"], 3);
  std::string url = "file://" + (dir / "d.json").string();
  url.replace(url.find(' '), 1, "%20");
  EXPECT_TRUE(D::ys_dictionaryWithContentsOfURLError(url).ok());
  EXPECT_FALSE(D::ys_dictionaryWithContentsOfFileError((dir / "missing.json").string()).ok());
  EXPECT_FALSE(D::ys_dictionaryWithContentsOfURLError("http://127.0.0.1/d.json").ok());
  std::filesystem::remove_all(dir);
}

TEST(NSMutableDictionaryYSKitTest, CopiesListedKeysAndStoresNumbers) {
  json dict = {{"keep", 1}};
  const json other = {{"a", 1}, {"b", "two"}, {"c", 3}};
  // The result counts the keys really copied: "missing" adds neither an entry nor a count, and "c"
  // stays out because it is not listed.
  EXPECT_EQ(M::ys_addEntriesFromDictionaryWithSpecifiedKeys(dict, other, {"a", "b", "missing"}), 2u);
  EXPECT_EQ(dict, (json{{"keep", 1}, {"a", 1}, {"b", "two"}}));

  // A default-constructed json is null, not an object, so the first setter has to turn it into
  // one.
  json fresh;
  M::ys_setBoolForKey(fresh, true, "b");
  M::ys_setIntegerForKey(fresh, -5, "i");
  M::ys_setFloatForKey(fresh, 1.5f, "f");
  M::ys_setDoubleForKey(fresh, 0.25, "d");
  EXPECT_TRUE(NSDictionaryYSKit::ys_boolForKey(fresh, "b"));
  EXPECT_EQ(NSDictionaryYSKit::ys_integerForKey(fresh, "i"), -5);
  EXPECT_FLOAT_EQ(NSDictionaryYSKit::ys_floatForKey(fresh, "f"), 1.5f);
  EXPECT_DOUBLE_EQ(NSDictionaryYSKit::ys_doubleForKey(fresh, "d"), 0.25);
}

}  // namespace
