#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Error.h"
#include "push/DLFireHouseDog.h"
#include "push/DLXmppHostInfo.h"
#include "push/QNXmppConnectionManager.h"
#include "push/QNXmppErrorHandler.h"
#include "push/XMPPJID.h"
#include "push/XMPPMulticastDelegate.h"

class DLSmartHost;
class DLXmppConnector;

// Listeners of the connector; every event optional, delivered on the queue the
// listener was added with (at once when the connector already runs there).
class DLXmppConnectionDelegate {
 public:
  virtual ~DLXmppConnectionDelegate() = default;
  virtual void xmppWillConnect(DLXmppConnector& /*sender*/) {}
  virtual void xmppDidConnect(DLXmppConnector& /*sender*/) {}
  virtual void xmppDidDisconnectIsInitiative(DLXmppConnector& /*sender*/, bool /*initiative*/) {}
  virtual void xmppNetworkNotAvailable(DLXmppConnector& /*sender*/) {}
  virtual void xmppWillSleep(DLXmppConnector& /*sender*/) {}
  virtual void xmppBecomeWakeup(DLXmppConnector& /*sender*/) {}
  virtual void xmppDidMultiLogin(DLXmppConnector& /*sender*/) {}
  // `error` is always none.
  virtual void handleHttpServerErrorError(DLXmppConnector& /*sender*/, const std::optional<QNXmppError>& /*error*/) {}
};

// What the push channel and the registration core use of the connector.
class DLXmppConnectorProtocol {
 public:
  virtual ~DLXmppConnectorProtocol() = default;
  virtual void addConnectionDelegate(DLXmppConnectionDelegate* delegate,
                                     std::shared_ptr<platform::DispatchQueue> queue) = 0;
  virtual void removeConnectionDelegate(DLXmppConnectionDelegate* delegate) = 0;
  virtual void addXmppChannel(std::shared_ptr<QNXmppChannelProtocol> channel) = 0;
  virtual void removeXmppChannel(std::shared_ptr<QNXmppChannelProtocol> channel) = 0;
  virtual void sendMessageChannel(std::shared_ptr<XMPPElement> message,
                                  std::shared_ptr<QNXmppChannelProtocol> channel) = 0;
  virtual void authenticateBindErrorChallenge(std::shared_ptr<XMPPElement> bind, base::Error* error,
                                              const std::optional<std::string>& challenge) = 0;
  virtual void onReceivedKickAsError(std::shared_ptr<XMPPElement> kick, const std::optional<QNXmppError>& error) = 0;
  virtual std::string getHostIp() const = 0;
  virtual bool isServerConnected() const = 0;
  virtual bool isServerDisconnected() const = 0;
  virtual void connectServer() = 0;
  virtual void disconnectServer() = 0;
  virtual void reconnectServer() = 0;
  virtual void checkConnectionWhileResignActive() = 0;
  virtual void checkConnectionWhileBecomeActive() = 0;
};

