// Reading, element dispatch and disconnection of XMPPStream.
#include <atomic>

#include "platform/Dispatch.h"
#include "push/XMPPElementReceipt.h"
#include "push/XMPPStream.h"
#include "push/detail/StreamFlags.h"
#include "push/detail/XMPPParser.h"

using namespace push::detail;

namespace {
// Takes what the socket and the parser report and turns it into delegate events, and ends the
// connection. Received bytes are copied to the parser's queue, and the parsed elements return to
// the stream's queue, where parserDidReadElement sends them on by state and name. The next read is
// asked for only after a chunk has been parsed, so one chunk is in work at a time. An ending,
// whether asked for, caused by the parser or by the socket, normally runs through
// socketDidDisconnect and cleanUpConnection, which resets the state that belongs to one
// connection.
constexpr int64_t kByteEstimateOverhead = 132;
constexpr int64_t kDisconnectByteEstimate = 198;
constexpr double kHeaderReadTimeout = 10;
constexpr const char* kStanzasNamespace = "urn:ietf:params:xml:ns:xmpp-stanzas";

// The answer to an IQ nobody handles: "feature-not-implemented", code 501.
std::shared_ptr<XMPPElement> notImplementedAnswer(const XMPPIQ& iq) {
  auto answer = XMPPElement::elementWithName("iq");
  answer->addAttribute("type", "error");
  if (auto from = iq.element()->from()) answer->addAttribute("to", from->full());
  // The same id lets the sender match this answer to its request.
  if (auto id = iq.element()->elementID()) answer->addAttribute("id", *id);
  // The request's child is copied because the delegates' blocks may still share the received
  // element.
  if (auto child = iq.childElement()) answer->addChild(child->copy());
  auto error = XMPPElement::elementWithName("error");
  error->addAttribute("type", "cancel");
  error->addAttribute("code", "501");
  error->addChild(XMPPElement::elementWithName("feature-not-implemented", kStanzasNamespace));
  answer->addChild(error);
  return answer;
}

// Whether anyone claimed an IQ. Every delegate's block owns a share; the last
// share to go, whether its block ran or its queue dropped it unrun, decides:
// no thread waits for the delegates, and the answer goes out at most once.
class IQClaimTally {
 public:
  IQClaimTally(XMPPIQ iq, std::weak_ptr<XMPPStream> stream, std::weak_ptr<platform::DispatchQueue> streamQueue)
      : iq_(std::move(iq)), stream_(std::move(stream)), streamQueue_(std::move(streamQueue)) {}
  // A copy would have a destructor of its own and could send a second answer for the same IQ.
  IQClaimTally(const IQClaimTally&) = delete;
  IQClaimTally& operator=(const IQClaimTally&) = delete;

  // Runs on whichever thread lets go last: the answer is sent from the
  // stream's queue, so the stream never goes away on a delegate's thread.
  ~IQClaimTally() {
    // Nothing is sent if a delegate claimed the IQ or if its kind needs no response.
    if (claimed_.load() || !iq_.requiresResponse()) return;
    auto queue = streamQueue_.lock();
    if (!queue) return;
    // The IQ can be moved out because the tally is being destroyed and nobody else can reach it.
    queue->async([stream = stream_, iq = std::move(iq_)] {
      if (auto self = stream.lock()) self->sendElement(notImplementedAnswer(iq));
    });
  }

  void claim() { claimed_.store(true); }

 private:
  XMPPIQ iq_;
  // Held weakly, so a block waiting on a slow delegate queue keeps neither the stream nor its
  // queue alive.
  std::weak_ptr<XMPPStream> stream_;
  std::weak_ptr<platform::DispatchQueue> streamQueue_;
  // Atomic because delegates on different queues may claim at the same moment.
  std::atomic<bool> claimed_{false};
};

}  // namespace

// --- socket reports -----------------------------------------------------------

void XMPPStream::socketDidConnect() {
  if (config_ & kEnableBackgroundingOnSocket) (void)asyncSocket_->enableBackgroundingOnSocket();
  auto socket = asyncSocket_;
  broadcast([socket](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamSocketDidConnect(s, *socket); });
  srvResolver_.reset();
  // From here on an empty list tells socketDidDisconnect that the connection had been made. With
  // records left, a later drop would be taken for a failed attempt and the next server would be
  // tried.
  srvResults_.clear();
  if (flags_ & kFlagSecure) {
    startTLS();
  } else {
    startNegotiation();
  }
}

// Only reports. The header after TLS is sent by continueStartTLS, not from here.
void XMPPStream::socketDidSecure() {
  broadcast([](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidSecure(s); });
}

