#pragma once

#include <memory>
#include <string>
#include <utility>

namespace platform::ui {
class ViewController;
}

namespace ui {

// The one way to open a screen by its class name (a constant of
// ui/navigation/ScreenNames.h): a new controller made by the class registry,
// or nullptr, with an error line naming `who` asked, when no class is
// registered under that name. What the caller then does with it (push,
// present, make it a root) stays the caller's. Main thread.
std::shared_ptr<platform::ui::ViewController> makeScreen(const std::string& className, const std::string& who);

// The same, and when the made class takes `Inputs` (the interface an opener
// configures it through), `configure` is given it before anyone sees it.
template <class Inputs, class Configure>
std::shared_ptr<platform::ui::ViewController> makeScreen(const std::string& className, const std::string& who,
                                                         Configure&& configure) {
  auto screen = makeScreen(className, who);
  if (auto* inputs = dynamic_cast<Inputs*>(screen.get())) std::forward<Configure>(configure)(*inputs);
  return screen;
}

}  // namespace ui
