#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activity/ActivityTimelineItems.h"
#include "screens/home/KVStatusViewController.h"
#include "support/ui/ScreenWorld.h"

namespace platform::ui {
class NavigationController;
}

namespace home::test {

// The home screen on the development world (the demo user's synchronised
// week): the launch's own screens are dropped, so the screen under test is the
// only one that hears the band, and it is shown as the English launch shows it,
// alone in a navigation stack with a hidden bar. The interface language and the
// locale a test chooses go back at the end. Main thread.
class StatusScreenTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // Opens the world; with a language ("zh-Hans") and locale ("zh_Hans_CN")
  // before any screen loads.
  void open(tarlin::test::ScreenWorld::Options options = {}, const char* language = nullptr,
            const char* locale = nullptr);
  // A new home screen, shown and settled.
  std::shared_ptr<KVStatusViewController> show();
  tarlin::test::ScreenWorld& world() const { return *world_; }
  const std::shared_ptr<platform::ui::NavigationController>& navigation() const { return navigation_; }

  // Runs the main queue in steps of 0.05 s of virtual time until `done` or
  // `seconds` passed; whether it came true.
  static bool runUntil(const std::function<bool()>& done, double seconds = 60);
  // The usage events recorded from `from` on, by name.
  static std::vector<std::string> events(size_t from = 0);
  static size_t eventCount();
  // The console lines written while `run` ran.
  static std::vector<std::string> consoleOf(const std::function<void()>& run);

  // Timeline items of a seeded day.
  static std::shared_ptr<ActivitySleeps> sleep();
  static std::shared_ptr<ActivitySteps> walk(float start, float end, int64_t steps = 1200);
  static std::shared_ptr<ActivityRunWithGPS> phoneRun(float start, const std::string& trackId,
                                                      const std::string& source);
  static std::shared_ptr<ActivitySingleWord> word(const std::string& text, const std::string& link = {},
                                                  const std::string& linkTitle = {});

 private:
  std::unique_ptr<tarlin::test::ScreenWorld> world_;
  std::shared_ptr<platform::ui::NavigationController> navigation_;
  std::optional<std::string> locale_;
};

}  // namespace home::test
