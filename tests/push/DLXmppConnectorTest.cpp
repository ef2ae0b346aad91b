/*
 * Exercises the connector that keeps the push connection alive, against a loopback server and in
 * virtual time. One test checks the delay formula by itself; the fixture tests drop the link,
 * change the network, move the app to the background or let go of the connector, and look at its
 * state, the server's connection count and the address used. Work hops between the connection
 * queue and the main queue, so a test waits for a state or empties the queues before it claims
 * that nothing happened.
 */
#include "push/DLXmppConnector.h"

#include <gtest/gtest.h>

#include "LongConnectionFixture.h"
#include "base/NotificationCenter.h"
#include "StreamFixture.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "push/XMPPElement.h"
#include "support/TestSupport.h"

namespace pushtest {
namespace {

using Connector = DLXmppConnector;

// The delay is half the current step plus a random part of the other half, with steps of 2, 4, 8
// and so on from the first failure, capped at 120. Two failures with 0.5 give 2 + 0.5 * 2 = 3
// seconds. A count as large as 1000 must still give the cap.
TEST(DLXmppConnectorBackoffTest, DelaysGrowToTheCapWithEqualJitter) {
  struct Case {
    int64_t failures;
    double random01;
    double delay;
  };
  const Case cases[] = {
      {0, 0.0, 0},   {0, 0.99, 0},  // the first retry after a drop goes at once
      {1, 0.0, 1},   {1, 1.0, 2},   // then from 2 s, a random half of it
      {2, 0.5, 3},   {3, 0.0, 4},      {4, 1.0, 16}, {7, 0.0, 60}, {7, 1.0, 120},  // 2 * 2^6 = 128 is capped at 120
      {40, 0.5, 90}, {1000, 1.0, 120},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(Connector::reconnectDelay(c.failures, c.random01), c.delay) << c.failures << " " << c.random01;
  }
}

class DLXmppConnectorTest : public LongConnectionTest {
 protected:
  int connections() const { return server.connectionCount(); }
  bool waitForConnections(int count) {
    return pumpUntil([&] { return connections() >= count; });
  }
};

TEST_F(DLXmppConnectorTest, ConnectsBindsWithTheMatchedChallengeAndGoesOnline) {
  connectOnline();
  EXPECT_EQ(lastAddress(), "127.0.0.2");
  EXPECT_TRUE(connector->isServerConnected());
  EXPECT_EQ(connector->connectionChallenge(), "srv-challenge-7");
  // A connection that has come online has one immediate retry to spend; other tests here see this
  // drop to 0 once it is used.
  EXPECT_EQ(connector->reconnectCount(), 1);
  EXPECT_FALSE(connector->isWatchdogActive());
  EXPECT_TRUE(log->has("K:willConnect"));
  // The bind went through the service's check (token, user, signature over the challenge).
  EXPECT_NE(server.received().find("<bind chid=\"5\""), std::string::npos);
  EXPECT_EQ(server.received().find("invalid-sig"), std::string::npos);
}

TEST_F(DLXmppConnectorTest, AForegroundDropRetriesAtOnceOnTheNextHostThenBacksOff) {
  connectOnline();
  // Later counts are relative to this number, because getting online may already have taken more
  // than one connection.
  int before = connections();
  channelServer->drop();
  ASSERT_TRUE(waitForConnections(before + 1));
  EXPECT_EQ(lastAddress(), "127.0.0.3");
  ASSERT_TRUE(waitForState(Connector::kStateOnline));

  // Openings without a challenge fail again and again: the delays grow.
  server.setChallenge(std::nullopt);
  tarlin::test::VirtualStopwatch watch;
  channelServer->drop();
  ASSERT_TRUE(waitForConnections(before + 2));  // at once, to the next host
  EXPECT_EQ(lastAddress(), "127.0.0.4");
  EXPECT_EQ(watch.elapsed(), 0);
  ASSERT_TRUE(waitForState(Connector::kStateOffline));
  // After 1.4 s the 1.5 s delay is still running, and after 1.6 s it has passed. The address then
  // wraps from the second list entry to the first.
  platform::runFor(1.4);  // 2 s with jitter 0.5: 1.5 s
  EXPECT_EQ(connections(), before + 2);
  platform::runFor(0.2);
  ASSERT_TRUE(waitForConnections(before + 3));
  EXPECT_EQ(lastAddress(), "127.0.0.3");
  ASSERT_TRUE(waitForState(Connector::kStateOffline));
  // The clock goes from 1.6 s to 4.4 s and then to 4.6 s, which puts one check on each side of the
  // retry due at 4.5 s.
  platform::runFor(2.8);  // 4 s with jitter 0.5: 3 s after the failure at 1.5 s
  EXPECT_EQ(connections(), before + 3);
  platform::runFor(0.2);
  ASSERT_TRUE(waitForConnections(before + 4));
  EXPECT_FALSE(connector->isWatchdogActive());

  // Online again resets the back-off: the next drop retries at once.
  server.setChallenge("srv-challenge-7");
  ASSERT_TRUE(waitForState(Connector::kStateOffline));
  // The third step is 8 s, which jitter 0.5 turns into 6 s, so the retry is due at 10.5 s; from
  // 4.6 s this run reaches 10.6 s.
  platform::runFor(6);
  ASSERT_TRUE(waitForState(Connector::kStateOnline));
  int online = connections();
  channelServer->drop();
  EXPECT_TRUE(waitForConnections(online + 1));
}

TEST_F(DLXmppConnectorTest, ADisconnectWithAnEmptyBudgetArmsTheWatchdogWhichReconnectsAtOnce) {
  connectOnline();
  server.setChallenge(std::nullopt);
  int before = connections();
  channelServer->drop();
  ASSERT_TRUE(waitForConnections(before + 1));
  ASSERT_TRUE(waitForState(Connector::kStateOffline));  // a retry now waits, the budget spent
  EXPECT_EQ(connector->reconnectCount(), 0);
  server.setChallenge("srv-challenge-7");
  // The disconnect is delivered by hand on the connection queue. The helper returns after the call
  // has run, so the watchdog can be checked right away.
  onConnectionQueue([&] { connector->xmppDidDisconnectWithError(*connector->connectionManager(), std::nullopt); });
  EXPECT_TRUE(connector->isWatchdogActive());
  ASSERT_TRUE(waitForConnections(before + 2));  // its first tick, without time passing
  ASSERT_TRUE(waitForState(Connector::kStateOnline));
  EXPECT_FALSE(connector->isWatchdogActive());
  // The retry that was waiting does not start another attempt.
  platform::runFor(10);
  settle();
  EXPECT_EQ(connections(), before + 2);
}

TEST_F(DLXmppConnectorTest, AWatchdogTickWhileOnlineDoesNothing) {
  connectOnline();
  int before = connections();
  connector->doFireHouseDogJob();
  settle();
  // The tick may have queued work on the connection queue; an empty call there waits behind it
  // before the count is read.
  onConnectionQueue([] {});
  EXPECT_EQ(connections(), before);
  EXPECT_EQ(connector->state(), Connector::kStateOnline);
}

TEST_F(DLXmppConnectorTest, InTheBackgroundADropGoesOfflineQuietlyUntilTheAppIsActiveAgain) {
  connectOnline();
  connector->checkConnectionWhileResignActive();
  ASSERT_TRUE(waitFor("K:willSleep"));
  EXPECT_EQ(connector->state(), Connector::kStateOnline);  // the connection stays open
  int before = connections();
  channelServer->drop();
  ASSERT_TRUE(waitForState(Connector::kStateOffline));
  // A retry left waiting on a timer would come out during this long run and raise the connection
  // count.
  platform::runFor(60);
  settle();
  EXPECT_EQ(connections(), before);
  EXPECT_FALSE(log->has("K:didDisconnect"));
  EXPECT_FALSE(connector->isWatchdogActive());

  connector->checkConnectionWhileBecomeActive();
  ASSERT_TRUE(waitFor("K:wakeup"));
  ASSERT_TRUE(waitForConnections(before + 1));
  EXPECT_TRUE(waitForState(Connector::kStateOnline));
}

TEST_F(DLXmppConnectorTest, BecomingActiveWhileOnlineSendsWakeUpsAndKeepsTheConnection) {
  connectOnline();
  int before = connections();
  connector->checkConnectionWhileResignActive();
  connector->checkConnectionWhileBecomeActive();
  ASSERT_TRUE(waitFor("K:wakeup"));
  settle();
  EXPECT_EQ(connections(), before);
  EXPECT_EQ(connector->reconnectCount(), 1);
}

TEST_F(DLXmppConnectorTest, MultiLoginAndBlockedStopReconnection) {
  struct Case {
    const char* name;
    // A pointer to member function lets one loop drive both server actions. channelServer is
    // dereferenced for the call because unique_ptr has no operator for member pointers.
    void (devcloud::PushChannelServer::*act)();
    const char* event;
  };
  const Case cases[] = {{"kick", &devcloud::PushChannelServer::kick, "K:multiLogin"},
                        {"block", &devcloud::PushChannelServer::block, "K:serverError"}};
  connectOnline();
  // Both cases use one connector. Clearing the log and connecting again at the end gives the
  // second case a fresh start; otherwise its wait for K:didDisconnect would already be satisfied
  // by the first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int before = connections();
    ((*channelServer).*(c.act))();
    ASSERT_TRUE(waitFor(c.event));
    ASSERT_TRUE(waitFor("K:didDisconnect"));
    ASSERT_TRUE(waitForState(Connector::kStateOffline));
    platform::runFor(60);
    settle();
    EXPECT_EQ(connections(), before);
    EXPECT_FALSE(connector->isWatchdogActive());
    // An explicit connect starts again.
    log->clear();
    connector->connectServer();
    ASSERT_TRUE(waitForState(Connector::kStateOnline));
  }
}

TEST_F(DLXmppConnectorTest, AMissedPongReconnects) {
  connectOnline();
  // Pings go unanswered until one has reached the server and are then answered again, so that ping
  // is missed while the connection that replaces this one can stay up.
  server.setAnswerPings(false);
  int before = connections();
  platform::runFor(300);
  ASSERT_TRUE(pumpUntil([&] { return server.received().find("urn:xmpp:ping") != std::string::npos; }));
  server.setAnswerPings(true);
  platform::runFor(31);
  ASSERT_TRUE(waitForConnections(before + 1));
  EXPECT_EQ(lastAddress(), "127.0.0.2");  // the same host: a reconnect, not a failure
  EXPECT_TRUE(waitForState(Connector::kStateOnline));
}

TEST_F(DLXmppConnectorTest, NetworkChangesDisconnectAndReconnectToTheNextHost) {
  connectOnline();
  auto& network = platform::Reachability::sharedManager();
  network.setStatus(platform::Reachability::kStatusNotReachable);
  ASSERT_TRUE(waitFor("K:networkNotAvailable"));
  EXPECT_EQ(connector->state(), Connector::kStateOffline);
  // Losing the network takes away the immediate retry, so the reconnect below comes from the
  // change back to Wi-Fi.
  EXPECT_EQ(connector->reconnectCount(), 0);

  int before = connections();
  network.setStatus(platform::Reachability::kStatusReachableViaWiFi);
  ASSERT_TRUE(waitForConnections(before + 1));
  EXPECT_EQ(lastAddress(), "127.0.0.3");
  ASSERT_TRUE(waitForState(Connector::kStateOnline));

  // In the background a change only takes the next host and disconnects.
  connector->checkConnectionWhileResignActive();
  network.setStatus(platform::Reachability::kStatusReachableViaWWAN);
  ASSERT_TRUE(waitForState(Connector::kStateOffline));
  settle();
  EXPECT_EQ(connections(), before + 1);
  EXPECT_EQ(connector->getHostIp(), "127.0.0.4");  // the mobile list
  connector->checkConnectionWhileBecomeActive();
  ASSERT_TRUE(waitForConnections(before + 2));
  EXPECT_EQ(lastAddress(), "127.0.0.4");
}

TEST_F(DLXmppConnectorTest, TheChallengeMatchedBind) {
  connectOnline();
  auto bind = XMPPElement::elementWithName("bind");
  bind->addAttribute("chid", "9");
  struct Case {
    std::optional<std::string> challenge;
    bool withElement;
    int32_t state;
    bool serverError;
  };
  // The order matters: a matched challenge with an element moves the connector to
  // kStateBindRequested, and the cases before it expect it to be online still. A matched challenge
  // without an element reports a server error, while a different, empty or absent one changes no
  // state and reports none.
  const Case cases[] = {{"other", true, Connector::kStateOnline, false},
                        {"", true, Connector::kStateOnline, false},
                        {std::nullopt, true, Connector::kStateOnline, false},
                        {"srv-challenge-7", false, Connector::kStateOnline, true},
                        {"srv-challenge-7", true, Connector::kStateBindRequested, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.challenge.value_or("(none)") + (c.withElement ? " with element" : " without"));
    log->clear();
    connector->authenticateBindErrorChallenge(c.withElement ? bind : nullptr, nullptr, c.challenge);
    onConnectionQueue([] {});
    settle();
    EXPECT_EQ(connector->state(), c.state);
    EXPECT_EQ(log->has("K:serverError"), c.serverError);
  }
}

TEST_F(DLXmppConnectorTest, DisconnectingTwiceChangesNothingTheSecondTime) {
  connectOnline();
  connector->disconnectServer();
  ASSERT_TRUE(waitFor("K:didDisconnect"));
  ASSERT_TRUE(pumpUntil([&] { return connector->isServerDisconnected(); }));
  log->clear();
  // Waits until the connection queue has done what the first disconnect left there, so the second
  // call starts from a finished one.
  onConnectionQueue([&] { connector->connectionManager(); });
  connector->disconnectServer();
  // Work may pass from the main queue to the connection queue and back, so both are emptied in
  // turn before the log is checked.
  settle();
  onConnectionQueue([] {});
  settle();
  EXPECT_TRUE(log->calls().empty());
  EXPECT_EQ(connector->state(), Connector::kStateOffline);
}

TEST_F(DLXmppConnectorTest, ItsLastOwnerMayLetGoInsideAReachabilityObserver) {
  auto& center = base::NotificationCenter::defaultCenter();
  // Taken before the connector exists, because creating it may register observers of its own.
  size_t observersBefore = center.observerCount();
  makeConnector();
  settle();
  connector->removeConnectionDelegate(&listener);
  channel.reset();
  // The connector's observer holds it while it runs, and the owner may let go
  // meanwhile on another thread. An observer under the connector's name
  // makes that the case here: the last reference goes inside it.
  std::weak_ptr<DLXmppConnector> weak = connector;
  // This observer is filed under the connector's address, so it goes when the observers under that
  // name are removed. The equal count at the end shows that neither it nor the connector's own is
  // left behind.
  center.addObserver(connector.get(), platform::kReachabilityChangedNotification,
                     [this](const base::Notification&) { connector.reset(); });
  center.postNotificationName(platform::kReachabilityChangedNotification);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(center.observerCount(), observersBefore);
}

}  // namespace
}  // namespace pushtest
