#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/media/Asset.h"

namespace platform {
class DispatchQueue;
}

// The phone's cameras: devices with flash, torch and focus behind a
// configuration lock, and the camera authorisation. CaptureHardware is the
// phone as the test sets it up (how many cameras, authorisation, failing
// locks, the stills they take) and records what the application did.
namespace platform::media {

enum class CaptureDevicePosition { unspecified = 0, back = 1, front = 2 };
enum class CaptureFlashMode { off = 0, on = 1, automatic = 2 };
enum class CaptureTorchMode { off = 0, on = 1, automatic = 2 };
enum class CaptureFocusMode { locked = 0, autoFocus = 1, continuousAutoFocus = 2 };

inline constexpr const char* kCaptureErrorDomain = "platform.media.capture";
inline constexpr long kCaptureErrorNotAuthorized = 1;
inline constexpr long kCaptureErrorLockRefused = 2;
inline constexpr long kCaptureErrorNotRunning = 3;
inline constexpr long kCaptureErrorNoConnection = 4;
inline constexpr long kCaptureErrorStillFailed = 5;

// One camera. The back camera has a flash, a torch and a point of interest
// for its focus; the front one has none of them. Modes change only while
// the device is locked for configuration and only to supported values;
// anything else is refused with a console line and changes nothing. Any
// thread.
class CaptureDevice {
 public:
  explicit CaptureDevice(CaptureDevicePosition position);

  // The cameras of the phone, back first.
  static std::vector<std::shared_ptr<CaptureDevice>> devices();
  // The back camera, or the only one; none without a camera.
  static std::shared_ptr<CaptureDevice> defaultDevice();
  static AuthorizationStatus authorizationStatus();
  // Asks the user when the status is not determined (the answer the test
  // set, see CaptureHardware::setAccessGranted), else answers the status at
  // hand; the handler runs on the capture queue, never on the main thread.
  static void requestAccess(std::function<void(bool granted)> handler);

  CaptureDevicePosition position() const { return position_; }
  std::string uniqueID() const;
  std::string localizedName() const;

  bool hasFlash() const { return position_ == CaptureDevicePosition::back; }
  bool hasTorch() const { return hasFlash(); }
  bool isFlashModeSupported(CaptureFlashMode mode) const;
  bool isTorchModeSupported(CaptureTorchMode mode) const;
  bool isFocusModeSupported(CaptureFocusMode mode) const;
  bool isFocusPointOfInterestSupported() const { return hasFlash(); }

  CaptureFlashMode flashMode() const;
  void setFlashMode(CaptureFlashMode mode);
  CaptureTorchMode torchMode() const;
  void setTorchMode(CaptureTorchMode mode);
  CaptureFocusMode focusMode() const;
  void setFocusMode(CaptureFocusMode mode);
  graphics::Point focusPointOfInterest() const;
  // From (0, 0) top-left to (1, 1) bottom-right of the picture.
  void setFocusPointOfInterest(graphics::Point point);

  // Refused with the error the test set for this camera, if any.
  base::Status lockForConfiguration();
  void unlockForConfiguration();
  bool isLockedForConfiguration() const;

 private:
  bool mayChange(const char* what) const;
  template <class Mode>
  void changeMode(Mode& field, Mode mode, bool supported, const char* what);

  CaptureDevicePosition position_;
  mutable std::mutex mutex_;  // guards the members below
  bool locked_ = false;
  CaptureFlashMode flash_ = CaptureFlashMode::off;
  CaptureTorchMode torch_ = CaptureTorchMode::off;
  CaptureFocusMode focus_ = CaptureFocusMode::continuousAutoFocus;
  graphics::Point focusPoint_{0.5, 0.5};
};

// A still as a camera takes it: the stored pixel size and the EXIF
// orientation written with it (a phone held upright stores its picture
// turned right).
struct StillFormat {
  int pixelWidth = 1632;
  int pixelHeight = 1224;
  graphics::Image::Orientation orientation = graphics::Image::Orientation::right;
};

enum class StillOutcome { jpeg, noData, error };

// The phone's cameras as the test sets them up: two cameras, authorisation
// not determined (a request is granted), locks that take, stills of the
// default format. Records one line per thing the application did:
// "lock back", "lock back refused", "flash back 1", "torch back 1",
// "focus back 1", "focus point back 0.25,0.75", "session running",
// "session stopped", "session refused", "capture back 1632x1224 right",
// "capture front no data", "capture back error". Any thread.
class CaptureHardware {
 public:
  static CaptureHardware& shared();

  // 0, 1 (the back camera) or 2 (back and front); new device objects.
  void setCameraCount(int count);
  std::vector<std::shared_ptr<CaptureDevice>> cameras() const;
  void setAuthorizationStatus(AuthorizationStatus status);
  AuthorizationStatus authorizationStatus() const;
  void setAccessGranted(bool granted);
  // The next locks of that camera fail with `error`, until cleared.
  void failConfigurationLock(CaptureDevicePosition position, std::optional<base::Error> error);
  void setStill(CaptureDevicePosition position, StillFormat format);
  StillFormat still(CaptureDevicePosition position) const;
  // What the next captures give: the JPEG, no data, or `error`.
  void setStillOutcome(StillOutcome outcome, std::optional<base::Error> error = std::nullopt);

  std::vector<std::string> records() const;
  void reset();

  // --- for the stand-in
  void record(std::string line);
  std::optional<base::Error> lockFailure(CaptureDevicePosition position) const;
  StillOutcome stillOutcome(std::optional<base::Error>& error) const;
  bool accessGranted() const;
  // The queue capture answers arrive on ("media.capture").
  const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

 private:
  CaptureHardware();

  mutable std::mutex mutex_;  // guards the members below
  std::vector<std::shared_ptr<CaptureDevice>> cameras_;
  AuthorizationStatus status_ = AuthorizationStatus::notDetermined;
  bool granted_ = true;
  std::optional<base::Error> lockFailures_[3];
  StillFormat stills_[3];
  StillOutcome outcome_ = StillOutcome::jpeg;
  std::optional<base::Error> outcomeError_;
  std::vector<std::string> records_;
  std::shared_ptr<DispatchQueue> queue_;
};

const char* positionName(CaptureDevicePosition position);

}  // namespace platform::media