// Counts the data, reports it and hands it to the parser's queue. Without a parser the chunk is
// dropped and no further read is queued.
void XMPPStream::socketDidReadData(std::span<const uint8_t> data, long /*tag*/) {
  lastSendReceiveTime_ = nowSeconds();
  numberOfBytesReceived_ += data.size();
  // Delegates get the size plus a fixed overhead, so 100 bytes are reported as 232, while
  // numberOfBytesReceived_ grows by the plain 100.
  int64_t estimate = static_cast<int64_t>(data.size()) + kByteEstimateOverhead;
  broadcast([estimate](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamBytesRecv(s, estimate); });
  // The local reference keeps the parser alive for the queued block even if cleanUpConnection
  // resets parser_ first.
  auto parser = parser_;
  if (!parser) return;
  // The chunk is a view of the socket's read buffer, which can be freed or
  // replaced (a disconnect, a new connection) before the parser runs: the
  // parser gets its own copy. The next read is queued once it is done.
  auto chunk = std::make_shared<const base::Bytes>(data.begin(), data.end());
  std::weak_ptr<XMPPStream> weak = weak_from_this();
  auto queue = xmppQueue_;
  parserQueue_->async([parser, chunk, weak, queue] {
    parser->parseData(chunk->data(), chunk->size());
    // Posting back puts this behind the reports the parser has already posted, so queueNextRead
    // sees the state they led to. In the Securing state it is skipped, as continueStartTLS starts
    // the reading again.
    queue->async([weak] {
      auto self = weak.lock();
      if (self && self->state_ != XMPPStreamStateSecuring) self->queueNextRead();
    });
  });
}

void XMPPStream::queueNextRead() {
  // A disconnect may have run while the chunk was being parsed; then there is nothing left to read
  // into or from.
  if (state_ == XMPPStreamStateDisconnected || !asyncSocket_ || !readBuffer_) return;
  if (state_ == XMPPStreamStateOpening) {
    asyncSocket_->readData(readBuffer_, kHeaderReadTimeout, XMPPStreamTagReadStart);
  } else {
    asyncSocket_->readData(readBuffer_, -1, XMPPStreamTagReadStream);
  }
}

void XMPPStream::socketDidWriteData(long tag, size_t bytes) {
  auto wireTag = static_cast<uint16_t>(tag);
  int64_t estimate = static_cast<int64_t>(bytes) + kByteEstimateOverhead;
  broadcast([wireTag, estimate](XMPPStreamDelegate& d, XMPPStream& s) {
    d.xmppStreamDidSendElementWithTagBytesSent(s, wireTag, estimate);
  });
  lastSendReceiveTime_ = nowSeconds();
  // Receipt writes are matched by order: each finished write with this tag belongs to the oldest
  // entry in receiptWrites_.
  if (tag == XMPPStreamTagWriteReceipt && !receiptWrites_.empty()) {
    auto receipt = receiptWrites_.front();
    receiptWrites_.pop_front();
    // Removed before it is signalled, so failPendingReceipts cannot report a failure later for a
    // receipt that succeeded.
    std::erase(receipts_, receipt);
    receipt->signalSuccess();
  }
}

// Reports progress only. The byte counter and the last-activity time change when socketDidReadData
// gets the data.
void XMPPStream::socketDidReadPartialData(size_t length, long /*tag*/) {
  int64_t estimate = static_cast<int64_t>(length) + kByteEstimateOverhead;
  broadcast([estimate](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamBytesRecv(s, estimate); });
}

void XMPPStream::socketDidWritePartialData(size_t length, long tag) {
  auto wireTag = static_cast<uint16_t>(tag);
  int64_t estimate = static_cast<int64_t>(length) + kByteEstimateOverhead;
  broadcast([wireTag, estimate](XMPPStreamDelegate& d, XMPPStream& s) {
    d.xmppStreamDidSendElementWithTagBytesSent(s, wireTag, estimate);
  });
}

// While SRV records remain, a disconnect means that an attempt failed, so the next record is tried
// without cleaning up or telling the delegates of an end. Otherwise the connection is over.
void XMPPStream::socketDidDisconnect(const std::optional<base::Error>& error) {
  broadcast([](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamBytesDisConnected(s, kDisconnectByteEstimate); });
  if (!srvResults_.empty()) {
    ++srvResultsIndex_;
    if (srvResultsIndex_ < srvResults_.size()) {
      tryNextSrvResult();
      return;
    }
  }
  cleanUpConnection();
  // When the parser failed, the stream closed the socket itself, so the parser's error gives the
  // real cause and goes before the socket's. It is then cleared so that the next connection does
  // not report it.
  std::optional<base::Error> reported = parserError_ ? parserError_ : error;
  parserError_.reset();
  broadcast([reported](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidDisconnectWithError(s, reported); });
}

// Returns the stream to where connect can start again. It does not close the socket and reports
// nothing, so callers do both. parserError_ is left for socketDidDisconnect to read.
void XMPPStream::cleanUpConnection() {
  state_ = XMPPStreamStateDisconnected;
  readBuffer_.reset();
  if (parser_) parser_->clearListener();
  parser_.reset();
  // Clearing the listener does not recall reports already posted to the queue; the new serial
  // makes those stale.
  ++parserSerial_;
  myPresence_.reset();
  rootElement_.reset();
  keepAliveTimer_ = 0;
  if (srvResolver_) srvResolver_->stop();
  srvResolver_.reset();
  srvResults_.clear();
  failPendingReceipts();
  // Drops the secure, authenticated and initiator marks together, so each new connection has to
  // set its own.
  flags_ = 0;
}

