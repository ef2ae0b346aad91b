#include "screens/debug/DebugScreens.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/NibRegistry.h"
#include "screens/debug/AppDebugRootVC.h"
#include "screens/debug/KVEnergyConvertionTestsViewController.h"
#include "screens/debug/KVImportLogViewController.h"
#include "screens/debug/KVLaboratoryChangeAPIEnvViewController.h"
#include "screens/debug/KVLaboratoryViewController.h"
#include "screens/debug/KVRealTimeLoggerViewController.h"

namespace debugscreens {

namespace {

template <class T>
std::pair<std::string, platform::ui::ClassRegistry::Maker> controllerClass(const std::string& name) {
  return {name, [] { return std::static_pointer_cast<platform::ui::ViewController>(std::make_shared<T>()); }};
}

}  // namespace

base::Status registerDebugScreens() {
  base::Status first;
  auto keep = [&first](base::Status status) {
    if (first.ok() && !status.ok()) first = std::move(status);
  };
  keep(AppDebugRootVC::registerStoryboard());
  keep(platform::ui::NibRegistry::shared().registerNib(KVLaboratoryViewController::kNibName,
                                                       &KVLaboratoryViewController::buildLayout));
  const std::pair<std::string, platform::ui::ClassRegistry::Maker> classes[] = {
      controllerClass<KVLaboratoryViewController>("KVLaboratoryViewController"),
      controllerClass<KVEnergyConvertionTestsViewController>("KVEnergyConvertionTestsViewController"),
      controllerClass<KVLaboratoryChangeAPIEnvViewController>("KVLaboratoryChangeAPIEnvViewController"),
      controllerClass<KVRealTimeLoggerViewController>("KVRealTimeLoggerViewController"),
      controllerClass<KVImportLogViewController>("KVImportLogViewController"),
  };
  for (const auto& [name, maker] : classes) keep(platform::ui::ClassRegistry::shared().registerClass(name, maker));
  return first;
}

}  // namespace debugscreens
