/*
 * Builds a push stream, guards its state and ties its helper thread to it. The factories first put
 * the object under a shared_ptr, then create the socket listener and start the utility queue,
 * because those steps need a shared handle to the stream. After that, getters and setters reach
 * most fields through onQueueSync and onQueueAsync, while a few fields use a mutex and flags_ is
 * atomic. Events go out through broadcast, and the destructor detaches the socket and parser
 * before it fails the receipts left over.
 */
#include "push/XMPPStream.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>

#include "base/NotificationCenter.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/net/AsioSocket.h"
#include "push/XMPPElementReceipt.h"
#include "push/XMPPModule.h"
#include "push/detail/StreamFlags.h"
#include "push/detail/StreamSocketListener.h"
#include "push/detail/XMPPParser.h"

using namespace push::detail;

XMPPStream::XMPPStream(XMPPStreamServices services) : services_(std::move(services)) {
  // An empty factory is filled in here, so later code can call either one without testing it, and
  // a caller may replace just one of them.
  if (!services_.socketFactory) services_.socketFactory = [] { return platform::AsioSocket::create(); };
  if (!services_.srvResolverFactory) {
    services_.srvResolverFactory = [] { return std::make_shared<platform::SystemSrvResolver>(); };
  }
  commonInit();
}

void XMPPStream::commonInit() {
  xmppQueue_ = platform::DispatchQueue::create("xmppStreamQueue");
  parserQueue_ = platform::DispatchQueue::create("xmppParserQueue");
  state_ = XMPPStreamStateDisconnected;
  hostPort_ = 5222;
  keepAliveInterval_ = 120;
}

std::shared_ptr<XMPPStream> XMPPStream::init(XMPPStreamServices services) {
  // The shared_ptr has to own the object before the next steps: the listener is built from it, and
  // startUtilityThread calls weak_from_this, which gives an empty pointer inside the constructor.
  std::shared_ptr<XMPPStream> stream(new XMPPStream(std::move(services)));
  stream->socketListener_ = std::make_shared<push::detail::StreamSocketListener>(stream);
  stream->asyncSocket_ = stream->services_.socketFactory();
  stream->asyncSocket_->setDelegate(stream->socketListener_, stream->xmppQueue_);
  stream->startUtilityThread();
  return stream;
}

std::shared_ptr<XMPPStream> XMPPStream::initP2PFrom(const XMPPJID& myJID, XMPPStreamServices services) {
  std::shared_ptr<XMPPStream> stream(new XMPPStream(std::move(services)));
  stream->socketListener_ = std::make_shared<push::detail::StreamSocketListener>(stream);
  stream->myJID_ = myJID;
  stream->config_ = kP2PMode;
  stream->startUtilityThread();
  return stream;
}

std::shared_ptr<XMPPStream> XMPPStream::initWithFacebookAppId(const std::string& appId, XMPPStreamServices services) {
  auto stream = init(std::move(services));
  stream->appId_ = appId;
  // The fields are written directly, without a hop to the queue, because no caller holds the
  // stream yet. The port stays at the 5222 set by commonInit.
  stream->myJID_ = XMPPJID::jidWithString(stream->services_.facebookChatDomain);
  stream->hostName_ = stream->services_.facebookChatDomain;
  return stream;
}

XMPPStream::~XMPPStream() {
  // No event is sent: the socket and parser lose their delegate first.
  if (asyncSocket_) {
    asyncSocket_->setDelegate({}, nullptr);
    asyncSocket_->disconnect();
  }
  if (parser_) parser_->clearListener();
  keepAliveTimer_ = 0;
  for (auto& receipt : receipts_) receipt->signalFailure();
  receipts_.clear();
  if (xmppUtilityThread_) xmppThreadStop(xmppUtilityThread_);
}

// --- queues and delegates ---------------------------------------------------

void XMPPStream::onQueueSync(const std::function<void()>& work) const {
  // A sync call onto the serial queue from work already running on it would wait for itself for
  // ever, so nested getters run directly. From elsewhere the caller blocks, so the stream queue
  // must not be waiting on that caller at the time.
  if (xmppQueue_->isCurrent()) {
    work();
  } else {
    xmppQueue_->sync(work);
  }
}

