/*
 * Tests the push channel, first through its static helpers and then over a live connection to a
 * test push server. A client goes online, registers and stores its registration in the
 * preferences; the server then sends enciphered stanzas, which the channel opens, acknowledges and
 * passes to the delegate. Preferences, the server's record of received actions and the delegate's
 * list are shared by the steps of a test, so counts add up over it. Checks that something did not
 * happen come after a wait, often behind a later stanza known to have been handled.
 */
#include "push/RvPushXmppChannel.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>

#include "LongConnectionFixture.h"
#include "StreamFixture.h"
#include "platform/Dispatch.h"
#include "push/QNXmppChannelBindInfo.h"
#include "push/RvPushSDK.h"
#include "push/RvPushSDKCoreParam.h"
#include "push/RvPushSDKPreferenceUtil.h"
#include "push/RvPushXmppCategoryNSData.h"
#include "pushproto/PushCodec.h"
#include "pushproto/PushMessage.h"
#include "pushproto/PushMetaInfo.h"
#include "pushproto/QnPushActionContainer.h"
#include "pushproto/QnPushActionRegistrationResult.h"
#include "pushproto/QnPushActionSendMessage.h"

namespace pushtest {
namespace {

using Prefs = RvPushSDKPreferenceUtil;
using Crypto = RvPushXmppCategoryNSData;

// Fields that are not given stay unset instead of being set to empty values.
std::shared_ptr<PushMetaInfo> metaInfo(std::optional<std::string> description,
                                       std::map<std::string, std::string> extra) {
  auto meta = std::make_shared<PushMetaInfo>();
  if (description) meta->setDescription(*description);
  if (!extra.empty()) meta->setExtra(std::move(extra));
  return meta;
}

// Known extras move into "aps", with "sound_url" renamed to "sound", and the others stay at the
// top level. "content-available" becomes "1" even though "0" was sent. The extras named "aps" and
// "_id_" cannot replace the generated entries: the id comes from the argument.
TEST(RvPushXmppChannelValuesTest, PayloadOfADeliveredMessage) {
  auto meta = metaInfo("Hello", {{"badge", "3"},
                                 {"content-available", "0"},
                                 {"sound_url", "ding.caf"},
                                 {"category", "news"},
                                 {"team", "blue"},
                                 {"aps", "from the server"},
                                 {"_id_", "from the server"}});
  EXPECT_EQ(RvPushXmppChannel::notificationPayload(meta.get(), "m-1"),
            base::json::parse(R"({"aps": {"alert": "Hello", "badge": "3", "content-available": "1",
                                          "sound": "ding.caf", "category": "news"},
                                  "team": "blue", "_id_": "m-1"})"));
  EXPECT_EQ(RvPushXmppChannel::notificationPayload(nullptr, "m-2"), base::json::parse(R"({"aps": {}, "_id_": "m-2"})"));
}

// A message id is four random-looking letters followed by the time in milliseconds, so substr(4)
// leaves only the 13 digits.
TEST(RvPushXmppChannelValuesTest, MessageIdsAndStanzaKeys) {
  std::regex shape("[A-Za-z]{4}[0-9]{13}");
  std::string first = RvPushXmppChannel::getMessageIndex();
  EXPECT_TRUE(std::regex_match(first, shape)) << first;
  EXPECT_EQ(first.substr(4), RvPushXmppChannel::milliSecondTimeStamp());
  // "c2VjcmV0" is "secret".
  base::Bytes key = RvPushXmppChannel::getRC4KeySource("AbCd1", "c2VjcmV0");
  EXPECT_EQ(std::string(key.begin(), key.end()), "secret_AbCd1");
}

// Adds helpers that build stanzas by hand, for input the regular server would not produce, and
// helpers that bring the client to a known state before a test sends anything.
class RvPushXmppChannelTest : public LongConnectionTest {
 protected:
  std::string secret() const { return Prefs::getStringWithKey(kRvPushUserSecurityKey).value_or(""); }

