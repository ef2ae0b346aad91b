#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Bytes.h"
#include "base/Json.h"
#include "base/Result.h"
#include "push/QNXmppChannelProtocol.h"

class DLXmppConnectorProtocol;
class PushMetaInfo;
class QnPushActionSendMessage;
class RvPushSDKDelegate;
enum class QnPushActionType : int32_t;

// Channel 5 of the long connection: the push client's own channel. It binds
// with the stored channel token and secret, registers the device over the
// channel when no registration id is stored, sends commands, topics,
// acknowledgements and sleep or wake-up notices as Thrift action containers
// enciphered with RC4 under a per-stanza key (the stored secret, "_", the
// stanza id) and carried as Base64 in message stanzas, and reads what the
// service sends the same way: registration results are stored, delivered
// messages are acknowledged and handed to the delegate once.
//
// Threads: the connection manager calls the channel on its connection queue,
// where the stored values are read and written; the senders may be called
// from any thread; the delegate hears notifications on the main queue.
// Incoming stanzas that fail a check are dropped without a word and without
// acknowledgement.
class RvPushXmppChannel : public QNXmppChannelProtocol, public std::enable_shared_from_this<RvPushXmppChannel> {
 public:
  static constexpr int32_t kChannelId = 5;

  RvPushXmppChannel() = default;

  // The connector is held weakly, the delegate not at all (it must outlive
  // the channel or be cleared first).
  void setObjXmppConnector(std::weak_ptr<DLXmppConnectorProtocol> connector);
  void setObjConnectDelegate(RvPushSDKDelegate* delegate);

  // QNXmppChannelProtocol
  void onReceiveMessage(const XMPPMessage& message) override;
  bool onReceiveIQ(const XMPPIQ& iq) override;
  void sendMessage(const std::shared_ptr<XMPPElement>& message) override;
  void sendSleepPing() override;
  void sendWakeupPing() override;
  void onServerWillConnect() override {}
  void onServerConnected(const base::json& /*object*/) override {}
  void onBecomeOnline() override;
  void onBecomeOffline(bool /*flag*/) override {}
  int32_t mChannelId() const override { return kChannelId; }
  std::string mChannelDescription() const override;
  std::shared_ptr<QNXmppChannelBindInfo> mBindInfo() override;

  void registerXMPP();
  void setAlias(const std::string& alias);
  void unsetAlias(const std::string& alias);
  void subscribe(const std::string& topic);
  void unsubscribe(const std::string& topic);
  void sendACK(const QnPushActionSendMessage& delivered);
  void sendACKWithMessageID(const std::string& messageId);
  // Enciphers the serialised inner action in a container and hands the
  // stanza to the connector; nothing without a stored user id and secret.
  void sendMessageActionTypeMessageIndex(const base::Bytes& innerAction, QnPushActionType actionType,
                                         const std::string& messageIndex);
  void parseMessage(const std::shared_ptr<XMPPElement>& message);
  void rvPushReceiveNotification(const base::json& payload);

  // "user@domain/resource" from the stored user id and the resource id.
  static std::string senderAddress();
  // The current time in milliseconds since 1970, "%.0f".
  static std::string milliSecondTimeStamp();
  // Four random letters of A-Z and a-z, then the millisecond timestamp.
  static std::string getMessageIndex();
  // The Base64-decoded secret, then the UTF-8 bytes of "_" and the id.
  static base::Bytes getRC4KeySource(const std::string& messageId, const std::string& secret);
  // The payload handed to the delegate for a delivered message. The "aps"
  // entries come from the description and the extras "sound_url", "badge",
  // "content-available" and "category"; other extras go to the top level, but
  // never over "aps" or "_id_".
  static base::json notificationPayload(const PushMetaInfo* metaInfo, const std::string& stanzaId);
  // The message stanza for an enciphered container (the Base64 text of "s").
  static std::shared_ptr<XMPPElement> messageStanza(const std::string& messageIndex, const std::string& base64);

 private:
  std::shared_ptr<DLXmppConnectorProtocol> connector() const;
  void sendCommand(const char* name, const std::string& alias);
  void sendTopic(bool subscribe, const std::string& topic);
  void sendNotice(const char* type);

  mutable std::mutex mutex_;  // guards the two references
  std::weak_ptr<DLXmppConnectorProtocol> objXmppConnector_;
  RvPushSDKDelegate* objConnectDelegate_ = nullptr;
};