void XMPPStream::onQueueAsync(std::function<void()> work) {
  if (xmppQueue_->isCurrent()) {
    work();
  } else {
    std::weak_ptr<XMPPStream> weak = weak_from_this();
    // The setters' lambdas capture a raw this. Locking the weak pointer first keeps the stream
    // alive while such work runs, and drops the work if the stream has already been destroyed.
    xmppQueue_->async([weak, work = std::move(work)] {
      if (auto self = weak.lock()) work();
    });
  }
}

void XMPPStream::broadcast(std::function<void(XMPPStreamDelegate&, XMPPStream&)> event) {
  // Delegates run on their own queues, possibly after the stream is gone; the event is then
  // skipped. While one runs, self keeps the stream reference handed to it valid.
  std::weak_ptr<XMPPStream> weak = weak_from_this();
  multicastDelegate_.invoke([weak, event = std::move(event)](XMPPStreamDelegate& delegate) {
    if (auto self = weak.lock()) event(delegate, *self);
  });
}

void XMPPStream::addDelegate(XMPPStreamDelegate* delegate, std::shared_ptr<platform::DispatchQueue> queue) {
  onQueueAsync([this, delegate, queue = std::move(queue)] { multicastDelegate_.addDelegate(delegate, queue); });
}

void XMPPStream::removeDelegate(XMPPStreamDelegate* delegate, const std::shared_ptr<platform::DispatchQueue>& queue) {
  // Removal waits where adding does not: the caller may be about to destroy the delegate, which is
  // passed as a raw pointer, so it has to be out of the list before this returns.
  onQueueSync([&] { multicastDelegate_.removeDelegate(delegate, queue); });
}

void XMPPStream::removeDelegate(XMPPStreamDelegate* delegate) {
  onQueueSync([&] { multicastDelegate_.removeDelegate(delegate); });
}

// --- properties -------------------------------------------------------------

#define XMPP_TEXT_PROPERTY(Getter, Setter, field)                      \
  std::string XMPPStream::Getter() const {                             \
    std::string value;                                                 \
    onQueueSync([&] { value = field; });                               \
    return value;                                                      \
  }                                                                    \
  void XMPPStream::Setter(std::string value) {                         \
    onQueueAsync([this, value = std::move(value)] { field = value; }); \
  }

// Each line expands to a getter that waits and a setter that does not. A thread that sets a value
// and then reads it still gets the new one, because the queue runs the write before the later
// read.
XMPP_TEXT_PROPERTY(strModel, setStrModel, strModel_)
XMPP_TEXT_PROPERTY(strLocal, setStrLocal, strLocal_)
XMPP_TEXT_PROPERTY(strOS, setStrOS, strOS_)
XMPP_TEXT_PROPERTY(strHost, setStrHost, strHost_)
XMPP_TEXT_PROPERTY(strConnpt, setStrConnpt, strConnpt_)
XMPP_TEXT_PROPERTY(appId, setAppId, appId_)
XMPP_TEXT_PROPERTY(hostName, setHostName, hostName_)
#undef XMPP_TEXT_PROPERTY

uint16_t XMPPStream::hostPort() const {
  uint16_t port = 0;
  onQueueSync([&] { port = hostPort_; });
  return port;
}

void XMPPStream::setHostPort(uint16_t port) {
  onQueueAsync([this, port] { hostPort_ = port; });
}

std::optional<XMPPJID> XMPPStream::myJID() const {
  std::optional<XMPPJID> jid;
  onQueueSync([&] { jid = myJID_; });
  return jid;
}

void XMPPStream::setMyJID(std::optional<XMPPJID> jid) {
  onQueueAsync([this, jid = std::move(jid)] {
    myJID_ = jid;
    base::NotificationCenter::defaultCenter().postNotificationName(kXMPPStreamDidChangeMyJIDNotification);
  });
}

std::optional<XMPPJID> XMPPStream::remoteJID() const {
  std::optional<XMPPJID> jid;
  onQueueSync([&] { jid = remoteJID_; });
  return jid;
}

std::optional<XMPPPresence> XMPPStream::myPresence() const {
  std::optional<XMPPPresence> presence;
  // Copying the presence copies only its handle, so the caller and the stream share one element;
  // unlike rootElement, this gives no separate snapshot.
  onQueueSync([&] { presence = myPresence_; });
  return presence;
}

