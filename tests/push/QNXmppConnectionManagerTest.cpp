/*
 * Runs the connection manager against a stream server on the loopback interface and checks what
 * listeners, channels and the wire get to see. Listener calls enter one shared log as "L:" and
 * channel calls as "C<id>:", so a single list shows the order across both. Tests connect, pump
 * until an event is in the log, then read the manager's state or the text the server received. A
 * test that something did not happen first waits for a later event or lets the queues run out.
 */
#include "push/QNXmppConnectionManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ConnectionRecorders.h"
#include "StreamFixture.h"
#include "devcloud/PushStreamServer.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "push/DLXmppHostInfo.h"
#include "push/RvPushSDKCoreParam.h"
#include "support/TestSupport.h"

namespace pushtest {
namespace {

// Hands the manager the loopback address; the test of the opening order finds it again as hostIp
// in the stream settings.
class FixedHost : public QNXmppHostConnectProtocol {
 public:
  std::shared_ptr<QNXmppHostProtocol> getXmppHostInfo() override {
    auto host = std::make_shared<DLXmppHostInfo>();
    host->setMHost("127.0.0.1");
    host->setMPublicIp("0.0.0.0");
    return host;
  }
};

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search resumes one character after a hit, so overlapping hits count too: "aa" is found
  // twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class QNXmppConnectionManagerTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    ASSERT_TRUE(server.start().ok());
    // No bind answer is set by default; the test that needs an authenticated stream sets one
    // before it connects.
    server.setBindAnswer(std::nullopt);
    // Port and domain are shared parameters, not the manager's own. They need the started server's
    // port and must be in place before a manager connects.
    RvPushSDKCoreParam::setXMPPPort(static_cast<uint16_t>(server.port()));
    RvPushSDKCoreParam::setXMPPDomain("push.test");
    makeManager();
  }
  void TearDown() override {
    // The listener is registered by its address, so it is taken off before the manager goes. The
    // pump then lets remaining work run out while the server is still up.
    manager->removeConnectionDelegate(&listener);
    manager.reset();
    platform::runUntilIdle();
    server.stop();
    TempHome::TearDown();
  }

  // A manager with the host provider and the listener, in place of the one before.
  void makeManager(QNXmppConnectionManager::StreamFactory factory = {}) {
    // Without this the manager being replaced could go on writing into the same log.
    if (manager) manager->removeConnectionDelegate(&listener);
    manager =
        QNXmppConnectionManager::initWithHostJid(*XMPPJID::jidWithString("dev@push.test/phone"), std::move(factory));
    manager->setMHostConnectDelegate(host);
    manager->addConnectionDelegate(&listener, manager->connectionQueue());
  }
  std::shared_ptr<RecordingChannel> channel(int32_t id, std::string method = "QNPUSH-PASS") {
    auto made = std::make_shared<RecordingChannel>(id, log, std::move(method));
    manager->addXmppChannel(made);
    return made;
  }
  template <class F>
  auto onQueue(F work) {
    // The result is made before the work runs, so the work must return a default-constructible
    // value, not void. That is why calls that only wait for the queue's earlier work return 0.
    decltype(work()) result;
    manager->connectionQueue()->sync([&] { result = work(); });
    return result;
  }
  bool waitFor(const std::string& event) {
    return pumpUntil([&] { return log->has(event); });
  }
  // Returns once the listener has heard the opening, which comes before the channels are asked for
  // their bind information. A test that needs the binds has to wait further.
  void connectToOpen() {
    manager->connect();
    ASSERT_TRUE(waitFor("L:didConnect"));
  }

  devcloud::PushStreamServer server;
  std::shared_ptr<CallRecorder> log = std::make_shared<CallRecorder>();
  ManagerListener listener{log};
  std::shared_ptr<FixedHost> host = std::make_shared<FixedHost>();
  std::shared_ptr<QNXmppConnectionManager> manager;
};

