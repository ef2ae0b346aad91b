#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "UnansweredRequestWatch.h"
#include "base/Json.h"
#include "devcloud/DevCloud.h"
#include "devcloud/PushService.h"
#include "platform/notifications/RemoteNotifications.h"
#include "push/RvPushSDKDelegate.h"
#include "push/RvPushServerSDK.h"
#include "support/TestSupport.h"

namespace pushtest {

// One result as the delegate heard it.
struct Heard {
  std::string selector;
  int32_t code = 0;
  base::json data;
  bool onMainThread = false;
};

// Records everything the push client tells its delegate.
class RecordingDelegate : public RvPushSDKDelegate {
 public:
  void rvPushRequestSuccWithSelectorData(const std::string& selector, const base::json& data) override;
  void rvPushRequestErrWithSelectorErrorData(const std::string& selector, int32_t error,
                                             const base::json& data) override;
  void rvPushReceiveNotification(const base::json& notification) override;

  // The results heard under `selector`, in order.
  std::vector<Heard> of(const std::string& selector) const;

  std::vector<Heard> results;
  std::vector<base::json> notifications;
};

class RecordingServerDelegate : public RvPushServerSDKDelegate {
 public:
  void rvPushServerSendWithResultData(int32_t result, const base::json& data) override;
  void rvPushServerStatsWithResultData(int32_t result, const base::json& data) override;

  std::vector<Heard> sends;
  std::vector<Heard> stats;
};

// A fresh home, the loopback cloud serving the push service over HTTPS with
// its throwaway authority trusted, both service roots pointed at it (the
// sandbox as 127.0.0.1, production as "localhost", told apart by the Host
// header), the simulated remote-notification service on system 10.3.3, and
// the Wi-Fi network. The push client's requests go through a watch: one the
// server leaves unanswered is cancelled after kHttpAnswerLimit of real time
// and fails the test, instead of holding settle() for good.
class PushTest : public tarlin::test::TempHome {
 protected:
  static constexpr std::chrono::milliseconds kHttpAnswerLimit{15000};

  void SetUp() override;
  void TearDown() override;

  // The requests that reached `path` so far.
  std::vector<devcloud::Request> requestsTo(const std::string& path) const;
  static std::string hostOf(const devcloud::Request& request);
  // Pumps until every request in flight has been answered and reported.
  static void settle();

  // A new run of the process: every shared instance forgotten (stored state
  // stays on disk), the settings above applied again, `run` as "RvSDKRun".
  void restart(const std::string& run = "");
  // Registers and binds the simulated token; asserts both succeeded.
  void registerAndBind();
  std::string tokenText() const;

  void configure();
  // Puts a new watch with `limit` in front of `target` (default: the push
  // client's own transport made from the current config) and makes it the
  // push client's transport. What the previous watch caught fails the test.
  void watchHttp(std::shared_ptr<platform::net::HttpTransport> target = nullptr,
                 std::chrono::milliseconds limit = kHttpAnswerLimit);
  // Fails the test for every request the watch ended unanswered.
  void reportUnanswered();

  devcloud::DevCloud cloud;
  std::shared_ptr<devcloud::PushService> service;
  std::shared_ptr<platform::SimulatedRemoteNotifications> notifications;
  RecordingDelegate delegate;
  std::shared_ptr<UnansweredRequestWatch> httpWatch;
};

}  // namespace pushtest
