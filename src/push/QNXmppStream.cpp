/*
 * Drives one XMPPStream and its ping module, keeping their work on the stream's queue. Calls from
 * outside go through onStreamQueue, or through a blocking sync where the caller must see the work
 * finished. Callbacks come back on that queue and are passed to the weakly held delegate, mostly
 * through notify. A self-renewing timer sends the pings; it starts in initWithConfig and ends with
 * stopPing. The mutex covers just the stored config and the delegate, which other threads may
 * touch.
 */
#include "push/QNXmppStream.h"

#include "platform/Dispatch.h"
#include "push/RvPushSDKCoreParam.h"

std::shared_ptr<QNXmppStream> QNXmppStream::initWithConfig(const QNXmppStreamConfig& config,
                                                           XMPPStreamServices services) {
  // The constructor is private, so make_shared cannot be used. A shared_ptr must own the object
  // before startPing runs, since runPingTimer relies on weak_from_this.
  std::shared_ptr<QNXmppStream> made(new QNXmppStream);
  made->mConfig_ = config;
  made->mXmppStream_ = XMPPStream::init(std::move(services));
  made->queue_ = made->mXmppStream_->getXmppQueue();
  made->mXmppStream_->addDelegate(made.get(), made->queue_);
  made->mXmppStream_->setEnableBackgroundingOnSocket(true);
  made->configXmppStream(config);
  // mXmppPing_ and mStartPing_ belong to the stream's queue, so they are set up there; sync makes
  // sure the module is active before the object is returned.
  made->queue_->sync([&made] {
    made->mXmppPing_ = XMPPPing::initWithDispatchQueue(made->queue_);
    made->mXmppPing_->addDelegate(made.get(), made->queue_);
    made->mXmppPing_->activate(made->mXmppStream_);
    made->startPing();
  });
  return made;
}

QNXmppStream::~QNXmppStream() {
  // On the stream's queue, so that no callback of the stream or the ping
  // module is running into this object while it goes.
  auto teardown = [this] {
    stopPing();
    if (!mXmppStream_->isDisconnected()) mXmppStream_->disconnect();
    mXmppStream_->removeDelegate(this);
  };
  // The last reference can drop on this very queue, for example the one the ping timer's block
  // holds, and a sync from there would wait for itself.
  if (queue_->isCurrent()) {
    teardown();
  } else {
    queue_->sync(teardown);
  }
}

// Unset texts become empty strings, while an unset hostJid clears the JID. publicIp, cryptMethod
// and sKey are not passed to the stream.
void QNXmppStream::configXmppStream(const QNXmppStreamConfig& config) {
  XMPPStream& stream = *mXmppStream_;
  stream.setStrXmppVersion(config.xmppVersion().value_or(""));
  stream.setHostName(config.hostIp().value_or(""));
  stream.setHostPort(config.port());
  stream.setMyJID(config.hostJid() ? XMPPJID::jidWithString(*config.hostJid()) : std::nullopt);
  stream.setStrModel(config.platform().value_or(""));
  stream.setStrLocal(config.local().value_or(""));
  stream.setStrOS(config.os().value_or(""));
  stream.setStrConnpt(config.netType().value_or(""));
  stream.setStrHost(config.hostStr().value_or(""));
}

QNXmppStreamConfig QNXmppStream::config() const {
  std::lock_guard lock(mutex_);
  return mConfig_;
}

// Disconnects first so that the settings change after the old connection was told to stop. mutex_
// is taken only once disconnect has returned: callbacks on the queue lock it in notify, so holding
// it during the wait could deadlock.
void QNXmppStream::disconnectAndConfig(const QNXmppStreamConfig& config) {
  disconnect();
  configXmppStream(config);
  std::lock_guard lock(mutex_);
  mConfig_ = config;
}

std::optional<std::string> QNXmppStream::connectionChallenge() const {
  std::string challenge = mXmppStream_->strChallenge();
  if (challenge.empty()) return std::nullopt;
  return challenge;
}

