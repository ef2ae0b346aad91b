/*
 * Turns the push client's requests into enciphered message stanzas, and incoming stanzas into
 * stored registration values, acknowledgements and delegate calls. Going out, each sender fills a
 * Thrift action, serialises it and passes it to sendMessageActionTypeMessageIndex, which wraps,
 * enciphers and encodes it for the connector. Coming in, parseMessage rebuilds the key from the
 * stanza's own id, deciphers the container and branches on the action inside. The two directions
 * meet in the preference store: the user id and secret must be there before anything is sent, and
 * the registration id that parseMessage stores is what stops registerXMPP from asking again.
 */
#include "push/RvPushXmppChannel.h"

#include <cstdio>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "push/DLXmppConnector.h"
#include "push/QNXmppChannelBindInfo.h"
#include "push/QNXmppMessageFilter.h"
#include "push/RvPushSDKCoreParam.h"
#include "push/RvPushSDKDelegate.h"
#include "push/RvPushSDKPreferenceUtil.h"
#include "push/RvPushXmppCategoryNSData.h"
#include "push/XMPPElement.h"
#include "push/XMPPIQ.h"
#include "push/XMPPMessage.h"
#include "pushproto/PushCodec.h"
#include "pushproto/PushMessage.h"
#include "pushproto/PushMetaInfo.h"
#include "pushproto/QnPushActionAckMessage.h"
#include "pushproto/QnPushActionCommand.h"
#include "pushproto/QnPushActionContainer.h"
#include "pushproto/QnPushActionNotification.h"
#include "pushproto/QnPushActionRegistration.h"
#include "pushproto/QnPushActionRegistrationResult.h"
#include "pushproto/QnPushActionSendMessage.h"
#include "pushproto/QnPushActionSubscription.h"
#include "pushproto/QnPushActionUnSubscription.h"
#include "pushproto/ReceivedPushAction.h"
#include "pushproto/Target.h"

