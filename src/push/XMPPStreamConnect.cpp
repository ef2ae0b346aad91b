// Connecting and the opening negotiation of XMPPStream.
#include "platform/Dispatch.h"
#include "push/XMPPStream.h"
#include "push/detail/StreamFlags.h"
#include "push/detail/StreamSocketListener.h"
#include "push/detail/XMPPParser.h"

using namespace push::detail;

namespace {
// Opens a connection and takes it through the stream header to the point where authentication can
// begin. A client stream connects to a known host or to the records of an SRV lookup, while a P2P
// stream dials an address or takes over an accepted socket. Once there is a connection,
// startNegotiation writes the header and starts the first read, with startTLS run before it on a
// secure stream. Parser reports come back to the stream's queue, where parserDidReadRoot decides
// how the stream goes on. state_ guards the order of these steps, and most of them must run on
// xmppQueue_.
constexpr double kHeaderReadTimeout = 10;
constexpr double kSrvLookupTimeout = 30;
constexpr size_t kReadBufferBytes = 512;
// A fixed figure handed to xmppStreamBytesConnected for each attempt; it is not measured and is
// not added to the byte counters.
constexpr int64_t kConnectByteEstimate = 214;
constexpr const char* kStreamsNamespace = "http://etherx.jabber.org/streams";
}  // namespace

// True means that an attempt or an SRV lookup has started, not that the stream is connected. Later
// success or failure reaches the caller through the delegates.
bool XMPPStream::connect(base::Error* error) {
  bool started = false;
  onQueueSync([&] { started = connectOnQueue(error); });
  return started;
}

bool XMPPStream::oldSchoolSecureConnect(base::Error* error) {
  bool started = false;
  onQueueSync([&] {
    started = connectOnQueue(error);
    // Set in the same queue block that starts the attempt, so socketDidConnect finds it and goes
    // to startTLS instead of sending the header in clear text. A failed start leaves the flag
    // alone.
    if (started) flags_ |= kFlagSecure;
  });
  return started;
}

// Must run on the stream's queue. It takes one of two routes: with a host name it connects at
// once, without one it looks up the SRV records of the JID's domain and returns true while that
// lookup is still running.
bool XMPPStream::connectOnQueue(base::Error* error) {
  auto fail = [&](long code, const char* message) {
    if (error) *error = streamError(code, message);
    return false;
  };
  if (state_ != XMPPStreamStateDisconnected) {
    return fail(XMPPStreamErrorWrongState, "Attempting to connect while already connected or connecting.");
  }
  if (config_ & kP2PMode) {
    return fail(XMPPStreamErrorWrongMode,
                "P2P streams must use either connectTo:withAddress: or connectP2PWithSocket:.");
  }
  if (!myJID_) return fail(XMPPStreamErrorMissingProperty, "You must set myJID before calling connect.");

  broadcast([](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamWillConnect(s); });
  // For this one domain the domain itself serves as the host, which skips the SRV lookup below.
  // The name is stored, so later connects skip it too.
  if (hostName_.empty() && myJID_->domain() == services_.facebookChatDomain) hostName_ = myJID_->domain();

  if (!hostName_.empty()) {
    state_ = XMPPStreamStateConnecting;
    auto status = connectionAttempt(hostName_, hostPort_);
    if (!status.ok()) {
      // The state must go back, or the next connect would be refused as already connecting.
      state_ = XMPPStreamStateDisconnected;
      if (error) *error = status.error();
      return false;
    }
    return true;
  }

  // disconnectOnQueue treats this state separately, because there is no socket connection to close
  // yet.
  state_ = XMPPStreamStateResolvingSRV;
  srvResolver_.reset();
  auto resolver = services_.srvResolverFactory();
  srvResolver_ = resolver;
  // Results and index start afresh, so a failed lookup leaves an empty list and not the records of
  // an earlier connect.
  srvResults_.clear();
  srvResultsIndex_ = 0;
  std::weak_ptr<XMPPStream> weak = weak_from_this();
  // The raw pointer serves only as an identity to compare in srvResolverDidResolve and is never
  // dereferenced. The weak pointer lets the stream go away while the lookup runs.
  const platform::SrvResolver* raw = resolver.get();
  resolver->startWithSrvName(platform::SrvResolver::srvNameFromXMPPDomain(myJID_->domain()), kSrvLookupTimeout,
                             xmppQueue_, [weak, raw](base::Result<std::vector<platform::SrvRecord>> result) {
                               if (auto self = weak.lock()) self->srvResolverDidResolve(raw, std::move(result));
                             });
  return true;
}

