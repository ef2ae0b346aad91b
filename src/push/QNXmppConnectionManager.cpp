/*
 * Turns calls from arbitrary threads and events from one push stream into jobs on a single serial
 * queue, where the channel list and the current stream are used without a lock. An outgoing
 * connect fetches a host, builds and numbers a stream, and opens it. An incoming event travels
 * from the stream through its StreamEvents listener to onStreamEvent, which compares its number
 * with the current one, and then to the listeners, the channels or both. Only the stream handle,
 * its number, the challenge and the host provider are shared with other threads, under mutex_.
 * Binding needs the challenge first, so it happens when the stream reports its connection, before
 * the channels hear of it.
 */
#include "push/QNXmppConnectionManager.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/Dispatch.h"
#include "push/QNXmppChannelBindInfo.h"
#include "push/QNXmppErrorHandler.h"
#include "push/RvPushNetState.h"
#include "push/RvPushSDKCoreParam.h"
#include "push/XMPPIQ.h"
#include "push/XMPPMessage.h"

// Holds the manager weakly because the manager owns this object: a strong pointer would form a
// cycle. Each callback locks the pointer, which keeps the manager alive during the call and turns
// the callback into a no-op once the manager is gone.
class QNXmppConnectionManager::StreamEvents : public QNXmppStreamDelegate {
 public:
  StreamEvents(std::weak_ptr<QNXmppConnectionManager> manager, uint64_t serial)
      : manager_(std::move(manager)), serial_(serial) {}

  void didReceiveMessageMessage(QNXmppStream&, const XMPPMessage& message) override {
    if (auto m = manager_.lock()) m->didReceiveMessageMessage(serial_, message);
  }
  bool didReceiveIQIq(QNXmppStream&, const XMPPIQ& iq) override {
    // With the manager gone the IQ is reported as not handled.
    auto m = manager_.lock();
    return m && m->didReceiveIQIq(serial_, iq);
  }
  void didReceiveErrorError(QNXmppStream&, const std::shared_ptr<XMPPElement>& error) override {
    if (auto m = manager_.lock()) m->didReceiveErrorError(serial_, error);
  }
  void xmppDidReceivePresence(QNXmppStream&) override {
    if (auto m = manager_.lock()) m->xmppDidReceivePresence(serial_);
  }
  void xmppNetworkNotReachable(QNXmppStream&) override {
    if (auto m = manager_.lock()) m->xmppNetworkNotReachable(serial_);
  }
  void xmppWillConnect(QNXmppStream&) override {
    if (auto m = manager_.lock()) m->xmppWillConnect(serial_);
  }
  void xmppConnectionError(QNXmppStream&) override {
    if (auto m = manager_.lock()) m->xmppConnectionError(serial_);
  }
  void xmppDidConnect(QNXmppStream& stream) override {
    if (auto m = manager_.lock()) m->xmppDidConnect(serial_, stream);
  }
  void xmppDidDisconnectWithError(QNXmppStream&, const std::optional<base::Error>& error) override {
    if (auto m = manager_.lock()) m->xmppDidDisconnectWithError(serial_, error);
  }
  void xmppStreamDidAuthenticate(QNXmppStream&) override {
    if (auto m = manager_.lock()) m->xmppStreamDidAuthenticate(serial_);
  }
  void xmppDidNotReceivePong(QNXmppStream&) override {
    if (auto m = manager_.lock()) m->xmppDidNotReceivePong(serial_);
  }
  void xmppStreamBytesSent(QNXmppStream&, int64_t bytes) override {
    if (auto m = manager_.lock()) m->xmppStreamBytesSent(serial_, bytes);
  }
  void xmppStreamBytesRecv(QNXmppStream&, int64_t bytes) override {
    if (auto m = manager_.lock()) m->xmppStreamBytesRecv(serial_, bytes);
  }
  void xmppStreamBytesConnected(QNXmppStream&, int64_t bytes) override {
    if (auto m = manager_.lock()) m->xmppStreamBytesConnected(serial_, bytes);
  }
  void xmppStreamBytesDisconnected(QNXmppStream&, int64_t bytes) override {
    if (auto m = manager_.lock()) m->xmppStreamBytesDisconnected(serial_, bytes);
  }

