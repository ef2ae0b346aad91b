/*
 * Small helpers the device pages share for battery levels, buttons and navigation. They keep no
 * state of their own and can be called in any order. The battery read runs on the band's queue,
 * not on the caller's.
 */
#include "screens/devices/detail/DeviceLooks.h"

#include <algorithm>

#include "band/control/BandLogicBase.h"
#include "band/sync/BandLogic.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "screens/devices/detail/Looks.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/navigation/OpenScreen.h"

using platform::ui::Rect;

namespace screens::devices::detail {

namespace {

constexpr double kButtonSide = 44;

}  // namespace

// A reading of 120 shows as 100 and one of -1 as 0.
int64_t shownBatteryLevel(int64_t level) { return std::clamp<int64_t>(level, 0, 100); }

void addTapAction(platform::ui::Button* button, std::function<void()> action) {
  if (button) button->addAction(std::move(action));
}

void readBatteryWithNotify() {
  BandLogicBase::bandQueue()->async([] {
    auto logic = BandLogic::shareInstance();
    // Checked inside the queued block, not before it, because the band may disconnect between the
    // call and its turn on the queue.
    if (logic->isConnectedBand()) logic->setupLogic()->readBatteryWithNeedNotify(true);
  });
}

std::shared_ptr<platform::ui::Button> imageButton(const char* identifier, const std::string& image) {
  auto button = platform::ui::Button::create(Rect::make(0, 0, kButtonSide, kButtonSide));
  button->setAccessibilityIdentifier(identifier);
  button->setImage(imageNamed(image), platform::ui::ControlState::normal);
  return button;
}

bool pushClassNamed(platform::ui::ViewController& screen, const std::string& className, bool animated) {
  auto made = ui::makeScreen(className, "device pages");
  // Returns before the stack is looked up, so an unknown name leaves navigation untouched.
  if (!made) return false;
  auto navigation = screen.navigationController();
  if (!navigation) {
    KVERR("no navigation stack to push " + className);
    return false;
  }
  // Has to be set before the push, because the bottom bar is hidden as part of that transition.
  made->hidesBottomBarWhenPushed = true;
  navigation->pushViewController(made, animated);
  return true;
}

}  // namespace screens::devices::detail
