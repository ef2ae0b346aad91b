/*
 * Drives the stream wrapper against a local push server and checks the delegate events and the
 * bytes on the wire. The fixture starts the server, points the wrapper's config at it and records
 * events as short texts; a test then connects, binds, and sends stanzas, drops the link or lets
 * time pass. Events arrive on the stream's queue, so a test must pump until one shows before it
 * asserts. The ping tests first move the timers with runFor and then pump for the network
 * exchange.
 */
#include "push/QNXmppStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "StreamFixture.h"
#include "devcloud/PushStreamServer.h"
#include "platform/Dispatch.h"
#include "push/RvPushSDKCoreParam.h"
#include "support/CallRecorder.h"
#include "support/TestSupport.h"

namespace pushtest {
namespace {

// Records the wrapper's events (they arrive on the stream's queue).
class WrapperEvents : public QNXmppStreamDelegate, public tarlin::test::CallRecorder {
 public:
  void didReceiveMessageMessage(QNXmppStream&, const XMPPMessage& m) override {
    add("message " + m.element()->attributeStringValueForName("id").value_or(""));
  }
  // Returning true claims the iq, and the wrapper hands that answer back to the stream.
  bool didReceiveIQIq(QNXmppStream&, const XMPPIQ&) override {
    add("iq");
    return true;
  }
  void didReceiveErrorError(QNXmppStream&, const std::shared_ptr<XMPPElement>& e) override {
    add("error " + (e ? e->compactXMLString() : std::string("none")));
  }
  void xmppWillConnect(QNXmppStream&) override { add("willConnect"); }
  void xmppConnectionError(QNXmppStream&) override { add("connectionError"); }
  void xmppDidConnect(QNXmppStream&) override { add("didConnect"); }
  // Two texts keep a close without an error apart from one with an error.
  void xmppDidDisconnectWithError(QNXmppStream&, const std::optional<base::Error>& e) override {
    add(e ? "didDisconnect error" : "didDisconnect none");
  }
  void xmppStreamDidAuthenticate(QNXmppStream&) override { add("didAuthenticate"); }
  void xmppDidNotReceivePong(QNXmppStream&) override { add("missedPong"); }
  void xmppStreamBytesSent(QNXmppStream&, int64_t bytes) override {
    // Counts of zero or less are left out, so this event proves that something was written.
    if (bytes > 0) add("bytesSent");
  }
};

// The search resumes one character after each hit, so overlapping matches would count separately.
// The ping namespace cannot overlap itself.
size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class QNXmppStreamTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    ASSERT_TRUE(server.start().ok());
    RvPushSDKCoreParam::setXMPPDomain("push.test");
    events = std::make_shared<WrapperEvents>();
  }
  void TearDown() override {
    // The wrapper goes first and the queues are drained next, so work it left behind runs while
    // the server and the recorder still exist.
    wrapper.reset();
    platform::runUntilIdle();
    server.stop();
    TempHome::TearDown();
  }

  // The port comes from the running server, so this works only after SetUp has started it. The
  // values differ from one another, which lets the header test tell which setting landed in which
  // attribute.
  QNXmppStreamConfig config() const {
    QNXmppStreamConfig c;
    c.setXmppVersion("105");
    c.setHostIp("127.0.0.1");
    c.setHostStr("edge-3.push.test");
    c.setPort(static_cast<uint16_t>(server.port()));
    c.setHostJid("dev@push.test/phone");
    c.setPlatform("iPhone9,1");
    c.setOs("ios10.3.3");
    c.setLocal("en");
    c.setNetType("wifi");
    return c;
  }

  void makeWrapper() {
    wrapper = QNXmppStream::initWithConfig(config());
    wrapper->setMXmppStreamDelegate(events);
  }

  bool waitFor(const std::string& event) {
    return pumpUntil([&] { return events->has(event); });
  }

  // The bind is sent only after didConnect, since the stream has to be open first. A failed ASSERT
  // leaves this helper but not the calling test, which then goes on with the failure recorded.
  void connectAndBind() {
    makeWrapper();
    wrapper->connect();
    ASSERT_TRUE(waitFor("didConnect"));
    wrapper->authenticateBind(XMPPElement::elementWithName("bind"));
    ASSERT_TRUE(waitFor("didAuthenticate"));
  }

  devcloud::PushStreamServer server;
  std::shared_ptr<WrapperEvents> events;
  std::shared_ptr<QNXmppStream> wrapper;
};

TEST_F(QNXmppStreamTest, SettingsReachTheOpeningHeaderAndTheChallengeIsKept) {
  makeWrapper();
  wrapper->connect();
  ASSERT_TRUE(waitFor("didConnect"));
  EXPECT_NE(server.received().find("<stream:stream xmlns:stream='qn' xmlns='qn' to='push.test' model='iPhone9,1' "
                                   "locale='en' os='ios10.3.3' version='105' connpt='wifi' host='edge-3.push.test'>"),
            std::string::npos)
      << server.received();
  // Checked by position, because willConnect has to come before every other event and not merely
  // occur.
  EXPECT_EQ(events->calls().front(), "willConnect");
  EXPECT_EQ(wrapper->connectionChallenge(), "challenge-1");
}

