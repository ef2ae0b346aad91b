#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"
#include "scalecontrol/ScaleLogicBase.h"
#include "scalecontrol/ScaleLogicDelegate.h"

// The scale controller: hears the states 10 (unbinding), 11 (failed), 12 (unbound).
class ScaleUnbindDelegate : public virtual ScaleLogicDelegate {};

// Releases the bound scale: asks the cloud to unbind it (device type 1,
// source 101), then disconnects a connected scale and pauses 5 s, and clears
// the local bind. A cloud failure keeps the bind everywhere. The server's
// answer arrives on the main thread; the disconnect, the pause and the
// local unbind run on "queue.scale", in that order.
class ScaleUnbindLogic : public ScaleLogicBase {
 public:
  using Completion =
      std::function<void(bool success, const std::optional<std::string>& message, const base::json& data, int64_t)>;
  static constexpr double kPauseAfterDisconnect = 5;

  static std::shared_ptr<ScaleUnbindLogic> initWithDelegate(std::weak_ptr<ScaleUnbindDelegate> delegate);

  // Ignored while an unbind runs.
  void startUnbind();
  void callServerToUnbindScale(Completion completion);

  void dealScaleState(int64_t state);
  void sendSuccess();
  void sendFail();
  bool isWorkingOn() const { return isWorkingOn_.load(); }

 private:
  ScaleUnbindLogic() = default;
  void finishAfterServer();

  std::weak_ptr<ScaleUnbindDelegate> delegate_;
  std::atomic<bool> isWorkingOn_{false};
};
