#pragma once

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "ui/dialogs/KVAlertView.h"

namespace tarlin::test {

// The alerts on screen, each in its window.
inline std::vector<std::shared_ptr<KVAlertView>> shownAlerts() {
  std::vector<std::shared_ptr<KVAlertView>> alerts;
  for (const auto& window : platform::ui::Window::windows()) {
    auto root = window->rootViewController();
    if (!root) continue;
    if (auto alert = std::dynamic_pointer_cast<KVAlertView>(root->view()); alert && alert->isVisible()) {
      alerts.push_back(alert);
    }
  }
  return alerts;
}

// The alert of that tag on screen; null when none.
inline std::shared_ptr<KVAlertView> alertTagged(long tag) {
  for (const auto& alert : shownAlerts()) {
    if (alert->tag() == tag) return alert;
  }
  return nullptr;
}

}  // namespace tarlin::test
