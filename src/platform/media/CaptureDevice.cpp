/*
 * Simulates the phone's cameras as settings in memory. One shared CaptureHardware holds the list
 * of devices, the access decision, the scripted failures and still formats, and a log of what was
 * done; each CaptureDevice holds its own modes and its configuration lock. A setting changes only
 * between lockForConfiguration and unlockForConfiguration: a change that goes through is logged, a
 * refused one goes to the console. Both classes guard their state with a mutex_ of their own, and
 * a device lets go of its own before it logs to the hardware.
 */
#include "platform/media/CaptureDevice.h"

#include <cmath>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"

namespace platform::media {

namespace {

// The enum's value is the index into the hardware's per-position arrays, so renumbering the
// positions moves their entries.
size_t slot(CaptureDevicePosition position) { return static_cast<size_t>(position); }

}  // namespace

// These names become part of uniqueID and of the log lines, so changing one changes both.
const char* positionName(CaptureDevicePosition position) {
  switch (position) {
    case CaptureDevicePosition::back:
      return "back";
    case CaptureDevicePosition::front:
      return "front";
    case CaptureDevicePosition::unspecified:
      break;
  }
  return "unspecified";
}

// --- device

CaptureDevice::CaptureDevice(CaptureDevicePosition position) : position_(position) {}

std::vector<std::shared_ptr<CaptureDevice>> CaptureDevice::devices() { return CaptureHardware::shared().cameras(); }

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDevice() {
  const auto cameras = devices();
  // The back camera whenever there is one, since the hardware lists it first; null with no
  // cameras.
  return cameras.empty() ? nullptr : cameras.front();
}

AuthorizationStatus CaptureDevice::authorizationStatus() { return CaptureHardware::shared().authorizationStatus(); }

void CaptureDevice::requestAccess(std::function<void(bool granted)> handler) {
  CaptureHardware& hardware = CaptureHardware::shared();
  AuthorizationStatus status = hardware.authorizationStatus();
  // Only the first request decides; later ones repeat the stored status, whatever accessGranted
  // says by then.
  if (status == AuthorizationStatus::notDetermined) {
    status = hardware.accessGranted() ? AuthorizationStatus::authorized : AuthorizationStatus::denied;
    hardware.setAuthorizationStatus(status);
  }
  // The decision above is kept even when nobody waits for the answer.
  if (!handler) return;
  // The handler gets the status as it was at the request, not as it is when the queue reaches it.
  // Restricted counts as not granted.
  hardware.queue()->async(
      [handler = std::move(handler), status] { handler(status == AuthorizationStatus::authorized); });
}

std::string CaptureDevice::uniqueID() const { return std::string("camera.") + positionName(position_); }

std::string CaptureDevice::localizedName() const {
  return position_ == CaptureDevicePosition::front ? "Front Camera" : "Back Camera";
}

bool CaptureDevice::isFlashModeSupported(CaptureFlashMode mode) const {
  return hasFlash() || mode == CaptureFlashMode::off;
}

bool CaptureDevice::isTorchModeSupported(CaptureTorchMode mode) const {
  return hasTorch() || mode == CaptureTorchMode::off;
}

bool CaptureDevice::isFocusModeSupported(CaptureFocusMode mode) const {
  return hasFlash() || mode == CaptureFocusMode::locked;
}

// Reads locked_ without taking mutex_, so the caller must already hold it.
bool CaptureDevice::mayChange(const char* what) const {
  if (locked_) return true;
  Console::write(base::stringWithFormat("CaptureDevice: the %@ camera's %@ changes only while it is locked",
                                        positionName(position_), what));
  return false;
}

CaptureFlashMode CaptureDevice::flashMode() const {
  std::lock_guard lock(mutex_);
  return flash_;
}

void CaptureDevice::setFlashMode(CaptureFlashMode mode) {
  // flash_ is only bound to a reference here; changeMode writes it once it holds mutex_.
  changeMode(flash_, mode, isFlashModeSupported(mode), "flash");
}

CaptureTorchMode CaptureDevice::torchMode() const {
  std::lock_guard lock(mutex_);
  return torch_;
}

void CaptureDevice::setTorchMode(CaptureTorchMode mode) {
  changeMode(torch_, mode, isTorchModeSupported(mode), "torch");
}

CaptureFocusMode CaptureDevice::focusMode() const {
  std::lock_guard lock(mutex_);
  return focus_;
}

void CaptureDevice::setFocusMode(CaptureFocusMode mode) {
  changeMode(focus_, mode, isFocusModeSupported(mode), "focus");
}

// The one path for the flash, torch and focus setters. The lock is checked before support, so an
// unsupported mode on an unlocked device is reported as a locking mistake. Either refusal leaves
// the field as it was and logs nothing to the hardware.
template <class Mode>
void CaptureDevice::changeMode(Mode& field, Mode mode, bool supported, const char* what) {
  {
    std::lock_guard lock(mutex_);
    if (!mayChange(what)) return;
    if (!supported) {
      Console::write(base::stringWithFormat("CaptureDevice: the %@ camera has no %@ mode %d", positionName(position_),
                                            what, static_cast<int>(mode)));
      return;
    }
    field = mode;
  }
  // Logged once mutex_ is released, from the argument rather than the field, which another thread
  // may have changed by now.
  CaptureHardware::shared().record(
      base::stringWithFormat("%@ %@ %d", what, positionName(position_), static_cast<int>(mode)));
}

graphics::Point CaptureDevice::focusPointOfInterest() const {
  std::lock_guard lock(mutex_);
  return focusPoint_;
}

void CaptureDevice::setFocusPointOfInterest(graphics::Point point) {
  {
    std::lock_guard lock(mutex_);
    if (!mayChange("focus point")) return;
    // The point is in fractions of the picture with the edges included: 0.5,1 passes and 1.2,0.5
    // is refused.
    const bool inside = std::isfinite(point.x) && std::isfinite(point.y) && point.x >= 0 && point.x <= 1 &&
                        point.y >= 0 && point.y <= 1;
    if (!isFocusPointOfInterestSupported() || !inside) {
      Console::write(std::string("CaptureDevice: a focus point refused on the ") + positionName(position_) + " camera");
      return;
    }
    focusPoint_ = point;
  }
  CaptureHardware::shared().record(
      base::stringWithFormat("focus point %@ %g,%g", positionName(position_), point.x, point.y));
}

base::Status CaptureDevice::lockForConfiguration() {
  // A scripted failure is not used up by an attempt; it refuses each one until it is cleared or
  // the hardware is reset. A refusal leaves locked_ untouched.
  if (std::optional<base::Error> failure = CaptureHardware::shared().lockFailure(position_)) {
    CaptureHardware::shared().record(std::string("lock ") + positionName(position_) + " refused");
    return *failure;
  }
  {
    std::lock_guard lock(mutex_);
    // A flag, not a count, and tied to no caller: after two locks a single unlock ends both.
    locked_ = true;
  }
  CaptureHardware::shared().record(std::string("lock ") + positionName(position_));
  return {};
}

void CaptureDevice::unlockForConfiguration() {
  std::lock_guard lock(mutex_);
  locked_ = false;
}

bool CaptureDevice::isLockedForConfiguration() const {
  std::lock_guard lock(mutex_);
  return locked_;
}

// --- hardware

CaptureHardware& CaptureHardware::shared() {
  // The hook goes back through shared(), so it must not run until this static is initialised.
  static CaptureHardware* hardware = base::withResetHook(new CaptureHardware, [] { shared().reset(); });
  return *hardware;
}

// Calls reset() directly because shared() would re-enter the initialisation that is running this
// constructor. The queue is made once and outlives resets.
CaptureHardware::CaptureHardware() : queue_(DispatchQueue::create("media.capture")) { reset(); }

void CaptureHardware::reset() {
  std::lock_guard lock(mutex_);
  // New devices rather than cleaned ones, so modes and locks start afresh. A device someone still
  // holds stays alive but is no longer listed.
  cameras_ = {std::make_shared<CaptureDevice>(CaptureDevicePosition::back),
              std::make_shared<CaptureDevice>(CaptureDevicePosition::front)};
  status_ = AuthorizationStatus::notDetermined;
  granted_ = true;
  for (auto& failure : lockFailures_) failure.reset();
  for (auto& format : stills_) format = StillFormat{};
  // Must follow the loop above, which would otherwise put the front camera back to the default
  // format.
  stills_[slot(CaptureDevicePosition::front)] = {960, 720, graphics::Image::Orientation::leftMirrored};
  outcome_ = StillOutcome::jpeg;
  outcomeError_.reset();
  records_.clear();
}

void CaptureHardware::setCameraCount(int count) {
  std::lock_guard lock(mutex_);
  // Even an unchanged count makes new devices, which drops their modes and locks. Zero or less
  // leaves none, and 5 gives the same two as 2. Lock failures and still formats are kept by
  // position and stay.
  cameras_.clear();
  if (count >= 1) cameras_.push_back(std::make_shared<CaptureDevice>(CaptureDevicePosition::back));
  if (count >= 2) cameras_.push_back(std::make_shared<CaptureDevice>(CaptureDevicePosition::front));
}

std::vector<std::shared_ptr<CaptureDevice>> CaptureHardware::cameras() const {
  std::lock_guard lock(mutex_);
  // A copy, so callers can walk the list while another thread changes the count.
  return cameras_;
}

void CaptureHardware::setAuthorizationStatus(AuthorizationStatus status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

AuthorizationStatus CaptureHardware::authorizationStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void CaptureHardware::setAccessGranted(bool granted) {
  std::lock_guard lock(mutex_);
  granted_ = granted;
}

bool CaptureHardware::accessGranted() const {
  std::lock_guard lock(mutex_);
  return granted_;
}

void CaptureHardware::failConfigurationLock(CaptureDevicePosition position, std::optional<base::Error> error) {
  std::lock_guard lock(mutex_);
  lockFailures_[slot(position)] = std::move(error);
}

std::optional<base::Error> CaptureHardware::lockFailure(CaptureDevicePosition position) const {
  std::lock_guard lock(mutex_);
  return lockFailures_[slot(position)];
}

void CaptureHardware::setStill(CaptureDevicePosition position, StillFormat format) {
  std::lock_guard lock(mutex_);
  stills_[slot(position)] = format;
}

StillFormat CaptureHardware::still(CaptureDevicePosition position) const {
  std::lock_guard lock(mutex_);
  return stills_[slot(position)];
}

void CaptureHardware::setStillOutcome(StillOutcome outcome, std::optional<base::Error> error) {
  std::lock_guard lock(mutex_);
  outcome_ = outcome;
  outcomeError_ = std::move(error);
}

StillOutcome CaptureHardware::stillOutcome(std::optional<base::Error>& error) const {
  std::lock_guard lock(mutex_);
  // Overwritten even when no error is set. Taking both under one lock keeps the outcome and error
  // from the same setStillOutcome call.
  error = outcomeError_;
  return outcome_;
}

void CaptureHardware::record(std::string line) {
  std::lock_guard lock(mutex_);
  records_.push_back(std::move(line));
}

std::vector<std::string> CaptureHardware::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

}  // namespace platform::media