  // A container as the service would send it, sealed for the client under `id`.
  std::string sealed(const std::string& id, const base::Bytes& containerBytes, const std::string& extraAttributes = "",
                     const std::string& chid = "5") const {
    // The id in the key must be the one written into the stanza, since the receiver derives its
    // key from that attribute. The secret is read from the preferences at this moment, so it has
    // to be stored already.
    auto rc4 = Crypto::RC4EncryptWithDataKeySource(RvPushXmppChannel::getRC4KeySource(id, secret()), containerBytes);
    return "<message chid='" + chid + "' id='" + id + "'><s" + extraAttributes + ">" + Crypto::base64Encoded(*rc4) +
           "</s></message>";
  }
  static base::Bytes container(int32_t action, const base::Bytes& inner, bool encrypt = false,
                               std::shared_ptr<PushMetaInfo> meta = nullptr) {
    QnPushActionContainer c;
    c.setAction(static_cast<QnPushActionType>(action));
    // This only sets the flag. The inner bytes are not enciphered here, so a caller that passes
    // true must supply bytes to match.
    c.setEncryptAction(encrypt);
    c.setPushAction(inner);
    if (meta) c.setMetaInfo(std::move(meta));
    return pushproto::serialize(c).value();
  }
  static base::Bytes delivered(const std::string& id) {
    QnPushActionSendMessage sent;
    auto message = std::make_shared<PushMessage>();
    message->setId(id);
    message->setCreateAt(1772409600000);
    sent.setMessage(message);
    return pushproto::serialize(sent).value();
  }

  // Waits until the registration id is stored, so that the registration exchange is over before a
  // test sends or counts its own stanzas.
  void connectRegistered() {
    connectOnline();
    ASSERT_TRUE(pumpUntil([] { return Prefs::getStringWithKey(kRvPushRegIdKey).has_value(); }));
  }
  bool waitForAcks(size_t count) {
    // The server's list grows through the whole test, so count is a running total: after one
    // acknowledgement, the next one is awaited with 2.
    return pumpUntil([&] { return channelServer->acknowledged().size() >= count; });
  }
  // The extras cover both routes into the payload: "badge" ends up inside "aps" and "page" beside
  // it.
  devcloud::PushChannelServer::Delivery delivery(const std::string& id) const {
    devcloud::PushChannelServer::Delivery d;
    d.userId = userId;
    d.messageId = id;
    d.description = "Your weekly summary";
    d.extra = {{"badge", "2"}, {"page", "summary"}};
    d.topic = "weekly";
    d.createAt = 1772409600123;
    return d;
  }
};

TEST_F(RvPushXmppChannelTest, BindInformationCarriesTheStoredChannelCredentials) {
  makeConnector();
  auto bind = channel->mBindInfo();
  std::string from = userId + "@push.test/" + RvPushSDKCoreParam::getResourceID();
  EXPECT_EQ(bind->dictBasicInfo()->at("chid"), "5");
  EXPECT_EQ(bind->dictBasicInfo()->at("from"), from);
  EXPECT_EQ(bind->dictBasicInfo()->at("to"), "push.test");
  EXPECT_EQ(bind->dictAuthInfo().at("method"), "QNPUSH-PASS");
  EXPECT_EQ(bind->dictAuthInfo().at("sid"), secret());
  // A missing token turns into "?", so the check cannot pass by comparing two empty strings.
  EXPECT_EQ(bind->dictAuthInfo().at("token"), Prefs::getStringWithKey(kRvPushUserTokenKey).value_or("?"));
  EXPECT_EQ(bind->dictClientAttr(), (QNXmppChannelBindInfo::Map{{"sdk_ver", "2.0.150610"}}));
  EXPECT_EQ(bind->dictCloudAttr().count("appid"), 1u);
  EXPECT_EQ(bind->dictCloudAttr().count("app_ver"), 1u);
  EXPECT_EQ(bind->dictCloudAttr().count("locale"), 1u);
  EXPECT_EQ(channel->mChannelDescription(), "XMPP ChannelId: 5");
}

TEST_F(RvPushXmppChannelTest, RegistersOverTheChannelOnceAndStoresTheResult) {
  connectRegistered();
  auto registrations = channelServer->registrations();
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(Prefs::getStringWithKey(kRvPushRegIdKey), registrations[0].regid);
  EXPECT_EQ(Prefs::getStringWithKey(kRvPushRegSecretKey), registrations[0].regsecret);
  EXPECT_EQ(Prefs::getStringWithKey(kRvPushRegAtKey), RvPushXmppChannel::milliSecondTimeStamp());
  auto sent = receivedOf(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].token, RvPushSDKCoreParam::getAppToken());
  // The id inside the action and the id of the stanza that carries it must be the same.
  EXPECT_EQ(sent[0].id, sent[0].stanzaId);

