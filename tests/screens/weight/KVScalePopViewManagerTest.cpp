// The weighing's pop-up owner and its notices: the numbers it knows, one
// instance of each, the notices' buttons, and the child and elderly notices'
// device-wide stop keys.
#include "screens/weight/KVScalePopViewManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WeighingViews.h"
#include "platform/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "screens/common/KVScaleTipPopView.h"
#include "screens/weight/KVScaleWeightKidPopView.h"
#include "screens/weight/KVScaleWeightOldPersonPrompteView.h"
#include "screens/weight/KVScaleWeightOnlyPromptView.h"
#include "screens/weight/KVScaleWeightUnstabilizedView.h"

namespace weighttest {
namespace {

// Notices are looked up on the key window by class name, while their buttons are reached through
// the manager. That works because the manager keeps the same notice objects between showings: a
// button fetched before a notice goes up is still the one on screen afterwards.
class KVScalePopViewManagerTest : public WeighingViewsTest {
 protected:
  // What the key window shows of the owner's pop-ups, by class.
  std::vector<std::string> shownPopUps() const {
    std::vector<std::string> names;
    // The names are tried in this fixed order, so the result says which classes are up but not
    // which one is in front. A class that was on the window twice would still be listed once; the
    // raise-twice check therefore counts the views themselves.
    for (const char* name : {"KVScaleTipPopView", "KVScaleWeightKidPopView", "KVScaleWeightOldPersonPrompteView",
                             "KVScaleWeightOnlyPromptView", "KVScaleWeightUnstabilizedView"}) {
      if (!onKeyWindow(name).empty()) names.push_back(name);
    }
    return names;
  }
  // Takes the pop-ups down directly instead of through their buttons, so no tick or stop key comes
  // into play between two cases.
  void closeAll() {
    for (const auto& view : platform::ui::Window::keyWindow()->subviews()) {
      if (view->isKindOfClass("WeightNoticeView") || view->isKindOfClass("KVScaleTipPopView"))
        view->removeFromSuperview();
    }
  }
  // Asks for the standard preferences on each call and holds no reference, so it still reads
  // correctly after resetAll().
  static bool stored(const char* key) { return platform::Preferences::standard().boolForKey(key); }
};

// The table mixes the known numbers 0 to 3 and 7 with the gap from 4 to 6, the next number 8 and a
// negative one. An unknown number must leave the window without a pop-up.
TEST_F(KVScalePopViewManagerTest, EachKnownNumberShowsItsOneNoticeAndOthersNothing) {
  const std::pair<int64_t, std::vector<std::string>> cases[] = {
      {0, {"KVScaleTipPopView"}},
      {1, {"KVScaleWeightKidPopView"}},
      {2, {"KVScaleWeightOldPersonPrompteView"}},
      {3, {"KVScaleWeightOnlyPromptView"}},
      {7, {"KVScaleWeightUnstabilizedView"}},
      {4, {}},
      {5, {}},
      {6, {}},
      {8, {}},
      {-1, {}},
  };
  auto manager = KVScalePopViewManager::defaultManager();
  EXPECT_EQ(KVScalePopViewManager::defaultManager(), manager);
  for (const auto& [type, names] : cases) {
    manager->showPopViewWithType(type);
    world().settle();
    EXPECT_EQ(shownPopUps(), names) << type;
    // Without this the tip pop-up of case 0 would still be listed beside the child notice of case
    // 1.
    closeAll();
  }
  // Raised twice, a notice is there once, in front.
  manager->showPopViewWithType(7);
  manager->showPopViewWithType(3);
  manager->showPopViewWithType(7);
  // Three calls, 7, 3 and 7, leave two views. The last subview is the front one, so the second
  // call for 7 must have lifted its notice above that of 3.
  EXPECT_EQ(onKeyWindow("WeightNoticeView").size(), 2u);
  EXPECT_EQ(onKeyWindow("WeightNoticeView").back(), manager->unstabilizedPopView());
}

TEST_F(KVScalePopViewManagerTest, TheUnstableAndWeightOnlyNoticesCloseOnTheirButtons) {
  auto manager = KVScalePopViewManager::defaultManager();
  manager->showPopViewWithType(7);
  world().settle();
  ASSERT_TRUE(world().driver().tap(manager->unstabilizedPopView()->knowButton));
  EXPECT_TRUE(shownPopUps().empty());
  // Both buttons do the same, and the notice has to be raised again for the second because the
  // first tap took it down.
  for (auto button : {manager->weightOnlyPopView()->cancelButton, manager->weightOnlyPopView()->knowButton}) {
    manager->showPopViewWithType(3);
    world().settle();
    ASSERT_TRUE(world().driver().tap(button));
    EXPECT_TRUE(shownPopUps().empty());
  }
  // A tap on the backdrop closes nothing.
  manager->showPopViewWithType(3);
  world().settle();
  EXPECT_TRUE(world().driver().tapAt({5, 5}));
  EXPECT_EQ(shownPopUps(), std::vector<std::string>{"KVScaleWeightOnlyPromptView"});
  EXPECT_EQ(manager->weightOnlyPopView()->resultLabel->text(), "--") << "the layout's own result";
}

TEST_F(KVScalePopViewManagerTest, IKnowWithoutTheTickClosesAndTheNoticeComesBack) {
  auto manager = KVScalePopViewManager::defaultManager();
  auto kid = manager->kidPopView();
  EXPECT_EQ(kid->contentLabel->text(), "scale_remind_child");
  EXPECT_EQ(manager->oldPersonPopView()->contentLabel->text(), "scale_remind_old_person");
  manager->showPopViewWithType(1);
  world().settle();
  // The tick is left alone here, so this also shows that the notice starts unticked: a ticked one
  // would have stored the key.
  ASSERT_TRUE(world().driver().tap(kid->IKownButton));
  EXPECT_TRUE(shownPopUps().empty());
  EXPECT_FALSE(stored("kidShowSaveKey"));
  // Ticked and unticked again: still shown next time.
  manager->showPopViewWithType(1);
  world().settle();
  // Two taps bring the tick back to off. If they did not cancel out, the last call for number 1
  // would show nothing.
  ASSERT_TRUE(world().driver().tap(kid->selectButton));
  ASSERT_TRUE(world().driver().tap(kid->selectButton));
  ASSERT_TRUE(world().driver().tap(kid->IKownButton));
  manager->showPopViewWithType(1);
  EXPECT_EQ(shownPopUps(), std::vector<std::string>{"KVScaleWeightKidPopView"});
}

TEST_F(KVScalePopViewManagerTest, IKnowWithTheTickStopsThatNoticeForTheWholeDevice) {
  auto manager = KVScalePopViewManager::defaultManager();
  auto kid = manager->kidPopView();
  manager->showPopViewWithType(1);
  world().settle();
  ASSERT_TRUE(world().driver().tap(kid->selectButton));
  EXPECT_TRUE(kid->selectButton->isSelected());
  EXPECT_FALSE(stored("kidShowSaveKey")) << "nothing before I know";
  ASSERT_TRUE(world().driver().tap(kid->IKownButton));
  EXPECT_TRUE(stored("kidShowSaveKey"));
  // Written to the file at once: a fresh read of the standard preferences has it.
  platform::Preferences::resetAll();
  EXPECT_TRUE(stored("kidShowSaveKey"));
  manager->showPopViewWithType(1);
  EXPECT_TRUE(shownPopUps().empty());
  // The two notices have separate keys: with the child's key set, number 2 must still get through.
  manager->showPopViewWithType(2);
  EXPECT_EQ(shownPopUps(), std::vector<std::string>{"KVScaleWeightOldPersonPrompteView"})
      << "the elderly notice still shows";
  EXPECT_FALSE(stored("oldShowSaveKey"));
  auto old = manager->oldPersonPopView();
  world().settle();
  ASSERT_TRUE(world().driver().tap(old->selectButton));
  ASSERT_TRUE(world().driver().tap(old->IKownButton));
  EXPECT_TRUE(stored("oldShowSaveKey"));
  manager->showPopViewWithType(2);
  EXPECT_TRUE(shownPopUps().empty());
}

}  // namespace
}  // namespace weighttest