std::shared_ptr<XMPPElement> XMPPStream::rootElement() const {
  if (xmppQueue_->isCurrent()) return rootElement_;
  std::shared_ptr<XMPPElement> copy;
  // The copy is made on the stream queue because the live tree belongs to it; a caller elsewhere
  // then reads a tree that the stream no longer touches.
  xmppQueue_->sync([&] { copy = rootElement_ ? rootElement_->copy() : nullptr; });
  return copy;
}

float XMPPStream::serverXmppStreamVersionNumber() const {
  float version = 0;
  onQueueSync([&] {
    if (!rootElement_) return;
    // strtof reads "1.0" as 1 and gives 0 for text that is no number, so 0 covers a missing root,
    // a missing version and an unreadable one.
    if (auto text = rootElement_->attributeStringValueForName("version")) version = std::strtof(text->c_str(), nullptr);
  });
  return version;
}

double XMPPStream::keepAliveInterval() const {
  double interval = 0;
  onQueueSync([&] { interval = keepAliveInterval_; });
  return interval;
}

void XMPPStream::setKeepAliveInterval(double interval) {
  onQueueAsync([this, interval] {
    if (interval == keepAliveInterval_) return;
    // Positive values under 20 are raised, so 5 is stored as 20, while 0 and negative values are
    // stored unchanged. The timer is set up afterwards so that it sees the new interval.
    keepAliveInterval_ = interval > 0 && interval < 20 ? 20 : interval;
    setupKeepAliveTimer();
  });
}

uint64_t XMPPStream::numberOfBytesSent() const {
  uint64_t count = 0;
  onQueueSync([&] { count = numberOfBytesSent_; });
  return count;
}

uint64_t XMPPStream::numberOfBytesReceived() const {
  uint64_t count = 0;
  onQueueSync([&] { count = numberOfBytesReceived_; });
  return count;
}

bool XMPPStream::resetByteCountPerConnection() const {
  bool flag = false;
  onQueueSync([&] { flag = config_ & kResetByteCountPerConnection; });
  return flag;
}

void XMPPStream::setResetByteCountPerConnection(bool flag) {
  onQueueAsync([this, flag] {
    config_ = flag ? config_ | kResetByteCountPerConnection : config_ & ~kResetByteCountPerConnection;
  });
}

bool XMPPStream::enableBackgroundingOnSocket() const {
  bool flag = false;
  onQueueSync([&] { flag = config_ & kEnableBackgroundingOnSocket; });
  return flag;
}

void XMPPStream::setEnableBackgroundingOnSocket(bool flag) {
  onQueueAsync([this, flag] {
    config_ = flag ? config_ | kEnableBackgroundingOnSocket : config_ & ~kEnableBackgroundingOnSocket;
  });
}

bool XMPPStream::isP2P() const {
  bool flag = false;
  onQueueSync([&] { flag = config_ & kP2PMode; });
  return flag;
}

bool XMPPStream::isP2PInitiator() const {
  bool flag = false;
  // The lowest bit of flags_ tells the P2P roles apart: with kP2PMode set, 1 is the initiator and
  // 0 the recipient. Outside P2P both queries give false.
  onQueueSync([&] { flag = (config_ & kP2PMode) && (flags_ & 1); });
  return flag;
}

bool XMPPStream::isP2PRecipient() const {
  bool flag = false;
  onQueueSync([&] { flag = (config_ & kP2PMode) && !(flags_ & 1); });
  return flag;
}

bool XMPPStream::isSecure() const {
  bool flag = false;
  onQueueSync([&] { flag = flags_ & kFlagSecure; });
  return flag;
}

bool XMPPStream::isAuthenticated() const {
  bool flag = false;
  onQueueSync([&] { flag = flags_ & kFlagAuthenticated; });
  return flag;
}

void XMPPStream::setIsAuthenticated(bool flag) {
  onQueueAsync([this, flag] {
    if (flag) {
      flags_ |= kFlagAuthenticated;
    } else {
      flags_ &= static_cast<uint8_t>(~kFlagAuthenticated);
    }
  });
}

bool XMPPStream::didStartNegotiation() const { return flags_ & kFlagDidStartNegotiation; }

