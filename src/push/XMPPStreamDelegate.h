#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/Error.h"
#include "platform/net/AsyncSocket.h"

class XMPPStream;
class XMPPElement;
class XMPPIQ;
class XMPPMessage;
class XMPPPresence;
class XMPPModule;

// What a stream reports. Every event is optional (the default does nothing)
// and arrives on the queue the delegate was added with. The will-send events
// count only for delegates whose respondsTo() answers yes for them, and
// xmppStreamDidReceiveIQ counts a delegate as claiming the IQ only when it
// answers true.
class XMPPStreamDelegate {
 public:
  enum class Event { WillSendIQ, WillSendMessage, WillSendPresence };

  virtual ~XMPPStreamDelegate() = default;
  virtual bool respondsTo(Event /*event*/) const { return false; }

  virtual void xmppStreamWillConnect(XMPPStream& /*sender*/) {}
  virtual void xmppStreamSocketDidConnect(XMPPStream& /*sender*/, platform::AsyncSocket& /*socket*/) {}
  virtual void xmppStreamDidStartNegotiation(XMPPStream& /*sender*/) {}
  // Waited for, one delegate after another; may fill the settings.
  virtual void xmppStreamWillSecureWithSettings(XMPPStream& /*sender*/, platform::TlsSettings& /*settings*/) {}
  virtual void xmppStreamDidSecure(XMPPStream& /*sender*/) {}
  virtual void xmppStreamDidConnect(XMPPStream& /*sender*/) {}
  virtual void xmppStreamDidAuthenticate(XMPPStream& /*sender*/) {}
  virtual void xmppStreamDidNotAuthenticate(XMPPStream& /*sender*/, const std::shared_ptr<XMPPElement>& /*error*/) {}
  // Waited for (all delegates at once); true claims the IQ.
  virtual std::optional<bool> xmppStreamDidReceiveIQ(XMPPStream& /*sender*/, const XMPPIQ& /*iq*/) {
    return std::nullopt;
  }
  virtual void xmppStreamDidReceiveMessage(XMPPStream& /*sender*/, const XMPPMessage& /*message*/) {}
  virtual void xmppStreamDidReceivePresence(XMPPStream& /*sender*/, const XMPPPresence& /*presence*/) {}
  // `error` is none when the server's header lacked its challenge.
  virtual void xmppStreamDidReceiveError(XMPPStream& /*sender*/, const std::shared_ptr<XMPPElement>& /*error*/) {}
  // Waited for, one delegate after another; may change the stanza in place.
  virtual void xmppStreamWillSendIQ(XMPPStream& /*sender*/, XMPPIQ& /*iq*/) {}
  virtual void xmppStreamWillSendMessage(XMPPStream& /*sender*/, XMPPMessage& /*message*/) {}
  virtual void xmppStreamWillSendPresence(XMPPStream& /*sender*/, XMPPPresence& /*presence*/) {}
  virtual void xmppStreamDidSendIQ(XMPPStream& /*sender*/, const XMPPIQ& /*iq*/) {}
  virtual void xmppStreamDidSendMessage(XMPPStream& /*sender*/, const XMPPMessage& /*message*/) {}
  virtual void xmppStreamDidSendPresence(XMPPStream& /*sender*/, const XMPPPresence& /*presence*/) {}
  virtual void xmppStreamDidSendElementWithTagBytesSent(XMPPStream& /*sender*/, uint16_t /*tag*/, int64_t /*bytes*/) {}
  virtual void xmppStreamWasToldToDisconnect(XMPPStream& /*sender*/) {}
  virtual void xmppStreamDidDisconnectWithError(XMPPStream& /*sender*/, const std::optional<base::Error>& /*error*/) {}
  virtual void xmppStreamDidReceiveP2PFeatures(XMPPStream& /*sender*/, const std::shared_ptr<XMPPElement>& /*f*/) {}
  virtual void xmppStreamWillSendP2PFeatures(XMPPStream& /*sender*/, const std::shared_ptr<XMPPElement>& /*f*/) {}
  virtual void xmppStreamDidRegisterModule(XMPPStream& /*sender*/, const std::shared_ptr<XMPPModule>& /*m*/) {}
  virtual void xmppStreamWillUnregisterModule(XMPPStream& /*sender*/, const std::shared_ptr<XMPPModule>& /*m*/) {}
  virtual void xmppStreamBytesRecv(XMPPStream& /*sender*/, int64_t /*bytes*/) {}
  virtual void xmppStreamBytesConnected(XMPPStream& /*sender*/, int64_t /*bytes*/) {}
  virtual void xmppStreamBytesDisConnected(XMPPStream& /*sender*/, int64_t /*bytes*/) {}
};
