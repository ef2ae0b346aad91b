/*
 * Drives one push connection through a state machine that decides, after a drop, whether to retry
 * at once, retry later, leave it to the watchdog or give up. Connect and disconnect calls, manager
 * events and watchdog ticks run on the connection queue, where they change state_ and the retry
 * budget and tell listeners through publish. The budget mReconnectCount_ pays for one retry per
 * drop, and spending it makes that retry move to another host. A waiting retry carries a
 * generation number, so a newer connect or disconnect outdates it.
 */
#include "push/DLXmppConnector.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "base/NotificationCenter.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "push/DLSmartHost.h"
#include "push/QNXmppErrorHandler.h"
#include "push/RvPushNetState.h"

namespace {

std::function<double()> seededRandom() {
  // The engine sits behind a shared pointer, so copies of the returned function continue one
  // sequence instead of each repeating it.
  auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
  return [engine] { return std::uniform_real_distribution<double>(0, 1)(*engine); };
}

}  // namespace

std::shared_ptr<DLXmppConnector> DLXmppConnector::initWithJID(const XMPPJID& jid, Services services) {
  // The shared owner has to exist before the wiring below: inside the constructor weak_from_this
  // would be empty and shared_from_this would throw.
  std::shared_ptr<DLXmppConnector> made(new DLXmppConnector(jid, std::move(services)));
  made->mConnectionManager_->setMHostConnectDelegate(made);
  made->mConnectionManager_->addConnectionDelegate(made.get(), made->connectionQueue());
  made->mFireHouseDog_.addDelegateWithQueue(made, made->connectionQueue());
  // Must be in place before the first connect, because getXmppHostInfo and takeNextHost
  // dereference it.
  made->mSmartHost_ = std::make_unique<DLSmartHost>();
  made->gotoState(kStateCreated);
  made->registerForNetworkReachabilityNotifications();
  return made;
}

DLXmppConnector::DLXmppConnector(const XMPPJID& jid, Services services)
    : mConnectionManager_(QNXmppConnectionManager::initWithHostJid(jid, std::move(services.streamFactory))),
      random01_(services.random01 ? std::move(services.random01) : seededRandom()) {
  resetReconnectMechanism();
}

DLXmppConnector::~DLXmppConnector() {
  // Here, not on the connection queue: the last owner may let go inside the
  // reachability observer, whose removal waits for the running observer, so
  // from another thread it would wait for this one for ever.
  unsubscribeFromNetworkReachabilityNotifications();
  // On the connection queue, so that no manager event or tick is running
  // into this object while it goes.
  auto teardown = [this] {
    mConnectionManager_->setMHostConnectDelegate({});
    mConnectionManager_->removeConnectionDelegate(this);
    mFireHouseDog_.deactivateFireHouseDog();
    mFireHouseDog_.removeDelegate();
    mConnectionMultiDelegate_.removeAllDelegates();
    gotoState(kStateDestroyed);
  };
  // The last reference may be dropped by a job on the connection queue itself; a sync from there
  // onto the same serial queue would never return, so the teardown then runs in place.
  if (connectionQueue()->isCurrent()) {
    teardown();
  } else {
    connectionQueue()->sync(teardown);
  }
}

double DLXmppConnector::reconnectDelay(int64_t failures, double random01) {
  if (failures <= 0) return 0;
  double whole = kBackoffCap;
  // Three failures give 2 * 2^2 = 8 s; seven give 128 s, cut to 120 s. From 64 failures on the cap
  // is taken without computing the power, which also keeps the cast to int in range.
  if (failures < 64) whole = std::min(kBackoffCap, kBackoffBase * std::ldexp(1.0, static_cast<int>(failures - 1)));
  double r = std::clamp(random01, 0.0, 1.0);
  // Half of the delay is fixed and half random: 8 s with random01 at 0.5 gives 4 + 4 * 0.5 = 6 s.
  return whole / 2 + whole / 2 * r;
}

const std::shared_ptr<platform::DispatchQueue>& DLXmppConnector::connectionQueue() const {
  return mConnectionManager_->connectionQueue();
}

// Work already on the queue runs in place, so a job can call disconnectServer or reconnectServer
// and go on once their steps are done. Elsewhere the work is queued with a weak reference and
// dropped if the connector has gone; the lock held while it runs keeps the bare this in the
// callers' lambdas valid.
void DLXmppConnector::onConnectionQueue(std::function<void()> work) {
  if (connectionQueue()->isCurrent()) {
    work();
    return;
  }
  std::weak_ptr<DLXmppConnector> weak = weak_from_this();
  connectionQueue()->async([weak, work = std::move(work)] {
    if (auto self = weak.lock()) work();
  });
}

