#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ScaleControlWorld.h"
#include "scale/ScaleDataModel.h"
#include "scalecontrol/ScaleBGScanLogic.h"
#include "scalecontrol/ScaleConnectLogic.h"

namespace scalecontroltest {

// What the background scan and connect parts hand their owner: states,
// live readings (normal and baby mode) and low-battery texts, and whether
// each reading came on the main thread.
class PartRecorder : public ScaleBGScanDelegate, public ScaleConnectProcessDelegate, public StateRecorder {
 public:
  void scaleBGSendRealTimeBabyModeSignal(const ScaleDataModel& model) override { add(model, true); }
  void scaleBGSendRealTimeSignal(const ScaleDataModel& model) override { add(model, false); }
  void scaleConnectSendRealTimeBabyModeSignal(const ScaleDataModel& model) override { add(model, true); }
  void scaleConnectSendRealTimeSignal(const ScaleDataModel& model) override { add(model, false); }
  void scaleConnectLogicSendLowBatterySignal(const std::string& flag) override;

  struct Reading {
    ScaleDataModel model;
    bool babyMode = false;
    bool onMain = false;
  };
  std::vector<Reading> readings() const;
  std::vector<std::string> batteryFlags() const;

 private:
  void add(const ScaleDataModel& model, bool babyMode);

  std::vector<Reading> readings_;
  std::vector<std::string> battery_;
};

// The outcome a connect run reports to its optional receiver.
class ConnectOutcome : public ScaleConnectDelegate {
 public:
  void ScaleConnectLogicFailWithError(int64_t code) override;
  void ScaleConnectLogicConnectedSuccess() override;
  std::vector<int64_t> outcomes() const;  // 0 for success

 private:
  mutable std::mutex mutex_;  // guards outcomes_
  std::vector<int64_t> outcomes_;
};

// The simulated scale bound to the signed-in user (its MAC and identifier
// in the bound-scale record).
class BoundScaleWorld : public ScaleControlWorld {
 protected:
  static constexpr const char* kMac = "F01122334455";

  void SetUp() override;
  // Writes the bind with `mac` and the platform identifier (empty: none).
  static void bind(const std::string& mac, const std::string& identifier);
  // A second scale in range with another address.
  std::shared_ptr<blesim::SimulatedScale> addScale(std::array<uint8_t, 6> address);
};

}  // namespace scalecontroltest
