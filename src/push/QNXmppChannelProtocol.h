#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Json.h"

class QNXmppChannelBindInfo;
class XMPPElement;
class XMPPIQ;
class XMPPMessage;

// A logical channel of the long connection. The connection manager calls
// every operation on its connection queue: it binds the channel with
// mBindInfo when a stream opens and routes the stanzas whose "chid" is
// mChannelId to it.
class QNXmppChannelProtocol {
 public:
  virtual ~QNXmppChannelProtocol() = default;
  virtual void onReceiveMessage(const XMPPMessage& message) = 0;
  virtual bool onReceiveIQ(const XMPPIQ& iq) = 0;
  virtual void sendMessage(const std::shared_ptr<XMPPElement>& message) = 0;
  virtual void sendSleepPing() = 0;
  virtual void sendWakeupPing() = 0;
  virtual void onServerWillConnect() = 0;
  // `object` is null when the manager has bound every channel.
  virtual void onServerConnected(const base::json& object) = 0;
  virtual void onBecomeOnline() = 0;
  virtual void onBecomeOffline(bool flag) = 0;
  virtual int32_t mChannelId() const = 0;
  virtual std::string mChannelDescription() const = 0;
  // A fresh bind record, or null for a channel that does not bind.
  virtual std::shared_ptr<QNXmppChannelBindInfo> mBindInfo() = 0;
};
