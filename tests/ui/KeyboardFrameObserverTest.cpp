/*
 * Checks that keyboard frame notices reach a callback as a final frame and a duration, and that
 * they stop once the owner is removed. One test posts notices by hand, including incomplete ones;
 * the other moves the real test keyboard through a text field. Both register the address of the
 * list of received values as the owner, and that address is also the key for removal.
 */
#include "ui/views/KeyboardFrameObserver.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "support/ui/UiWorld.h"

namespace {

using platform::ui::Keyboard;
using platform::ui::Rect;

struct Seen {
  Rect frame;
  double duration;
};

class KeyboardFrameObserverTest : public ::testing::Test {
 protected:
  // The notification centre outlives the fixture, and the callback writes into it. Removing the
  // owner here, before the members are destroyed, keeps a later notice from reaching a list that
  // is gone.
  ~KeyboardFrameObserverTest() override { base::NotificationCenter::defaultCenter().removeObserver(&seen); }
  void observe() {
    ui::observeKeyboardFrameChanges(&seen, [this](const Rect& frame, double duration) {
      seen.push_back({frame, duration});
    });
  }
  static void post(const nlohmann::json& info) {
    base::NotificationCenter::defaultCenter().postNotificationName(Keyboard::kWillChangeFrameNotification, info);
  }

  tarlin::test::UiWorld world;
  std::vector<Seen> seen;
};

TEST_F(KeyboardFrameObserverTest, HandsOnTheFinalFrameAndTheDuration) {
  struct Case {
    const char* name;
    nlohmann::json info;
    std::optional<Seen> expected;
  };
  // An empty expectation means that the callback must not run at all. A missing duration is filled
  // in, but a missing or malformed end frame drops the notice.
  const std::vector<Case> cases = {
      {"frame and duration",
       {{Keyboard::kFrameBeginUserInfoKey, {0, 667, 375, 216}},
        {Keyboard::kFrameEndUserInfoKey, {0, 451, 375, 216}},
        {Keyboard::kAnimationDurationUserInfoKey, 0.4}},
       Seen{Rect::make(0, 451, 375, 216), 0.4}},
      {"no duration: the keyboard's own",
       {{Keyboard::kFrameEndUserInfoKey, {0, 667, 375, 216}}},
       Seen{Rect::make(0, 667, 375, 216), Keyboard::kAnimationDuration}},
      {"only the begin frame", {{Keyboard::kFrameBeginUserInfoKey, {0, 667, 375, 216}}}, std::nullopt},
      {"an end frame of three numbers", {{Keyboard::kFrameEndUserInfoKey, {0, 667, 375}}}, std::nullopt},
      {"no user info", nlohmann::json(), std::nullopt},
  };
  // One registration serves all the cases; a second would deliver each notice twice.
  observe();
  for (const auto& c : cases) {
    seen.clear();
    post(c.info);
    if (!c.expected) {
      EXPECT_TRUE(seen.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(seen.size(), 1u) << c.name;
    EXPECT_EQ(seen[0].frame, c.expected->frame) << c.name;
    EXPECT_EQ(seen[0].duration, c.expected->duration) << c.name;
  }
}

TEST_F(KeyboardFrameObserverTest, FollowsTheKeyboardUntilTheOwnerIsRemoved) {
  auto field = platform::ui::TextField::create(Rect::make(10, 100, 200, 30));
  world.keyWindow()->addSubview(field);
  observe();
  field->becomeFirstResponder();
  world.settle();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].frame, Keyboard::frameForProfile(world.profile(), true));
  EXPECT_EQ(seen[0].duration, Keyboard::kAnimationDuration);
  world.advance(Keyboard::kAnimationDuration);

  // Removed while the keyboard is still up, so the hiding that follows would be noticed if the
  // callback were still registered.
  base::NotificationCenter::defaultCenter().removeObserver(&seen);
  field->resignFirstResponder();
  world.advance(Keyboard::kAnimationDuration);
  EXPECT_EQ(seen.size(), 1u) << "no notice after the owner is removed";
}

}  // namespace