TEST(QNXmppConnectionManagerRoutingTest, ChannelIdOfAStanza) {
  struct Case {
    std::optional<std::string> chid;
    int32_t id;
  };
  // A missing or empty chid means channel 1. Other text is read as a leading number: "7abc" gives
  // 7 and " 12" gives 12, while "x" gives 0 and so does not fall back to channel 1.
  const Case cases[] = {{std::nullopt, 1}, {"", 1}, {"5", 5}, {"x", 0}, {"7abc", 7}, {"-3", -3}, {" 12", 12}};
  for (const auto& c : cases) {
    XMPPElement stanza("message");
    if (c.chid) stanza.addAttribute("chid", *c.chid);
    EXPECT_EQ(QNXmppConnectionManager::channelIdOfStanza(stanza), c.id) << c.chid.value_or("(none)");
  }
}

TEST_F(QNXmppConnectionManagerTest, OneChannelPerIdAndAReplacementMovesToTheEnd) {
  auto first = channel(5);
  auto other = channel(1);
  // Adding the same object again neither doubles nor moves it. A different object with id 5 does
  // move: the list goes from 5, 1 to 1, 5.
  manager->addXmppChannel(first);
  EXPECT_EQ(onQueue([&] { return manager->channels(); }),
            (std::vector<std::shared_ptr<QNXmppChannelProtocol>>{first, other}));
  auto replacement = channel(5);
  EXPECT_EQ(onQueue([&] { return manager->channels(); }),
            (std::vector<std::shared_ptr<QNXmppChannelProtocol>>{other, replacement}));
  manager->removeXmppChannel(first);  // no longer listed: nothing changes
  manager->removeXmppChannel(other);
  manager->addXmppChannel(nullptr);
  EXPECT_EQ(onQueue([&] { return manager->channels(); }),
            (std::vector<std::shared_ptr<QNXmppChannelProtocol>>{replacement}));
}

TEST_F(QNXmppConnectionManagerTest, ListenersHearTheOpeningBeforeTheBindsAndChannelsAfterAll) {
  channel(1);
  channel(5, "RAVONI-PASS");
  connectToOpen();
  // This is the last of the compared events, so once it is logged the others are there as well.
  ASSERT_TRUE(waitFor("C5:serverConnected"));
  std::vector<std::string> order;
  for (const auto& e : log->calls()) {
    // Other events, such as willConnect, are left out so that the comparison holds just the order
    // under test.
    if (e == "L:didConnect" || e.find("bindInfo") != std::string::npos ||
        e.find("serverConnected") != std::string::npos) {
      order.push_back(e);
    }
  }
  // Every channel is asked for its bind before the first is told of the server connection.
  EXPECT_EQ(order, (std::vector<std::string>{"L:didConnect", "C1:bindInfo", "C5:bindInfo", "C1:serverConnected",
                                             "C5:serverConnected"}));
  EXPECT_TRUE(log->has("L:willConnect"));
  EXPECT_TRUE(log->has("C1:willConnect"));
  // The binds reach the server in their own time after the log entries, so the received text is
  // polled.
  ASSERT_TRUE(pumpUntil([&] { return countOf(server.received(), "<bind ") == 2; }));
  EXPECT_NE(server.received().find("<bind chid=\"1\""), std::string::npos);
  EXPECT_EQ(manager->connectionChallenge(), "challenge-1");
  // The settings follow the last bind: the signing method enciphers with its secret.
  QNXmppStreamConfig config = onQueue([&] { return manager->streamConfig(); });
  // Channel 5 binds after channel 1 and uses RAVONI-PASS, so its method and secret are what the
  // settings hold now.
  EXPECT_EQ(config.cryptMethod(), "RC4");
  EXPECT_EQ(config.sKey(), "c2VjcmV0");
  EXPECT_EQ(config.hostIp(), "127.0.0.1");
  EXPECT_EQ(config.hostJid(), "dev@push.test/phone");
  EXPECT_EQ(config.xmppVersion(), "105");
  EXPECT_EQ(config.port(), server.port());
  EXPECT_EQ(config.netType(), "wifi");
}

