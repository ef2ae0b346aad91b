#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Calendar.h"
#include "devcloud/DevCloud.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "platform/Preferences.h"
#include "platform/Reachability.h"
#include "platform/ui/LinkLabel.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "ProfileWorld.h"
#include "shell/KVLoginManger.h"
#include "support/ui/UiDriver.h"
#include "ui/dialogs/KVAlertView.h"

namespace tarlin::test {

// The e-mail account screens against the development cloud's e-mail service,
// signed out, in a navigation stack. Main thread.
class EmailScreensTest : public ::testing::Test {
 protected:
  explicit EmailScreensTest(platform::ui::DeviceProfile profile = platform::ui::DeviceProfile::phone4Point7Inch())
      : world(ScreenWorld::Options{.profile = profile, .signedInWeek = true}) {}
  void SetUp() override {
    useShippedStrings();
    KVLoginManger::sharedInstance()->logout();
    world.settle();
    // The signed-out world's own notices go before the screens show.
    for (const auto& window : platform::ui::Window::windows()) {
      auto root = window->rootViewController();
      auto alert = root ? std::dynamic_pointer_cast<KVAlertView>(root->view()) : nullptr;
      if (alert && alert->isVisible()) alert->dismissWithClickedButtonIndexAnimated(0, false);
    }
    world.settle();
    base::Calendar::setDefaultLocale("en_US");
  }
  void TearDown() override { base::Calendar::setDefaultLocale(locale); }

  devcloud::DevCloud& cloud() { return world.data().development().cloud(); }
  void addAccount(const std::string& email, const std::string& password) {
    ASSERT_TRUE(cloud().accounts().createEmailAccount(email, "Ann", password).ok());
  }
  template <class T>
  std::shared_ptr<T> show(std::shared_ptr<T> screen) {
    navigation = world.showInNavigation(screen);
    world.advance(1);
    return screen;
  }
  // Taps the field and types into it.
  // (The panels move over the keyboard: taps wait for them to settle.)
  void typeInto(const std::shared_ptr<platform::ui::TextField>& field, const std::string& text) {
    world.advance(0.5);
    if (!field->isFirstResponder()) ASSERT_TRUE(world.driver().tap(field));
    world.advance(0.5);
    if (!field->text().empty()) {
      field->setSelectedRange({0, platform::graphics::AttributedString(field->text()).length()});
      ASSERT_TRUE(world.driver().deleteBackward());
    }
    if (!text.empty()) ASSERT_TRUE(world.driver().paste(text));
  }
  void tap(const std::shared_ptr<platform::ui::View>& view, double wait = 1) {
    world.advance(0.5);
    ASSERT_TRUE(world.driver().tap(view));
    world.advance(wait);
  }
  // Taps the first point of the label that lies on a link; false when none does.
  bool tapLink(const std::shared_ptr<platform::ui::LinkLabel>& label) {
    const platform::ui::Rect bounds = label->bounds();
    for (double y = 1; y < bounds.size.height; y += 2) {
      for (double x = 1; x < bounds.size.width; x += 2) {
        if (!label->linkAtPoint({x, y})) continue;
        return world.driver().tapAt(label->convertPointToView({x, y}, nullptr)) == label;
      }
    }
    return false;
  }
  // Title, message and button of the visible alert; empty when none shows.
  std::vector<std::string> shownAlert() const {
    for (const auto& window : platform::ui::Window::windows()) {
      auto root = window->rootViewController();
      auto alert = root ? std::dynamic_pointer_cast<KVAlertView>(root->view()) : nullptr;
      if (alert && alert->isVisible()) return {alert->title(), alert->message(), alert->cancelButtonTitle()};
    }
    return {};
  }
  // Answers the visible alert with its one button; false when none shows.
  bool dismissAlert() {
    for (const auto& window : platform::ui::Window::windows()) {
      auto root = window->rootViewController();
      auto alert = root ? std::dynamic_pointer_cast<KVAlertView>(root->view()) : nullptr;
      if (!alert || !alert->isVisible()) continue;
      alert->dismissWithClickedButtonIndexAnimated(0, false);
      world.advance(0.5);
      return true;
    }
    return false;
  }
  void offline() {
    platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusNotReachable);
    world.settle();
  }
  size_t requestsUnder(const std::string& prefix) {
    size_t count = 0;
    for (const auto& request : cloud().requests()) count += request.path.starts_with(prefix) ? 1 : 0;
    return count;
  }

  std::string locale = base::Calendar::defaultLocale();
  ScreenWorld world;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

}  // namespace tarlin::test