namespace {

using Prefs = RvPushSDKPreferenceUtil;
using Crypto = RvPushXmppCategoryNSData;

// A value that was never stored and one stored as an empty text look the same here, so callers
// test with empty() alone.
std::string stored(const char* key) { return Prefs::getStringWithKey(key).value_or(""); }

// False for an absent text as well as an empty one; the acknowledgement uses it to leave such
// fields unset.
bool nonEmpty(const pushproto::Text& text) { return text && !text->empty(); }

// Works for any action type that pushproto::serialize accepts. A failed serialisation becomes an
// empty optional, and the senders then send nothing.
template <class S>
std::optional<base::Bytes> thrift2data(const S& action) {
  auto bytes = pushproto::serialize(action);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

// The service's texts reach the store and the delegate as JSON, which holds
// UTF-8 only; anything else ends the stanza like any other decoding fault.
bool isUtf8(const base::json& value) {
  // dump() is run for its check alone: with its default error handling, nlohmann throws on a
  // string that is not valid UTF-8. The produced text is thrown away.
  try {
    (void)value.dump();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

// Payload keys the extras may not take over: the alert and the id the
// application reports back.
bool isReservedPayloadKey(const std::string& key) { return key == "aps" || key == "_id_"; }

}  // namespace

// A weak reference, so the channel never keeps the connector alive; once its owners let it go,
// connector() returns null and outgoing stanzas are dropped.
void RvPushXmppChannel::setObjXmppConnector(std::weak_ptr<DLXmppConnectorProtocol> connector) {
  std::lock_guard lock(mutex_);
  objXmppConnector_ = std::move(connector);
}

// Passing null also silences notifications already queued for the main queue, because the pointer
// is read when the queued block runs and not when it is queued.
void RvPushXmppChannel::setObjConnectDelegate(RvPushSDKDelegate* delegate) {
  std::lock_guard lock(mutex_);
  objConnectDelegate_ = delegate;
}

// Gives the caller a strong reference and releases the mutex on return, so the connector is called
// without the lock but cannot vanish during the call.
std::shared_ptr<DLXmppConnectorProtocol> RvPushXmppChannel::connector() const {
  std::lock_guard lock(mutex_);
  return objXmppConnector_.lock();
}

std::string RvPushXmppChannel::mChannelDescription() const { return "XMPP ChannelId: " + std::to_string(kChannelId); }

// --- values ----------------------------------------------------------------------------

std::string RvPushXmppChannel::senderAddress() {
  // With no stored user id the part before "@" is empty: domain "d" and resource "r" give "@d/r".
  return stored(kRvPushUserIdKey) + "@" + RvPushSDKCoreParam::getXMPPDomain() + "/" +
         RvPushSDKCoreParam::getResourceID();
}

std::string RvPushXmppChannel::milliSecondTimeStamp() {
  char text[32];
  // Rounds to whole milliseconds: 1700000000.1234 seconds becomes "1700000000123", 13 digits and
  // well inside the buffer.
  std::snprintf(text, sizeof text, "%.0f", platform::Clock::current().now().secondsSince1970 * 1000);
  return text;
}

std::string RvPushXmppChannel::getMessageIndex() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // One engine per thread, since senders may run on any thread and a shared engine would need a
  // lock. Each thread seeds its own once.
  thread_local std::mt19937 engine{std::random_device{}()};
  // Both bounds are included, so 0 to 51 covers the 52 letters and never the terminating zero of
  // kLetters.
  std::uniform_int_distribution<int> pick(0, 51);
  std::string index;
  for (int i = 0; i < 4; ++i) index.push_back(kLetters[pick(engine)]);
  return index + milliSecondTimeStamp();
}

base::Bytes RvPushXmppChannel::getRC4KeySource(const std::string& messageId, const std::string& secret) {
  // The secret "QUJD" decodes to the bytes "ABC", so with the id "x1" the key is "ABC_x1". Both
  // directions must build it in exactly this way. The "_" means the key is never empty, but
  // decoded secret, "_" and id together must stay within the cipher's 512 bytes, or nothing is
  // sent or read.
  base::Bytes key = Crypto::dataWithBase64EncodedString(secret);
  key.push_back('_');
  key.insert(key.end(), messageId.begin(), messageId.end());
  return key;
}

// Extras sound_url=ding, color=red and aps=x give an "aps" object holding sound=ding, a top-level
// color=red and the stanza id under "_id_"; the extra named aps is left out. A null metaInfo is
// allowed and gives an empty "aps" object plus the id.
base::json RvPushXmppChannel::notificationPayload(const PushMetaInfo* metaInfo, const std::string& stanzaId) {
  base::json aps = base::json::object();
  base::json payload = base::json::object();
  if (metaInfo) {
    if (metaInfo->description()) aps["alert"] = *metaInfo->description();
    if (const auto& extra = metaInfo->extra()) {
      for (const auto& [key, value] : *extra) {
        if (key == "sound_url") {
          aps["sound"] = value;
        } else if (key == "badge") {
          aps["badge"] = value;
        } else if (key == "content-available") {
          // The presence of the extra decides; its value is not read, and the entry is always the
          // text "1".
          aps["content-available"] = "1";
        } else if (key == "category") {
          aps["category"] = value;
        } else if (!isReservedPayloadKey(key)) {
          payload[key] = value;
        }
      }
    }
  }
  // Set after the loop and without a condition, so a delegate finds both "aps" and "_id_" in every
  // payload.
  payload["aps"] = std::move(aps);
  payload["_id_"] = stanzaId;
  return payload;
}

std::shared_ptr<XMPPElement> RvPushXmppChannel::messageStanza(const std::string& messageIndex,
                                                              const std::string& base64) {
  // The id attribute must be the very index the body was enciphered with, since the receiver needs
  // it to rebuild the RC4 key. No "a" attribute is put on the "s" child; parseMessage reads such a
  // stanza as RC4.
  auto message = XMPPElement::elementWithName("message");
  message->addAttribute("chid", std::to_string(kChannelId));
  message->addAttribute("from", senderAddress());
  message->addAttribute("to", RvPushSDKCoreParam::getXMPPDomain());
  message->addAttribute("id", messageIndex);
  message->addAttribute("s", "1");
  auto s = XMPPElement::elementWithName("s");
  s->setStringValue(base64);
  message->addChild(s);
  return message;
}

// --- channel protocol -------------------------------------------------------------------

std::shared_ptr<QNXmppChannelBindInfo> RvPushXmppChannel::mBindInfo() {
  // Built anew on each call, so a changed token, secret or user id is picked up at the next bind.
  auto info = std::make_shared<QNXmppChannelBindInfo>(QNXmppChannelBindInfo::initByDefaultInfo());
  info->setDictBasicInfo(QNXmppChannelBindInfo::Map{{"chid", std::to_string(kChannelId)},
                                                    {"from", senderAddress()},
                                                    {"id", milliSecondTimeStamp()},
                                                    {"to", RvPushSDKCoreParam::getXMPPDomain()}});
  // The default authentication entries are copied and three of them set, which keeps whatever
  // other defaults the map holds.
  QNXmppChannelBindInfo::Map auth = info->dictAuthInfo();
  auth["method"] = QNXmppChannelBindInfo::kPassMethod;
  auth["sid"] = stored(kRvPushUserSecurityKey);
  auth["token"] = stored(kRvPushUserTokenKey);
  info->setDictAuthInfo(std::move(auth));
  info->setDictClientAttr({{"sdk_ver", RvPushSDKCoreParam::getSDKVersion()}});
  info->setDictCloudAttr({{"appid", RvPushSDKCoreParam::getAppID()},
                          {"app_ver", RvPushSDKCoreParam::getAppVersion()},
                          {"locale", RvPushSDKCoreParam::getSystemLanguage()}});
  return info;
}

void RvPushXmppChannel::onReceiveMessage(const XMPPMessage& message) { parseMessage(message.element()); }

bool RvPushXmppChannel::onReceiveIQ(const XMPPIQ& iq) {
  // The IQ is written to the console and not acted on; one without an element is logged with an
  // empty text. The answer is true in both cases.
  platform::Console::write("RvPushXmppChannel-onReceiveIQ:" + (iq.element() ? iq.element()->compactXMLString() : ""));
  return true;
}

void RvPushXmppChannel::sendMessage(const std::shared_ptr<XMPPElement>& /*message*/) {}

void RvPushXmppChannel::sendSleepPing() { sendNotice("ios_sleep"); }

void RvPushXmppChannel::sendWakeupPing() { sendNotice("ios_wakeup"); }

// Runs each time the channel comes online, so a registration that got no usable answer is tried
// again then; with a stored registration id it does nothing.
void RvPushXmppChannel::onBecomeOnline() { registerXMPP(); }

// --- sending ------------------------------------------------------------------------------

void RvPushXmppChannel::registerXMPP() {
  if (!stored(kRvPushRegIdKey).empty()) return;
  // The same index becomes the action's id and, further down, the stanza id and part of the cipher
  // key. The other senders with a fresh action id follow the same pattern.
  std::string index = getMessageIndex();
  QnPushActionRegistration registration;
  registration.setId(index);
  registration.setAppId(RvPushSDKCoreParam::getAppID());
  registration.setToken(RvPushSDKCoreParam::getAppToken());
  registration.setPackageName(RvPushSDKCoreParam::getAppPackageName());
  registration.setDeviceId(RvPushSDKCoreParam::getDeviceID());
  registration.setSdkVersion(RvPushSDKCoreParam::getSDKVersion());
  registration.setAppVersion(RvPushSDKCoreParam::getAppVersion());
  if (auto bytes = thrift2data(registration)) {
    sendMessageActionTypeMessageIndex(*bytes, QnPushActionType::Registration, index);
  }
}

void RvPushXmppChannel::setAlias(const std::string& alias) { sendCommand("set-alias", alias); }
void RvPushXmppChannel::unsetAlias(const std::string& alias) { sendCommand("unset-alias", alias); }
void RvPushXmppChannel::subscribe(const std::string& topic) { sendTopic(true, topic); }
void RvPushXmppChannel::unsubscribe(const std::string& topic) { sendTopic(false, topic); }

void RvPushXmppChannel::sendCommand(const char* name, const std::string& alias) {
  std::string index = getMessageIndex();
  QnPushActionCommand command;
  command.setAppId(RvPushSDKCoreParam::getAppID());
  command.setPackageName(RvPushSDKCoreParam::getAppPackageName());
  command.setCmdName(std::string(name));
  // The alias travels as the single entry of the argument list; set and unset differ in the
  // command name alone.
  command.setCmdArgs(pushproto::StringList{alias});
  command.setId(index);
  if (auto bytes = thrift2data(command)) sendMessageActionTypeMessageIndex(*bytes, QnPushActionType::Command, index);
}

void RvPushXmppChannel::sendTopic(bool subscribe, const std::string& topic) {
  std::string index = getMessageIndex();
  // Generic because the two topic actions are separate types with the same setters. It fills the
  // action and serialises it in one go, so it must run before the send.
  auto fill = [&](auto& action) {
    action.setId(index);
    action.setAppId(RvPushSDKCoreParam::getAppID());
    action.setPackageName(RvPushSDKCoreParam::getAppPackageName());
    action.setTopic(topic);
    return thrift2data(action);
  };
  if (subscribe) {
    QnPushActionSubscription action;
    if (auto bytes = fill(action)) sendMessageActionTypeMessageIndex(*bytes, QnPushActionType::Subscription, index);
  } else {
    QnPushActionUnSubscription action;
    if (auto bytes = fill(action)) sendMessageActionTypeMessageIndex(*bytes, QnPushActionType::UnSubscription, index);
  }
}

void RvPushXmppChannel::sendNotice(const char* type) {
  std::string index = getMessageIndex();
  QnPushActionNotification notice;
  notice.setId(index);
  notice.setAppId(RvPushSDKCoreParam::getAppID());
  notice.setPackageName(RvPushSDKCoreParam::getAppPackageName());
  notice.setRequireAck(false);
  notice.setType(std::string(type));
  if (auto bytes = thrift2data(notice))
    sendMessageActionTypeMessageIndex(*bytes, QnPushActionType::Notification, index);
}

// The action carries the delivered message's own id and creation time, while the stanza around it
// gets a fresh index. Without a message inside the delivery, both fields stay unset.
void RvPushXmppChannel::sendACK(const QnPushActionSendMessage& delivered) {
  QnPushActionAckMessage ack;
  ack.setAppId(RvPushSDKCoreParam::getAppID());
  ack.setPackageName(RvPushSDKCoreParam::getAppPackageName());
  if (const auto& message = delivered.message()) {
    ack.setId(message->id());
    ack.setMessageTs(message->createAt());
  }
  if (nonEmpty(delivered.topic())) ack.setTopic(delivered.topic());
  if (nonEmpty(delivered.aliasName())) ack.setAliasName(delivered.aliasName());
  if (nonEmpty(delivered.category())) ack.setCategory(delivered.category());
  if (auto bytes = thrift2data(ack))
    sendMessageActionTypeMessageIndex(*bytes, QnPushActionType::AckMessage, getMessageIndex());
}

// For callers that hold just an id: timestamp, topic, alias and category are left out.
void RvPushXmppChannel::sendACKWithMessageID(const std::string& messageId) {
  QnPushActionAckMessage ack;
  ack.setAppId(RvPushSDKCoreParam::getAppID());
  ack.setPackageName(RvPushSDKCoreParam::getAppPackageName());
  ack.setId(messageId);
  if (auto bytes = thrift2data(ack))
    sendMessageActionTypeMessageIndex(*bytes, QnPushActionType::AckMessage, getMessageIndex());
}

void RvPushXmppChannel::sendMessageActionTypeMessageIndex(const base::Bytes& innerAction, QnPushActionType actionType,
                                                          const std::string& messageIndex) {
  std::string userId = stored(kRvPushUserIdKey);
  std::string secret = stored(kRvPushUserSecurityKey);
  // Without the secret there is no key, and without the user id no target, so the action is
  // dropped here and not queued for later.
  if (userId.empty() || secret.empty()) return;

  QnPushActionContainer container;
  container.setAction(actionType);
  // Says that the inner action is not enciphered by itself; the RC4 step below covers the whole
  // container, inner action included.
  container.setEncryptAction(false);
  container.setIsRequest(true);
  container.setPushAction(innerAction);
  container.setAppid(RvPushSDKCoreParam::getAppID());
  container.setPackageName(RvPushSDKCoreParam::getAppPackageName());
  container.setTarget(Target::initWithChannelIdUserIdServerResourceIsPreview(
      kChannelId, userId, RvPushSDKCoreParam::getXMPPDomain(), RvPushSDKCoreParam::getResourceID(), false));
  auto bytes = thrift2data(container);
  if (!bytes) return;
  auto enciphered = Crypto::RC4EncryptWithDataKeySource(getRC4KeySource(messageIndex, secret), *bytes);
  if (!enciphered) return;
  auto stanza = messageStanza(messageIndex, Crypto::base64Encoded(*enciphered));
  // shared_from_this needs the channel to be owned by a shared_ptr and throws otherwise, so never
  // send from a channel on the stack.
  if (auto target = connector()) target->sendMessageChannel(stanza, shared_from_this());
}

// --- receiving ------------------------------------------------------------------------------

void RvPushXmppChannel::parseMessage(const std::shared_ptr<XMPPElement>& message) {
  if (!message) return;
  std::string secret = stored(kRvPushUserSecurityKey);
  std::string stanzaId = message->elementID().value_or("");
  std::shared_ptr<XMPPElement> s = message->elementForName("s");
  if (secret.empty() || stanzaId.empty() || !s) return;
  std::string cipher = s->attributeStringValueForName("a").value_or("");
  // A missing or empty "a" attribute counts as RC4. Any other cipher name ends the stanza before
  // anything is deciphered.
  if (!cipher.empty() && cipher != "RC4") return;

  base::Bytes sealed = Crypto::dataWithBase64EncodedString(s->stringValue());
  // RC4 produces bytes for a wrong key too, so a mismatched id or secret can show up no earlier
  // than in the decoding below.
  auto plain = Crypto::RC4DecryptWithDataKeySource(getRC4KeySource(stanzaId, secret), sealed);
  if (!plain) return;
  std::string regSecret = stored(kRvPushRegSecretKey);
  // Called for actions that are AES-enciphered inside the container. Their key is the secret from
  // an earlier registration result, so without one this is an error; the missing vector argument
  // selects the fixed AES vector.
  pushproto::PushActionDecipher decipher = [&regSecret](const base::Bytes& bytes) -> base::Result<base::Bytes> {
    if (regSecret.empty())
      return base::Error{"RvPushXmppChannel", 1, "no registration secret for an enciphered action"};
    auto opened =
        Crypto::decryptAESWithKeyAndIVIvSource(Crypto::dataWithBase64EncodedString(regSecret), std::nullopt, bytes);
    if (!opened) return base::Error{"RvPushXmppChannel", 2, "the enciphered action did not decipher"};
    return std::move(*opened);
  };
  auto received = pushproto::readReceivedPushAction(plain->data(), plain->size(), decipher);
  if (!received) {
    platform::Console::write("NSException " + received.error().message);
    return;
  }
  const pushproto::ReceivedPushAction& action = received.value();

  if (auto* result = std::get_if<std::shared_ptr<QnPushActionRegistrationResult>>(&action.action)) {
    const QnPushActionRegistrationResult& r = **result;
    // Both texts are checked before the first write, so a bad secret cannot leave a new
    // registration id stored beside an old secret.
    if (!isUtf8(base::json::array({r.regId().value_or(""), r.regSecret().value_or("")}))) {
      platform::Console::write("NSException registration result with a text that is not UTF-8");
      return;
    }
    // An error code or an empty id leaves the store untouched, and registerXMPP will therefore ask
    // again.
    if (r.errorCode() == 0 && nonEmpty(r.regId())) {
      Prefs::setKeyStringValue(kRvPushRegAtKey, milliSecondTimeStamp());
      Prefs::setKeyStringValue(kRvPushRegIdKey, *r.regId());
      Prefs::setKeyStringValue(kRvPushRegSecretKey, r.regSecret() ? base::json(*r.regSecret()) : base::json());
    }
  } else if (auto* delivered = std::get_if<std::shared_ptr<QnPushActionSendMessage>>(&action.action)) {
    base::json payload = notificationPayload(action.container->metaInfo().get(), stanzaId);
    if (!isUtf8(payload)) {
      platform::Console::write("NSException delivered message with a text that is not UTF-8");
      return;
    }
    // Acknowledged before the duplicate check, so a repeated stanza is acknowledged again although
    // the delegate does not hear it twice. A payload that failed the UTF-8 check above is never
    // acknowledged.
    sendACK(**delivered);
    if (!QNXmppMessageFilter::sharedSingleton().select(stanzaId)) rvPushReceiveNotification(payload);
  }
}

void RvPushXmppChannel::rvPushReceiveNotification(const base::json& payload) {
  // The queued block holds a weak reference, so a pending notification does not prolong the
  // channel's life; if the channel is gone, the payload is dropped.
  std::weak_ptr<RvPushXmppChannel> weak = weak_from_this();
  platform::mainQueue().async([weak, payload] {
    auto self = weak.lock();
    if (!self) return;
    RvPushSDKDelegate* delegate = nullptr;
    {
      std::lock_guard lock(self->mutex_);
      delegate = self->objConnectDelegate_;
    }
    // Called after the lock is released, so the delegate may call setObjConnectDelegate from here
    // without deadlocking on the mutex.
    if (delegate) delegate->rvPushReceiveNotification(payload);
  });
}