TEST_F(QNXmppConnectionManagerTest, AChannelWithoutBindInformationSendsNoBind) {
  // The flag may change after the channel is added, because bind information is asked for only
  // once the stream opens. The channel still hears of the server connection.
  channel(1)->binds = false;
  connectToOpen();
  ASSERT_TRUE(waitFor("C1:serverConnected"));
  platform::runUntilIdle();
  EXPECT_EQ(server.received().find("<bind"), std::string::npos);
}

TEST_F(QNXmppConnectionManagerTest, AnOpeningWithoutChallengeIsADisconnectAndBindsNothing) {
  channel(5);
  server.setChallenge(std::nullopt);
  manager->connect();
  // The listener hears a disconnect without an error in place of didConnect, even though the
  // stream did reach the server.
  ASSERT_TRUE(waitFor("L:didDisconnect none"));
  platform::runUntilIdle();
  EXPECT_FALSE(log->has("L:didConnect"));
  EXPECT_FALSE(log->has("C5:bindInfo"));
  EXPECT_EQ(server.received().find("<bind"), std::string::npos);
  EXPECT_EQ(manager->connectionChallenge(), std::nullopt);
}

TEST_F(QNXmppConnectionManagerTest, StanzasGoToTheChannelTheirChidNames) {
  channel(1);
  channel(5);
  connectToOpen();
  // Stanzas are handled in the order sent, so seeing "last" proves the earlier ones were dealt
  // with. "letters" maps to channel 0 and "nobody" to channel 9; neither is listed, so both are
  // dropped and do not go to channel 1.
  server.send(
      "<message id='no-chid'/><message chid='' id='empty'/><message chid='5' id='five'/>"
      "<message chid='x' id='letters'/><message chid='9' id='nobody'/><iq chid='5' type='set' id='q1'/>"
      "<message chid='5' id='last'/>");
  ASSERT_TRUE(waitFor("C5:message last"));
  EXPECT_TRUE(log->has("C1:message no-chid"));
  EXPECT_TRUE(log->has("C1:message empty"));
  EXPECT_TRUE(log->has("C5:message five"));
  EXPECT_TRUE(log->has("C5:iq q1"));
  for (const auto& e : log->calls()) {
    EXPECT_EQ(e.find("letters"), std::string::npos);
    EXPECT_EQ(e.find("nobody"), std::string::npos);
  }
  // The manager claims every IQ, so the stream never answers one itself.
  platform::runUntilIdle();
  EXPECT_EQ(server.received().find("feature-not-implemented"), std::string::npos);
}

TEST_F(QNXmppConnectionManagerTest, RebindAndNoRetryErrorsGoToTheListenersInsteadOfTheChannel) {
  channel(5);
  connectToOpen();
  // The error decides the receiver: "blocked" and "token-expired" go to the listeners and are kept
  // from the channel, while "server-timeout" reaches the channel as an ordinary message. That one
  // is sent last, so its arrival shows the other two were handled.
  server.send(
      "<message chid='5' id='blocked'><error type='cancel' reason='blocked'/></message>"
      "<iq chid='5' type='error' id='expired'><error type='auth' reason='token-expired'/></iq>"
      "<message chid='5' id='waiting'><error type='wait' reason='server-timeout'/></message>");
  ASSERT_TRUE(waitFor("C5:message waiting"));
  EXPECT_TRUE(log->has("L:error <error type=\"cancel\" reason=\"blocked\"/>"));
  EXPECT_TRUE(log->has("L:error <error type=\"auth\" reason=\"token-expired\"/>"));
  EXPECT_FALSE(log->has("C5:message blocked"));
  EXPECT_FALSE(log->has("C5:iq expired"));
}