 private:
  const std::weak_ptr<QNXmppConnectionManager> manager_;
  const uint64_t serial_;
};

// The constructor is private, so std::make_shared cannot be used here. Shared ownership is
// required, since the queue jobs and publish() rely on weak_from_this() and shared_from_this().
std::shared_ptr<QNXmppConnectionManager> QNXmppConnectionManager::initWithHostJid(XMPPJID hostJid,
                                                                                  StreamFactory factory) {
  return std::shared_ptr<QNXmppConnectionManager>(new QNXmppConnectionManager(std::move(hostJid), std::move(factory)));
}

QNXmppConnectionManager::QNXmppConnectionManager(XMPPJID hostJid, StreamFactory factory)
    : mConnectionQueue_(platform::DispatchQueue::create(kConnectionQueueLabel)),
      factory_(std::move(factory)),
      mHostJid_(std::move(hostJid)) {
  if (!factory_) {
    factory_ = [](const QNXmppStreamConfig& config) { return QNXmppStream::initWithConfig(config); };
  }
}

// Detaches the listener before shutting the stream down, the same order as in disposeXmppStream().
// Nothing may be published from here, because shared_from_this() throws once the last owner is
// gone.
QNXmppConnectionManager::~QNXmppConnectionManager() {
  mConnectionMultiDelegate_.removeAllDelegates();
  if (mXmppStream_) {
    mXmppStream_->setMXmppStreamDelegate({});
    mXmppStream_->onBecomeInactive();
  }
}

// A call made on the queue runs at once and so overtakes jobs already waiting; callers there can
// rely on the work being finished on return, callers elsewhere cannot.
void QNXmppConnectionManager::onConnectionQueue(std::function<void()> work) {
  if (mConnectionQueue_->isCurrent()) {
    work();
    return;
  }
  // The work usually captures a bare `this`, so the job must lock the manager before running it
  // and hold it until the work ends. The weak pointer lets a waiting job lapse when the manager is
  // destroyed, instead of prolonging its life.
  std::weak_ptr<QNXmppConnectionManager> weak = weak_from_this();
  mConnectionQueue_->async([weak, work = std::move(work)] {
    if (auto self = weak.lock()) work();
  });
}

void QNXmppConnectionManager::publish(Event event) {
  // Listeners on other queues may hear the event after the connector let go.
  auto self = shared_from_this();
  // The lambda carries `self` along with the event, so the manager reference handed to a listener
  // stays valid however late the listener's queue gets to it.
  mConnectionMultiDelegate_.invokeHereOrAsync(
      [self, event = std::move(event)](QNXmppConnectionDelegate& d) { event(d, *self); });
}

// --- accessors (any thread) ----------------------------------------------------

std::optional<std::string> QNXmppConnectionManager::connectionChallenge() const {
  std::lock_guard lock(mutex_);
  if (!streamForAccessors_) return std::nullopt;
  return mConnectChallenge_;
}

// The handle is copied under the lock and the stream is asked after its release, so mutex_ is
// never held during the call into the stream, while the copy keeps the stream alive if a connect
// replaces it meanwhile.
bool QNXmppConnectionManager::isConnected() const {
  std::shared_ptr<QNXmppStreamProtocol> stream;
  {
    std::lock_guard lock(mutex_);
    stream = streamForAccessors_;
  }
  return stream && stream->isConnected();
}

// Not the opposite of isConnected(): without a stream both return false.
bool QNXmppConnectionManager::isDisconnected() const {
  std::shared_ptr<QNXmppStreamProtocol> stream;
  {
    std::lock_guard lock(mutex_);
    stream = streamForAccessors_;
  }
  return stream && stream->isDisconnected();
}

void QNXmppConnectionManager::setChallenge(std::optional<std::string> challenge) {
  std::lock_guard lock(mutex_);
  mConnectChallenge_ = std::move(challenge);
}

