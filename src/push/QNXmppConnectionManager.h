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
// Outcomes arrive as events, never as returned errors.
class QNXmppConnectionManager : public QNXmppStreamDelegate,
                                public std::enable_shared_from_this<QNXmppConnectionManager> {
 public:
  using StreamFactory = std::function<std::shared_ptr<QNXmppStreamProtocol>(const QNXmppStreamConfig&)>;

  static constexpr const char* kConnectionQueueLabel = "com.ravoni.rvpush.connect";
  static constexpr const char* kXmppVersion = "105";

  // Without a factory, streams are QNXmppStream on the platform's sockets.
  static std::shared_ptr<QNXmppConnectionManager> initWithHostJid(XMPPJID hostJid, StreamFactory factory = {});
  ~QNXmppConnectionManager() override;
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

  // QNXmppStreamDelegate (stream's queue; each hops to the connection queue).
  void didReceiveMessageMessage(QNXmppStream& stream, const XMPPMessage& message) override;
  bool didReceiveIQIq(QNXmppStream& stream, const XMPPIQ& iq) override;
  void didReceiveErrorError(QNXmppStream& stream, const std::shared_ptr<XMPPElement>& error) override;
  void xmppDidReceivePresence(QNXmppStream& stream) override;
  void xmppNetworkNotReachable(QNXmppStream& stream) override;
  void xmppWillConnect(QNXmppStream& stream) override;
  void xmppConnectionError(QNXmppStream& stream) override;
  void xmppDidConnect(QNXmppStream& stream) override;
  void xmppDidDisconnectWithError(QNXmppStream& stream, const std::optional<base::Error>& error) override;
  void xmppStreamDidAuthenticate(QNXmppStream& stream) override;
  void xmppDidNotReceivePong(QNXmppStream& stream) override;
  void xmppStreamBytesSent(QNXmppStream& stream, int64_t bytes) override;
  void xmppStreamBytesRecv(QNXmppStream& stream, int64_t bytes) override;
  void xmppStreamBytesConnected(QNXmppStream& stream, int64_t bytes) override;
  void xmppStreamBytesDisconnected(QNXmppStream& stream, int64_t bytes) override;

  // The routing key of a stanza: 1 without a non-empty "chid", else the
  // value's leading integer (0 when it has none).
  static int32_t channelIdOfStanza(const XMPPElement& stanza);

 private:
  QNXmppConnectionManager(XMPPJID hostJid, StreamFactory factory);

  // Runs `work` on the connection queue: at once there, else queued.
  void onConnectionQueue(std::function<void()> work);
  using Event = std::function<void(QNXmppConnectionDelegate&, QNXmppConnectionManager&)>;
  void publish(Event event);
  // Runs `handler` on the connection queue for an event of `stream`, unless a
  // later connect has replaced that stream meanwhile.
  void onStreamEvent(const QNXmppStream& stream, std::function<void()> handler);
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
  QNXmppStreamConfig mXmppStreamConfig_;
  bool isForceBreakConnect_ = false;

  mutable std::mutex mutex_;  // guards the challenge, the host provider and the stream handle for the accessors
  std::optional<std::string> mConnectChallenge_;
  std::weak_ptr<QNXmppHostConnectProtocol> mHostConnectDelegate_;
  std::shared_ptr<QNXmppStreamProtocol> streamForAccessors_;
};