// Starts one attempt on the existing socket. The counters are reset only if the attempt started
// and the per-connection option is set, while the connect estimate is reported in either case.
base::Status XMPPStream::connectionAttempt(const std::string& host, uint16_t port) {
  auto status = asyncSocket_->connectToHost(host, port);
  if (status.ok() && (config_ & kResetByteCountPerConnection)) {
    numberOfBytesSent_ = 0;
    numberOfBytesReceived_ = 0;
  }
  broadcast([](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamBytesConnected(s, kConnectByteEstimate); });
  return status;
}

void XMPPStream::srvResolverDidResolve(const platform::SrvResolver* resolver,
                                       base::Result<std::vector<platform::SrvRecord>> records) {
  // Drops a late answer from a lookup that was stopped or replaced; acting on it would start a
  // connection after a disconnect.
  if (!srvResolver_ || resolver != srvResolver_.get()) return;
  // A failed lookup is not reported as an error. The list stays empty and tryNextSrvResult goes
  // straight to the domain itself.
  if (records.ok()) {
    srvResults_ = records.value();
    srvResultsIndex_ = 0;
  }
  state_ = XMPPStreamStateConnecting;
  tryNextSrvResult();
}

// srvResultsIndex_ names the record being tried. The loop skips records whose attempt is refused
// at once; an attempt that fails later comes back through socketDidDisconnect, which moves the
// index on first. With three records, if the first is refused at once and the second drops before
// connecting, the index goes 0, 1, 2 and the third is tried.
void XMPPStream::tryNextSrvResult() {
  while (srvResultsIndex_ < srvResults_.size()) {
    const auto& record = srvResults_[srvResultsIndex_];
    if (connectionAttempt(record.target, record.port).ok()) return;
    ++srvResultsIndex_;
  }
  // The fallback always uses the standard client port.
  auto status = connectionAttempt(myJID_ ? myJID_->domain() : std::string(), 5222);
  if (status.ok()) return;
  // No attempt has started, so the state is reset and the failure reported here and not in
  // socketDidDisconnect.
  state_ = XMPPStreamStateDisconnected;
  srvResolver_.reset();
  srvResults_.clear();
  std::optional<base::Error> error = status.error();
  broadcast([error](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidDisconnectWithError(s, error); });
}

// The dialling side of a P2P stream. It needs P2P mode and a disconnected stream, and it makes a
// new socket for the attempt. Negotiation starts only when the socket reports its connection.
bool XMPPStream::connectToWithAddress(const XMPPJID& remoteJID, const platform::SocketAddress& address,
                                      base::Error* error) {
  bool started = false;
  onQueueSync([&] {
    if (state_ != XMPPStreamStateDisconnected) {
      if (error) {
        *error = streamError(XMPPStreamErrorWrongState, "Attempting to connect while already connected or connecting.");
      }
      return;
    }
    if (!(config_ & kP2PMode)) {
      if (error) *error = streamError(XMPPStreamErrorWrongMode, "Non P2P streams must use the connect: method");
      return;
    }
    // Marks this side as the one that dialled. parserDidReadRoot then neither takes the remote JID
    // from the peer's header nor sends stream features.
    flags_ |= kFlagP2PInitiator;
    remoteJID_ = remoteJID;
    broadcast([](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamWillConnect(s); });
    state_ = XMPPStreamStateConnecting;
    asyncSocket_ = services_.socketFactory();
    asyncSocket_->setDelegate(socketListener_, xmppQueue_);
    auto status = asyncSocket_->connectToAddress(address);
    broadcast([](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamBytesConnected(s, kConnectByteEstimate); });
    if (!status.ok()) {
      state_ = XMPPStreamStateDisconnected;
      if (error) *error = status.error();
      return;
    }
    if (config_ & kResetByteCountPerConnection) {
      numberOfBytesSent_ = 0;
      numberOfBytesReceived_ = 0;
    }
    started = true;
  });
  return started;
}