  // Online again with a registration id stored: no second registration.
  int before = server.connectionCount();
  // The count is taken before the drop, and a higher count is awaited before the online state.
  // Waiting for the state alone could succeed at once on the old connection, before the client has
  // noticed the loss.
  channelServer->drop();
  ASSERT_TRUE(pumpUntil([&] { return server.connectionCount() > before; }));
  ASSERT_TRUE(waitForState(DLXmppConnector::kStateOnline));
  settle();
  EXPECT_EQ(receivedOf(1).size(), 1u);
}

TEST_F(RvPushXmppChannelTest, ADeliveredMessageIsAcknowledgedEveryTimeAndHandedOverOnce) {
  connectRegistered();
  ASSERT_TRUE(channelServer->deliver(delivery("msg-1")));
  ASSERT_TRUE(pumpUntil([&] { return delegate.notifications.size() == 1; }));
  EXPECT_EQ(delegate.notifications[0], base::json::parse(R"({"aps": {"alert": "Your weekly summary", "badge": "2"},
                                                             "page": "summary", "_id_": "msg-1"})"));
  ASSERT_TRUE(waitForAcks(1));
  // Action code 6 is the acknowledgement. It returns the id, topic and creation time of the
  // delivery, so the server can match it.
  auto acks = receivedOf(6);
  EXPECT_EQ(acks[0].id, "msg-1");
  EXPECT_EQ(acks[0].messageTs, 1772409600123);
  EXPECT_EQ(acks[0].topic, "weekly");

  // The same id again: the server still needs its acknowledgement, but the delegate must not see
  // the message twice. The second acknowledgement proves that the repeat was processed before the
  // delegate's list is checked.
  ASSERT_TRUE(channelServer->deliver(delivery("msg-1")));
  ASSERT_TRUE(waitForAcks(2));
  settle();
  EXPECT_EQ(delegate.notifications.size(), 1u);
}

TEST_F(RvPushXmppChannelTest, AMessageThatCameFirstAsARemoteNotificationIsOnlyAcknowledged) {
  connectRegistered();
  // The "_id_" entry ties the two routes together. Once the message has come in as a remote
  // notification, its id counts as seen, and the copy from the channel is acknowledged without
  // reaching the delegate again.
  RvPushSDK::handleReceiveRemoteNotification(base::json{{"aps", {{"alert", "Hi"}}}, {"_id_", "msg-2"}});
  settle();
  ASSERT_EQ(delegate.notifications.size(), 1u);
  ASSERT_TRUE(channelServer->deliver(delivery("msg-2")));
  ASSERT_TRUE(waitForAcks(1));
  settle();
  EXPECT_EQ(delegate.notifications.size(), 1u);
}

