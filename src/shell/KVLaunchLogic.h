#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"
#include "shell/LaunchModelManager.h"

// What the launch analysis tells the splash screen; both optional.
class KVLaunchLogicDelegate {
 public:
  virtual ~KVLaunchLogicDelegate() = default;
  // No campaign to show.
  virtual void launchAnalyzingFinishedWithCustomType() {}
  // The campaign to show.
  virtual void launchAnalyzingFinishedWithLocalType(const std::string& /*launchID*/) {}
};

// The launch analysis: tells the delegate at once what the store holds to
// show, then, once per process and only when the network becomes reachable
// through Wi-Fi, asks the application server for the front-page campaigns
// (without the app token) and stores the new ones with their images.
// Main thread.
class KVLaunchLogic : public std::enable_shared_from_this<KVLaunchLogic> {
 public:
  static constexpr const char* kFrontPagePath = "v1/frontpage_items.json";

  std::weak_ptr<KVLaunchLogicDelegate> delegate;
  LaunchModelManager& modelManager() { return modelManager_; }

  void startLaunchAnalyzing();
  void launchWithLocalType(const std::string& launchID);
  void launchWithCustomType();
  void downloadWithLaunchModel(const LaunchModel& model);
  // A successful reply's data: new campaigns fetched, unnamed ones deleted.
  void applyFrontPageItems(const base::json& data);

  // "w" and "h": the main screen in pixels, times 3 on a screen 736 points
  // high, else times 2.
  static base::json screenParameters();
  // Whether this process has asked already.
  static bool requestedInThisProcess();

 private:
  void request(const std::string& url, const base::json& parameters);
  LaunchModelManager modelManager_;
};