void QNXmppConnectionManager::addConnectionDelegate(QNXmppConnectionDelegate* delegate,
                                                    std::shared_ptr<platform::DispatchQueue> queue) {
  mConnectionMultiDelegate_.addDelegateOnce(delegate, std::move(queue));
}

void QNXmppConnectionManager::removeConnectionDelegate(QNXmppConnectionDelegate* delegate) {
  mConnectionMultiDelegate_.removeDelegate(delegate);
}

// Held weakly, so the caller must keep the provider alive. Once it has expired, createXmppStream()
// builds nothing and connect() falls back on the existing stream.
void QNXmppConnectionManager::setMHostConnectDelegate(std::weak_ptr<QNXmppHostConnectProtocol> provider) {
  std::lock_guard lock(mutex_);
  mHostConnectDelegate_ = std::move(provider);
}

// Beyond the values set when the stream was built, the copy carries the crypt method and key that
// recordBindInfoToConfig() stores during binding.
QNXmppStreamConfig QNXmppConnectionManager::streamConfig() const { return mXmppStreamConfig_; }

// Returns a copy on purpose: a channel that adds or removes channels from inside a callback
// changes the list at once, which would invalidate a loop running over the list itself.
std::vector<std::shared_ptr<QNXmppChannelProtocol>> QNXmppConnectionManager::channels() const { return mChannelList_; }

// --- operations (connection queue) ----------------------------------------------

void QNXmppConnectionManager::addXmppChannel(std::shared_ptr<QNXmppChannelProtocol> channel) {
  if (!channel) return;
  onConnectionQueue([this, channel] {
    // Keeps ids unique. Adding the same object again leaves its position alone, while a different
    // object with a known id replaces the old one and moves to the end: with ids 1, 5 listed, a
    // new channel 1 gives 5, 1. The loop must stop after the erase, which invalidates the
    // iterator.
    for (auto it = mChannelList_.begin(); it != mChannelList_.end(); ++it) {
      if ((*it)->mChannelId() != channel->mChannelId()) continue;
      if (*it == channel) return;
      mChannelList_.erase(it);
      break;
    }
    mChannelList_.push_back(channel);
  });
}

void QNXmppConnectionManager::removeXmppChannel(std::shared_ptr<QNXmppChannelProtocol> channel) {
  if (!channel) return;
  // Matches the object, not its id, so removing a channel that was already replaced leaves its
  // successor listed.
  onConnectionQueue([this, channel] { std::erase(mChannelList_, channel); });
}

void QNXmppConnectionManager::connect() {
  onConnectionQueue([this] {
    // Without a host provider the old stream, if any, is asked again.
    createXmppStream();
    // Cleared before the stream starts, so that a disconnect during this attempt reaches the
    // listeners again after an earlier disconnect() had silenced them.
    isForceBreakConnect_ = false;
    if (mXmppStream_) mXmppStream_->connect();
  });
}

void QNXmppConnectionManager::disconnect() {
  onConnectionQueue([this] {
    // Set before the stream is told, because its disconnect event could otherwise be handled while
    // the flag is still false. It stays set until the next connect(). The stream object is kept,
    // so a connect() without a provider can use it again.
    isForceBreakConnect_ = true;
    if (mXmppStream_ && !mXmppStream_->isDisconnected()) mXmppStream_->disconnect();
  });
}

