// A channel bind signed by the client with the secret the push service issued
// at registration, sent through the stream and checked by the loopback server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "PushFixture.h"
#include "StreamFixture.h"
#include "devcloud/PushStreamServer.h"
#include "platform/Dispatch.h"
#include "push/QNXmppChannelBindInfo.h"
#include "push/QNXmppErrorHandler.h"
#include "push/RvPushSDK.h"
#include "push/RvPushSDKPreferenceUtil.h"
#include "push/XMPPStream.h"

namespace {

// Joins a real registration to an open stream: the service issues the user id, secret and token,
// and the stream connects to a server that looks tokens up in that same service. A test starts
// once the stream is connected, with nothing bound yet.
class ChannelBindTest : public pushtest::PushTest {
 protected:
  void SetUp() override {
    PushTest::SetUp();
    // The stored id, secret and token read below depend on a successful registration, so settle
    // runs it to its end and the reported code is checked first.
    RvPushSDK::registerRvPushTypeConnect(&delegate, 0, false);
    settle();
    auto registered = delegate.of("registerRvPush:type:connect:");
    ASSERT_EQ(registered.size(), 1u);
    ASSERT_EQ(registered[0].code, 0) << registered[0].data.dump();
    userId = RvPushSDKPreferenceUtil::getStringWithKey(kRvPushUserIdKey).value_or("");
    secret = RvPushSDKPreferenceUtil::getStringWithKey(kRvPushUserSecurityKey).value_or("");
    token = RvPushSDKPreferenceUtil::getStringWithKey(kRvPushUserTokenKey).value_or("");
    ASSERT_FALSE(userId.empty() || secret.empty() || token.empty());

    // The check holds its own copy of the service handle and does not reach into the fixture when
    // the server calls it.
    auto issued = service;
    server.setBindCheck([issued](const std::string& t) { return issued->channelForToken(t); });
    // Set before the server starts, so the opening of the stream already carries the challenge
    // that record() puts into the bind.
    server.setChallenge("srv-challenge-7");
    ASSERT_TRUE(server.start().ok());
    stream = XMPPStream::init({});
    stream->addDelegate(&recorder, pushtest::mainQueueHandle());
    stream->setHostName("127.0.0.1");
    stream->setHostPort(static_cast<uint16_t>(server.port()));
    stream->setMyJID(XMPPJID::jidWithString(userId + "@push.test/res-1"));
    stream->setStrXmppVersion("105");
    ASSERT_TRUE(stream->connect());
    ASSERT_TRUE(pushtest::pumpUntil([&] { return recorder.has("didConnect"); }));
  }

  // Also runs when SetUp stopped early, hence the test for a stream. The recorder is removed
  // before the disconnect so that the closing is not reported to it, and queued work is run out
  // before the server stops.
  void TearDown() override {
    if (stream) {
      stream->removeDelegate(&recorder);
      stream->disconnect();
      stream.reset();
    }
    platform::runUntilIdle();
    server.stop();
    PushTest::TearDown();
  }

  // The record as the push channel fills it, over this stream's challenge.
  QNXmppChannelBindInfo record() const {
    auto info = QNXmppChannelBindInfo::initByDefaultInfo();
    info.setDictBasicInfo(QNXmppChannelBindInfo::Map{
        {"chid", "5"}, {"from", userId + "@push.test/res-1"}, {"id", "1772409600000"}, {"to", "push.test"}});
    auto auth = info.dictAuthInfo();
    auth["method"] = "QNPUSH-PASS";
    auth["sid"] = secret;
    auth["token"] = token;
    auth["challenge"] = stream->strChallenge();
    info.setDictAuthInfo(auth);
    info.setDictClientAttr({{"sdk_ver", "3.1"}});
    info.setDictCloudAttr({{"appid", "app<&>'\""}, {"locale", "en"}});
    return info;
  }

