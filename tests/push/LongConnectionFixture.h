#pragma once

#include <memory>
#include <string>

#include "ConnectionRecorders.h"
#include "PushFixture.h"
#include "StreamFixture.h"
#include "devcloud/PushChannelServer.h"
#include "devcloud/PushStreamServer.h"
#include "push/DLXmppConnector.h"
#include "push/RvPushXmppChannel.h"

namespace pushtest {

// Logs the connector's events as "K:<event>" (on the main queue).
class ConnectorListener : public DLXmppConnectionDelegate {
 public:
  explicit ConnectorListener(std::shared_ptr<CallRecorder> log) : log_(std::move(log)) {}
  void xmppWillConnect(DLXmppConnector&) override { log_->add("K:willConnect"); }
  void xmppDidConnect(DLXmppConnector&) override { log_->add("K:didConnect"); }
  void xmppDidDisconnectIsInitiative(DLXmppConnector&, bool initiative) override {
    log_->add(initiative ? "K:didDisconnect initiative" : "K:didDisconnect");
  }
  void xmppNetworkNotAvailable(DLXmppConnector&) override { log_->add("K:networkNotAvailable"); }
  void xmppWillSleep(DLXmppConnector&) override { log_->add("K:willSleep"); }
  void xmppBecomeWakeup(DLXmppConnector&) override { log_->add("K:wakeup"); }
  void xmppDidMultiLogin(DLXmppConnector&) override { log_->add("K:multiLogin"); }
  void handleHttpServerErrorError(DLXmppConnector&, const std::optional<QNXmppError>& e) override {
    log_->add(e ? "K:serverError with error" : "K:serverError");
  }

 private:
  std::shared_ptr<CallRecorder> log_;
};

// The push client registered over HTTPS (user id, secret and channel token
// stored), a loopback push server on 127.0.0.2, .3 and .4 (one port) that
// checks binds against the push service and speaks channel 5, the client's
// settings pointed at it (default host .2, the resolver's Wi-Fi list .3, .4),
// and a connector with the push channel, created on demand.
class LongConnectionTest : public PushTest {
 protected:
  static constexpr const char* kAesIv = "0123456789abcdef";

  void SetUp() override;
  void TearDown() override;

  // A connector for the registered user with the channel on it, connected and
  // online (the first reachability report included).
  void connectOnline();
  void makeConnector();
  bool waitFor(const std::string& event, double seconds = 5) {
    return pumpUntil([&] { return log->has(event); }, seconds);
  }
  bool waitForState(int32_t state, double seconds = 5) {
    return pumpUntil([&] { return connector->state() == state; }, seconds);
  }
  std::string lastAddress() const;
  // Runs `work` on the connection queue and waits for it.
  void onConnectionQueue(const std::function<void()>& work);
  // An action the channel server received, by code; none yet gives an empty record.
  std::vector<devcloud::PushChannelServer::Action> receivedOf(int32_t action) const;

  devcloud::PushStreamServer server;
  std::unique_ptr<devcloud::PushChannelServer> channelServer;
  std::shared_ptr<CallRecorder> log = std::make_shared<CallRecorder>();
  ConnectorListener listener{log};
  std::shared_ptr<DLXmppConnector> connector;
  std::shared_ptr<RvPushXmppChannel> channel;
  std::string userId;
  double jitter = 0.5;
};

}  // namespace pushtest