// Returns false, leaving the old stream and its challenge untouched, when there is no provider or
// it has no host. The old stream is given up only after a host is known.
bool QNXmppConnectionManager::createXmppStream() {
  std::shared_ptr<QNXmppHostConnectProtocol> provider;
  {
    // Locked only to take a strong pointer; the provider is then called without mutex_, so it may
    // use the manager's accessors.
    std::lock_guard lock(mutex_);
    provider = mHostConnectDelegate_.lock();
  }
  if (!provider) return false;
  std::shared_ptr<QNXmppHostProtocol> host = provider->getXmppHostInfo();
  if (!host) return false;

  QNXmppStreamConfig config;
  config.setPublicIp(host->mPublicIp());
  config.setHostStr(host->mHost());
  config.setHostIp(host->mHost());
  config.setHostJid(mHostJid_.full());
  config.setXmppVersion(kXmppVersion);
  config.setPort(RvPushSDKCoreParam::getXMPPPort());
  config.setPlatform(RvPushSDKCoreParam::getDeviceModel());
  config.setOs(RvPushSDKCoreParam::getDevicePlatform());
  config.setLocal(RvPushSDKCoreParam::getSystemLanguage());
  int network = RvPushNetState::sharedSingleton().getNetworkStatus();
  // For a status that is neither of these two, the net type stays as the config initialised it.
  if (network == RvPushNetState::kReachableViaWiFi) config.setNetType("wifi");
  if (network == RvPushNetState::kReachableViaWWAN) config.setNetType("3gnet");

  disposeXmppStream();
  std::shared_ptr<QNXmppStreamProtocol> stream = factory_(config);
  // Counting starts at 1, which leaves 0 free to mean "no stream". After a second connect the
  // current serial is 2, so a late event carrying 1 fails the comparison and is dropped.
  uint64_t serial = ++lastStreamSerial_;
  mXmppStreamEvents_ = std::make_shared<StreamEvents>(weak_from_this(), serial);
  stream->setMXmppStreamDelegate(mXmppStreamEvents_);
  mXmppStream_ = stream;
  mXmppStreamConfig_ = config;
  // Handle, serial and challenge change under one lock, so another thread cannot see the new
  // stream paired with the old serial or the old challenge.
  std::lock_guard lock(mutex_);
  streamForAccessors_ = stream;
  streamSerial_ = serial;
  mConnectChallenge_.reset();
  return true;
}

// The listener goes first, so that shutting the stream down is not reported as an event of the
// current stream. Setting the serial to 0 then also discards events already waiting on the
// connection queue.
void QNXmppConnectionManager::disposeXmppStream() {
  if (!mXmppStream_) return;
  mXmppStream_->setMXmppStreamDelegate({});
  mXmppStream_->onBecomeInactive();
  {
    std::lock_guard lock(mutex_);
    streamForAccessors_.reset();
    streamSerial_ = 0;
    mConnectChallenge_.reset();
  }
  // Released last and outside the lock: mXmppStream_ still holds the stream while
  // streamForAccessors_ is reset, so that reset cannot run the stream's destructor with mutex_
  // held.
  mXmppStream_.reset();
  mXmppStreamEvents_.reset();
}

// Without a stream the element is dropped and no event tells the caller.
void QNXmppConnectionManager::authenticateBind(std::shared_ptr<XMPPElement> bind, base::Error* /*error*/) {
  onConnectionQueue([this, bind = std::move(bind)] {
    if (mXmppStream_) mXmppStream_->authenticateBind(bind);
  });
}

void QNXmppConnectionManager::onServerConnected(const base::json& object) {
  // The object is captured by value, since the job may run after the caller's reference has ended.
  onConnectionQueue([this, object] {
    for (const auto& channel : channels()) channel->onServerConnected(object);
  });
}

void QNXmppConnectionManager::onBecomeOnline() {
  onConnectionQueue([this] {
    for (const auto& channel : channels()) channel->onBecomeOnline();
  });
}

void QNXmppConnectionManager::onBecomeOffline(bool flag) {
  onConnectionQueue([this, flag] {
    for (const auto& channel : channels()) channel->onBecomeOffline(flag);
  });
}

void QNXmppConnectionManager::sendSleepPing() {
  onConnectionQueue([this] {
    for (const auto& channel : channels()) channel->sendSleepPing();
  });
}

void QNXmppConnectionManager::sendWakeupPing() {
  onConnectionQueue([this] {
    for (const auto& channel : channels()) channel->sendWakeupPing();
  });
}

