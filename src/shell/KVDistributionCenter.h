#pragma once

#include <map>
#include <memory>
#include <string>

#include "ui/navigation/ScreenNames.h"

namespace platform::ui {
class NavigationController;
class ViewController;
}  // namespace platform::ui

// Opens the screen an incoming URL of the application's own scheme names:
// "tarlin://za.zev.iv.adivor?...name=run&target=history..." brings the run
// history forward. Scheme and host compare exactly (letter case included);
// anything else passes through without effect. No state; main thread.
class KVDistributionCenter {
 public:
  static constexpr const char* kScheme = "tarlin";
  static constexpr const char* kHost = "za.zev.iv.adivor";
  static constexpr const char* kRunHistoryClass = ui::screen::KVRunHistoryViewController;

  static void distributeToViewControllerWithUrl(const std::string& url);
  // The query as it stands (no percent-decoding): pieces split at "&", each at
  // its first "=" (a value ends at a second "="); a later key wins; a piece
  // without "=" adds nothing.
  static std::map<std::string, std::string> distributionInfoFromString(const std::string& query);
  // Pops back to the first run history in the top-most stack, else pushes a
  // new one; neither animated.
  static void showRunHistoryController();
  // Whether the top-most navigation stack holds a controller of the class.
  static bool availableControllersContainsController(const std::string& className);
  // Pushes without animation on the top-most navigation stack.
  static void showViewController(const std::shared_ptr<platform::ui::ViewController>& controller);
  // The key window's root, followed through what each presents.
  static std::shared_ptr<platform::ui::ViewController> topMostController();
  // The stack the router works on: the top-most controller when it is a
  // navigation controller, else the one it sits in; null when it is in none
  // (then the router does nothing).
  static std::shared_ptr<platform::ui::NavigationController> topMostNavigationController();
};