// The event holds a strong reference, so the sender passed to a listener on another queue stays
// alive until that call is over. It cannot be used from the destructor, where shared_from_this
// throws.
void DLXmppConnector::publish(std::function<void(DLXmppConnectionDelegate&, DLXmppConnector&)> event) {
  auto self = shared_from_this();
  mConnectionMultiDelegate_.invokeHereOrAsync(
      [self, event = std::move(event)](DLXmppConnectionDelegate& d) { event(d, *self); });
}

int DLXmppConnector::networkStatus() { return RvPushNetState::sharedSingleton().getNetworkStatus(); }

int32_t DLXmppConnector::state() const { return state_; }
int64_t DLXmppConnector::reconnectCount() const { return mReconnectCount_; }

std::optional<std::string> DLXmppConnector::connectionChallenge() const {
  return mConnectionManager_->connectionChallenge();
}

// --- listeners and channels --------------------------------------------------------

void DLXmppConnector::addConnectionDelegate(DLXmppConnectionDelegate* delegate,
                                            std::shared_ptr<platform::DispatchQueue> queue) {
  mConnectionMultiDelegate_.addDelegateOnce(delegate, std::move(queue));
}

void DLXmppConnector::removeConnectionDelegate(DLXmppConnectionDelegate* delegate) {
  mConnectionMultiDelegate_.removeDelegate(delegate);
}

void DLXmppConnector::addXmppChannel(std::shared_ptr<QNXmppChannelProtocol> channel) {
  onConnectionQueue([this, channel] { mConnectionManager_->addXmppChannel(channel); });
}

void DLXmppConnector::removeXmppChannel(std::shared_ptr<QNXmppChannelProtocol> channel) {
  onConnectionQueue([this, channel] { mConnectionManager_->removeXmppChannel(channel); });
}

void DLXmppConnector::sendMessageChannel(std::shared_ptr<XMPPElement> message,
                                         std::shared_ptr<QNXmppChannelProtocol> channel) {
  onConnectionQueue([this, message, channel] { mConnectionManager_->sendMessageChannel(message, channel); });
}

// Gives the mHost text of the chosen host, which may be a name as well as an address, or an empty
// string before a host has been chosen.
std::string DLXmppConnector::getHostIp() const {
  std::lock_guard lock(hostMutex_);
  return mHostInfo_ ? mHostInfo_->mHost() : std::string();
}

bool DLXmppConnector::isServerConnected() const { return mConnectionManager_->isConnected(); }
bool DLXmppConnector::isServerDisconnected() const { return mConnectionManager_->isDisconnected(); }

// --- hosts --------------------------------------------------------------------------

std::shared_ptr<QNXmppHostProtocol> DLXmppConnector::getXmppHostInfo() {
  std::lock_guard lock(hostMutex_);
  // The choice is kept, so repeated connects go to the same host until takeNextHost replaces it.
  if (!mHostInfo_) mHostInfo_ = mSmartHost_->nextHostInfo();
  if (!mHostInfo_) {
    mSmartHost_->resetHostInfo();
    mHostInfo_ = mSmartHost_->nextHostInfo();
  }
  return mHostInfo_;
}

// Installs a new record instead of editing the old one, so whoever still holds the earlier pointer
// sees its host unchanged. The lock is needed because getHostIp may read from another thread.
void DLXmppConnector::takeNextHost() {
  std::lock_guard lock(hostMutex_);
  mHostInfo_ = mSmartHost_->nextHostInfo();
  if (!mHostInfo_) {
    mSmartHost_->resetHostInfo();
    mHostInfo_ = mSmartHost_->nextHostInfo();
  }
}

// --- state machine (connection queue) -------------------------------------------------

void DLXmppConnector::validateLoginState() { gotoState(kStateLoginValidated); }

void DLXmppConnector::gotoState(int32_t state) { state_ = state; }

void DLXmppConnector::resetReconnectMechanism() { mReconnectCount_ = 1; }

void DLXmppConnector::clearReconnectMechanism() { mReconnectCount_ = 0; }