TEST_F(QNXmppConnectionManagerTest, ItsOwnDisconnectIsNotReportedUntilTheNextConnect) {
  connectToOpen();
  manager->disconnect();
  ASSERT_TRUE(pumpUntil([&] { return manager->isDisconnected(); }));
  platform::runUntilIdle();
  // A disconnect the manager was asked for stays silent, but it does clear the challenge.
  EXPECT_FALSE(log->has("L:didDisconnect none"));
  EXPECT_EQ(manager->connectionChallenge(), std::nullopt);

  // A new connect turns reporting on again, so the drop by the server below must be heard. It may
  // show up as a plain end or as an error, and either will do.
  manager->connect();
  ASSERT_TRUE(pumpUntil([&] { return log->count("L:didConnect") == 2; }));
  server.dropConnection();
  EXPECT_TRUE(pumpUntil([&] { return log->has("L:didDisconnect none") || log->has("L:didDisconnect error"); }));
}

// The accessors are read on any thread while the connection queue replaces
// streams and the stream's queue sets the challenge: the ThreadSanitizer
// build (`make tsan`) sees an access that skips the lock. One reader per
// accessor, so that one accessor's lock cannot order another's reads.
TEST_F(QNXmppConnectionManagerTest, TheAccessorsMayBeReadOnAnyThreadWhileStreamsComeAndGo) {
  std::atomic<bool> stop{false};
  std::atomic<int> strangeChallenges{0};
  std::vector<std::function<void()>> accessors = {
      [&] {
        std::optional<std::string> challenge = manager->connectionChallenge();
        // A reader may find no challenge or the whole one, depending on the moment; anything else
        // would be a half-written value.
        if (challenge && *challenge != "challenge-1") ++strangeChallenges;
      },
      [&] { (void)manager->isConnected(); },
      [&] { (void)manager->isDisconnected(); },
  };
  std::vector<std::thread> readers;
  std::atomic<int> reading{0};
  for (const auto& read : accessors) {
    readers.emplace_back([&stop, &reading, read] {
      // One read comes before the count and before the stop flag is looked at, so a thread that
      // starts late still reads once and the count reaches 3.
      read();
      ++reading;
      while (!stop.load(std::memory_order_relaxed)) read();
    });
  }
  for (int round = 1; round <= 3; ++round) {
    manager->connect();
    // The log is not cleared between rounds, so the count grows by one with each opening.
    ASSERT_TRUE(pumpUntil([&] { return log->count("L:didConnect") == round; }));
    manager->disconnect();
    ASSERT_TRUE(pumpUntil([&] { return manager->isDisconnected(); }));
  }
  stop = true;
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(reading.load(), 3);
  EXPECT_EQ(strangeChallenges.load(), 0);
}