void XMPPStream::failPendingReceipts() {
  for (auto& receipt : receipts_) receipt->signalFailure();
  receipts_.clear();
  receiptWrites_.clear();
}

// --- parser reports -----------------------------------------------------------

void XMPPStream::parserDidReadElement(uint64_t parserSerial, std::shared_ptr<XMPPElement> element) {
  if (parserSerial != parserSerial_ || !parser_) return;
  const std::string& name = element->name();
  // Tested before the state, so an error that arrives during authentication or binding goes to the
  // delegates and leaves the state as it is.
  if (name == "stream:error" || name == "error" || (name == "bind" && element->elementForName("error"))) {
    broadcast([element](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidReceiveError(s, element); });
    return;
  }
  bool isStanza = name == "iq" || name == "message" || name == "presence";
  // In this state the element is taken as the answer to the password request and is not passed on
  // as a stanza, even if it is an iq.
  if (state_ == XMPPStreamStateAuthenticating) {
    handleAuth1(element);
    return;
  }
  if (state_ == XMPPStreamStateBinding) {
    handleBinding(element);
    // The element that completed the bind is still a stanza for the delegates.
    if (!isStanza) return;
  }
  if (name == "iq") {
    receiveIQ(XMPPIQ::iqFromElement(element));
  } else if (name == "message") {
    auto message = XMPPMessage::messageFromElement(element);
    broadcast([message](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidReceiveMessage(s, message); });
  } else if (name == "presence") {
    auto presence = XMPPPresence::presenceFromElement(element);
    broadcast([presence](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidReceivePresence(s, presence); });
  } else if ((config_ & kP2PMode) && (name == "stream:features" || name == "features")) {
    broadcast([element](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidReceiveP2PFeatures(s, element); });
  } else {
    broadcast([element](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidReceiveError(s, element); });
  }
}

// Gives every delegate the IQ on its own queue, each block holding a share of one tally. With no
// delegates, the tally ends when this method returns, and an IQ that needs a response is answered
// as not implemented.
void XMPPStream::receiveIQ(XMPPIQ iq) {
  std::weak_ptr<XMPPStream> weak = weak_from_this();
  auto tally = std::make_shared<IQClaimTally>(iq, weak, xmppQueue_);
  for (const auto& node : multicastDelegate_.snapshot()) {
    XMPPStreamDelegate* delegate = node.delegate;
    // Weakly: a pending block must not keep its queue alive.
    std::weak_ptr<platform::DispatchQueue> weakQueue = node.queue;
    node.queue->async([weak, delegate, weakQueue, iq, tally]() mutable {
      // This block's share goes when it ends, not when the queue frees it.
      auto share = std::move(tally);
      auto self = weak.lock();
      auto queue = weakQueue.lock();
      // The delegate is a raw pointer, so it is called only if it is still registered once its
      // block runs.
      if (!self || !queue || !self->multicastDelegate_.contains(delegate, queue)) return;
      auto answer = delegate->xmppStreamDidReceiveIQ(*self, iq);
      // No value and false count alike: neither claims the IQ.
      if (answer && *answer) share->claim();
    });
  }
}

void XMPPStream::parserDidEnd(uint64_t parserSerial) {
  if (parserSerial != parserSerial_ || !parser_) return;
  // Only closes the socket; the cleanup and the event follow when the socket reports its
  // disconnect.
  if (asyncSocket_) asyncSocket_->disconnect();
}

void XMPPStream::parserDidFail(uint64_t parserSerial, base::Error error) {
  if (parserSerial != parserSerial_ || !parser_) return;
  // Stored before the socket is closed, so socketDidDisconnect can report it as the cause.
  parserError_ = std::move(error);
  if (asyncSocket_) asyncSocket_->disconnect();
}

// --- disconnecting --------------------------------------------------------------

void XMPPStream::disconnect() {
  onQueueSync([this] { disconnectOnQueue(false); });
}

void XMPPStream::disconnectAfterSending() {
  // Queued without waiting, unlike disconnect, so the caller returns before anything has been
  // closed.
  onQueueAsync([this] { disconnectOnQueue(true); });
}

void XMPPStream::disconnectOnQueue(bool afterSending) {
  if (state_ == XMPPStreamStateDisconnected) return;
  broadcast([](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamWasToldToDisconnect(s); });
  // Only a lookup is running, so no socket report will follow: the state is reset and the end
  // reported here, without an error because it was asked for.
  if (state_ == XMPPStreamStateResolvingSRV) {
    if (srvResolver_) srvResolver_->stop();
    srvResolver_.reset();
    state_ = XMPPStreamStateDisconnected;
    broadcast([](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidDisconnectWithError(s, std::nullopt); });
    return;
  }
  // With a socket, the state stays as it is until the disconnect report arrives; delegates get
  // their final event from there.
  if (!asyncSocket_) return;
  if (afterSending) {
    asyncSocket_->disconnectAfterWriting();
  } else {
    asyncSocket_->disconnect();
  }
}