TEST_F(RvPushXmppChannelTest, EncipheredActionsOpenOnlyWithTheStoredRegistrationSecret) {
  // With answers switched off, the client goes online without a registration secret, which is the
  // state the first half needs.
  channelServer->setAnswerRegistrations(false);
  connectOnline();
  ASSERT_TRUE(service->registerOverChannel(userId));  // the server has a key the client was never given
  auto sealedDelivery = delivery("e-1");
  sealedDelivery.encrypt = true;
  ASSERT_TRUE(channelServer->deliver(sealedDelivery));
  // An unenciphered delivery follows the enciphered one on the same connection. Its
  // acknowledgement shows that "e-1" has been read and dropped, not merely delayed.
  ASSERT_TRUE(channelServer->deliver(delivery("p-1")));
  ASSERT_TRUE(waitForAcks(1));
  settle();
  EXPECT_EQ(channelServer->acknowledged(), std::vector<std::string>{"p-1"});

  auto registrations = service->registrations();
  // Storing the secret is enough: the next delivery opens on the same connection, without a
  // reconnect. The new id "e-2" makes sure the acknowledgement cannot belong to the earlier
  // message.
  Prefs::setKeyStringValue(kRvPushRegSecretKey, registrations.back().regsecret);
  sealedDelivery.messageId = "e-2";
  ASSERT_TRUE(channelServer->deliver(sealedDelivery));
  ASSERT_TRUE(waitForAcks(2));
  EXPECT_EQ(channelServer->acknowledged().back(), "e-2");
  // The two notifications are "p-1" and "e-2", so "e-2" is at index 1.
  ASSERT_TRUE(pumpUntil([&] { return delegate.notifications.size() == 2; }));
  EXPECT_EQ(delegate.notifications[1]["_id_"], "e-2");
}

TEST_F(RvPushXmppChannelTest, BadStanzasAreDroppedWithoutAcknowledgementOrStoring) {
  connectRegistered();
  std::string regId = Prefs::getStringWithKey(kRvPushRegIdKey).value_or("");
  // A registration result that would replace the stored one, were it read.
  QnPushActionRegistrationResult result;
  result.setErrorCode(0);
  result.setRegId(std::string("reg-hijacked"));
  base::Bytes registration = container(1, pushproto::serialize(result).value());
  // A container that would be accepted if sealed properly. Several cases below reuse it and break
  // one thing around it, so that a drop can be traced to that one cause.
  base::Bytes good = container(5, delivered("bad"), false, metaInfo("x", {}));
  base::Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  // Field 5 (appid) as a string of 2^31-1 bytes in 10 bytes of input.
  base::Bytes hostile = {0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x0b, 0x00, 0x05, 0x7f, 0xff, 0xff, 0xff};
  // 17 bytes are not a whole number of 16-byte AES blocks, so this cannot be decrypted under any
  // key.
  base::Bytes enciphered = container(5, base::Bytes(17, 0x42), true, metaInfo("x", {}));
  base::Bytes notUtf8 = container(5, delivered("bad"), false, metaInfo("caf\xe9", {}));
  QnPushActionRegistrationResult hijack;
  hijack.setErrorCode(0);
  hijack.setRegId(std::string("reg-\xca"));
  base::Bytes registrationNotUtf8 = container(1, pushproto::serialize(hijack).value());
  // "b3RoZXI=" is a secret that is not the client's.
  auto otherKey =
      Crypto::RC4EncryptWithDataKeySource(RvPushXmppChannel::getRC4KeySource("bad-key", "b3RoZXI="), registration);

  struct Case {
    const char* name;
    std::string stanza;
  };
  const Case cases[] = {
      {"no id", "<message chid='5'><s>" + Crypto::base64Encoded(good) + "</s></message>"},
      {"no s", "<message chid='5' id='bad-s'/>"},
      {"another cipher", sealed("bad-aes", good, " a='AES'")},
      {"garbage base64", "<message chid='5' id='bad-b64'><s>!!**%%~~</s></message>"},
      {"truncated container", sealed("bad-trunc", truncated)},
      {"hostile container", sealed("bad-hostile", hostile)},
      {"unknown action", sealed("bad-code", container(77, delivered("bad")))},
      {"bad AES block", sealed("bad-pad", enciphered)},
      {"registration under another key",
       "<message chid='5' id='bad-key'><s>" + Crypto::base64Encoded(*otherKey) + "</s></message>"},
      {"chid that is no number", sealed("bad-chid", good, "", "five")},
      {"text that is not UTF-8", sealed("bad-utf8", notUtf8)},
      {"registration id that is not UTF-8", sealed("bad-regid", registrationNotUtf8)},
  };
  // A well-formed 16-byte secret is stored so that the "bad AES block" case fails on its length
  // and not for lack of a key.
  Prefs::setKeyStringValue(kRvPushRegSecretKey, Crypto::base64Encoded(base::Bytes(16, 0x33)));
  for (const auto& c : cases) server.send(c.stanza);
  // A good stanza behind them: once it is acknowledged, all of them were read.
  ASSERT_TRUE(channelServer->deliver(delivery("fence")));
  ASSERT_TRUE(waitForAcks(1));
  settle();
  // Comparing the whole list, not just its last entry, also catches an acknowledgement sent for
  // one of the bad stanzas.
  EXPECT_EQ(channelServer->acknowledged(), std::vector<std::string>{"fence"});
  ASSERT_EQ(delegate.notifications.size(), 1u);
  EXPECT_EQ(delegate.notifications[0]["_id_"], "fence");
  // Neither forged registration result may have replaced the stored id.
  EXPECT_EQ(Prefs::getStringWithKey(kRvPushRegIdKey), regId);
  // Bad content costs only the stanza that carries it; the connection stays up.
  EXPECT_TRUE(connector->isServerConnected());
}

