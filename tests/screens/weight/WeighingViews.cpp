/*
 * Builds a screen world inside a temporary home for tests of the weighing views, and offers
 * helpers to fill and inspect it. Set-up registers the real screens and then swaps the member
 * editor for a recording one, which tests fetch with topEditor to read what a screen passed to it.
 * The weight unit goes through the process-wide scale environment, so tear-down resets that as
 * well as the world.
 */
#include "WeighingViews.h"

#include <nlohmann/json.hpp>

#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "scale/ScaleEnvironment.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "screens/common/CommonScreens.h"
#include "screens/weight/WeightScreens.h"

namespace weighttest {

void WeighingViewsTest::SetUp() {
  // The home comes before the world and goes after it, so the world has the temporary home for its
  // whole life.
  TempHome::SetUp();
  world_.emplace(tarlin::test::ScreenWorld::Options{platform::ui::DeviceProfile::phone4Point7Inch(), true});
  ASSERT_TRUE(screens::common::registerCommonScreens().ok());  // the body-index pop-up
  ASSERT_TRUE(screens::weight::registerWeightScreens().ok());
  // The area registers the real editor; these tests keep what it is given.
  ASSERT_TRUE(platform::ui::ClassRegistry::shared()
                  .replaceClass(
                      KVFamilyProfileInputs::kClassName,
                      [] { return std::shared_ptr<platform::ui::ViewController>(std::make_shared<RecordingEditor>()); })
                  .ok());
}

void WeighingViewsTest::TearDown() {
  world_.reset();
  scale::resetEnvironment();
  TempHome::TearDown();
}

void WeighingViewsTest::storeMember(const std::string& memberId, const std::string& nickname, double createTime,
                                    int64_t gender, const std::string& photoUrl) {
  ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember({{"memberId", memberId},
                                                                   {"nickname", nickname},
                                                                   {"photoUrl", photoUrl},
                                                                   {"birthday", "1990-05"},
                                                                   {"gender", gender},
                                                                   {"height", 170},
                                                                   {"createTime", createTime},
                                                                   {"lastModifyTime", createTime}}));
}

void WeighingViewsTest::useUnit(KVWeightUnit unit) {
  // A whole new environment is installed with just the unit reader set, so a second call replaces
  // the first rather than adding to it.
  scale::Environment env;
  env.userWeightUnit = [unit] { return unit; };
  scale::installEnvironment(std::move(env));
}

std::vector<std::shared_ptr<platform::ui::View>> WeighingViewsTest::onKeyWindow(const char* className) {
  std::vector<std::shared_ptr<platform::ui::View>> found;
  if (auto window = platform::ui::Window::keyWindow()) {
    // Looks at direct subviews alone, not deeper ones, and keeps their order. Without a key window
    // the list is empty.
    for (const auto& view : window->subviews()) {
      if (view->isKindOfClass(className)) found.push_back(view);
    }
  }
  return found;
}

std::shared_ptr<RecordingEditor> WeighingViewsTest::topEditor(const platform::ui::NavigationController& navigation) {
  // The cast gives null when another kind of controller is on top.
  return std::dynamic_pointer_cast<RecordingEditor>(navigation.topViewController());
}

}  // namespace weighttest
