/*
 * Prepares and clears the state that the scale screens' tests run on. Set-up records a bound scale
 * and subscribes to its signals; a test then switches Bluetooth, publishes scale states and pushes
 * screens. The bind record, the connection logic and the HUD are shared instances, so tear-down
 * first drops the screens, then waits for their connection to end, and last closes what is still
 * on display.
 */
#include "ScaleScreensWorld.h"

#include "ble/core/BLEHospital.h"
#include "devworld/DataWorld.h"
#include "platform/Preferences.h"
#include "platform/ble/SimulatedCentral.h"
#include "platform/ui/NavigationController.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/KVScaleWeightLogic.h"
#include "scalecontrol/ScaleLogic.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVNavigationController.h"
#include "support/Waits.h"

namespace weighttest {

void ScaleScreensWorld::SetUp() {
  KVScaleInfo::defaultScaleInfo()->updateScaleHasBindIfBindWithMacAddrDeviceIDPeripheralUUIDFirmwareV(
      true, kScaleMac, kScaleDeviceId, "", "V1.0.7");
  KVScaleWeightLogic::shareLogic()->subscribeScaleSignal();
  world.settle();
}

void ScaleScreensWorld::TearDown() {
  // The fixture's own reference goes first and the root is replaced next, so neither holds the
  // pushed screens during the wait.
  navigation.reset();
  world.setRoot(platform::ui::ViewController::create());
  // A connection the screens started ends in this test.
  runUntil([] { return !KVScaleWeightLogic::shareLogic()->isConnecting(); }, 30);
  world.advance(1);
  closeAlerts();
  ZRProgressHUD::sharedView()->clearAll();
}

void ScaleScreensWorld::setBluetooth(bool on) {
  world.data().central()->setState(on ? platform::ble::ManagerState::poweredOn
                                      : platform::ble::ManagerState::poweredOff);
  // The state is set on the simulated central, while the screens' side asks BLEHospital, so the
  // world runs until both agree, for 5 seconds at most.
  runUntil([on] { return BLEHospital::defaultInstance()->blueToothHasOpened() == on; }, 5);
}

bool ScaleScreensWorld::runUntil(const std::function<bool()>& done, double seconds) {
  return tarlin::test::runUntil(done, seconds, 0.1, [this](double step) { world.advance(step); });
}

void ScaleScreensWorld::sendState(int64_t state) {
  ScaleLogic::defaultControl()->sendScaleState(state);
  world.settle();
}

void ScaleScreensWorld::show(const std::shared_ptr<platform::ui::ViewController>& screen,
                             const std::shared_ptr<platform::ui::ViewController>& below) {
  navigation = platform::ui::NavigationController::withRootViewController<KVNavigationController>(
      below ? below : platform::ui::ViewController::create());
  world.setRoot(navigation);
  navigation->pushViewController(screen, false);
  world.settle();
}

}  // namespace weighttest