TEST_F(QNXmppStreamTest, StanzasErrorsAndTheDropReachTheDelegate) {
  connectAndBind();
  EXPECT_TRUE(wrapper->isConnected());
  server.send("<message chid='5' id='m-1'><s>x</s></message>");
  ASSERT_TRUE(waitFor("message m-1"));
  // The delegate gets the whole stream:error element, not just its error child. The check compares
  // only the opening tag, so the rest of the text is left open.
  server.send("<stream:error><error type='cancel' reason='blocked'/></stream:error>");
  ASSERT_TRUE(pumpUntil([&] {
    auto all = events->calls();
    return std::any_of(all.begin(), all.end(),
                       [](const std::string& e) { return e.rfind("error <stream:error>", 0) == 0; });
  }));
  server.dropConnection();
  // How the socket ends decides whether a drop carries an error, so either form is accepted.
  ASSERT_TRUE(pumpUntil([&] { return events->has("didDisconnect none") || events->has("didDisconnect error"); }));
  EXPECT_TRUE(events->has("bytesSent"));
}

TEST_F(QNXmppStreamTest, AConnectThatCannotStartIsAConnectionError) {
  QNXmppStreamConfig c = config();
  c.setHostJid(std::nullopt);  // no own address: the stream refuses to connect
  wrapper = QNXmppStream::initWithConfig(c);
  wrapper->setMXmppStreamDelegate(events);
  wrapper->connect();
  ASSERT_TRUE(waitFor("connectionError"));
  // The complete list is compared: the attempt is still announced, and no disconnect follows a
  // connection that never existed.
  EXPECT_EQ(events->calls(), (std::vector<std::string>{"willConnect", "connectionError"}));
}

TEST_F(QNXmppStreamTest, PingsEveryFiveMinutesWhileConnectedAndNotAfterBecomingInactive) {
  connectAndBind();
  // The period is 300 s: after 299 s there is no ping, and one more second brings the first.
  platform::runFor(299);
  EXPECT_EQ(countOf(server.received(), "urn:xmpp:ping"), 0u);
  platform::runFor(1);
  ASSERT_TRUE(pumpUntil([&] { return countOf(server.received(), "urn:xmpp:ping") == 1; }));
  EXPECT_NE(server.received().find("<iq chid=\"0\" type=\"get\" from=\"dev@push.test/phone\" to=\"push.test\" id=\""),
            std::string::npos);
  platform::runFor(300);
  ASSERT_TRUE(pumpUntil([&] { return countOf(server.received(), "urn:xmpp:ping") == 2; }));
  // Answered pings are not reported.
  platform::runFor(40);
  // The 40 s just run exceed the pong time-out, so an answered ping wrongly kept as open would
  // have been reported by now.
  EXPECT_FALSE(events->has("missedPong"));

  // The next tick is already scheduled; it must send nothing.
  wrapper->onBecomeInactive();
  // 900 s cover three more periods, so a timer still at work would raise the count above 2.
  platform::runFor(900);
  platform::runUntilIdle();
  EXPECT_EQ(countOf(server.received(), "urn:xmpp:ping"), 2u);
}

TEST_F(QNXmppStreamTest, AStreamThatNeverConnectsNeverPings) {
  makeWrapper();
  // 1,200 s would be four ping periods on a connected stream.
  platform::runFor(1200);
  platform::runUntilIdle();
  EXPECT_EQ(server.connectionCount(), 0);
  EXPECT_TRUE(events->calls().empty());
}

TEST_F(QNXmppStreamTest, AnUnansweredPingIsReportedAfterItsTimeOut) {
  connectAndBind();
  server.setAnswerPings(false);
  platform::runFor(300);
  ASSERT_TRUE(pumpUntil([&] { return countOf(server.received(), "urn:xmpp:ping") == 1; }));
  // 29 s after the ping nothing is reported, and 2 s later, at 31 s, the report is due. The queues
  // are drained before the negative check, so a report already queued would be seen.
  platform::runFor(29);
  platform::runUntilIdle();
  EXPECT_FALSE(events->has("missedPong"));
  platform::runFor(2);
  EXPECT_TRUE(waitFor("missedPong"));
}

TEST_F(QNXmppStreamTest, AnIqIsHandledOnlyWhenADelegateSaysSo) {
  makeWrapper();
  XMPPIQ iq = XMPPIQ::iqWithType("get");
  // The wrapper's callback is called directly, so no connection is needed. Without a delegate the
  // answer is a definite false, not an empty optional.
  EXPECT_EQ(wrapper->xmppStreamDidReceiveIQ(*wrapper->xmppStream(), iq), std::optional<bool>(true));
  wrapper->setMXmppStreamDelegate({});
  EXPECT_EQ(wrapper->xmppStreamDidReceiveIQ(*wrapper->xmppStream(), iq), std::optional<bool>(false));
}

TEST_F(QNXmppStreamTest, DisconnectingADisconnectedStreamDoesNothing) {
  makeWrapper();
  wrapper->disconnect();
  platform::runUntilIdle();
  EXPECT_TRUE(events->calls().empty());

  // This builds a fresh wrapper in place of the first, and the list was just seen empty, so the
  // disconnect event below belongs to the second one.
  connectAndBind();
  wrapper->disconnect();
  ASSERT_TRUE(waitFor("didDisconnect none"));
}

TEST_F(QNXmppStreamTest, EventsAfterTheDelegateIsClearedAreDropped) {
  connectAndBind();
  wrapper->setMXmppStreamDelegate({});
  wrapper->disconnect();
  // There is no event to wait for, so the queues are drained before its absence is checked.
  platform::runUntilIdle();
  EXPECT_FALSE(events->has("didDisconnect none"));
}

}  // namespace
}  // namespace pushtest