// The accepting side of a P2P stream. The socket is already connected, so this method does what
// socketDidConnect would do: it reports the socket and starts the negotiation itself. The stream
// keeps the shared socket and becomes its delegate.
bool XMPPStream::connectP2PWithSocket(std::shared_ptr<platform::AsyncSocket> acceptedSocket, base::Error* error) {
  bool started = false;
  onQueueSync([&] {
    if (state_ != XMPPStreamStateDisconnected) {
      if (error) {
        *error = streamError(XMPPStreamErrorWrongState, "Attempting to connect while already connected or connecting.");
      }
      return;
    }
    if (!(config_ & kP2PMode)) {
      if (error) *error = streamError(XMPPStreamErrorWrongMode, "Non P2P streams must use the connect: method");
      return;
    }
    if (!acceptedSocket) {
      if (error) *error = streamError(XMPPStreamErrorNilParameter, "Parameter acceptedSocket is nil.");
      return;
    }
    // Clears only the initiator bit. The ~ operator widens its operand to int, so the cast brings
    // the mask back to eight bits.
    flags_ &= static_cast<uint8_t>(~kFlagP2PInitiator);
    asyncSocket_ = std::move(acceptedSocket);
    asyncSocket_->setDelegate(socketListener_, xmppQueue_);
    // The lambda holds its own reference, so the socket stays alive for the delegates even if the
    // stream replaces asyncSocket_ meanwhile.
    auto socket = asyncSocket_;
    broadcast([socket](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamSocketDidConnect(s, *socket); });
    state_ = XMPPStreamStateConnecting;
    if (config_ & kResetByteCountPerConnection) {
      numberOfBytesSent_ = 0;
      numberOfBytesReceived_ = 0;
    }
    broadcast([](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamBytesConnected(s, kConnectByteEstimate); });
    startNegotiation();
    started = true;
  });
  return started;
}

// Matches secureConnection, which refuses every request. TLS is started only from
// socketDidConnect, on a stream whose secure flag is set.
bool XMPPStream::supportsStartTLS() const { return false; }

bool XMPPStream::supportsInBandRegistration() const { return false; }

// Never starts TLS and always returns false. It enters the queue only to pick the error that fits
// the current state, and does nothing more when error is null.
bool XMPPStream::secureConnection(base::Error* error) {
  onQueueSync([&] {
    if (!error) return;
    *error = state_ != XMPPStreamStateConnected
                 ? streamError(XMPPStreamErrorWrongState, "Please wait until the stream is connected.")
                 : streamError(XMPPStreamErrorUnsupported, "The server does not support startTLS.");
  });
  return false;
}

// Always returns false and ignores the password. The errors are ranked: wrong state first, then a
// missing JID, then the missing support.
bool XMPPStream::registerWithPassword(const std::string& /*password*/, base::Error* error) {
  onQueueSync([&] {
    if (!error) return;
    if (state_ != XMPPStreamStateConnected) {
      *error = streamError(XMPPStreamErrorWrongState, "Please wait until the stream is connected.");
    } else if (!myJID_) {
      *error =
          streamError(XMPPStreamErrorMissingProperty, "You must set myJID before calling registerWithPassword:error:.");
    } else {
      *error = streamError(XMPPStreamErrorUnsupported, "The server does not support in band registration.");
    }
  });
  return false;
}

// --- the opening negotiation -------------------------------------------------

void XMPPStream::startNegotiation() {
  // Must come before the first read: it makes sure a parser exists and sets the Opening state,
  // which makes queueNextRead keep using the header timeout until the root element has arrived.
  sendOpeningNegotiation();
  broadcast([](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidStartNegotiation(s); });
  // One buffer serves all reads of a connection. cleanUpConnection drops it, and queueNextRead
  // stops when it is gone.
  if (!readBuffer_) readBuffer_ = std::make_shared<base::Bytes>(kReadBufferBytes);
  asyncSocket_->readData(readBuffer_, kHeaderReadTimeout, XMPPStreamTagReadStart);
}