TEST_F(RvPushXmppChannelTest, NoticesCommandsAndTopicsTravelAsEncipheredActions) {
  connectRegistered();
  connector->checkConnectionWhileResignActive();
  connector->checkConnectionWhileBecomeActive();
  channel->setAlias("runner");
  channel->unsetAlias("runner");
  channel->subscribe("news");
  channel->unsubscribe("news");
  // The acknowledgement is sent last on purpose: once the server has it, the notices, commands and
  // topic actions sent before it have arrived too, and the lists below can be read without further
  // waiting.
  channel->sendACKWithMessageID("m-9");
  ASSERT_TRUE(waitForAcks(1));
  // The codes select the kind of action: 9 for notices, 10 for commands, 3 for subscribing, 4 for
  // unsubscribing and 6 for acknowledgements.
  auto notices = receivedOf(9);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].type, "ios_sleep");
  EXPECT_EQ(notices[1].type, "ios_wakeup");
  auto commands = receivedOf(10);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].cmdName, "set-alias");
  EXPECT_EQ(commands[0].cmdArgs, std::vector<std::string>{"runner"});
  EXPECT_EQ(commands[1].cmdName, "unset-alias");
  ASSERT_EQ(receivedOf(3).size(), 1u);
  EXPECT_EQ(receivedOf(3)[0].topic, "news");
  ASSERT_EQ(receivedOf(4).size(), 1u);
  EXPECT_EQ(receivedOf(6)[0].id, "m-9");
  std::regex shape("[A-Za-z]{4}[0-9]{13}");
  // Covers the registration from connectRegistered() as well, so each action the server received
  // must carry a generated stanza id.
  for (const auto& action : channelServer->received()) {
    EXPECT_TRUE(std::regex_match(action.stanzaId, shape)) << action.stanzaId;
  }
  // No rejections means the server could open everything the client enciphered.
  EXPECT_EQ(channelServer->rejectedCount(), 0);
}

TEST_F(RvPushXmppChannelTest, NothingIsSentWithoutAStoredUserAndSecret) {
  connectRegistered();
  size_t before = channelServer->received().size();
  // A JSON null stands for a missing value. The secret goes away while the connection stays
  // online, so the calls below are stopped by the missing secret and not by a closed channel.
  Prefs::setKeyStringValue(kRvPushUserSecurityKey, base::json());
  channel->subscribe("news");
  channel->sendSleepPing();
  // The count is compared only after a pass through the connection queue and settle(), so that a
  // stanza sent late would still be noticed.
  onConnectionQueue([] {});
  settle();
  EXPECT_EQ(channelServer->received().size(), before);
}

}  // namespace
}  // namespace pushtest
