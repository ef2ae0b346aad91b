/*
 * Sends pings over a connected stream to the fixture's server and checks what becomes of them:
 * answered, missed, answered late, or dropped with the connection. Pongs and timeouts reach a
 * listener on the main queue, so the tests pump until its vectors fill and then compare them with
 * the id the send call returned. The ping module runs on the stream's own queue and is activated
 * after the stream has connected. Pings from the server are covered too, answered by the module or
 * left to the stream.
 */
#include "push/XMPPPing.h"

#include <gtest/gtest.h>

#include "StreamFixture.h"
#include "platform/Dispatch.h"
#include "push/XMPPStream.h"
#include "support/TestSupport.h"

namespace pushtest {
namespace {

class PingListener : public XMPPPingDelegate {
 public:
  void xmppPingDidReceivePongWithRTT(XMPPPing&, const XMPPIQ& pong, double rtt) override {
    // An answer without an id is kept as "", so pongs and rtts stay equally long and one index
    // means the same answer in both.
    pongs.push_back(pong.element()->elementID().value_or(""));
    rtts.push_back(rtt);
  }
  void xmppPingDidNotReceivePongDueToTimeout(XMPPPing&, const std::string& id, double timeout) override {
    missed.push_back(id);
    timeouts.push_back(timeout);
  }
  std::vector<std::string> pongs, missed;
  std::vector<double> rtts, timeouts;
};

class PingTest : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    connectToConnected();
    ping = XMPPPing::initWithDispatchQueue(stream->getXmppQueue());
    ping->addDelegate(&listener, mainQueueHandle());
    ASSERT_TRUE(ping->activate(stream));
  }
  void TearDown() override {
    ping->deactivate();
    StreamTest::TearDown();
  }

  std::shared_ptr<XMPPPing> ping;
  PingListener listener;
};

TEST(XMPPPingIdTest, IdsAreMicrosecondsAndNeverRepeat) {
  std::string first = XMPPPing::getPingElementId();
  std::string second = XMPPPing::getPingElementId();
  EXPECT_NE(first, second);
  EXPECT_EQ(first.find_first_not_of("0123456789"), std::string::npos);
  // Seconds times 1e6 give microseconds, so 2.5 s would be 2500000. The tolerance of 1000 is one
  // millisecond.
  double micros = tarlin::test::virtualClock().now().secondsSince1970 * 1e6;
  EXPECT_NEAR(std::stod(first), micros, 1000);
}

TEST_F(PingTest, AnsweredPingIsAPongWithItsRoundTrip) {
  std::string id = ping->sendPingToServer();
  ASSERT_TRUE(pumpUntil([&] { return !listener.pongs.empty(); }));
  EXPECT_EQ(listener.pongs, std::vector<std::string>{id});
  EXPECT_GE(listener.rtts[0], 0);
  EXPECT_NE(server.received().find("<iq type=\"get\" id=\"" + id + "\"><ping xmlns=\"urn:xmpp:ping\"/></iq>"),
            std::string::npos);
  EXPECT_EQ(ping->trackedPingCount(), 0u);
}

TEST_F(PingTest, MissedPongIsReportedAfterThirtySecondsAndALateAnswerStillCounts) {
  server.setAnswerPings(false);
  tarlin::test::VirtualStopwatch watch;
  // The 300 only travels in the interval attribute; the wait for the pong is still 30 seconds.
  std::string id = ping->sendPingFromJIDToJIDInterval(*XMPPJID::jidWithString("dev@push.test/phone"),
                                                      *XMPPJID::jidWithString("push.test"), 300);
  ASSERT_TRUE(pumpUntilServerReceived("interval=\"300\"/></iq>"));
  EXPECT_NE(server.received().find("<iq chid=\"0\" type=\"get\" from=\"dev@push.test/phone\" to=\"push.test\" id=\"" +
                                   id + "\"><ping xmlns=\"urn:xmpp:ping\" interval=\"300\"/></iq>"),
            std::string::npos);
  // 29 s and then 29 + 1.5 = 30.5 s lie on either side of the 30 s limit, so a report that comes
  // too early fails as well.
  platform::runFor(29);
  EXPECT_TRUE(listener.missed.empty());
  platform::runFor(1.5);
  ASSERT_TRUE(pumpUntil([&] { return !listener.missed.empty(); }));
  EXPECT_EQ(listener.missed, std::vector<std::string>{id});
  EXPECT_EQ(listener.timeouts, std::vector<double>{30});
  EXPECT_GE(watch.elapsed(), 30);
  // An error answer arriving later still finds its record.
  server.send("<iq type='error' id='" + id + "'/>");
  ASSERT_TRUE(pumpUntil([&] { return !listener.pongs.empty(); }));
  EXPECT_EQ(listener.pongs, std::vector<std::string>{id});
  EXPECT_EQ(ping->trackedPingCount(), 0u);
}

TEST_F(PingTest, AnswersTheServersPingUnlessToldNotTo) {
  server.send("<iq type='get' id='sp1' from='push.test' chid='3'><ping xmlns='urn:xmpp:ping'/></iq>");
  ASSERT_TRUE(pumpUntilServerReceived("<iq type=\"result\" to=\"push.test\" id=\"sp1\"/>"));

  ping->setRespondsToQueries(false);
  EXPECT_FALSE(ping->respondsToQueries());
  server.send("<iq type='get' id='sp2' from='push.test'><ping xmlns='urn:xmpp:ping'/></iq>");
  // Left to the stream, which answers what nobody claims with 501.
  ASSERT_TRUE(pumpUntilServerReceived("id=\"sp2\"><ping"));
  // The absence means something only after the wait above, when the stream's own answer to sp2 has
  // already arrived.
  EXPECT_EQ(server.received().find("<iq type=\"result\" to=\"push.test\" id=\"sp2\"/>"), std::string::npos);
}

TEST_F(PingTest, DisconnectionClearsTrackedPingsAndUntrackedResultsAreNotClaimed) {
  server.setAnswerPings(false);
  ping->sendPingToJIDWithTimeout(*XMPPJID::jidWithString("push.test"), 5);
  ping->sendWakeupPingFromJID(XMPPIQ("get", std::nullopt, "wake-1").element());
  ping->sendWakeupPingFromJID(nullptr);
  ping->sendSleepPingFromJID(nullptr);
  ASSERT_TRUE(pumpUntilServerReceived("wake-1"));
  // Four sends leave two records, so the count would give it away if null elements were tracked as
  // well.
  EXPECT_EQ(ping->trackedPingCount(), 2u);
  recorder.iqAnswer = std::nullopt;
  server.send("<iq type='result' id='unknown'/>");
  ASSERT_TRUE(waitForEvent("didReceiveIQ"));
  EXPECT_EQ(ping->trackedPingCount(), 2u);
  stream->disconnect();
  ASSERT_TRUE(waitForEvent("didDisconnect none"));
  ASSERT_TRUE(pumpUntil([&] { return ping->trackedPingCount() == 0; }));
  // Runs well past the 5 s timeout given above, so a timer that outlived the disconnection would
  // show up in missed.
  platform::runFor(30);
  EXPECT_TRUE(listener.missed.empty());
}

}  // namespace
}  // namespace pushtest
