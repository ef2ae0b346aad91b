#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/Json.h"
#include "push/DLXmppHostInfo.h"
#include "push/QNXmppChannelProtocol.h"
#include "push/QNXmppStream.h"
#include "push/QNXmppStreamConfig.h"
#include "push/XMPPJID.h"
#include "push/XMPPMulticastDelegate.h"

namespace platform {
class DispatchQueue;
}
class QNXmppChannelBindInfo;
class QNXmppConnectionManager;

// Listeners of the manager; every event optional, delivered on the queue the
// listener was added with (at once when the manager already runs there).
class QNXmppConnectionDelegate {
 public:
  virtual ~QNXmppConnectionDelegate() = default;
  virtual void xmppNetworkNotAvailable(QNXmppConnectionManager& /*sender*/) {}
  virtual void xmppWillConnect(QNXmppConnectionManager& /*sender*/) {}
  virtual void xmppConnectionError(QNXmppConnectionManager& /*sender*/) {}
  virtual void xmppDidConnect(QNXmppConnectionManager& /*sender*/) {}
  virtual void xmppDidDisconnectWithError(QNXmppConnectionManager& /*sender*/,
                                          const std::optional<base::Error>& /*error*/) {}
  virtual void xmppStreamDidAuthenticate(QNXmppConnectionManager& /*sender*/) {}
  virtual void xmppDidReceivePresence(QNXmppConnectionManager& /*sender*/) {}
  virtual void xmppDidNotReceivePong(QNXmppConnectionManager& /*sender*/) {}
  virtual void xmppStreamBytesSent(QNXmppConnectionManager& /*sender*/, int64_t /*bytes*/) {}
  virtual void xmppStreamBytesRecv(QNXmppConnectionManager& /*sender*/, int64_t /*bytes*/) {}
  virtual void xmppStreamBytesConnected(QNXmppConnectionManager& /*sender*/, int64_t /*bytes*/) {}
  virtual void xmppStreamBytesDisconnected(QNXmppConnectionManager& /*sender*/, int64_t /*bytes*/) {}
  virtual void xmppStreamDidReceiveError(QNXmppConnectionManager& /*sender*/,
                                         const std::shared_ptr<XMPPElement>& /*error*/) {}
};

// Supplies the host of each connection attempt.
class QNXmppHostConnectProtocol {
 public:
  virtual ~QNXmppHostConnectProtocol() = default;
  virtual std::shared_ptr<QNXmppHostProtocol> getXmppHostInfo() = 0;
};

// Between the connector and one push stream: keeps the channels (one per
// channel id), builds a fresh stream for every connect from the host
// provider's current host, binds every channel once the server has opened the
// stream with its challenge, routes incoming stanzas by "chid", sends the
// channels' messages and re-publishes the stream's events to its listeners.
//
// Threads: every operation and every stream event runs as a job on the serial
// queue "com.ravoni.rvpush.connect" (at once when already there); the
// accessors run on the caller's thread. The challenge is written on the
// stream's queue and read on the connection queue, so it is guarded.
// Outcomes arrive as events, never as returned errors. Each stream gets a
// serial number and reports through a listener of its own that carries it, so
// a late event of a replaced stream is told apart from the current stream's
// even when the new stream sits at the old one's address.
class QNXmppConnectionManager : public std::enable_shared_from_this<QNXmppConnectionManager> {
 public:
  using StreamFactory = std::function<std::shared_ptr<QNXmppStreamProtocol>(const QNXmppStreamConfig&)>;

  static constexpr const char* kConnectionQueueLabel = "com.ravoni.rvpush.connect";
  static constexpr const char* kXmppVersion = "105";

  // Without a factory, streams are QNXmppStream on the platform's sockets.
  static std::shared_ptr<QNXmppConnectionManager> initWithHostJid(XMPPJID hostJid, StreamFactory factory = {});
  ~QNXmppConnectionManager();
  QNXmppConnectionManager(const QNXmppConnectionManager&) = delete;
  QNXmppConnectionManager& operator=(const QNXmppConnectionManager&) = delete;

  const std::shared_ptr<platform::DispatchQueue>& connectionQueue() const { return mConnectionQueue_; }
  std::optional<std::string> connectionChallenge() const;
  bool isConnected() const;
  bool isDisconnected() const;

  void addConnectionDelegate(QNXmppConnectionDelegate* delegate, std::shared_ptr<platform::DispatchQueue> queue);
  void removeConnectionDelegate(QNXmppConnectionDelegate* delegate);
  void setMHostConnectDelegate(std::weak_ptr<QNXmppHostConnectProtocol> provider);

