#pragma once

#include <cstdint>
#include <memory>

#include "ui/navigation/ScreenNames.h"

namespace platform::ui {
class Button;
class View;
class ViewController;
}  // namespace platform::ui

// Why binding a device failed, as the bind error screen shows it; 0 hides it.
enum KVBindErrorType : int64_t {
  KVBindErrorTypeNone = 0,
  KVBindErrorTypeDeviceTooOld = 1,   // the phone model has no Bluetooth LE
  KVBindErrorTypeNoBluetoothLE = 2,  // a phone without Bluetooth LE at all
  KVBindErrorTypeNetwork = 3,
  KVBindErrorTypeBluetoothOff = 4,
  KVBindErrorTypeTooManyDevices = 5,
  KVBindErrorTypeNearbyError = 6,  // an error near the phone
  KVBindErrorTypeBoundByOthers = 7,
  KVBindErrorTypeNotFound = 8,
};

class KVBindErrorEmbedding;

// What the bind error screen tells its host; every operation is optional.
// Each gets the screen and the tapped button. Main thread.
class KVBindErrorViewControllerDelegate {
 public:
  virtual ~KVBindErrorViewControllerDelegate() = default;
  virtual void bindErrorViewControllerDidTapButtonSkipBind(KVBindErrorEmbedding& /*screen*/,
                                                           platform::ui::Button* /*sender*/) {}
  virtual void bindErrorViewControllerResearchWithSender(KVBindErrorEmbedding& /*screen*/,
                                                         platform::ui::Button* /*sender*/) {}
  virtual void bindErrorViewControllerOpenBluetoothWithSender(KVBindErrorEmbedding& /*screen*/,
                                                              platform::ui::Button* /*sender*/) {}
  virtual void bindErrorViewControllerDidTapButtonGetHelp(KVBindErrorEmbedding& /*screen*/,
                                                          platform::ui::Button* /*sender*/) {}
};

// The bind error screen ("KVBindErrorViewController", made by class name) as
// the search screens of several areas embed it over their own view. The host
// sets the reason before type 5, so that the showing's usage event carries
// it. Main thread.
class KVBindErrorEmbedding {
 public:
  static constexpr const char* kClassName = ui::screen::KVBindErrorViewController;
  virtual ~KVBindErrorEmbedding() = default;
  virtual int64_t type() const = 0;
  // Reconfigures only when the type differs from the one shown.
  virtual void setType(int64_t type) = 0;
  virtual void setIsScaleError(bool scale) = 0;
  virtual void setTooManyDevicesReason(int64_t reason) = 0;
  virtual void setDelegate(std::weak_ptr<KVBindErrorViewControllerDelegate> delegate) = 0;
  // Makes the screen a child of `host`, its view filling `container`.
  virtual void addToViewInViewController(const std::shared_ptr<platform::ui::View>& container,
                                         const std::shared_ptr<platform::ui::ViewController>& host) = 0;
};
