/*
 * Checks that a key's text is written as a button's normal title alone, while reading answers the
 * title of the state the button is in.
 */
#include "foundation/UIButtonLocalized.h"

#include <gtest/gtest.h>

#include "FoundationHome.h"
#include "base/Localization.h"

namespace {

using platform::ui::Button;
using platform::ui::ControlState;

class UIButtonLocalizedTest : public tarlin::test::FoundationHome {};

TEST_F(UIButtonLocalizedTest, SetsTheNormalTitleFromTheLocalizableTable) {
  base::setLocalizationLanguage("zh-Hans");
  auto button = Button::create();
  button->setTitle("Chosen", ControlState::selected);
  UIButtonLocalized::setLocalizedString(*button, "pm");
  EXPECT_EQ(button->titleForState(ControlState::normal), "下午");
  EXPECT_EQ(button->titleForState(ControlState::selected), "Chosen") << "other states keep their titles";
  EXPECT_EQ(UIButtonLocalized::LocalizedString(*button), "下午");

  UIButtonLocalized::setLocalizedString(*button, "no_such_key");
  EXPECT_EQ(UIButtonLocalized::LocalizedString(*button), "no_such_key");
}

TEST_F(UIButtonLocalizedTest, AnswersWhatTheTitleLabelShowsInTheCurrentState) {
  auto button = Button::create();
  // No language is set here, yet English text is expected, so the test relies on English being in
  // force when it starts.
  UIButtonLocalized::setLocalizedString(*button, "am");
  button->setTitle("Chosen", ControlState::selected);
  // Selecting the button makes its selected title the answer; the localized title is kept and
  // shows again after deselection.
  button->setSelected(true);
  EXPECT_EQ(UIButtonLocalized::LocalizedString(*button), "Chosen");
  button->setSelected(false);
  EXPECT_EQ(UIButtonLocalized::LocalizedString(*button), "AM");
}

}  // namespace
