/*
 * Declares the push connection's XML stream, which turns socket bytes into parsed elements and
 * those into delegate events, and carries elements the other way through tagged writes. A caller
 * gets a stream from one of the factories, sets its properties, adds delegates and modules, then
 * connects and authenticates. The private handlers for socket, parser and sending share the
 * connection state on the stream queue. Parser reports carry a serial and receipts follow their
 * writes in a queue, because both come back later than the step that caused them.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Error.h"
#include "platform/net/AsyncSocket.h"
#include "platform/net/SrvResolver.h"
#include "push/XMPPElement.h"
#include "push/XMPPIQ.h"
#include "push/XMPPJID.h"
#include "push/XMPPMessage.h"
#include "push/XMPPMulticastDelegate.h"
#include "push/XMPPPresence.h"
#include "push/XMPPStreamDelegate.h"

namespace platform {
class DispatchQueue;
}
namespace push::detail {
class XMPPParser;
class StreamSocketListener;
}  // namespace push::detail
class XMPPModule;
class XMPPModuleDelegate;
class XMPPElementReceipt;

inline constexpr const char* kXMPPStreamErrorDomain = "XMPPStreamErrorDomain";
// setMyJID posts the name alone, so an observer watching several streams is not told which one
// changed and has to read myJID.
inline constexpr const char* kXMPPStreamDidChangeMyJIDNotification = "XMPPStreamDidChangeMyJID";

enum XMPPStreamErrorCode : long {
  // The first code is 0, so a zero code in this domain is a real error, not success.
  XMPPStreamErrorWrongMode = 0,
  XMPPStreamErrorWrongState = 1,
  XMPPStreamErrorMissingProperty = 2,
  XMPPStreamErrorNilParameter = 3,
  XMPPStreamErrorUnsupported = 4,
};

// isDisconnected and isConnected each test one exact value, so both are false for everything
// between: in state 3, still opening, a stream is neither.
enum XMPPStreamState : int32_t {
  XMPPStreamStateDisconnected = 0,
  XMPPStreamStateResolvingSRV = 1,
  XMPPStreamStateConnecting = 2,
  XMPPStreamStateOpening = 3,
  XMPPStreamStateSecuring = 6,
  XMPPStreamStateAuthenticating = 9,
  XMPPStreamStateBinding = 12,
  XMPPStreamStateConnected = 14,
};

// The socket handlers below receive these as `tag` to tell one finished operation from another;
// reads are numbered from 100 and writes from 200.
enum XMPPStreamTag : long {
  XMPPStreamTagReadStart = 100,
  XMPPStreamTagReadStream = 101,
  XMPPStreamTagWriteStart = 200,
  XMPPStreamTagWriteStream = 201,
  XMPPStreamTagWriteReceipt = 202,
};

// What a stream is built with: how it makes sockets and SRV resolvers, and the
// domain of the social chat service for initWithFacebookAppId.
struct XMPPStreamServices {
  platform::AsyncSocketFactory socketFactory;       // default: platform::AsioSocket
  platform::SrvResolverFactory srvResolverFactory;  // default: platform::SystemSrvResolver
  std::string facebookChatDomain = "chat.social.invalid";
};

// The XML stream of the push long connection: a client stream changed for the
// push dialect (a "qn" opening header with the device's attributes, the
// server's "challenge", a channel bind instead of stream features), or a
// standard peer-to-peer stream.
//
// Threads: every field belongs to the stream queue "xmppStreamQueue"; public
// operations called from elsewhere hop to it (synchronously when they answer
// something, asynchronously for setters). The parser runs on
// "xmppParserQueue". Events reach delegates on their own queues.
class XMPPStream : public std::enable_shared_from_this<XMPPStream> {
 public:
  // The constructor is private, so streams from these factories live in a shared_ptr; queued work
  // depends on that to find out whether the stream still exists.
  static std::shared_ptr<XMPPStream> init(XMPPStreamServices services = {});
  static std::shared_ptr<XMPPStream> initP2PFrom(const XMPPJID& myJID, XMPPStreamServices services = {});
  static std::shared_ptr<XMPPStream> initWithFacebookAppId(const std::string& appId, XMPPStreamServices services = {});
  ~XMPPStream();
  XMPPStream(const XMPPStream&) = delete;
  XMPPStream& operator=(const XMPPStream&) = delete;

  // --- delegates and queue --------------------------------------------------
  void addDelegate(XMPPStreamDelegate* delegate, std::shared_ptr<platform::DispatchQueue> queue);
  void removeDelegate(XMPPStreamDelegate* delegate, const std::shared_ptr<platform::DispatchQueue>& queue);
  void removeDelegate(XMPPStreamDelegate* delegate);
  // To read several properties as one consistent set, run a task on this queue: getters called
  // there run directly and no other stream work comes between them.
  const std::shared_ptr<platform::DispatchQueue>& getXmppQueue() const { return xmppQueue_; }

  // --- properties ------------------------------------------------------------
  std::string strModel() const;
  void setStrModel(std::string value);
  std::string strLocal() const;
  void setStrLocal(std::string value);
  std::string strOS() const;
  void setStrOS(std::string value);
  std::string strHost() const;
  void setStrHost(std::string value);
  std::string strConnpt() const;
  void setStrConnpt(std::string value);
  std::string appId() const;
  void setAppId(std::string value);
  std::string hostName() const;
  void setHostName(std::string value);
  uint16_t hostPort() const;
  void setHostPort(uint16_t port);
  std::optional<XMPPJID> myJID() const;
  // Posts "XMPPStreamDidChangeMyJID" on every set.
  void setMyJID(std::optional<XMPPJID> jid);
  std::optional<XMPPJID> remoteJID() const;
  std::optional<XMPPPresence> myPresence() const;
  // A copy when called from another queue.
  std::shared_ptr<XMPPElement> rootElement() const;
  float serverXmppStreamVersionNumber() const;
  double keepAliveInterval() const;
  void setKeepAliveInterval(double interval);
  uint64_t numberOfBytesSent() const;
  uint64_t numberOfBytesReceived() const;
  bool resetByteCountPerConnection() const;
  void setResetByteCountPerConnection(bool flag);
  bool enableBackgroundingOnSocket() const;
  void setEnableBackgroundingOnSocket(bool flag);
  bool isP2P() const;
  bool isP2PInitiator() const;
  bool isP2PRecipient() const;
  bool isSecure() const;
  bool isAuthenticated() const;
  void setIsAuthenticated(bool flag);
  bool didStartNegotiation() const;
  void setDidStartNegotiation(bool flag);
  bool isDisconnected() const;
  bool isConnected() const;
  XMPPStreamState state() const;

  // The stream stores this object and shares its ownership; since the type is erased, the caller
  // has to cast back to the type it put in.
  std::shared_ptr<void> tag() const;
  void setTag(std::shared_ptr<void> tag);
  std::string strChallenge() const;
  void setStrChallenge(std::string value);
  std::string strXmppVersion() const;
  void setStrXmppVersion(std::string value);

  // --- connecting ------------------------------------------------------------
  bool connect(base::Error* error = nullptr);
  // `error` may be null, the default in these operations, so an implementation must test it before
  // writing and a caller can go by the result alone.
  bool oldSchoolSecureConnect(base::Error* error = nullptr);
  bool connectToWithAddress(const XMPPJID& remoteJID, const platform::SocketAddress& address,
                            base::Error* error = nullptr);
  bool connectP2PWithSocket(std::shared_ptr<platform::AsyncSocket> acceptedSocket, base::Error* error = nullptr);
  bool supportsStartTLS() const;
  bool supportsInBandRegistration() const;
  bool secureConnection(base::Error* error = nullptr);
  bool registerWithPassword(const std::string& password, base::Error* error = nullptr);

  // --- input and disconnection ----------------------------------------------
  void disconnect();
  void disconnectAfterSending();

  // --- authentication and binding -------------------------------------------
  bool supportsAnonymousAuthentication() const;
  bool supportsPlainAuthentication() const;
  bool supportsDigestMD5Authentication() const;
  bool supportsXFacebookPlatformAuthentication() const;
  bool supportsDeprecatedPlainAuthentication() const;
  bool supportsDeprecatedDigestAuthentication() const;
  bool authenticateBind(std::shared_ptr<XMPPElement> bind, base::Error* error = nullptr);
  // A vector of pairs keeps the attributes in the caller's order and permits a repeated name,
  // which a std::map would not; nullopt is a separate case from an empty list.
  bool authenticateEasyWithTokenSidSignaDictAttrs(
      const std::string& token, const std::string& sid, const std::string& signa,
      const std::optional<std::vector<std::pair<std::string, std::string>>>& dictAttrs, base::Error* error = nullptr);
  bool authenticateWithPassword(const std::string& password, base::Error* error = nullptr);
  bool authenticateAnonymously(base::Error* error = nullptr);
  bool authenticateWithFacebookAccessToken(const std::string& accessToken, base::Error* error = nullptr);

  // --- sending -----------------------------------------------------------------
  void sendElement(std::shared_ptr<XMPPElement> element);
  // With `receipt`: a receipt for the write (none when not connected).
  void sendElementAndGetReceipt(std::shared_ptr<XMPPElement> element, std::shared_ptr<XMPPElementReceipt>* receipt);

  // --- modules -----------------------------------------------------------------
  void registerModule(std::shared_ptr<XMPPModule> module);
  void unregisterModule(std::shared_ptr<XMPPModule> module);
  void autoAddDelegateDelegateQueueToModulesOfClass(XMPPModuleDelegate* delegate,
                                                    std::shared_ptr<platform::DispatchQueue> queue,
                                                    const std::string& className);
  void removeAutoDelegateDelegateQueueFromModulesOfClass(XMPPModuleDelegate* delegate,
                                                         const std::shared_ptr<platform::DispatchQueue>& queue,
                                                         const std::optional<std::string>& className);
  void enumerateModulesWithBlock(const std::function<void(const std::shared_ptr<XMPPModule>&, size_t, bool&)>& block);

  // --- UUIDs and the utility thread -------------------------------------------
  static std::string generateUUID();
  // The utility thread's body and its stop. Its run loop is a serial queue,
  // which needs no idle timer to keep running.
  static void xmppThreadMain(const std::weak_ptr<XMPPStream>& stream,
                             const std::weak_ptr<platform::DispatchQueue>& thread);
  static void xmppThreadStop(std::shared_ptr<platform::DispatchQueue> thread);
  std::string generateUUIDInstance() const { return generateUUID(); }
  std::shared_ptr<platform::DispatchQueue> xmppUtilityThread() const;
  // Null for a short time after creation: the first task on the utility thread has to run and its
  // result has to reach the stream queue. xmppUtilityThread is set before the factory returns.
  std::shared_ptr<platform::DispatchQueue> xmppUtilityRunLoop() const;
  void setXmppUtilityRunLoop(std::shared_ptr<platform::DispatchQueue> runLoop);

  // The push-dialect and P2P opening headers (exposed for tests and tools).
  std::string pushOpeningHeader() const;
  std::string p2pOpeningHeader() const;

 private:
  // The listener is the socket's delegate and lives outside this class, so it needs friendship to
  // call the private socket handlers.
  friend class push::detail::StreamSocketListener;

  explicit XMPPStream(XMPPStreamServices services);
  void commonInit();
  void startUtilityThread();

  // Runs `work` on the stream queue: directly when already there, else waiting.
  void onQueueSync(const std::function<void()>& work) const;
  // On the stream queue this runs `work` at once instead of deferring it, so a setter called there
  // has taken effect on return; elsewhere the caller may return before the change.
  void onQueueAsync(std::function<void()> work);
  XMPPMulticastDelegate<XMPPStreamDelegate>& delegates() { return multicastDelegate_; }
  void broadcast(std::function<void(XMPPStreamDelegate&, XMPPStream&)> event);

  // Connecting (stream queue).
  bool connectOnQueue(base::Error* error);
  base::Status connectionAttempt(const std::string& host, uint16_t port);
  void tryNextSrvResult();
  void srvResolverDidResolve(const platform::SrvResolver* resolver,
                             base::Result<std::vector<platform::SrvRecord>> records);
  void startNegotiation();
  void sendOpeningNegotiation();
  void startTLS();
  void continueStartTLS(platform::TlsSettings settings);
  // The parser works on its own queue, so a report may arrive after the stream has moved on to a
  // newer parser. The serial lets the handler compare the report's origin with parserSerial_.
  void parserDidReadRoot(uint64_t parserSerial, std::shared_ptr<XMPPElement> root);
  void newParser();
  void replaceSocketSilently();
  void cleanUpConnection();

  // Input (stream queue).
  void socketDidConnect();
  void socketDidSecure();
  // A span owns nothing, so bytes needed after this call, such as by the parser queue, have to be
  // copied or otherwise kept alive.
  void socketDidReadData(std::span<const uint8_t> data, long tag);
  void socketDidWriteData(long tag, size_t bytes);
  void socketDidReadPartialData(size_t length, long tag);
  void socketDidWritePartialData(size_t length, long tag);
  void socketDidDisconnect(const std::optional<base::Error>& error);
  void parserDidReadElement(uint64_t parserSerial, std::shared_ptr<XMPPElement> element);
  void parserDidEnd(uint64_t parserSerial);
  void parserDidFail(uint64_t parserSerial, base::Error error);
  void receiveIQ(XMPPIQ iq);
  void queueNextRead();
  void disconnectOnQueue(bool afterSending);

  // Authentication (stream queue).
  void handleAuth1(const std::shared_ptr<XMPPElement>& response);
  void handleBinding(const std::shared_ptr<XMPPElement>& response);

  // Sending (stream queue unless said).
  void writeElement(const std::shared_ptr<XMPPElement>& element, long tag);
  void writeText(const std::string& text, long tag);
  // `receipt` rides along with an element sent with tag 202.
  void sendElementWithTag(std::shared_ptr<XMPPElement> element, long tag,
                          std::shared_ptr<XMPPElementReceipt> receipt = {});  // caller's queue
  void sendIQWithTag(XMPPIQ iq, long tag, std::shared_ptr<XMPPElementReceipt> receipt = {});
  void sendMessageWithTag(XMPPMessage message, long tag, std::shared_ptr<XMPPElementReceipt> receipt = {});
  void sendPresenceWithTag(XMPPPresence presence, long tag, std::shared_ptr<XMPPElementReceipt> receipt = {});
  void willSendThenContinue(XMPPStreamDelegate::Event event, std::shared_ptr<XMPPElement> element, long tag,
                            std::shared_ptr<XMPPElementReceipt> receipt);
  void continueSendElement(std::shared_ptr<XMPPElement> element, long tag,
                           std::shared_ptr<XMPPElementReceipt> receipt = {});
  void dropReceipt(const std::shared_ptr<XMPPElementReceipt>& receipt);
  void setupKeepAliveTimer();
  void keepAlive();
  void failPendingReceipts();
  double nowSeconds() const;

  XMPPStreamServices services_;
  std::shared_ptr<platform::DispatchQueue> xmppQueue_;
  std::shared_ptr<platform::DispatchQueue> parserQueue_;
  XMPPMulticastDelegate<XMPPStreamDelegate> multicastDelegate_;

  // Stream queue only.
  XMPPStreamState state_ = XMPPStreamStateDisconnected;
  // Null in a newly made P2P stream, which is why the destructor tests it before use.
  std::shared_ptr<platform::AsyncSocket> asyncSocket_;
  std::shared_ptr<push::detail::StreamSocketListener> socketListener_;
  std::shared_ptr<base::Bytes> readBuffer_;
  uint64_t numberOfBytesSent_ = 0;
  uint64_t numberOfBytesReceived_ = 0;
  std::shared_ptr<push::detail::XMPPParser> parser_;
  uint64_t parserSerial_ = 0;  // identifies parser_ in its reports
  std::optional<base::Error> parserError_;
  // Holds the session's changing bits, such as secure and authenticated. Atomic because
  // didStartNegotiation and its setter touch it without going through the stream queue; setting or
  // clearing one bit cannot lose a change made to another at the same moment.
  std::atomic<uint8_t> flags_{0};
  // Holds chosen options, such as P2P mode, apart from flags_; it is not atomic, so once the
  // stream is shared it may only be touched on the stream queue.
  uint8_t config_ = 0;
  std::string hostName_;
  // 5222 is the standard XMPP client port. commonInit assigns it again, so changing the default
  // here alone has no effect.
  uint16_t hostPort_ = 5222;
  std::string strModel_, strOS_, strLocal_, strConnpt_, strHost_, appId_;
  std::optional<XMPPJID> myJID_;
  std::optional<XMPPJID> remoteJID_;
  std::optional<XMPPPresence> myPresence_;
  std::shared_ptr<XMPPElement> rootElement_;
  // commonInit assigns the same 120 again, so both places must change together.
  double keepAliveInterval_ = 120;
  uint64_t keepAliveTimer_ = 0;  // the armed timer's id, 0 when none
  uint64_t keepAliveTimerSerial_ = 0;
  std::shared_ptr<std::function<void()>> keepAliveTick_;  // the armed timer's body
  double lastSendReceiveTime_ = 0;
  // The stream shares ownership of its modules, so a module that also held the stream by
  // shared_ptr would keep both alive until it is unregistered.
  std::vector<std::shared_ptr<XMPPModule>> registeredModules_;
  std::map<std::string, XMPPMulticastDelegate<XMPPModuleDelegate>> autoDelegateDict_;
  std::shared_ptr<platform::SrvResolver> srvResolver_;
  std::vector<platform::SrvRecord> srvResults_;
  uint64_t srvResultsIndex_ = 0;
  // The destructor signals failure on each receipt still listed, so a waiter is not left hanging
  // when the stream goes away first.
  std::vector<std::shared_ptr<XMPPElementReceipt>> receipts_;
  // Matching relies on writes finishing in the order they were issued: if receipts A and B are
  // queued in turn, the first finished write with tag 202 belongs to A.
  std::deque<std::shared_ptr<XMPPElementReceipt>> receiptWrites_;  // receipts of writes in flight, in order
  std::shared_ptr<platform::DispatchQueue> xmppUtilityThread_;
  // At startup this becomes a second handle to the same queue as xmppUtilityThread_, so both must
  // be dropped before that queue can end.
  std::shared_ptr<platform::DispatchQueue> xmppUtilityRunLoop_;

  // Plain accessors (any thread).
  mutable std::mutex plainMutex_;  // guards tag_, strChallenge_, strXmppVersion_
  std::shared_ptr<void> tag_;
  // Each accessor locks separately, so reading strChallenge and then strXmppVersion can combine
  // values from before and after an update.
  std::string strChallenge_;
  std::string strXmppVersion_;
};
