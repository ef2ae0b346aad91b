/*
 * Checks that a label takes the text found for a key in the language in force, and that reading
 * back gives the label's present text rather than the key.
 */
#include "foundation/UILabelLocalized.h"

#include <gtest/gtest.h>

#include "FoundationHome.h"
#include "base/Localization.h"

namespace {

class UILabelLocalizedTest : public tarlin::test::FoundationHome {};

TEST_F(UILabelLocalizedTest, ShowsTheKeysTextFromTheLocalizableTable) {
  struct Case {
    const char* language;
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {"en", "am", "AM"},
      {"zh-Hans", "am", "上午"},
      {"en", "no_such_key", "no_such_key"},              // the key itself, as the platform answers
      {"en", "public_units_mile", "public_units_mile"},  // a key of another table
  };
  for (const Case& c : cases) {
    // The language is chosen before the key is set, and the label is new for each row, so text
    // left from an earlier row cannot satisfy the check.
    base::setLocalizationLanguage(c.language);
    auto label = platform::ui::Label::create();
    UILabelLocalized::setLocalizedString(*label, c.key);
    EXPECT_EQ(label->text(), c.text) << c.language << " " << c.key;
    EXPECT_EQ(UILabelLocalized::LocalizedString(*label), c.text) << c.language << " " << c.key;
  }
}

TEST_F(UILabelLocalizedTest, AnswersTheCurrentTextNotTheKey) {
  auto label = platform::ui::Label::create();
  UILabelLocalized::setLocalizedString(*label, "pm");
  label->setText("changed later");
  EXPECT_EQ(UILabelLocalized::LocalizedString(*label), "changed later");
}

}  // namespace
