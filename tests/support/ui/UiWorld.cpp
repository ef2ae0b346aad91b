/*
 * Gives a test a fresh UI environment with its own device profile, empty preferences, no string
 * tables and a key window, and puts the earlier profile, measurer and strings root back on
 * destruction. In between, settle and advance bring the UI up to date and then go through the
 * captured console output, where an unresolvable constraint fails the test.
 */
#include "support/ui/UiWorld.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "base/Localization.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/UiPasses.h"

namespace tarlin::test {

UiWorld::UiWorld(platform::ui::DeviceProfile profile, std::shared_ptr<const platform::graphics::TextMeasurer> measurer)
    : profile_(profile),
      previousProfile_(platform::ui::DeviceProfile::install(profile)),
      previousMeasurer_(platform::graphics::TextMeasurer::installed()),
      previousStringsRoot_(base::localizationRoot()),
      console_(platform::Console::capture()) {
  // Without a measurer the installed one stays in use.
  if (measurer) platform::graphics::TextMeasurer::install(std::move(measurer));
  platform::Preferences::resetAll();
  // No tables there: every key answers itself.
  base::setLocalizationRoot(platform::Files::root() + "/no-string-tables");
  window_ = platform::ui::Window::create();
  window_->makeKeyAndVisible();
  settle();
}

UiWorld::~UiWorld() {
  // The window goes first and the queue is drained while the test's profile and measurer are still
  // installed, so leftover work does not run under the restored ones.
  window_.reset();
  platform::runUntilIdle();
  platform::ui::View::setPointInsideHook(nullptr);
  base::setLocalizationRoot(previousStringsRoot_);
  platform::graphics::TextMeasurer::install(previousMeasurer_);
  platform::ui::DeviceProfile::install(previousProfile_);
  platform::Preferences::resetAll();
  reviewConsole();
}

void UiWorld::reviewConsole() const {
  for (const std::string& line : console_.takeLines()) {
    std::fprintf(stderr, "%s\n", line.c_str());
    if (line.find("cannot resolve constraint") != std::string::npos) ADD_FAILURE() << line;
  }
}

platform::graphics::ImageCatalog& UiWorld::catalog() const { return platform::graphics::ImageCatalog::shared(); }

void UiWorld::settle() const {
  // Queued work may change views, so it runs before the passes that bring them up to date.
  platform::runUntilIdle();
  platform::ui::runPasses();
  reviewConsole();
}

void UiWorld::advance(double seconds) const {
  platform::runFor(seconds);
  platform::ui::runPasses();
  reviewConsole();
}

double UiWorld::now() const { return platform::ui::currentMediaTime(); }

}  // namespace tarlin::test
