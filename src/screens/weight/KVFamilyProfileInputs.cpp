#include "screens/weight/KVFamilyProfileInputs.h"

#include "foundation/KVLogger.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"
#include "ui/navigation/OpenScreen.h"

std::shared_ptr<platform::ui::ViewController> KVFamilyProfileInputs::initWithMemberInfo(
    std::optional<KVFamilyMember> member, int64_t viewType, std::optional<int64_t> fromType) {
  return ui::makeScreen<KVFamilyProfileInputs>(kClassName, "member editor", [&](KVFamilyProfileInputs& inputs) {
    inputs.setMemberInfo(std::move(member));
    inputs.setViewType(viewType);
    if (fromType) inputs.setFromViewControllerType(*fromType);
  });
}