void QNXmppConnectionManager::sendMessageChannel(std::shared_ptr<XMPPElement> message,
                                                 std::shared_ptr<QNXmppChannelProtocol> channel) {
  if (!message || !channel) return;
  onConnectionQueue([this, message = std::move(message), channel = std::move(channel)] {
    // The check is by id, so a message from a replaced channel still goes out while its successor
    // is listed. Ids are unique in the list, so it is sent at most once; with no listed match or
    // no stream it is silently discarded.
    for (const auto& listed : mChannelList_) {
      if (listed->mChannelId() == channel->mChannelId() && mXmppStream_) mXmppStream_->sendMessage(message);
    }
  });
}

// --- binding (connection queue) ---------------------------------------------------

void QNXmppConnectionManager::authenticateByBindInfo(QNXmppChannelBindInfo& bindInfo) {
  renewBindInfoByStreamConfig(bindInfo);
  recordBindInfoToConfig(bindInfo);
  std::shared_ptr<XMPPElement> bind = bindInfo.genBindNode();
  if (bind && mXmppStream_) mXmppStream_->authenticateBind(bind);
}

// The record exposes its auth map read-only, so the map is copied, changed and set back, which
// keeps its other entries. The challenge is read afresh and becomes "" if a disconnect has cleared
// it in the meantime.
void QNXmppConnectionManager::renewBindInfoByStreamConfig(QNXmppChannelBindInfo& bindInfo) {
  QNXmppChannelBindInfo::Map auth = bindInfo.dictAuthInfo();
  auth["challenge"] = connectionChallenge().value_or("");
  bindInfo.setDictAuthInfo(std::move(auth));
}

// The config is shared by all channels, and binding runs in list order, so the last channel bound
// determines the key: a signing channel followed by one with another method leaves no key.
void QNXmppConnectionManager::recordBindInfoToConfig(const QNXmppChannelBindInfo& bindInfo) {
  const auto& auth = bindInfo.dictAuthInfo();
  auto method = auth.find("method");
  if (method != auth.end() && method->second == QNXmppChannelBindInfo::kSignatureMethod) {
    mXmppStreamConfig_.setCryptMethod("RC4");
    if (auto sid = auth.find("sid"); sid != auth.end()) mXmppStreamConfig_.setSKey(sid->second);
  } else {
    mXmppStreamConfig_.setSKey(std::nullopt);
  }
}

// --- routing (connection queue) -----------------------------------------------------