// Spends one retry if any is left. With the usual budget of 1 the first call after a reset returns
// true and leaves 0, which doReConnectServer then reads as the signal to change hosts.
bool DLXmppConnector::needReconnectServer() {
  if (mReconnectCount_ <= 0) return false;
  --mReconnectCount_;
  return true;
}

void DLXmppConnector::connectServer() {
  onConnectionQueue([this] {
    validateLoginState();
    doConnectServer();
  });
}

void DLXmppConnector::doConnectServer() {
  if (state_ == kStateOnline) return;
  cancelScheduledReconnect();
  gotoState(kStateConnecting);
  deactivateFireHouseDog();
  resetReconnectMechanism();
  mConnectionManager_->connect();
}

void DLXmppConnector::doReConnectServer() {
  // Any attempt supersedes a retry still waiting.
  cancelScheduledReconnect();
  validateLoginState();
  // After a drop the budget has just been spent, so the attempt goes to the next host with a fresh
  // budget of 1. A caller that has already picked a host resets the budget first, which keeps this
  // from skipping one.
  if (mReconnectCount_ <= 0) {
    takeNextHost();
    resetReconnectMechanism();
  }
  gotoState(kStateConnecting);
  mConnectionManager_->connect();
}

void DLXmppConnector::disconnectServer() {
  onConnectionQueue([this] {
    // With the manager already disconnected nothing below runs, so listeners get no second offline
    // notice.
    if (mConnectionManager_->isDisconnected()) return;
    cancelScheduledReconnect();
    gotoState(kStateDisconnecting);
    mConnectionManager_->disconnect();
    gotoState(kStateOffline);
    doRealOffline();
  });
}

// Drops the connection and opens it again without doRealOffline, so this path sends no offline
// notice of its own. It keeps the current host; a caller that wants another one calls takeNextHost
// first.
void DLXmppConnector::reconnectServer() {
  onConnectionQueue([this] {
    cancelScheduledReconnect();
    gotoState(kStateDisconnecting);
    mConnectionManager_->disconnect();
    gotoState(kStateOffline);
    validateLoginState();
    doConnectServer();
  });
}

// The end of automatic recovery: budget at 0, waiting retry outdated, watchdog off. After this a
// new connect has to come from a caller, a network change or the return to the foreground.
void DLXmppConnector::doRealOffline() {
  clearReconnectMechanism();
  cancelScheduledReconnect();
  deactivateFireHouseDog();
  reportOffline();
}

void DLXmppConnector::reportOffline() {
  gotoState(kStateOffline);
  mConnectionManager_->onBecomeOffline(false);
  // An unreachable network is reported in the background too, while a disconnect with the network
  // up is reported only in the foreground. A drop that is going to be retried does not come
  // through here.
  if (networkStatus() != RvPushNetState::kNotReachable) {
    if (!isInBackground_) {
      publish([](DLXmppConnectionDelegate& d, DLXmppConnector& c) { d.xmppDidDisconnectIsInitiative(c, false); });
    }
  } else {
    publish([](DLXmppConnectionDelegate& d, DLXmppConnector& c) { d.xmppNetworkNotAvailable(c); });
  }
}

void DLXmppConnector::reportOnline() {
  mConnectionManager_->onBecomeOnline();
  publish([](DLXmppConnectionDelegate& d, DLXmppConnector& c) { d.xmppDidConnect(c); });
}

void DLXmppConnector::scheduleReconnect() {
  // The count is read before it is raised: the first drop after being online passes 0 and retries
  // at once, the second passes 1 and waits between 1 and 2 s.
  double delay = reconnectDelay(failuresInARow_, random01_());
  ++failuresInARow_;
  if (delay <= 0) {
    doReConnectServer();
    return;
  }
  uint64_t generation = ++retryGeneration_;
  std::weak_ptr<DLXmppConnector> weak = weak_from_this();
  connectionQueue()->after(delay, [weak, generation] {
    auto self = weak.lock();
    // The timer is not removed when a retry is cancelled, so it checks here whether it still
    // counts. The state test also catches changes that leave the generation alone, such as a
    // multi-login moving to kStateStopped during the wait.
    if (!self || generation != self->retryGeneration_ || self->state_ != kStateOffline) return;
    self->doReConnectServer();
  });
}

// --- manager events (connection queue) ----------------------------------------------

void DLXmppConnector::xmppWillConnect(QNXmppConnectionManager&) {
  onConnectionQueue([this] {
    gotoState(kStateAttemptStarted);
    publish([](DLXmppConnectionDelegate& d, DLXmppConnector& c) { d.xmppWillConnect(c); });
  });
}