// Replaces the parser and gives it a new serial. Its callbacks do not touch the stream directly;
// they post to the stream's queue with the serial they were made with. If the serial goes from 4
// to 5, an element still waiting with 4 is dropped by the parserDid... methods.
void XMPPStream::newParser() {
  if (parser_) parser_->clearListener();
  uint64_t serial = ++parserSerial_;
  std::weak_ptr<XMPPStream> weak = weak_from_this();
  auto queue = xmppQueue_;
  // Moves a parser report to the stream's queue. Only a weak pointer to the stream is held, so a
  // parser with pending reports does not keep the stream alive.
  auto post = [weak, queue](std::function<void(XMPPStream&)> report) {
    queue->async([weak, report = std::move(report)] {
      if (auto self = weak.lock()) report(*self);
    });
  };
  XMPPParser::Listener listener;
  listener.onRoot = [post, serial](std::shared_ptr<XMPPElement> root) {
    post([serial, root](XMPPStream& s) { s.parserDidReadRoot(serial, root); });
  };
  listener.onElement = [post, serial](std::shared_ptr<XMPPElement> element) {
    post([serial, element](XMPPStream& s) { s.parserDidReadElement(serial, element); });
  };
  listener.onEnd = [post, serial] { post([serial](XMPPStream& s) { s.parserDidEnd(serial); }); };
  listener.onError = [post, serial](base::Error error) {
    post([serial, error](XMPPStream& s) { s.parserDidFail(serial, error); });
  };
  parser_ = std::make_shared<XMPPParser>(std::move(listener));
}

// Returns an opening tag without its end tag, because the root element stays open as long as the
// stream lasts. Empty settings are left out entirely, and "to" prefers the JID's domain over the
// host name.
std::string XMPPStream::pushOpeningHeader() const {
  std::string header = "<stream:stream";
  onQueueSync([&] {
    auto attribute = [&](const char* name, const std::string& value) {
      // Values are escaped: the host comes from the resolver's list.
      header += std::string(" ") + name + "='" + xmlEscape(value) + "'";
    };
    attribute("xmlns:stream", "qn");
    attribute("xmlns", "qn");
    if (myJID_) {
      attribute("to", myJID_->domain());
    } else if (!hostName_.empty()) {
      attribute("to", hostName_);
    }
    if (!strModel_.empty()) attribute("model", strModel_);
    if (!strLocal_.empty()) attribute("locale", strLocal_);
    if (!strOS_.empty()) attribute("os", strOS_);
    std::string version = strXmppVersion();
    if (!version.empty()) attribute("version", version);
    if (!strConnpt_.empty()) attribute("connpt", strConnpt_);
    if (!strHost_.empty()) attribute("host", strHost_);
  });
  return header + ">";
}

std::string XMPPStream::p2pOpeningHeader() const {
  std::string header =
      "<stream:stream xmlns='jabber:client' xmlns:stream='" + std::string(kStreamsNamespace) + "' version='1.0'";
  onQueueSync([&] {
    if (myJID_) header += " from='" + xmlEscape(myJID_->bare()) + "'";
    if (remoteJID_) header += " to='" + xmlEscape(remoteJID_->bare()) + "'";
  });
  return header + ">";
}

// The existing parser is kept only in the Connecting state. After TLS the state is Securing, so a
// new parser is made: the peer starts a new XML document, which the old one would see as a second
// root.
void XMPPStream::sendOpeningNegotiation() {
  if (state_ != XMPPStreamStateConnecting || !parser_) newParser();
  std::string header = (config_ & kP2PMode) ? p2pOpeningHeader() : pushOpeningHeader();
  writeText(header, XMPPStreamTagWriteStart);
  state_ = XMPPStreamStateOpening;
}