int32_t QNXmppConnectionManager::channelIdOfStanza(const XMPPElement& stanza) {
  auto chid = stanza.attributeStringValueForName("chid");
  if (!chid || chid->empty()) return 1;
  // strtoll sets errno only on failure, so an old ERANGE left from another call would otherwise
  // make a valid id look out of range.
  errno = 0;
  long long value = std::strtoll(chid->c_str(), nullptr, 10);
  // Out of range can match no channel id.
  if (errno == ERANGE || value > INT32_MAX || value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

std::shared_ptr<QNXmppChannelProtocol> QNXmppConnectionManager::channelWithId(int32_t channelId) const {
  for (const auto& channel : mChannelList_) {
    if (channel->mChannelId() == channelId) return channel;
  }
  // The callers treat null as "no taker" and drop the stanza.
  return nullptr;
}

// Decides who gets a stanza with an "error" child. The parser sees the whole stanza, but listeners
// receive only the child. An error that calls for neither a rebind nor giving up returns false,
// and the stanza goes on to its channel like any other.
bool QNXmppConnectionManager::forwardErrorInElement(const std::shared_ptr<XMPPElement>& stanza) {
  std::shared_ptr<XMPPElement> errorChild = stanza->elementForName("error");
  if (!errorChild) return false;
  auto error = QNXmppErrorHandler::parseErrorFromElement(stanza);
  if (!QNXmppErrorHandler::shouldRebindAfterError(error) && !QNXmppErrorHandler::shouldNotRetryAfterError(error)) {
    return false;
  }
  publish([errorChild](QNXmppConnectionDelegate& d, QNXmppConnectionManager& self) {
    d.xmppStreamDidReceiveError(self, errorChild);
  });
  return true;
}

// --- stream events (stream's queue, then the connection queue) ---------------------

void QNXmppConnectionManager::onStreamEvent(uint64_t serial, std::function<void()> handler) {
  onConnectionQueue([this, serial, handler = std::move(handler)] {
    if (isCurrentStream(serial)) handler();
  });
}

bool QNXmppConnectionManager::isCurrentStream(uint64_t serial) const {
  std::lock_guard lock(mutex_);
  return serial == streamSerial_;
}

// The message reference is good only for the duration of the callback, so the job keeps the shared
// element and builds a new message from it. Errors are checked before routing, which keeps a
// forwarded one from also reaching a channel.
void QNXmppConnectionManager::didReceiveMessageMessage(uint64_t serial, const XMPPMessage& message) {
  std::shared_ptr<XMPPElement> element = message.element();
  if (!element) return;
  onStreamEvent(serial, [this, element] {
    if (forwardErrorInElement(element)) return;
    if (auto channel = channelWithId(channelIdOfStanza(*element))) {
      channel->onReceiveMessage(XMPPMessage::messageFromElement(element));
    }
  });
}

// The answer goes back to the stream before the job has necessarily run, so it cannot depend on
// the channel; what onReceiveIQ() returns is not used. Only an IQ without an element is declined.
bool QNXmppConnectionManager::didReceiveIQIq(uint64_t serial, const XMPPIQ& iq) {
  std::shared_ptr<XMPPElement> element = iq.element();
  if (!element) return false;
  onStreamEvent(serial, [this, element] {
    if (forwardErrorInElement(element)) return;
    if (auto channel = channelWithId(channelIdOfStanza(*element))) channel->onReceiveIQ(XMPPIQ::iqFromElement(element));
  });
  // Claimed whether or not a channel takes it: the stream never answers for us.
  return true;
}

// Unlike errors found inside stanzas, these are published without a filter on their kind.
void QNXmppConnectionManager::didReceiveErrorError(uint64_t serial, const std::shared_ptr<XMPPElement>& error) {
  onStreamEvent(serial, [this, error] {
    publish(
        [error](QNXmppConnectionDelegate& d, QNXmppConnectionManager& m) { d.xmppStreamDidReceiveError(m, error); });
  });
}

void QNXmppConnectionManager::xmppDidReceivePresence(uint64_t serial) {
  onStreamEvent(serial, [this] {
    publish([](QNXmppConnectionDelegate& d, QNXmppConnectionManager& m) { d.xmppDidReceivePresence(m); });
  });
}

void QNXmppConnectionManager::xmppNetworkNotReachable(uint64_t serial) {
  onStreamEvent(serial, [this] {
    publish([](QNXmppConnectionDelegate& d, QNXmppConnectionManager& m) { d.xmppNetworkNotAvailable(m); });
  });
}

// Published before the channels are told, so a listener living on the connection queue can prepare
// first. Listeners on other queues have no such guarantee.
void QNXmppConnectionManager::xmppWillConnect(uint64_t serial) {
  onStreamEvent(serial, [this] {
    publish([](QNXmppConnectionDelegate& d, QNXmppConnectionManager& m) { d.xmppWillConnect(m); });
    for (const auto& channel : channels()) channel->onServerWillConnect();
  });
}

void QNXmppConnectionManager::xmppConnectionError(uint64_t serial) {
  onStreamEvent(serial, [this] {
    publish([](QNXmppConnectionDelegate& d, QNXmppConnectionManager& m) { d.xmppConnectionError(m); });
  });
}

void QNXmppConnectionManager::xmppDidConnect(uint64_t serial, QNXmppStream& stream) {
  // Kept on the stream's queue, before anything else of this stream can run.
  std::optional<std::string> challenge = stream.connectionChallenge();
  {
    std::lock_guard lock(mutex_);
    // The serial check keeps a replaced stream from storing its challenge over that of its
    // successor.
    if (serial == streamSerial_) mConnectChallenge_ = challenge;
  }
  onStreamEvent(serial, [this, challenge] {
    // A connection without a challenge cannot be bound, so it is presented to the listeners as a
    // disconnect without an error, and the channels hear nothing.
    if (!challenge) {
      publish([](QNXmppConnectionDelegate& d, QNXmppConnectionManager& m) {
        d.xmppDidDisconnectWithError(m, std::nullopt);
      });
      return;
    }
    publish([](QNXmppConnectionDelegate& d, QNXmppConnectionManager& m) { d.xmppDidConnect(m); });
    // One snapshot serves both loops, so the same channels are bound and then notified even if a
    // callback alters the list. Every bind is handed over before the first channel hears
    // onServerConnected(), and a channel without a bind record is still notified.
    auto listed = channels();
    for (const auto& channel : listed) {
      if (auto bindInfo = channel->mBindInfo()) authenticateByBindInfo(*bindInfo);
    }
    for (const auto& channel : listed) channel->onServerConnected(nullptr);
  });
}

void QNXmppConnectionManager::xmppDidDisconnectWithError(uint64_t serial, const std::optional<base::Error>& error) {
  {
    std::lock_guard lock(mutex_);
    // Cleared at once on the calling thread, even when the event itself is later suppressed, so no
    // bind made from here on uses the challenge of a closed connection.
    if (serial == streamSerial_) mConnectChallenge_.reset();
  }
  onStreamEvent(serial, [this, error] {
    // A disconnect that was asked for through disconnect() is not announced; listeners hear only
    // of those that came otherwise.
    if (isForceBreakConnect_) return;
    publish(
        [error](QNXmppConnectionDelegate& d, QNXmppConnectionManager& m) { d.xmppDidDisconnectWithError(m, error); });
  });
}

// Goes to the listeners alone. Channels learn that they are online through onBecomeOnline(), which
// is not called from here.
void QNXmppConnectionManager::xmppStreamDidAuthenticate(uint64_t serial) {
  onStreamEvent(serial, [this] {
    publish([](QNXmppConnectionDelegate& d, QNXmppConnectionManager& m) { d.xmppStreamDidAuthenticate(m); });
  });
}

// Only reports the missing pong and leaves the stream as it is; any reaction is up to the
// listeners.
void QNXmppConnectionManager::xmppDidNotReceivePong(uint64_t serial) {
  onStreamEvent(serial, [this] {
    publish([](QNXmppConnectionDelegate& d, QNXmppConnectionManager& m) { d.xmppDidNotReceivePong(m); });
  });
}

// The count is passed on as received, without a running total here. As with every event, bytes
// reported by a stream that has since been replaced are dropped.
void QNXmppConnectionManager::xmppStreamBytesSent(uint64_t serial, int64_t bytes) {
  onStreamEvent(serial, [this, bytes] {
    publish([bytes](QNXmppConnectionDelegate& d, QNXmppConnectionManager& m) { d.xmppStreamBytesSent(m, bytes); });
  });
}

void QNXmppConnectionManager::xmppStreamBytesRecv(uint64_t serial, int64_t bytes) {
  onStreamEvent(serial, [this, bytes] {
    publish([bytes](QNXmppConnectionDelegate& d, QNXmppConnectionManager& m) { d.xmppStreamBytesRecv(m, bytes); });
  });
}

void QNXmppConnectionManager::xmppStreamBytesConnected(uint64_t serial, int64_t bytes) {
  onStreamEvent(serial, [this, bytes] {
    publish([bytes](QNXmppConnectionDelegate& d, QNXmppConnectionManager& m) { d.xmppStreamBytesConnected(m, bytes); });
  });
}

// Not held back by isForceBreakConnect_, so this count still reaches the listeners after
// disconnect(), when the disconnect event itself does not.
void QNXmppConnectionManager::xmppStreamBytesDisconnected(uint64_t serial, int64_t bytes) {
  onStreamEvent(serial, [this, bytes] {
    publish(
        [bytes](QNXmppConnectionDelegate& d, QNXmppConnectionManager& m) { d.xmppStreamBytesDisconnected(m, bytes); });
  });
}
