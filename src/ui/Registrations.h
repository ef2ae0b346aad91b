#pragma once

#include <memory>
#include <string>
#include <utility>

#include "base/Result.h"
#include "platform/ui/NibRegistry.h"

namespace ui {

// One screen area's registrations in a row: each call registers (or, for a
// screen that takes over from a stand-in, replaces) one class, interface file
// or storyboard, and status() answers the first failure, naming it. A failure
// does not stop the later calls, so one bad name does not hide the others.
// Main thread only, as the registries.
class Registrations {
 public:
  template <class T>
  Registrations& controller(const std::string& name) {
    return keep(platform::ui::ClassRegistry::shared().registerClassOf<T>(name));
  }
  Registrations& nib(const std::string& name, platform::ui::NibRegistry::ViewBuilder builder) {
    return keep(platform::ui::NibRegistry::shared().registerNib(name, std::move(builder)));
  }
  Registrations& storyboard(const std::string& name, platform::ui::NibRegistry::ControllerBuilder builder) {
    return keep(platform::ui::NibRegistry::shared().registerStoryboard(name, std::move(builder)));
  }
  // Any other registration's outcome.
  Registrations& keep(base::Status status) {
    if (first_.ok() && !status.ok()) first_ = std::move(status);
    return *this;
  }

  [[nodiscard]] const base::Status& status() const { return first_; }

 private:
  base::Status first_;
};

}  // namespace ui