  void addXmppChannel(std::shared_ptr<QNXmppChannelProtocol> channel);
  void removeXmppChannel(std::shared_ptr<QNXmppChannelProtocol> channel);
  void connect();
  void disconnect();
  void authenticateBind(std::shared_ptr<XMPPElement> bind, base::Error* error = nullptr);
  void onServerConnected(const base::json& object);
  void onBecomeOnline();
  void onBecomeOffline(bool flag);
  void sendMessageChannel(std::shared_ptr<XMPPElement> message, std::shared_ptr<QNXmppChannelProtocol> channel);
  void sendSleepPing();
  void sendWakeupPing();

  // The settings the current stream was built from (connection queue).
  QNXmppStreamConfig streamConfig() const;
  // The channels in list order (connection queue).
  std::vector<std::shared_ptr<QNXmppChannelProtocol>> channels() const;

  // The routing key of a stanza: 1 without a non-empty "chid", else the
  // value's leading integer (0 when it has none).
  static int32_t channelIdOfStanza(const XMPPElement& stanza);

 private:
  QNXmppConnectionManager(XMPPJID hostJid, StreamFactory factory);

  // Hears one stream and hands its events on with the stream's serial.
  class StreamEvents;

  // Events of the stream numbered `serial` (the stream's queue; each hops to
  // the connection queue and is dropped there unless that stream is current).
  void didReceiveMessageMessage(uint64_t serial, const XMPPMessage& message);
  bool didReceiveIQIq(uint64_t serial, const XMPPIQ& iq);
  void didReceiveErrorError(uint64_t serial, const std::shared_ptr<XMPPElement>& error);
  void xmppDidReceivePresence(uint64_t serial);
  void xmppNetworkNotReachable(uint64_t serial);
  void xmppWillConnect(uint64_t serial);
  void xmppConnectionError(uint64_t serial);
  void xmppDidConnect(uint64_t serial, QNXmppStream& stream);
  void xmppDidDisconnectWithError(uint64_t serial, const std::optional<base::Error>& error);
  void xmppStreamDidAuthenticate(uint64_t serial);
  void xmppDidNotReceivePong(uint64_t serial);
  void xmppStreamBytesSent(uint64_t serial, int64_t bytes);
  void xmppStreamBytesRecv(uint64_t serial, int64_t bytes);
  void xmppStreamBytesConnected(uint64_t serial, int64_t bytes);
  void xmppStreamBytesDisconnected(uint64_t serial, int64_t bytes);

  // Runs `work` on the connection queue: at once there, else queued.
  void onConnectionQueue(std::function<void()> work);
  using Event = std::function<void(QNXmppConnectionDelegate&, QNXmppConnectionManager&)>;
  void publish(Event event);
  // Runs `handler` on the connection queue for an event of the stream
  // numbered `serial`, unless a later connect has replaced that stream meanwhile.
  void onStreamEvent(uint64_t serial, std::function<void()> handler);
  bool isCurrentStream(uint64_t serial) const;
  bool createXmppStream();
  void disposeXmppStream();
  // True when the stanza carried a rebind or no-retry error and went to the listeners.
  bool forwardErrorInElement(const std::shared_ptr<XMPPElement>& stanza);
  void authenticateByBindInfo(QNXmppChannelBindInfo& bindInfo);
  void renewBindInfoByStreamConfig(QNXmppChannelBindInfo& bindInfo);
  void recordBindInfoToConfig(const QNXmppChannelBindInfo& bindInfo);
  std::shared_ptr<QNXmppChannelProtocol> channelWithId(int32_t channelId) const;
  void setChallenge(std::optional<std::string> challenge);

  std::shared_ptr<platform::DispatchQueue> mConnectionQueue_;
  StreamFactory factory_;
  XMPPMulticastDelegate<QNXmppConnectionDelegate> mConnectionMultiDelegate_;
  XMPPJID mHostJid_;

  // Connection queue only.
  std::vector<std::shared_ptr<QNXmppChannelProtocol>> mChannelList_;
  std::shared_ptr<QNXmppStreamProtocol> mXmppStream_;
  std::shared_ptr<StreamEvents> mXmppStreamEvents_;  // mXmppStream_'s listener
  uint64_t lastStreamSerial_ = 0;
  QNXmppStreamConfig mXmppStreamConfig_;
  bool isForceBreakConnect_ = false;

  // Guards the challenge, the host provider and the current stream's handle
  // and serial, which the stream's queue and the accessors read.
  mutable std::mutex mutex_;
  std::optional<std::string> mConnectChallenge_;
  std::weak_ptr<QNXmppHostConnectProtocol> mHostConnectDelegate_;
  std::shared_ptr<QNXmppStreamProtocol> streamForAccessors_;
  uint64_t streamSerial_ = 0;  // the current stream's, 0 when none
};
