/*
 * Runs hasControlOrInvisibleCharacter over a table of texts: visible text passes, while control
 * characters, invisible characters and broken UTF-8 are refused.
 */
#include "base/TextChecks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextChecksTest, FindsControlAndInvisibleCharactersAnywhere) {
  struct Case {
    const char* name;
    // A std::string because the NUL case needs its length of 4; a plain character pointer would
    // end at "ab".
    std::string text;
    bool refused;
  };
  // Context decides for some characters. The joiner U+200D passes between emoji but not between
  // letters or at the end, and the tag U+E0067 passes inside a flag sequence but not after a
  // letter.
  const Case cases[] = {
      {"plain", "Alice 2", false},
      {"accents and ideographs", "Zoë 小明", false},
      {"an emoji", "run \U0001F3C3", false},
      {"an emoji with a variation selector", "\u2764\uFE0F", false},
      {"a family joined", "\U0001F468\u200D\U0001F469\u200D\U0001F467", false},
      {"a joined emoji with a skin tone", "\U0001F468\U0001F3FD\u200D\U0001F9B0", false},
      {"a subdivision flag", "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", false},
      {"empty", "", false},
      {"NUL", std::string("ab\0c", 4), true},
      {"a line break", "ab\ncd", true},
      {"an escape", "ab\x1b[31m", true},
      {"DEL", "ab\x7f", true},
      {"a C1 control", "ab\u0085", true},
      {"a right-to-left override", "abc\u202Egpj.exe", true},
      {"a zero-width space", "a\u200Bb", true},
      {"a zero-width joiner between letters", "a\u200Db", true},
      {"a joiner at the end", "\U0001F468\u200D", true},
      {"a byte-order mark", "\uFEFFname", true},
      {"a soft hyphen", "na\u00ADme", true},
      {"a line separator", "a\u2028b", true},
      {"a tag after a letter", "a\U000E0067", true},
      {"not UTF-8", "ab\xff", true},
      {"a cut-off character", "ab\xe4\xbd", true},
  };
  for (const Case& c : cases) EXPECT_EQ(base::hasControlOrInvisibleCharacter(c.text), c.refused) << c.name;
}

}  // namespace
