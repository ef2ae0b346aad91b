/*
 * Runs one unbind at a time, cloud first and phone second, and reports each stage to the delegate.
 * startUnbind sends the request; its answer leads either to sendFail or, by way of the scale
 * queue, to finishAfterServer and sendSuccess. The owner must keep the object alive throughout,
 * since the callbacks hold it only weakly and stop when it is gone.
 */
#include "scalecontrol/ScaleUnbindLogic.h"

#include <nlohmann/json.hpp>

#include "banddata/network/BandNetworkTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEOperatingRoom.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "scalecontrol/KVScaleInfo.h"

std::shared_ptr<ScaleUnbindLogic> ScaleUnbindLogic::initWithDelegate(std::weak_ptr<ScaleUnbindDelegate> delegate) {
  // The constructor is private, which rules out make_shared. Shared ownership is required, as
  // startUnbind calls shared_from_this.
  auto logic = std::shared_ptr<ScaleUnbindLogic>(new ScaleUnbindLogic());
  logic->delegate_ = std::move(delegate);
  return logic;
}

void ScaleUnbindLogic::startUnbind() {
  // Tests and sets in one step, so of two simultaneous callers only one goes on. The flag stays
  // set until sendSuccess or sendFail.
  if (isWorkingOn_.exchange(true)) return;
  dealScaleState(ScaleStateUnbindStarted);
  auto self = std::static_pointer_cast<ScaleUnbindLogic>(shared_from_this());
  callServerToUnbindScale([weak = std::weak_ptr<ScaleUnbindLogic>(self)](
                              bool success, const std::optional<std::string>&, const base::json&, int64_t) {
    auto logic = weak.lock();
    if (!logic) return;
    if (!success) {
      logic->sendFail();
      return;
    }
    // Off the main thread: the disconnect waits and the pause sleeps.
    scaleQueue()->async([weak] {
      if (auto again = weak.lock()) again->finishAfterServer();
    });
  });
}

void ScaleUnbindLogic::callServerToUnbindScale(Completion completion) {
  auto record = KVScaleInfo::defaultScaleInfo();
  auto request = std::make_shared<BandNetworkTask>();
  // The completion captures `request` to keep the task alive until the answer. The address and
  // device id are read now, while the local record still has them.
  request->doUnbindBandInfoWithMacAdrBandDeviceIDDeviceTypeDeviceSourceCompeletion(
      record->prettyScaleMacAddr(), record->getScaleDeviceID(), kDeviceType, kDeviceSource,
      [request, completion = std::move(completion)](bool success, const std::optional<std::string>& message,
                                                    const base::json& data,
                                                    int64_t code) { completion(success, message, data, code); });
}

void ScaleUnbindLogic::finishAfterServer() {
  if (hasConnected()) {
    // The outcome is ignored: the cloud has already released the scale, so the local bind is
    // cleared even if the disconnection fails.
    auto room = BLEHospital::defaultInstance()->curORWithType("orScale");
    (void)disconnectAndWait(room ? room->pinfo() : nullptr);
    platform::Clock::current().sleepFor(kPauseAfterDisconnect);
  }
  (void)doLocalUnbind();
  sendSuccess();
}

void ScaleUnbindLogic::dealScaleState(int64_t state) {
  if (auto delegate = delegate_.lock()) delegate->sendScaleState(state);
}

void ScaleUnbindLogic::sendSuccess() {
  // Cleared before the report, so a delegate may start another unbind from within sendScaleState.
  isWorkingOn_ = false;
  dealScaleState(ScaleStateUnbound);
}

void ScaleUnbindLogic::sendFail() {
  isWorkingOn_ = false;
  dealScaleState(ScaleStateUnbindFailed);
}
