#include "screens/weight/KVFamilyProfileInputs.h"

#include "foundation/KVLogger.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"

std::shared_ptr<platform::ui::ViewController> KVFamilyProfileInputs::initWithMemberInfo(
    std::optional<KVFamilyMember> member, int64_t viewType, std::optional<int64_t> fromType) {
  auto made = platform::ui::ClassRegistry::shared().makeController(kClassName);
  if (!made.ok() || !made.value()) {
    KVERR(made.ok() ? std::string("no member editor") : made.error().message);
    return nullptr;
  }
  if (auto* inputs = dynamic_cast<KVFamilyProfileInputs*>(made.value().get())) {
    inputs->setMemberInfo(std::move(member));
    inputs->setViewType(viewType);
    if (fromType) inputs->setFromViewControllerType(*fromType);
  }
  return made.value();
}