bool QNXmppStream::isConnected() const { return mXmppStream_->isConnected(); }
bool QNXmppStream::isDisconnected() const { return mXmppStream_->isDisconnected(); }

void QNXmppStream::onStreamQueue(std::function<void()> work) {
  if (queue_->isCurrent()) {
    work();
    return;
  }
  // Queued work captures a raw this, so the block holds a weak pointer and locks it for the whole
  // run. If the object has gone by then, the work is dropped.
  std::weak_ptr<QNXmppStream> weak = weak_from_this();
  queue_->async([weak, work = std::move(work)] {
    if (auto self = weak.lock()) work();
  });
}

void QNXmppStream::connect() {
  onStreamQueue([this] {
    notify([this](QNXmppStreamDelegate& d) { d.xmppWillConnect(*this); });
    // A refused start is reported as xmppConnectionError, after xmppWillConnect has already gone
    // out; later failures arrive through the stream's own callbacks.
    if (!mXmppStream_->connect()) notify([this](QNXmppStreamDelegate& d) { d.xmppConnectionError(*this); });
  });
}

void QNXmppStream::disconnect() {
  auto work = [this] {
    if (!mXmppStream_->isDisconnected()) mXmppStream_->disconnect();
  };
  if (queue_->isCurrent()) {
    work();
  } else {
    queue_->sync(work);
  }
}

void QNXmppStream::sendMessage(std::shared_ptr<XMPPElement> element) {
  onStreamQueue([this, element = std::move(element)] { mXmppStream_->sendElement(element); });
}

void QNXmppStream::sendSleepPingFromJID(std::shared_ptr<XMPPElement> element) {
  onStreamQueue([this, element = std::move(element)] {
    // After stopPing there is no module, and the request is dropped silently.
    if (mXmppPing_) mXmppPing_->sendSleepPingFromJID(element);
  });
}

void QNXmppStream::sendWakeupPingFromJID(std::shared_ptr<XMPPElement> element) {
  onStreamQueue([this, element = std::move(element)] {
    if (mXmppPing_) mXmppPing_->sendWakeupPingFromJID(element);
  });
}

void QNXmppStream::authenticateBind(std::shared_ptr<XMPPElement> bind, base::Error* /*error*/) {
  onStreamQueue([this, bind = std::move(bind)] { mXmppStream_->authenticateBind(bind); });
}

// Ends pinging for the rest of this object's life, since only initWithConfig creates the module;
// the connection itself is left open. On return no further timed ping will be sent.
void QNXmppStream::onBecomeInactive() {
  if (queue_->isCurrent()) {
    stopPing();
  } else {
    queue_->sync([this] { stopPing(); });
  }
}

void QNXmppStream::setMXmppStreamDelegate(std::weak_ptr<QNXmppStreamDelegate> delegate) {
  std::lock_guard lock(mutex_);
  mXmppStreamDelegate_ = std::move(delegate);
}

std::shared_ptr<QNXmppStreamDelegate> QNXmppStream::mXmppStreamDelegate() const {
  std::lock_guard lock(mutex_);
  return mXmppStreamDelegate_.lock();
}

// The delegate is fetched under the lock but called after its release, so it may call
// setMXmppStreamDelegate from inside an event. The strong pointer keeps it alive until the event
// returns.
void QNXmppStream::notify(const std::function<void(QNXmppStreamDelegate&)>& event) {
  if (auto delegate = mXmppStreamDelegate()) event(*delegate);
}

// --- pinging (stream queue) ----------------------------------------------------

void QNXmppStream::startPing() {
  mStartPing_ = true;
  runPingTimer();
}

// May run twice, as when the destructor follows onBecomeInactive; the second call stops at the
// null check. A timer already armed is not cancelled: it fires, finds mStartPing_ false and does
// not renew itself.
void QNXmppStream::stopPing() {
  mStartPing_ = false;
  if (!mXmppPing_) return;
  mXmppPing_->deactivate();
  mXmppPing_->removeDelegate(this);
  mXmppPing_.reset();
}

