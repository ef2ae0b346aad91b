#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The unbind and firmware-upgrade operations the band controller drives. The
// controller declares what it needs of them; the operations register their
// makers at start-up (BandLogic::setUnbindLogicMaker and
// setFwUpgradeLogicMaker). Like every band operation they report exactly one
// outcome per start, clearing their busy flag first, on their own queues.

class BandUnbindOperation;
class BandFwUpgradeOperation;

class BandUnbindDelegate {
 public:
  virtual ~BandUnbindDelegate() = default;
  virtual void BandUnbindLogicUnbindSuccess(BandUnbindOperation&) {}
  virtual void BandUnbindLogicUnbindFailedWithError(BandUnbindOperation&, int64_t) {}
};

class BandUnbindOperation {
 public:
  virtual ~BandUnbindOperation() = default;
  virtual bool isWorkingOn() const = 0;
  // Unbinds the band; `connected` tells whether the link is up already.
  virtual void startUnbindWithConnect(bool connected) = 0;
};

class BandFwUpgradeDelegate {
 public:
  virtual ~BandFwUpgradeDelegate() = default;
  // The path of the firmware image the application carries.
  virtual std::string BandFwUpgradeLogicNeedFwPath(BandFwUpgradeOperation&) { return {}; }
  virtual void BandFwUpgradeLogicWithProgress(BandFwUpgradeOperation&, double) {}
  // The band is about to restart with the new image.
  virtual void BandFwUpgradeLogicFwUpgradeWillRestart(BandFwUpgradeOperation&) {}
  virtual void BandFwUpgradeLogicFwUpgradeSuccess(BandFwUpgradeOperation&) {}
  virtual void BandFwUpgradeLogicFwUpgradeFailWithError(BandFwUpgradeOperation&, int64_t) {}
};

class BandFwUpgradeOperation {
 public:
  virtual ~BandFwUpgradeOperation() = default;
  virtual bool isWorkingOn() const = 0;
  virtual void startFwUprade() = 0;
};

using BandUnbindLogicMaker = std::function<std::shared_ptr<BandUnbindOperation>(std::weak_ptr<BandUnbindDelegate>)>;
using BandFwUpgradeLogicMaker =
    std::function<std::shared_ptr<BandFwUpgradeOperation>(std::weak_ptr<BandFwUpgradeDelegate>)>;