void DLXmppConnector::xmppDidConnect(QNXmppConnectionManager&) {
  onConnectionQueue([this] { gotoState(kStateStreamOpen); });
}

void DLXmppConnector::xmppConnectionError(QNXmppConnectionManager& sender) {
  xmppDidDisconnectWithError(sender, std::nullopt);
}

void DLXmppConnector::xmppDidDisconnectWithError(QNXmppConnectionManager&, const std::optional<base::Error>&) {
  onConnectionQueue([this] {
    // Tested before gotoState(kStateOffline) below, which would overwrite kStateStopped and let a
    // stopped connector retry.
    if (networkStatus() == RvPushNetState::kNotReachable || state_ == kStateStopped || isInBackground_) {
      doRealOffline();
      return;
    }
    gotoState(kStateOffline);
    if (needReconnectServer()) {
      scheduleReconnect();
    } else {
      activateFireHouseDog();
    }
  });
}

void DLXmppConnector::xmppStreamDidAuthenticate(QNXmppConnectionManager&) {
  onConnectionQueue([this] {
    gotoState(kStateOnline);
    // Only a completed login clears the count; a stream that opens and drops before that still
    // lengthens the next delay.
    failuresInARow_ = 0;
    reportOnline();
    resetReconnectMechanism();
    deactivateFireHouseDog();
  });
}

void DLXmppConnector::xmppDidNotReceivePong(QNXmppConnectionManager&) {
  onConnectionQueue([this] {
    if (networkStatus() != RvPushNetState::kNotReachable) {
      // A missing pong with the network up means the connection is given up: in the background it
      // is just closed, in the foreground it is opened again.
      if (isInBackground_) {
        disconnectServer();
      } else {
        reconnectServer();
      }
      return;
    }
    publish([](DLXmppConnectionDelegate& d, DLXmppConnector& c) { d.xmppNetworkNotAvailable(c); });
    disconnectServer();
  });
}

void DLXmppConnector::xmppStreamDidReceiveError(QNXmppConnectionManager&, const std::shared_ptr<XMPPElement>& error) {
  if (!error) return;
  onConnectionQueue([this, error] { errorHandling(QNXmppErrorHandler::parseErrorFromElement(error)); });
}

void DLXmppConnector::onReceivedKickAsError(std::shared_ptr<XMPPElement>, const std::optional<QNXmppError>& error) {
  onConnectionQueue([this, error] { errorHandling(error); });
}

// Errors that call for a new bind are left alone here. One that matches neither branch below
// changes no state, so a later drop follows the usual retry path.
void DLXmppConnector::errorHandling(const std::optional<QNXmppError>& error) {
  if (!error || QNXmppErrorHandler::shouldRebindAfterError(error)) return;
  if (error->domain == QNXmppErrorHandler::kQNXmppErrorDomain &&
      error->code == QNXmppErrorHandler::kErrorCancelMultiLogin) {
    onMultiLogin();
  } else if (QNXmppErrorHandler::shouldNotRetryAfterError(error)) {
    onNotRetryIndicate(*error);
  }
}

// Does not close the stream itself; kStateStopped makes the next disconnect event end in
// doRealOffline instead of a retry.
void DLXmppConnector::onMultiLogin() {
  gotoState(kStateStopped);
  publish([](DLXmppConnectionDelegate& d, DLXmppConnector& c) { d.xmppDidMultiLogin(c); });
}

void DLXmppConnector::onNotRetryIndicate(const QNXmppError& error) {
  gotoState(kStateStopped);
  // Other errors of this kind stop the retries without a listener event; only a blocked one is
  // announced.
  if (error.code == QNXmppErrorHandler::kErrorCancelBlocked) {
    publish([](DLXmppConnectionDelegate& d, DLXmppConnector& c) { d.handleHttpServerErrorError(c, std::nullopt); });
  }
}

void DLXmppConnector::authenticateBindErrorChallenge(std::shared_ptr<XMPPElement> bind, base::Error* /*error*/,
                                                     const std::optional<std::string>& challenge) {
  onConnectionQueue([this, bind, challenge] {
    std::optional<std::string> current = mConnectionManager_->connectionChallenge();
    // The bind is prepared elsewhere and may arrive after a reconnect. If it was made for
    // challenge "a1" and the connection now has "b2", it is dropped, as it is when either one is
    // absent or empty.
    if (!current || current->empty() || !challenge || challenge->empty() || *current != *challenge) return;
    // For a matching challenge, a null bind means that none could be obtained, and listeners are
    // told instead.
    if (bind) {
      gotoState(kStateBindRequested);
      mConnectionManager_->authenticateBind(bind);
    } else {
      publish([](DLXmppConnectionDelegate& d, DLXmppConnector& c) { d.handleHttpServerErrorError(c, std::nullopt); });
    }
  });
}