// Arms a single shot that re-arms itself, holding the object weakly so that a pending timer does
// not keep it alive. Ticks count from creation, not from connecting: a stream connected 290 s
// after creation is first pinged about 10 s later.
void QNXmppStream::runPingTimer() {
  std::weak_ptr<QNXmppStream> weak = weak_from_this();
  queue_->after(kPingInterval, [weak] {
    auto self = weak.lock();
    if (!self || !self->mStartPing_) return;
    if (self->mXmppPing_ && self->mXmppStream_->isConnected()) {
      auto from = XMPPJID::jidWithString(self->config().hostJid().value_or(""));
      auto to = XMPPJID::jidWithString(RvPushSDKCoreParam::getXMPPDomain());
      if (from && to) self->mXmppPing_->sendPingFromJIDToJID(*from, *to);
    }
    // Checked again because a call made on this queue during the send may have run stopPing. A
    // tick that finds the stream unconnected still renews the timer.
    if (self->mStartPing_) self->runPingTimer();
  });
}

// --- events of the stream and the ping module (stream queue) ------------------

void QNXmppStream::xmppStreamDidConnect(XMPPStream&) {
  notify([this](QNXmppStreamDelegate& d) { d.xmppDidConnect(*this); });
}

void QNXmppStream::xmppStreamDidDisconnectWithError(XMPPStream&, const std::optional<base::Error>& error) {
  notify([this, &error](QNXmppStreamDelegate& d) { d.xmppDidDisconnectWithError(*this, error); });
}

void QNXmppStream::xmppStreamDidAuthenticate(XMPPStream&) {
  notify([this](QNXmppStreamDelegate& d) { d.xmppStreamDidAuthenticate(*this); });
}

void QNXmppStream::xmppStreamDidReceivePresence(XMPPStream&, const XMPPPresence&) {
  notify([this](QNXmppStreamDelegate& d) { d.xmppDidReceivePresence(*this); });
}

// Needs an answer, so it bypasses notify; without a delegate the IQ counts as not handled.
std::optional<bool> QNXmppStream::xmppStreamDidReceiveIQ(XMPPStream&, const XMPPIQ& iq) {
  auto delegate = mXmppStreamDelegate();
  return delegate ? delegate->didReceiveIQIq(*this, iq) : false;
}

void QNXmppStream::xmppStreamDidReceiveError(XMPPStream&, const std::shared_ptr<XMPPElement>& error) {
  notify([this, &error](QNXmppStreamDelegate& d) { d.didReceiveErrorError(*this, error); });
}

void QNXmppStream::xmppStreamDidReceiveMessage(XMPPStream&, const XMPPMessage& message) {
  notify([this, &message](QNXmppStreamDelegate& d) { d.didReceiveMessageMessage(*this, message); });
}

void QNXmppStream::xmppStreamDidSendElementWithTagBytesSent(XMPPStream&, uint16_t, int64_t bytes) {
  notify([this, bytes](QNXmppStreamDelegate& d) { d.xmppStreamBytesSent(*this, bytes); });
}

void QNXmppStream::xmppStreamBytesRecv(XMPPStream&, int64_t bytes) {
  notify([this, bytes](QNXmppStreamDelegate& d) { d.xmppStreamBytesRecv(*this, bytes); });
}

void QNXmppStream::xmppStreamBytesConnected(XMPPStream&, int64_t bytes) {
  notify([this, bytes](QNXmppStreamDelegate& d) { d.xmppStreamBytesConnected(*this, bytes); });
}

void QNXmppStream::xmppStreamBytesDisConnected(XMPPStream&, int64_t bytes) {
  notify([this, bytes](QNXmppStreamDelegate& d) { d.xmppStreamBytesDisconnected(*this, bytes); });
}

// Only reports the missing pong; closing the connection is left to the delegate.
void QNXmppStream::xmppPingDidNotReceivePongDueToTimeout(XMPPPing&, const std::string&, double) {
  notify([this](QNXmppStreamDelegate& d) { d.xmppDidNotReceivePong(*this); });
}
