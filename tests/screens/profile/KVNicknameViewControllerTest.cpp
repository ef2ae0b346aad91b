/*
 * Drives the nickname screen in a simulated signed-in world and checks what its text field
 * accepts, when Save is enabled and where a saved name ends up. The tests put a nickname into the
 * shared profile before opening the screen, because the field takes its first text and focus from
 * there. Input then goes through the world's driver as typing, pasting or composing, and the
 * outcome is read from the field, the profile or the profile file.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/KVUserInfo.h"
#include "platform/Files.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "ProfileWorld.h"
#include "screens/common/KVNicknameCell.h"
#include "screens/profile/KVNicknameViewController.h"
#include "screens/profile/KVProfileDetailViewController.h"

namespace {

using tarlin::test::ScreenWorld;

class KVNicknameViewControllerTest : public ::testing::Test {
 protected:
  static std::shared_ptr<KVUserInfo> profile() { return KVUserInfo::defaultUserInfo(); }

  // The nickname screen pushed over a profile form of `viewType`.
  std::shared_ptr<KVNicknameViewController> open(uint64_t viewType) {
    form = std::make_shared<KVProfileDetailViewController>();
    // The nickname screen is given no mode itself; the form beneath it carries the view type that
    // decides whether Save writes the file.
    form->setViewType(viewType);
    navigation = world.showInNavigation(form);
    auto screen = std::make_shared<KVNicknameViewController>();
    navigation->pushViewController(screen, false);
    world.settle();
    return screen;
  }
  std::string fieldText() { return world.one<platform::ui::TextField>(KVNicknameCell::kFieldId)->text(); }
  bool saveEnabled(const KVNicknameViewController& screen) { return screen.btnSave()->isEnabled(); }

  ScreenWorld world{ScreenWorld::Options{.signedInWeek = true}};
  std::shared_ptr<KVProfileDetailViewController> form;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVNicknameViewControllerTest, TheFieldHoldsAtMostTwentyUtf16UnitsWhateverTheInput) {
  profile()->setNickName("");
  auto screen = open(0);
  EXPECT_FALSE(saveEnabled(*screen));
  // An empty nickname leaves the field without focus, so the tap has to come before typing.
  EXPECT_FALSE(screen->textFieldNickname()->isFirstResponder());
  ASSERT_TRUE(world.driver().tap(screen->textFieldNickname()));
  ASSERT_TRUE(world.driver().type("a"));
  EXPECT_TRUE(saveEnabled(*screen));

  ASSERT_TRUE(world.driver().type("bcdefghijklmnopqrst"));  // 20 now
  ASSERT_TRUE(world.driver().type("u"));
  EXPECT_EQ(fieldText(), "abcdefghijklmnopqrst");
  // Two deletions leave 18 units: pasting three would make 21 and changes nothing, while the
  // emoji's two land exactly on 20.
  ASSERT_TRUE(world.driver().deleteBackward());
  ASSERT_TRUE(world.driver().deleteBackward());
  // A paste that would pass the limit is refused whole; an emoji is two units.
  ASSERT_TRUE(world.driver().paste("xyz"));
  EXPECT_EQ(fieldText(), "abcdefghijklmnopqr");
  ASSERT_TRUE(world.driver().paste("😀"));
  EXPECT_EQ(fieldText(), "abcdefghijklmnopqr😀");
  // Composed input bypasses the question and is put back to the last accepted text.
  ASSERT_TRUE(world.driver().clear());
  ASSERT_TRUE(world.driver().type("名字"));
  ASSERT_TRUE(world.driver().compose("mingzimingzimingzimingzi", "名字名字名字名字名字名字名字名字名字名字名"));
  EXPECT_EQ(fieldText(), "名字");
  // Combining marks count as the units they are.
  ASSERT_TRUE(world.driver().compose("e", "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"));
  EXPECT_EQ(fieldText(), "名字e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301");
}

TEST_F(KVNicknameViewControllerTest, ControlAndInvisibleCharactersAreRefused) {
  profile()->setNickName("Bo");
  auto screen = open(0);
  ASSERT_TRUE(screen->textFieldNickname()->isFirstResponder());
  // The explicit length keeps the NUL, where a plain C string would end. The last sample has a
  // visible letter too, which must be refused along with the hidden character.
  for (const std::string& hidden : {std::string("\0", 1), std::string("\u202E"), std::string("\u200B"),
                                    std::string("\n"), std::string("x\uFEFF")}) {
    ASSERT_TRUE(world.driver().paste(hidden));
    EXPECT_EQ(fieldText(), "Bo") << "pasted " << hidden.size() << " bytes";
  }
  // The marked b is accepted first and gives Bob; the committed text then holds a hidden
  // character, so the field falls back to Bob, not Bo.
  ASSERT_TRUE(world.driver().compose("b", "b\u202E"));
  EXPECT_EQ(fieldText(), "Bob") << "composed input is put back to the last accepted text, its marked part";
  ASSERT_TRUE(world.driver().paste("\U0001F468\u200D\U0001F469"));
  EXPECT_EQ(fieldText(), "Bob\U0001F468\u200D\U0001F469") << "an emoji sequence is no hidden character";
}

TEST_F(KVNicknameViewControllerTest, OnlyBlankNicknamesKeepSaveOffAndSavingTrims) {
  profile()->setNickName("Ann");
  auto screen = open(1);
  EXPECT_TRUE(screen->textFieldNickname()->isFirstResponder());
  EXPECT_EQ(fieldText(), "Ann");
  ASSERT_TRUE(world.driver().clear());
  // The field is not cleared between blanks, so accepted ones end up in front of the name typed
  // below. Saving has to strip both ends yet keep the space inside the name.
  for (const char* blank : {" ", "\u3000", "\u00a0", "\n"}) {
    ASSERT_TRUE(world.driver().type(blank));
    EXPECT_FALSE(saveEnabled(*screen)) << blank;
  }
  ASSERT_TRUE(world.driver().type("Bo b"));
  ASSERT_TRUE(world.driver().paste("\u3000\u00a0"));
  EXPECT_TRUE(saveEnabled(*screen));
  ASSERT_TRUE(world.driver().tap(screen->btnSave()));
  world.advance(1);
  EXPECT_EQ(profile()->getUserNickName(), "Bo b");
  EXPECT_EQ(navigation->topViewController(), form);
}

TEST_F(KVNicknameViewControllerTest, SavingWritesTheProfileFileOnlyUnderAFormInEditMode) {
  for (uint64_t viewType : {1u, 0u}) {
    profile()->setNickName("Ann");
    // Puts a known name on disk, so the reload further down tells whether this pass wrote the
    // file.
    ASSERT_TRUE(profile()->saveToFile());
    auto screen = open(viewType);
    ASSERT_TRUE(world.driver().type(" Lee"));
    ASSERT_TRUE(world.driver().tap(screen->btnSave()));
    world.advance(1);
    KVUserInfo::reloadFromFile();
    EXPECT_EQ(profile()->getUserNickName(), viewType == 0 ? "Ann Lee" : "Ann") << viewType;
  }
  // Back stores nothing.
  auto screen = open(0);
  ASSERT_TRUE(world.driver().type("x"));
  ASSERT_TRUE(world.driver().tap(screen->btnBack()));
  world.advance(1);
  EXPECT_EQ(profile()->getUserNickName(), "Ann Lee");
}

}  // namespace