// The push client's persistent connection: owns the connection manager, the
// host list and the watchdog, runs the connect / bind / online / offline state
// machine, reconnects to the next host after a drop in the foreground, reacts
// to network changes and to the application moving between foreground and
// background, and stops reconnecting after a multi-login or blocked error.
//
// Reconnection backs off: the first retry after a drop goes out at once; each
// further failure in a row waits twice as long as the one before (from 2 s,
// at most 120 s), with equal jitter (a random half of the delay), until the
// connection is online again. Delays run on the clock.
//
// Threads: every operation, manager event and watchdog tick runs as a job on
// the manager's serial connection queue (at once when already there).
class DLXmppConnector : public DLXmppConnectorProtocol,
                        public QNXmppHostConnectProtocol,
                        public QNXmppConnectionDelegate,
                        public DLFireHouseDogDelegate,
                        public std::enable_shared_from_this<DLXmppConnector> {
 public:
  enum State : int32_t {
    kStateCreated = 1,
    kStateDestroyed = 2,
    kStateStopped = 3,
    kStateLoginValidated = 4,
    kStateOffline = 10,
    kStateDisconnecting = 11,
    kStateConnecting = 13,
    kStateAttemptStarted = 15,
    kStateStreamOpen = 16,
    kStateBindRequested = 19,
    kStateOnline = 20,
  };

  static constexpr double kBackoffBase = 2;
  static constexpr double kBackoffCap = 120;

  struct Services {
    QNXmppConnectionManager::StreamFactory streamFactory;  // default: QNXmppStream
    std::function<double()> random01;                      // default: a seeded generator, [0, 1)
  };

  static std::shared_ptr<DLXmppConnector> initWithJID(const XMPPJID& jid, Services services = {});
  ~DLXmppConnector() override;
  DLXmppConnector(const DLXmppConnector&) = delete;
  DLXmppConnector& operator=(const DLXmppConnector&) = delete;

  // The delay before the retry that follows `failures` drops in a row since
  // the connection was last online: 0 for the first, then
  // min(cap, base * 2^(failures-1)) scaled into [half, whole) by `random01`.
  static double reconnectDelay(int64_t failures, double random01);

  // DLXmppConnectorProtocol
  void addConnectionDelegate(DLXmppConnectionDelegate* delegate,
                             std::shared_ptr<platform::DispatchQueue> queue) override;
  void removeConnectionDelegate(DLXmppConnectionDelegate* delegate) override;
  void addXmppChannel(std::shared_ptr<QNXmppChannelProtocol> channel) override;
  void removeXmppChannel(std::shared_ptr<QNXmppChannelProtocol> channel) override;
  void sendMessageChannel(std::shared_ptr<XMPPElement> message,
                          std::shared_ptr<QNXmppChannelProtocol> channel) override;
  void authenticateBindErrorChallenge(std::shared_ptr<XMPPElement> bind, base::Error* error,
                                      const std::optional<std::string>& challenge) override;
  void onReceivedKickAsError(std::shared_ptr<XMPPElement> kick, const std::optional<QNXmppError>& error) override;
  std::string getHostIp() const override;
  bool isServerConnected() const override;
  bool isServerDisconnected() const override;
  void connectServer() override;
  void disconnectServer() override;
  void reconnectServer() override;
  void checkConnectionWhileResignActive() override;
  void checkConnectionWhileBecomeActive() override;

  std::optional<std::string> connectionChallenge() const;
  const std::shared_ptr<QNXmppConnectionManager>& connectionManager() const { return mConnectionManager_; }
  const std::shared_ptr<platform::DispatchQueue>& connectionQueue() const;
  // Read on any thread (atomic snapshots).
  int32_t state() const;
  int64_t reconnectCount() const;
  bool isWatchdogActive() const { return mFireHouseDog_.isActive(); }

  // QNXmppHostConnectProtocol
  std::shared_ptr<QNXmppHostProtocol> getXmppHostInfo() override;

  // QNXmppConnectionDelegate
  void xmppWillConnect(QNXmppConnectionManager& sender) override;
  void xmppDidConnect(QNXmppConnectionManager& sender) override;
  void xmppConnectionError(QNXmppConnectionManager& sender) override;
  void xmppDidDisconnectWithError(QNXmppConnectionManager& sender, const std::optional<base::Error>& error) override;
  void xmppStreamDidAuthenticate(QNXmppConnectionManager& sender) override;
  void xmppDidNotReceivePong(QNXmppConnectionManager& sender) override;
  void xmppStreamDidReceiveError(QNXmppConnectionManager& sender, const std::shared_ptr<XMPPElement>& error) override;

  // DLFireHouseDogDelegate
  void doFireHouseDogJob() override;

  // The reachability observer's step: reads the current status and reacts
  // when it differs from the last one seen.
  void reachabilityChanged();

 private:
  DLXmppConnector(const XMPPJID& jid, Services services);
  void onConnectionQueue(std::function<void()> work);
  void publish(std::function<void(DLXmppConnectionDelegate&, DLXmppConnector&)> event);
  static int networkStatus();

  void validateLoginState();
  void gotoState(int32_t state);
  void resetReconnectMechanism();
  void clearReconnectMechanism();
  bool needReconnectServer();
  void doConnectServer();
  void doReConnectServer();
  void doRealOffline();
  void reportOffline();
  void reportOnline();
  void errorHandling(const std::optional<QNXmppError>& error);
  void onMultiLogin();
  void onNotRetryIndicate(const QNXmppError& error);
  void activateFireHouseDog();
  void deactivateFireHouseDog();
  void registerForNetworkReachabilityNotifications();
  void unsubscribeFromNetworkReachabilityNotifications();
  void networkChangedOldStatus(int newStatus, int oldStatus);
  void takeNextHost();
  // A foreground drop: retry after the back-off delay, unless something else
  // (a connect, a disconnect, a network change) happens first.
  void scheduleReconnect();
  void cancelScheduledReconnect() { ++retryGeneration_; }

  std::shared_ptr<QNXmppConnectionManager> mConnectionManager_;
  XMPPMulticastDelegate<DLXmppConnectionDelegate> mConnectionMultiDelegate_;
  DLFireHouseDog mFireHouseDog_;
  std::unique_ptr<DLSmartHost> mSmartHost_;
  std::function<double()> random01_;

  // Connection queue only (state and the budget also mirrored for readers).
  std::atomic<int64_t> mReconnectCount_{1};
  bool isInBackground_ = false;
  std::shared_ptr<DLXmppHostInfo> mHostInfo_;
  std::atomic<int32_t> state_{kStateCreated};
  int64_t failuresInARow_ = 0;
  uint64_t retryGeneration_ = 0;

  std::atomic<int> networkStatus_{0};  // last status seen by the reachability observer (main queue)
  mutable std::mutex hostMutex_;       // guards mHostInfo_ for getHostIp
};