void XMPPStream::setDidStartNegotiation(bool flag) {
  if (flag) {
    flags_ |= kFlagDidStartNegotiation;
  } else {
    flags_ &= static_cast<uint8_t>(~kFlagDidStartNegotiation);
  }
}

bool XMPPStream::isDisconnected() const { return state() == XMPPStreamStateDisconnected; }

bool XMPPStream::isConnected() const { return state() == XMPPStreamStateConnected; }

XMPPStreamState XMPPStream::state() const {
  XMPPStreamState s = XMPPStreamStateDisconnected;
  onQueueSync([&] { s = state_; });
  return s;
}

std::shared_ptr<void> XMPPStream::tag() const {
  std::lock_guard lock(plainMutex_);
  return tag_;
}

void XMPPStream::setTag(std::shared_ptr<void> tag) {
  std::lock_guard lock(plainMutex_);
  tag_ = std::move(tag);
}

std::string XMPPStream::strChallenge() const {
  std::lock_guard lock(plainMutex_);
  return strChallenge_;
}

void XMPPStream::setStrChallenge(std::string value) {
  std::lock_guard lock(plainMutex_);
  strChallenge_ = std::move(value);
}

std::string XMPPStream::strXmppVersion() const {
  std::lock_guard lock(plainMutex_);
  return strXmppVersion_;
}

void XMPPStream::setStrXmppVersion(std::string value) {
  std::lock_guard lock(plainMutex_);
  strXmppVersion_ = std::move(value);
}

double XMPPStream::nowSeconds() const { return platform::Clock::current().now().secondsSince1970; }

// --- UUIDs and the utility thread --------------------------------------------

std::string XMPPStream::generateUUID() {
  unsigned char bytes[16];
  // Ids must not repeat or be predictable, so a failed random generator ends the process instead
  // of returning an id made from unset bytes.
  if (RAND_bytes(bytes, sizeof bytes) != 1) std::abort();
  // Version 4 layout: the high half of byte 6 becomes 4, so 0xAB turns into 0x4B, and the top two
  // bits of byte 8 become 10, so 0xFF turns into 0xBF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

void XMPPStream::startUtilityThread() {
  xmppUtilityThread_ = platform::DispatchQueue::create("xmppUtilityThread");
  std::weak_ptr<XMPPStream> weak = weak_from_this();
  // Both captures are weak so that the queued task keeps neither the stream nor its own queue
  // alive.
  std::weak_ptr<platform::DispatchQueue> thread = xmppUtilityThread_;
  xmppUtilityThread_->async([weak, thread] { xmppThreadMain(weak, thread); });
}

void XMPPStream::xmppThreadMain(const std::weak_ptr<XMPPStream>& stream,
                                const std::weak_ptr<platform::DispatchQueue>& thread) {
  // The thread's run loop is its serial queue, which needs no idle source to
  // keep running: the body only hands it to the stream.
  auto self = stream.lock();
  auto runLoop = thread.lock();
  if (self && runLoop) self->setXmppUtilityRunLoop(runLoop);
}

void XMPPStream::xmppThreadStop(std::shared_ptr<platform::DispatchQueue> thread) {
  // Drops the thread's own handle on the thread itself, so it ends once the
  // stream's handles are gone too, without anyone waiting for it.
  auto* queue = thread.get();
  queue->async([thread = std::move(thread)]() mutable { thread.reset(); });
}

std::shared_ptr<platform::DispatchQueue> XMPPStream::xmppUtilityThread() const { return xmppUtilityThread_; }

std::shared_ptr<platform::DispatchQueue> XMPPStream::xmppUtilityRunLoop() const {
  std::shared_ptr<platform::DispatchQueue> runLoop;
  onQueueSync([&] { runLoop = xmppUtilityRunLoop_; });
  return runLoop;
}

void XMPPStream::setXmppUtilityRunLoop(std::shared_ptr<platform::DispatchQueue> runLoop) {
  std::weak_ptr<XMPPStream> weak = weak_from_this();
  // Always posted, even from the stream queue, unlike the setters built on onQueueAsync. The test
  // keeps the first handle stored and ignores later ones.
  xmppQueue_->async([weak, runLoop = std::move(runLoop)] {
    auto self = weak.lock();
    if (self && !self->xmppUtilityRunLoop_) self->xmppUtilityRunLoop_ = runLoop;
  });
}