  // Sends the bind and returns the server's error answer, classified.
  std::optional<QNXmppError> refusalOf(const std::shared_ptr<XMPPElement>& bind) {
    // The recorder keeps earlier errors, so a refusal is recognised by the count rising, for
    // example from 2 to 3 on the third bind. No new error in time, or an answer that does not
    // parse, gives nullopt.
    int before = recorder.count("didReceiveError");
    EXPECT_TRUE(stream->authenticateBind(bind));
    if (!pushtest::pumpUntil([&] { return recorder.count("didReceiveError") > before; })) return std::nullopt;
    auto parsed = XMPPElement::elementWithXMLString(recorder.received.back());
    if (!parsed.ok()) return std::nullopt;
    return QNXmppErrorHandler::parseErrorFromElement(parsed.value());
  }

  devcloud::PushStreamServer server;
  pushtest::StreamRecorder recorder;
  std::shared_ptr<XMPPStream> stream;
  std::string userId, secret, token;
};

TEST_F(ChannelBindTest, ServerRefusesBadBindsAndAcceptsTheSignedOne) {
  ASSERT_EQ(stream->strChallenge(), "srv-challenge-7");
  // change edits the record before genBindNode signs it, and tamper edits the finished element
  // afterwards; a null function leaves that step out.
  struct Case {
    const char* name;
    std::function<void(QNXmppChannelBindInfo&)> change;
    std::function<void(XMPPElement&)> tamper;
    long code;
  };
  auto setAuth = [](const char* key, std::string value) {
    return [key, value](QNXmppChannelBindInfo& info) {
      auto auth = info.dictAuthInfo();
      auth[key] = value;
      info.setDictAuthInfo(auth);
    };
  };
  const Case cases[] = {
      {"wrong secret", setAuth("sid", "not-the-secret"), nullptr, 500103},
      {"another stream's challenge", setAuth("challenge", "challenge-1"), nullptr, 500103},
      {"unknown token", setAuth("token", "tok-unknown"), nullptr, 500105},
      {"another user",
       [](QNXmppChannelBindInfo& info) {
         // The token still belongs to the registered user and the secret is the right one, so the
         // bind is refused for the name alone and gets a code of its own.
         auto basic = *info.dictBasicInfo();
         basic["from"] = "999@push.test/res-1";
         info.setDictBasicInfo(basic);
       },
       nullptr, 500102},
      {"value changed after signing", nullptr,
       [](XMPPElement& bind) { bind.elementForName("client_attrs")->setStringValue("sdk_ver:9"); }, 500103},
      {"platform text dropped after signing",
       [](QNXmppChannelBindInfo& info) {
         info.setDictPFInfo(QNXmppChannelBindInfo::Map{{"p", "q"}});
       },
       [](XMPPElement& bind) {
         // Rebuilds the element without pf and assigns it over the original, so the pointer sent
         // afterwards holds the shorter element while its signature still covers the platform
         // text.
         auto copy = XMPPElement::elementWithName("bind");
         for (const auto& [name, value] : bind.attributes()) copy->addAttribute(name, value);
         for (const auto& child : bind.children()) {
           if (child->name() != "pf") copy->addChild(child->copy());
         }
         bind = *copy;
       },
       500103},
  };
  // The cases share one connection: a refusal leaves the stream in the binding state, so the next
  // bind, and finally the good one, can be sent without reconnecting.
  for (const auto& c : cases) {
    auto info = record();
    if (c.change) c.change(info);
    auto bind = info.genBindNode();
    ASSERT_TRUE(bind) << c.name;
    if (c.tamper) c.tamper(*bind);
    auto refusal = refusalOf(bind);
    ASSERT_TRUE(refusal) << c.name;
    EXPECT_EQ(refusal->code, c.code) << c.name;
    EXPECT_EQ(stream->state(), XMPPStreamStateBinding) << c.name;
  }
  EXPECT_FALSE(recorder.has("didAuthenticate"));

  // The record as filled, with a platform text and characters the element escapes.
  auto info = record();
  info.setDictPFInfo(QNXmppChannelBindInfo::Map{{"os", "10.3"}, {"model", "a&b"}});
  ASSERT_TRUE(stream->authenticateBind(info.genBindNode()));
  ASSERT_TRUE(pushtest::pumpUntil([&] { return recorder.has("didAuthenticate"); }));
  EXPECT_EQ(stream->state(), XMPPStreamStateConnected);
  EXPECT_EQ(server.received().find(secret), std::string::npos) << "the secret never travels";
}

}  // namespace