TEST_F(QNXmppConnectionManagerTest, LateEventsOfAReplacedStreamAreNotTakenForTheOneNowAtItsAddress) {
  // Every connect gets the same object back, as when the new stream is
  // allocated where the replaced one was.
  auto same = std::make_shared<std::shared_ptr<QNXmppStream>>();
  // The factory and the test share one holder: the first connect fills it and later connects get
  // the same stream back. The object's address therefore cannot tell the connects apart; only the
  // delegate set for each can.
  makeManager([same](const QNXmppStreamConfig& config) -> std::shared_ptr<QNXmppStreamProtocol> {
    if (!*same) *same = QNXmppStream::initWithConfig(config);
    return *same;
  });
  connectToOpen();
  ASSERT_EQ(manager->connectionChallenge(), "challenge-1");
  QNXmppStream& stream = **same;
  // Kept from the first connect, to send events later as the replaced stream would.
  std::shared_ptr<QNXmppStreamDelegate> replaced = stream.mXmppStreamDelegate();
  ASSERT_TRUE(replaced);

  // An event of the first stream still on its way while a connect replaces it.
  auto gate = std::make_shared<platform::Semaphore>(0);
  // The queue is held at the gate while the connect and then the late event line up behind it.
  // After the signal the connect runs first, so the event is handled when its stream has already
  // been replaced. Neither call may wait for the queue, since it stands still until the signal.
  manager->connectionQueue()->async([gate] { gate->wait(); });
  manager->connect();
  replaced->didReceiveErrorError(stream, XMPPElement::elementWithName("late"));
  gate->signal();
  onQueue([] { return 0; });
  std::shared_ptr<QNXmppStreamDelegate> current = stream.mXmppStreamDelegate();
  ASSERT_TRUE(current);
  // The new connect's events are sent by hand through its own delegate. Their arrival shows that
  // events do get through, so the missing "late" entry below means it was dropped on purpose.
  current->xmppDidConnect(stream);
  current->didReceiveErrorError(stream, XMPPElement::elementWithName("current"));
  ASSERT_TRUE(waitFor("L:error <current/>"));
  ASSERT_EQ(manager->connectionChallenge(), "challenge-1");

  // The first stream's disconnect, late: the current stream keeps its challenge.
  replaced->xmppDidDisconnectWithError(stream, std::nullopt);
  onQueue([] { return 0; });
  platform::runUntilIdle();
  EXPECT_FALSE(log->has("L:error <late/>"));
  EXPECT_FALSE(log->has("L:didDisconnect none"));
  EXPECT_EQ(manager->connectionChallenge(), "challenge-1");
}

TEST_F(QNXmppConnectionManagerTest, MessagesGoOutOnlyForListedChannels) {
  auto listed = channel(5);
  server.setBindAnswer("<bind result='ok'/>");
  connectToOpen();
  ASSERT_TRUE(waitFor("L:didAuthenticate"));
  auto message = [](const std::string& id) {
    auto m = XMPPElement::elementWithName("message");
    m->addAttribute("id", id);
    return m;
  };
  // The unlisted channel's message goes first, so once "listed" has arrived the other would have
  // been seen too.
  manager->sendMessageChannel(message("never-added"), std::make_shared<RecordingChannel>(7, log));
  manager->sendMessageChannel(message("listed"), listed);
  ASSERT_TRUE(pumpUntil([&] { return server.received().find("id=\"listed\"") != std::string::npos; }));
  EXPECT_EQ(server.received().find("never-added"), std::string::npos);
}

TEST_F(QNXmppConnectionManagerTest, NoticesReachEveryChannel) {
  channel(1);
  channel(5);
  // No connect is made in this test: notices go to the listed channels whether or not a stream
  // exists.
  manager->onBecomeOnline();
  manager->onBecomeOffline(true);
  manager->sendSleepPing();
  manager->sendWakeupPing();
  manager->onServerConnected(base::json{{"x", 1}});
  // The main queue is run dry first, then the connection queue is waited for, so that notices on
  // either one have been delivered before the log is read.
  platform::runUntilIdle();
  onQueue([] { return 0; });
  for (const char* event : {"online", "offline true", "sleep", "wakeup", "serverConnected+"}) {
    EXPECT_TRUE(log->has(std::string("C1:") + event)) << event;
    EXPECT_TRUE(log->has(std::string("C5:") + event)) << event;
  }
}

TEST_F(QNXmppConnectionManagerTest, WithoutAHostProviderConnectBuildsNothing) {
  manager->setMHostConnectDelegate({});
  manager->connect();
  platform::runUntilIdle();
  onQueue([] { return 0; });
  EXPECT_FALSE(manager->isConnected());
  // With no stream built, the manager is neither connected nor disconnected, so one answer cannot
  // be taken as the opposite of the other.
  EXPECT_FALSE(manager->isDisconnected());
  EXPECT_EQ(server.connectionCount(), 0);
}

}  // namespace
}  // namespace pushtest
