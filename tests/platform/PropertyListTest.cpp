/*
 * Checks that property lists in XML are read into JSON values and written back without loss.
 * parse() reports bad input by an error code, telling malformed text from text that is too large
 * or too deeply nested, while readFile() turns a missing or damaged file into an empty object.
 * Writing refuses a value that has no property list form and leaves the file as it was.
 */
#include "platform/PropertyList.h"

#include <string>

#include "platform/Files.h"
#include "support/TestSupport.h"

namespace {

using platform::PropertyList;

class PropertyListTest : public tarlin::test::TempHome {};

// Wraps a body as a whole document, so that a case shows just the element it is about. An empty
// body gives a list without a value, which counts as malformed.
std::string plist(const std::string& body) {
  return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + body + "</plist>";
}

TEST_F(PropertyListTest, ReadsEveryValueType) {
  struct Case {
    const char* body;
    base::json expected;
  };
  // -9007199254740993 is -(2^53 + 1), which a double cannot hold; read by way of one, it would end
  // in 992. Dates and data stay as their text, and the last of two equal keys wins.
  const Case cases[] = {
      {"<dict><key>a</key><integer>-9007199254740993</integer><key>b</key><real>1.5</real></dict>",
       {{"a", int64_t{-9007199254740993}}, {"b", 1.5}}},
      {"<array><true/><false/><string>x &amp; y</string><date>2026-12-18T06:00:00Z</date><data>AAE=</data></array>",
       base::json::array({true, false, "x & y", "2026-12-18T06:00:00Z", "AAE="})},
      {"<dict><key>k</key><dict/><key>e</key><array/></dict>",
       {{"k", base::json::object()}, {"e", base::json::array()}}},
      {"<dict><key>k</key><string>1</string><key>k</key><string>2</string></dict>", {{"k", "2"}}},
      {"<string/>", ""},
  };
  for (const auto& c : cases) {
    auto parsed = PropertyList::parse(plist(c.body));
    ASSERT_TRUE(parsed.ok()) << c.body << ": " << parsed.error().toString();
    EXPECT_EQ(*parsed, c.expected) << c.body;
  }
}

TEST_F(PropertyListTest, RefusesMalformedDocumentsWithTheirFault) {
  struct Case {
    std::string xml;
    long code;
  };
  std::string deep;
  // i runs from 0 to kMaxDepth + 1, which opens kMaxDepth + 2 arrays.
  for (int i = 0; i <= PropertyList::kMaxDepth + 1; ++i) deep += "<array>";
  for (int i = 0; i <= PropertyList::kMaxDepth + 1; ++i) deep += "</array>";
  // The integer of twenty nines does not fit 64 bits and must be refused, not cut down. The text
  // of spaces holds no document either, yet it has to report its size and not its form.
  const Case cases[] = {
      {"", PropertyList::kErrorMalformed},
      {"<plist><dict><key>a</key>", PropertyList::kErrorMalformed},
      {"<other><string>a</string></other>", PropertyList::kErrorMalformed},
      {plist(""), PropertyList::kErrorMalformed},
      {plist("<dict><string>no key</string></dict>"), PropertyList::kErrorMalformed},
      {plist("<dict><key>dangling</key></dict>"), PropertyList::kErrorMalformed},
      {plist("<integer>12x</integer>"), PropertyList::kErrorMalformed},
      {plist("<integer>99999999999999999999</integer>"), PropertyList::kErrorMalformed},
      {plist("<real>nan</real>"), PropertyList::kErrorMalformed},
      {plist("<blob/>"), PropertyList::kErrorMalformed},
      {plist(deep), PropertyList::kErrorTooLarge},
      {std::string(PropertyList::kMaxBytes + 1, ' '), PropertyList::kErrorTooLarge},
  };
  for (const auto& c : cases) {
    auto parsed = PropertyList::parse(c.xml);
    ASSERT_FALSE(parsed.ok()) << c.xml.substr(0, 80);
    EXPECT_EQ(parsed.error().code, c.code) << c.xml.substr(0, 80) << ": " << parsed.error().message;
  }
}

TEST_F(PropertyListTest, DoesNotExpandEntities) {
  // The document declares e itself. Its use in the string yields nothing, neither the declared
  // text nor a refusal.
  auto parsed = PropertyList::parse(
      "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"expanded\">]><plist><string>&e;</string></plist>");
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(*parsed, "");
}

TEST_F(PropertyListTest, WritesAtomicallyAndReadsBackWhatItWrote) {
  const std::string path = platform::Files::documentsDirectory() + "/lists/model.plist";
  // The values are picked for what writing could spoil: <, > and & need escaping, and 4102444800
  // does not fit a signed 32-bit integer.
  const base::json value = {{"7",
                             {{"launchID", "7"},
                              {"bgImgUrl", "http://h/a<b>&c"},
                              {"startTime", 1766037600},
                              {"endTime", int64_t{4102444800}}}},
                            {"flags", {true, false, 2.25, -3}}};
  ASSERT_TRUE(PropertyList::writeFileAtomically(path, value).ok());
  EXPECT_EQ(PropertyList::readFile(path), value);

  // A property list has no element for null, so the write is refused.
  auto refused = PropertyList::writeFileAtomically(path, {{"k", nullptr}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, PropertyList::kErrorUnwritable);
  EXPECT_EQ(PropertyList::readFile(path), value) << "a refused write keeps the file";
}

TEST_F(PropertyListTest, MissingOrDamagedFilesReadAsEmpty) {
  const std::string path = platform::Files::documentsDirectory() + "/damaged.plist";
  // A missing file gives the same result as the damaged one below, so a caller of readFile()
  // cannot tell the two apart.
  EXPECT_EQ(PropertyList::readFile(path), base::json::object());
  ASSERT_TRUE(platform::Files::writeFileAtomically(path, plist("<dict><key>a</key>")).ok());
  EXPECT_EQ(PropertyList::readFile(path), base::json::object());
}

}  // namespace