void XMPPStream::parserDidReadRoot(uint64_t parserSerial, std::shared_ptr<XMPPElement> root) {
  // Drops a report from a parser that has been replaced or cleaned up since the report was posted.
  if (parserSerial != parserSerial_ || !parser_) return;
  rootElement_ = root;
  // Peers need no challenge or bind, so the header alone makes a P2P stream Connected. Only the
  // accepting side learns the remote JID here and sends features.
  if (config_ & kP2PMode) {
    state_ = XMPPStreamStateConnected;
    if (!(flags_ & kFlagP2PInitiator)) {
      if (auto from = root->attributeStringValueForName("from")) remoteJID_ = XMPPJID::jidWithString(*from);
      auto features = XMPPElement::elementWithName("stream:features");
      broadcast([features](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamWillSendP2PFeatures(s, features); });
      writeElement(features, XMPPStreamTagWriteStream);
    }
    broadcast([](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidConnect(s); });
    return;
  }
  std::string challenge = root->attributeStringValueForName("challenge").value_or("");
  if (!challenge.empty()) {
    setStrChallenge(challenge);
    // The header with its challenge is only half the opening. The stream now waits for
    // authenticateBind, and handleBinding later makes it Connected.
    state_ = XMPPStreamStateBinding;
    if (!(flags_ & kFlagAuthenticated)) {
      setupKeepAliveTimer();
      broadcast([](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidConnect(s); });
    }
    return;
  }
  // No challenge: the connection is of no use. Unlike a bare state change, the
  // socket is closed too, so no half-open connection lingers.
  replaceSocketSilently();
  // The replaced socket reports nothing, so the cleanup and the disconnect event that
  // socketDidDisconnect would give have to happen here.
  cleanUpConnection();
  broadcast([](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidReceiveError(s, nullptr); });
  broadcast([](XMPPStreamDelegate& d, XMPPStream& s) { d.xmppStreamDidDisconnectWithError(s, std::nullopt); });
}

void XMPPStream::replaceSocketSilently() {
  if (!asyncSocket_) return;
  // The old socket loses its delegate first, so its close reports nothing.
  asyncSocket_->setDelegate({}, nullptr);
  asyncSocket_->disconnect();
  // connectionAttempt uses the socket it finds and never makes one, so a new one must be ready for
  // the next connect.
  asyncSocket_ = services_.socketFactory();
  asyncSocket_->setDelegate(socketListener_, xmppQueue_);
}

// --- TLS ----------------------------------------------------------------------

void XMPPStream::startTLS() {
  // While this state lasts, socketDidReadData queues no further reads, and a disconnect that
  // changes it makes continueStartTLS give up.
  state_ = XMPPStreamStateSecuring;
  auto settings = std::make_shared<platform::TlsSettings>();
  auto nodes = multicastDelegate_.snapshot();
  std::weak_ptr<XMPPStream> weak = weak_from_this();
  auto queue = xmppQueue_;
  // The delegates are waited for on a global thread, not on the stream's queue. A delegate that
  // calls back into the stream from this event would otherwise wait for a queue that is waiting
  // for it.
  platform::globalAsync([weak, nodes, settings, queue] {
    for (const auto& node : nodes) {
      auto self = weak.lock();
      if (!self) return;
      // Waiting here lets each delegate see the settings left by the one before. Membership is
      // checked again on the delegate's own queue, since it may have been removed after the
      // snapshot.
      node.queue->sync([&] {
        if (self->multicastDelegate_.contains(node.delegate, node.queue)) {
          node.delegate->xmppStreamWillSecureWithSettings(*self, *settings);
        }
      });
    }
    queue->async([weak, settings] {
      if (auto self = weak.lock()) self->continueStartTLS(*settings);
    });
  });
}

void XMPPStream::continueStartTLS(platform::TlsSettings settings) {
  if (state_ != XMPPStreamStateSecuring) return;
  // The host name is filled in only when no delegate set anything; a single entry from a delegate
  // turns this default off.
  if (settings.empty() && !hostName_.empty()) settings[platform::kTlsPeerName] = hostName_;
  asyncSocket_->startTLS(std::move(settings));
  flags_ |= kFlagSecure;
  // If negotiation had already begun, only the header is sent again and reading resumes, without a
  // second did-start event. Otherwise startNegotiation does the whole opening.
  if (flags_ & kFlagDidStartNegotiation) {
    sendOpeningNegotiation();
    asyncSocket_->readData(readBuffer_ ? readBuffer_ : (readBuffer_ = std::make_shared<base::Bytes>(kReadBufferBytes)),
                           -1, XMPPStreamTagReadStream);
  } else {
    startNegotiation();
  }
}
