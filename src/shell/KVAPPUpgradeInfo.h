#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"
#include "base/Json.h"
#include "ui/dialogs/KVAlertView.h"

// The check for a newer release: asks the application server, then shows the
// forced-update alert (10051) at every check, or the recommended-update alert
// (10050) at most once a calendar day. Either alert can open the release's
// store page; only an absolute http(s) address opens. Main thread.
class KVAPPUpgradeInfo final : public KVAlertViewDelegate, public std::enable_shared_from_this<KVAPPUpgradeInfo> {
 public:
  static constexpr long kRecommendedAlertTag = 10050;
  static constexpr long kForcedAlertTag = 10051;
  static constexpr const char* kRemindDateKey = "VertionUpdateRemindDate";

  // Shared, made on first use; tests start from a fresh one.
  static std::shared_ptr<KVAPPUpgradeInfo> defaultAppUpgradeInfo();

  void checkVersionUpdate();
  void checkVersionUpdateRemindTimes();
  // Whether today's reminder is due; records today when it is.
  bool needTodayVertionUpdateRemind();
  void showUpdateAlert();
  void showForceUpdateAlert();
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;
  void checkAndGotoAPPStore();

  // Takes a successful reply's data and shows what it calls for.
  void applyReply(const base::json& data);

  int64_t forceUpdateState() const { return forceUpdateState_; }
  const std::string& newVersionURL() const { return newVersionURL_; }
  const std::string& changeLog() const { return changeLog_; }
  const std::optional<base::Date>& lastUpdateRemindDate() const { return lastUpdateRemindDate_; }

 private:
  int64_t forceUpdateState_ = 0;
  std::string newVersionURL_;
  std::string changeLog_;
  std::optional<base::Date> lastUpdateRemindDate_;
};

// Steps that run once per installation after an upgrade, each remembered by
// a key in the standard preferences holding "1".
class CVersionUpgradeHelper {
 public:
  using Step = std::function<void()>;
  static bool checkUpgradeKeyExsit(const std::string& key);
  // Runs the step, then stores "1" under the key; the preferences' sync result.
  static bool doUpgrade(const std::string& key, const Step& upgradeFunc);
  // The run-once form. An empty key would run the step at every call while
  // claiming it ran once, so it is refused: false and the step does not run.
  static bool doFunc(const Step& func, const std::string& upgradeKey);
};
