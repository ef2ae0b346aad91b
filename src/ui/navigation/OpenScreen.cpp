/*
 * Turns the class registry's result into a plain pointer, logging the failure here, so both
 * makeScreen overloads leave callers only a null check.
 */
#include "ui/navigation/OpenScreen.h"

#include "foundation/KVLogger.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"

namespace ui {

std::shared_ptr<platform::ui::ViewController> makeScreen(const std::string& className, const std::string& who) {
  auto made = platform::ui::ClassRegistry::shared().makeController(className);
  if (made.ok()) return made.value();
  KVERR(who + ": " + made.error().message);
  return nullptr;
}

}  // namespace ui
