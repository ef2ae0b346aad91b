/*
 * Drives the nickname screen inside a navigation controller and checks what it hands back through
 * its callback. Each opening builds a new screen, registers a callback that appends to a shared
 * list, and shows it; the tests then type and tap as a user would. Save is enabled by a visible
 * character, and both save and back end with the screen popped.
 */
#include "screens/weight/KVFamilyNickNameViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "WeighingViews.h"

namespace {

using Screen = KVFamilyNickNameViewController;

class KVFamilyNickNameViewControllerTest : public weighttest::WeighingViewsTest {
 protected:
  std::shared_ptr<Screen> open(std::optional<std::string> nickname) {
    screen = Screen::initWithMemberNickName(std::move(nickname));
    screen->nickNameCallBack([this](const std::string& text) { returned.push_back(text); });
    navigation = world().showInNavigation(screen);
    world().settle();
    return screen;
  }
  // Compares with the latest screen, so it turns false when save or back has popped it.
  bool shown() const { return navigation->topViewController() == screen; }

  std::shared_ptr<Screen> screen;
  std::shared_ptr<platform::ui::NavigationController> navigation;
  std::vector<std::string> returned;
};

TEST_F(KVFamilyNickNameViewControllerTest, WithoutANicknameTheFieldIsEmptyFocusedAndSaveWaitsForAVisibleCharacter) {
  // An absent nickname and an empty one must behave alike.
  for (std::optional<std::string> none : {std::optional<std::string>(), std::optional<std::string>("")}) {
    open(none);
    auto field = screen->textFieldNickname();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_FALSE(screen->btnSave()->isEnabled());
    ASSERT_TRUE(world().driver().type("  "));
    EXPECT_FALSE(screen->btnSave()->isEnabled()) << "spaces alone";
    ASSERT_TRUE(world().driver().type("x"));
    EXPECT_TRUE(screen->btnSave()->isEnabled());
  }
}

TEST_F(KVFamilyNickNameViewControllerTest, SaveHandsBackTheTrimmedTextAndBackHandsBackNothing) {
  open("Mia");
  EXPECT_EQ(screen->textFieldNickname()->text(), "Mia");
  EXPECT_TRUE(screen->btnSave()->isEnabled());
  ASSERT_TRUE(world().driver().tap(std::static_pointer_cast<platform::ui::Button>(world().one(Screen::kBackId))));
  // Lets the pop finish before the stack is read.
  world().advance(1);
  EXPECT_FALSE(shown());
  EXPECT_TRUE(returned.empty());

  open("Mia");
  ASSERT_TRUE(world().driver().clear());
  ASSERT_TRUE(world().driver().type("  Lin Bo  "));
  ASSERT_TRUE(world().driver().tap(screen->btnSave()));
  world().advance(1);
  EXPECT_FALSE(shown());
  // The list is not cleared between the two openings, so a single entry also confirms that going
  // back added nothing.
  EXPECT_EQ(returned, (std::vector<std::string>{"Lin Bo"}));
}

}  // namespace
