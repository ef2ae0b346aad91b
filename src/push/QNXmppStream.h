#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Error.h"
#include "push/QNXmppStreamConfig.h"
#include "push/XMPPPing.h"
#include "push/XMPPStream.h"

class QNXmppStream;

// What a stream wrapper reports, on the stream's own queue; the receiver hops
// to its own queue. Every event is optional. didReceiveIQIq answers whether
// the IQ was handled.
class QNXmppStreamDelegate {
 public:
  virtual ~QNXmppStreamDelegate() = default;
  virtual void didReceiveMessageMessage(QNXmppStream& /*stream*/, const XMPPMessage& /*message*/) {}
  virtual bool didReceiveIQIq(QNXmppStream& /*stream*/, const XMPPIQ& /*iq*/) { return false; }
  virtual void didReceiveErrorError(QNXmppStream& /*stream*/, const std::shared_ptr<XMPPElement>& /*error*/) {}
  virtual void xmppDidReceivePresence(QNXmppStream& /*stream*/) {}
  virtual void xmppNetworkNotReachable(QNXmppStream& /*stream*/) {}
  virtual void xmppWillConnect(QNXmppStream& /*stream*/) {}
  virtual void xmppConnectionError(QNXmppStream& /*stream*/) {}
  virtual void xmppDidConnect(QNXmppStream& /*stream*/) {}
  virtual void xmppDidDisconnectWithError(QNXmppStream& /*stream*/, const std::optional<base::Error>& /*error*/) {}
  virtual void xmppStreamDidAuthenticate(QNXmppStream& /*stream*/) {}
  virtual void xmppDidNotReceivePong(QNXmppStream& /*stream*/) {}
  virtual void xmppStreamBytesSent(QNXmppStream& /*stream*/, int64_t /*bytes*/) {}
  virtual void xmppStreamBytesRecv(QNXmppStream& /*stream*/, int64_t /*bytes*/) {}
  virtual void xmppStreamBytesConnected(QNXmppStream& /*stream*/, int64_t /*bytes*/) {}
  virtual void xmppStreamBytesDisconnected(QNXmppStream& /*stream*/, int64_t /*bytes*/) {}
};

// One connection attempt of the long connection, as the connection manager
// drives it. Every call returns at once except disconnect, which waits for the
// stream's queue. The delegate is held weakly.
class QNXmppStreamProtocol {
 public:
  virtual ~QNXmppStreamProtocol() = default;
  virtual void disconnectAndConfig(const QNXmppStreamConfig& config) = 0;
  virtual std::optional<std::string> connectionChallenge() const = 0;
  virtual bool isConnected() const = 0;
  virtual bool isDisconnected() const = 0;
  virtual void connect() = 0;
  virtual void disconnect() = 0;
  virtual void sendMessage(std::shared_ptr<XMPPElement> element) = 0;
  virtual void sendSleepPingFromJID(std::shared_ptr<XMPPElement> element) = 0;
  virtual void sendWakeupPingFromJID(std::shared_ptr<XMPPElement> element) = 0;
  virtual void authenticateBind(std::shared_ptr<XMPPElement> bind, base::Error* error = nullptr) = 0;
  virtual void onBecomeInactive() = 0;
  virtual void setMXmppStreamDelegate(std::weak_ptr<QNXmppStreamDelegate> delegate) = 0;
};

// Wraps one push-dialect stream with its ping module: copies the settings
// into the stream and its header, runs every operation on the stream's queue,
// pings the service every 300 s while connected (until onBecomeInactive), and
// turns the stream's and the ping module's callbacks into
// QNXmppStreamDelegate events.
class QNXmppStream : public QNXmppStreamProtocol,
                     public XMPPStreamDelegate,
                     public XMPPPingDelegate,
                     public std::enable_shared_from_this<QNXmppStream> {
 public:
  // 300 s as the single-precision value the timer was always armed with.
  static constexpr double kPingInterval = 299.999985664;

  static std::shared_ptr<QNXmppStream> initWithConfig(const QNXmppStreamConfig& config,
                                                      XMPPStreamServices services = {});
  ~QNXmppStream() override;
  QNXmppStream(const QNXmppStream&) = delete;
  QNXmppStream& operator=(const QNXmppStream&) = delete;

  void disconnectAndConfig(const QNXmppStreamConfig& config) override;
  std::optional<std::string> connectionChallenge() const override;
  bool isConnected() const override;
  bool isDisconnected() const override;
  void connect() override;
  void disconnect() override;
  void sendMessage(std::shared_ptr<XMPPElement> element) override;
  void sendSleepPingFromJID(std::shared_ptr<XMPPElement> element) override;
  void sendWakeupPingFromJID(std::shared_ptr<XMPPElement> element) override;
  void authenticateBind(std::shared_ptr<XMPPElement> bind, base::Error* error = nullptr) override;
  void onBecomeInactive() override;
  void setMXmppStreamDelegate(std::weak_ptr<QNXmppStreamDelegate> delegate) override;
  std::shared_ptr<QNXmppStreamDelegate> mXmppStreamDelegate() const;

  const std::shared_ptr<XMPPStream>& xmppStream() const { return mXmppStream_; }
  QNXmppStreamConfig config() const;

  // XMPPStreamDelegate
  void xmppStreamDidConnect(XMPPStream& sender) override;
  void xmppStreamDidDisconnectWithError(XMPPStream& sender, const std::optional<base::Error>& error) override;
  void xmppStreamDidAuthenticate(XMPPStream& sender) override;
  void xmppStreamDidReceivePresence(XMPPStream& sender, const XMPPPresence& presence) override;
  std::optional<bool> xmppStreamDidReceiveIQ(XMPPStream& sender, const XMPPIQ& iq) override;
  void xmppStreamDidReceiveError(XMPPStream& sender, const std::shared_ptr<XMPPElement>& error) override;
  void xmppStreamDidReceiveMessage(XMPPStream& sender, const XMPPMessage& message) override;
  void xmppStreamDidSendElementWithTagBytesSent(XMPPStream& sender, uint16_t tag, int64_t bytes) override;
  void xmppStreamBytesRecv(XMPPStream& sender, int64_t bytes) override;
  void xmppStreamBytesConnected(XMPPStream& sender, int64_t bytes) override;
  void xmppStreamBytesDisConnected(XMPPStream& sender, int64_t bytes) override;

  // XMPPPingDelegate
  void xmppPingDidNotReceivePongDueToTimeout(XMPPPing& sender, const std::string& pingID, double timeout) override;

 private:
  QNXmppStream() = default;
  void configXmppStream(const QNXmppStreamConfig& config);
  void startPing();
  void stopPing();
  void runPingTimer();
  // Runs `work` on the stream's queue: at once there, else queued.
  void onStreamQueue(std::function<void()> work);
  // Calls the delegate, when one is set, on the caller's thread.
  void notify(const std::function<void(QNXmppStreamDelegate&)>& event);

  std::shared_ptr<XMPPStream> mXmppStream_;
  std::shared_ptr<platform::DispatchQueue> queue_;  // the stream's own
  // Stream queue only.
  std::shared_ptr<XMPPPing> mXmppPing_;
  bool mStartPing_ = false;

  mutable std::mutex mutex_;  // guards mConfig_ and the delegate
  QNXmppStreamConfig mConfig_;
  std::weak_ptr<QNXmppStreamDelegate> mXmppStreamDelegate_;
};
