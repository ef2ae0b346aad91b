#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "band/control/BandLogicBase.h"
#include "band/sync/BandOperations.h"

class KVBindPeripheralRecord;

// Why an unbind failed: only the cloud can refuse it.
enum BandUnbindErrorType : int64_t {
  kBandUnbindCloudFailed = 202,
};

// Releases the bound band from the signed-in user: the cloud first; once it
// accepted, a connected band is told to forget the user (its answer is not
// looked at), then the binding is cleared on the phone, leaving an unbound
// record in the bound-device registry that keeps the last synchronisation
// time for a later re-bind. A refused cloud request changes nothing.
//
// Threads: startUnbindWithConnect returns at once. The cloud's answer comes
// on the main queue; without a connected band the clearing and the report
// run there, with one they run on "queue.band" after the unbind command and
// a 5 s pause. One outcome per start; a start while one runs is dropped.
class BandUnbindLogic : public BandLogicBase, public BandUnbindOperation {
 public:
  // How long the band is given to forget the user before the link is dropped.
  static constexpr double kForgetPauseSeconds = 5;

  static std::shared_ptr<BandUnbindLogic> initWithDelegate(std::weak_ptr<BandUnbindDelegate> delegate);
  ~BandUnbindLogic() override;

  bool isWorkingOn() const override { return BandLogicBase::isWorkingOn(); }
  void startUnbindWithConnect(bool connected) override;

  // The cloud's unbind of the stored band; `done` gets its success, on the main queue.
  void callServerToUnbindBand(std::function<void(bool)> done);
  // Drops the band room, records the unbound band in the registry and
  // empties the band store, both saved.
  void doLocalUnbind();
  // The registry's record of the band in the store, unbound at `now`.
  static KVBindPeripheralRecord unboundRecordOfStoredBand(double now);

 private:
  explicit BandUnbindLogic(std::weak_ptr<BandUnbindDelegate> delegate);

  void sendError(int64_t code);
  void sendSuccess();

  std::weak_ptr<BandUnbindDelegate> delegate_;
};