// --- watchdog -----------------------------------------------------------------------

void DLXmppConnector::activateFireHouseDog() { mFireHouseDog_.activateFireHouseDog(); }
void DLXmppConnector::deactivateFireHouseDog() { mFireHouseDog_.deactivateFireHouseDog(); }

void DLXmppConnector::doFireHouseDogJob() {
  std::weak_ptr<DLXmppConnector> weak = weak_from_this();
  connectionQueue()->async([weak] {
    auto self = weak.lock();
    if (!self) return;
    if (networkStatus() == RvPushNetState::kNotReachable) {
      self->doRealOffline();
      return;
    }
    // An attempt that is under way, a live connection or a stopped connector is left alone; the
    // tick acts only on a plain offline state.
    if (self->state_ != kStateOffline) return;
    // The refresh started here runs in the background, so takeNextHost picks from the list at hand
    // and a newer list serves later picks.
    self->mSmartHost_->resetHostInfo();
    self->takeNextHost();
    self->resetReconnectMechanism();
    self->doReConnectServer();
  });
}

// --- background and foreground ----------------------------------------------------------

void DLXmppConnector::checkConnectionWhileResignActive() {
  onConnectionQueue([this] {
    isInBackground_ = true;
    publish([](DLXmppConnectionDelegate& d, DLXmppConnector& c) { d.xmppWillSleep(c); });
    // The connection stays open in the background, but recovery is switched off: a drop from here
    // on ends in doRealOffline because isInBackground_ is set.
    clearReconnectMechanism();
    cancelScheduledReconnect();
    deactivateFireHouseDog();
    mConnectionManager_->sendSleepPing();
  });
}

void DLXmppConnector::checkConnectionWhileBecomeActive() {
  onConnectionQueue([this] {
    isInBackground_ = false;
    publish([](DLXmppConnectionDelegate& d, DLXmppConnector& c) { d.xmppBecomeWakeup(c); });
    if (state_ == kStateOnline) {
      mConnectionManager_->sendWakeupPing();
      // Going to the background set the budget to 0; without this the next drop would go to the
      // watchdog instead of an immediate retry.
      resetReconnectMechanism();
    } else {
      validateLoginState();
      doConnectServer();
    }
  });
}

// --- reachability ------------------------------------------------------------------------

void DLXmppConnector::registerForNetworkReachabilityNotifications() {
  RvPushNetState::sharedSingleton().get().startMonitoring();
  // The observer must not own the connector, or the notification center would keep it alive and
  // the destructor that removes the observer would not run.
  std::weak_ptr<DLXmppConnector> weak = weak_from_this();
  base::NotificationCenter::defaultCenter().addObserver(this, platform::kReachabilityChangedNotification,
                                                        [weak](const base::Notification&) {
                                                          if (auto self = weak.lock()) self->reachabilityChanged();
                                                        });
}

void DLXmppConnector::unsubscribeFromNetworkReachabilityNotifications() {
  // The monitor is the application's, shared with the cloud layer: only our
  // observer goes, the monitor keeps running for the others.
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

// Notifications that repeat the last seen status are ignored, so they do not break a working
// connection.
void DLXmppConnector::reachabilityChanged() {
  int oldStatus = networkStatus_;
  int newStatus = networkStatus();
  networkStatus_ = newStatus;
  if (newStatus != oldStatus) networkChangedOldStatus(newStatus, oldStatus);
}

// A change between two reachable kinds also reconnects, since the old connection belongs to the
// previous network. The new host is taken first because reconnectServer keeps the current one.
void DLXmppConnector::networkChangedOldStatus(int newStatus, int /*oldStatus*/) {
  onConnectionQueue([this, newStatus] {
    if (newStatus == RvPushNetState::kNotReachable) {
      disconnectServer();
      return;
    }
    mSmartHost_->resetHostInfo();
    takeNextHost();
    if (isInBackground_) {
      disconnectServer();
    } else {
      reconnectServer();
    }
  });
}
