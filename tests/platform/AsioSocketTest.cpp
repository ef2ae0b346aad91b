/*
 * Drives a socket over real loopback connections to a push stream server that the tests start
 * themselves, and checks what its delegate hears about connects, writes, reads, time-outs, TLS and
 * closes. The fixture gives the socket a recorder as delegate on the main queue; a test issues its
 * calls and then pumps until the recorder holds the awaited outcome. The recorder has no lock,
 * since its callbacks run on the queue that the test pumps. The last test uses no socket and
 * checks a resolver that answers SRV lookups from a table.
 */
#include "platform/net/AsioSocket.h"

#include <gtest/gtest.h>

#include "devcloud/PushStreamServer.h"
#include "platform/Dispatch.h"
#include "platform/net/SrvResolver.h"
#include "support/CallRecorder.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

namespace {

// The main queue is not owned here, so the handle's deleter does nothing and dropping the last
// copy leaves the queue alone. The static makes every call share one handle.
std::shared_ptr<platform::DispatchQueue> mainHandle() {
  static std::shared_ptr<platform::DispatchQueue> handle(&platform::mainQueue(), [](platform::DispatchQueue*) {});
  return handle;
}

// Bytes cross a loopback socket in real time; virtual time stands still meanwhile.
bool pumpUntil(const std::function<bool()>& done, double seconds = 5) { return tarlin::test::pumpUntil(done, seconds); }

// Connects, TLS and writes go into one ordered list, so tests can check their order by index.
// Reads and disconnects are kept apart and do not shift those indexes.
class SocketRecorder : public platform::AsyncSocketDelegate {
 public:
  void socketDidConnect(platform::AsyncSocket&, const std::string& host, uint16_t) override {
    events.add("connected " + host);
  }
  void socketDidSecure(platform::AsyncSocket&) override { events.add("secured"); }
  void socketDidReadData(platform::AsyncSocket&, std::span<const uint8_t> data, long tag) override {
    // Chunks are joined, so a test sees the same text however the stream was split.
    read.append(reinterpret_cast<const char*>(data.data()), data.size());
    readTags.push_back(tag);
    // Kept to compare addresses with the caller's buffer, not to read through later.
    lastReadAt = data.data();
  }
  void socketDidWriteData(platform::AsyncSocket&, long tag, size_t bytes) override {
    events.add("wrote " + std::to_string(tag) + " " + std::to_string(bytes));
  }
  void socketDidDisconnect(platform::AsyncSocket&, const std::optional<base::Error>& e) override {
    disconnects.push_back(e);
  }
  tarlin::test::CallRecorder events;
  std::string read;
  std::vector<long> readTags;
  const uint8_t* lastReadAt = nullptr;
  // One entry for each close: the size counts the closes, and an empty optional means a close
  // without an error.
  std::vector<std::optional<base::Error>> disconnects;
};

class AsioSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start().ok());
    socket = platform::AsioSocket::create();
    // The delegate is set before any connect, so the first notice has somewhere to go.
    socket->setDelegate(recorder, mainHandle());
  }
  void TearDown() override {
    socket->disconnect();
    // Runs what the disconnect queued while the server and recorder still exist; otherwise it
    // would be left for the next test.
    platform::runUntilIdle();
  }
  // Returns once a first event is recorded, which must be the connect. The event list has to be
  // empty beforehand, or the wait would end at once on an old entry.
  void connect() {
    ASSERT_TRUE(socket->connectToHost("127.0.0.1", static_cast<uint16_t>(server.port())).ok());
    ASSERT_TRUE(pumpUntil([&] { return !recorder->events.calls().empty(); }));
    ASSERT_EQ(recorder->events.calls()[0], "connected 127.0.0.1");
  }
  static base::Bytes bytes(const std::string& text) { return base::Bytes(text.begin(), text.end()); }

  devcloud::PushStreamServer server;
  std::shared_ptr<SocketRecorder> recorder = std::make_shared<SocketRecorder>();
  std::shared_ptr<platform::AsioSocket> socket;
};

TEST_F(AsioSocketTest, WritesAndReadsWithTheirTagsIntoTheCallersBuffer) {
  connect();
  socket->writeData(bytes("<stream:stream>"), 10, 200);
  socket->writeData(bytes("<a/>"), 10, 201);
  auto buffer = std::make_shared<base::Bytes>(16);
  socket->readData(buffer, 10, 100);
  // The three events are the connect and two writes. The read is not in that list and may come
  // before or after the write notices, so it is awaited separately.
  ASSERT_TRUE(pumpUntil([&] { return recorder->events.size() == 3 && !recorder->read.empty(); }));
  EXPECT_EQ(recorder->events.calls()[1], "wrote 200 15");
  EXPECT_EQ(recorder->events.calls()[2], "wrote 201 4");
  EXPECT_TRUE(server.waitForReceived("<stream:stream><a/>"));
  // The server's header is longer than the buffer: the read takes 16 bytes.
  EXPECT_EQ(recorder->read, "<stream:stream x");
  // The same address shows that the read filled the caller's memory in place.
  EXPECT_EQ(recorder->lastReadAt, buffer->data());
  EXPECT_EQ(recorder->readTags, std::vector<long>{100});
  EXPECT_TRUE(socket->isConnected());
  EXPECT_TRUE(socket->enableBackgroundingOnSocket());
}

// Bad arguments make the call itself fail. A host that does not answer gives ok first and an error
// through the delegate later.
TEST_F(AsioSocketTest, ConnectionsThatCannotStartOrFailAreReported) {
  EXPECT_FALSE(socket->connectToHost("", 5222).ok());
  EXPECT_FALSE(socket->connectToAddress({"not-an-address", 1}).ok());
  connect();
  auto again = socket->connectToHost("127.0.0.1", static_cast<uint16_t>(server.port()));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().code, platform::kAsyncSocketBadConfigError);

  // Starting a server and stopping it again yields a port number on which nothing listens any
  // more.
  devcloud::PushStreamServer closed;
  ASSERT_TRUE(closed.start().ok());
  uint16_t deadPort = static_cast<uint16_t>(closed.port());
  closed.stop();
  auto other = platform::AsioSocket::create();
  auto otherRecorder = std::make_shared<SocketRecorder>();
  other->setDelegate(otherRecorder, mainHandle());
  ASSERT_TRUE(other->connectToAddress({"127.0.0.1", deadPort}).ok());
  ASSERT_TRUE(pumpUntil([&] { return !otherRecorder->disconnects.empty(); }));
  ASSERT_TRUE(otherRecorder->disconnects[0]);
  EXPECT_EQ(otherRecorder->disconnects[0]->code, platform::kAsyncSocketConnectError);
}

TEST_F(AsioSocketTest, SilentPeerLetsTheReadTimeOutOnTheVirtualClock) {
  // The peer accepts but sends nothing, so only the time-out can end the read.
  server.setSilent(true);
  connect();
  tarlin::test::VirtualStopwatch watch;
  socket->readData(std::make_shared<base::Bytes>(512), 10, 100);
  platform::runFor(10.5);
  ASSERT_TRUE(pumpUntil([&] { return !recorder->disconnects.empty(); }));
  ASSERT_TRUE(recorder->disconnects[0]);
  EXPECT_EQ(recorder->disconnects[0]->code, platform::kAsyncSocketReadTimeoutError);
  // The clock is run for 10.5 seconds against a limit of 10, so a time-out that came early falls
  // below the first bound, and extra waiting breaks the second.
  EXPECT_GE(watch.elapsed(), 10);
  EXPECT_LT(watch.elapsed(), 10.6);
  EXPECT_FALSE(socket->isConnected());
}

TEST_F(AsioSocketTest, DisconnectAfterWritingSendsEverythingQueuedFirstAndTheSocketConnectsAgain) {
  server.setSilent(true);
  connect();
  std::string big(200000, 'x');
  socket->writeData(bytes(big), 10, 1);
  socket->writeData(bytes("end"), 10, 2);
  // Called while both writes may still be pending. A close that dropped them would leave the
  // server with fewer than 200,003 bytes.
  socket->disconnectAfterWriting();
  ASSERT_TRUE(pumpUntil([&] { return !recorder->disconnects.empty(); }));
  EXPECT_FALSE(recorder->disconnects[0]);  // our own close: no error
  EXPECT_TRUE(server.waitForReceived(big + "end"));
  EXPECT_TRUE(recorder->events.has("wrote 2 3"));

  // connect() waits for a first event, so the old ones must go. The disconnect list keeps its
  // entry, hence the count of 2 below.
  recorder->events.clear();
  connect();
  EXPECT_TRUE(server.waitForConnectionCount(2));
  socket->disconnect();
  ASSERT_TRUE(pumpUntil([&] { return recorder->disconnects.size() == 2; }));
  // Draining once more shows that one close brings one notice, not a second one later.
  platform::runUntilIdle();
  EXPECT_EQ(recorder->disconnects.size(), 2u);
}

TEST_F(AsioSocketTest, TlsVerifiesTheServerAgainstTheTrustedAuthority) {
  devcloud::PushStreamServer secure;
  ASSERT_TRUE(secure.start(true).ok());
  struct Case {
    const char* host;
    bool trust;
    const char* peerName;
    bool secured;
  };
  const Case cases[] = {
      {"localhost", true, nullptr, true},
      {"localhost", false, nullptr, false},      // an unknown authority is refused
      {"127.0.0.1", true, "other.test", false},  // so is a name the certificate lacks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + (c.trust ? " trusted" : " untrusted"));
    auto tls = platform::AsioSocket::create();
    auto tlsRecorder = std::make_shared<SocketRecorder>();
    tls->setDelegate(tlsRecorder, mainHandle());
    ASSERT_TRUE(tls->connectToHost(c.host, static_cast<uint16_t>(secure.port())).ok());
    platform::TlsSettings settings;
    if (c.trust) settings[platform::kTlsCertificateAuthorityPem] = secure.caPem();
    // Only the third case sets a name. It trusts the authority, so its refusal comes from the name
    // alone.
    if (c.peerName) settings[platform::kTlsPeerName] = c.peerName;
    // TLS, the write and the read are requested without waiting for the connect. The socket keeps
    // the order itself: "connected" is event 0 and "secured" event 1.
    tls->startTLS(settings);
    tls->writeData(bytes("<stream:stream to='x'>"), 10, 200);
    auto buffer = std::make_shared<base::Bytes>(512);
    tls->readData(buffer, 10, 100);
    if (c.secured) {
      ASSERT_TRUE(pumpUntil([&] { return !tlsRecorder->read.empty(); }));
      EXPECT_EQ(tlsRecorder->events.calls()[1], "secured");
      EXPECT_EQ(tlsRecorder->read.rfind("<stream:stream", 0), 0u);
    } else {
      ASSERT_TRUE(pumpUntil([&] { return !tlsRecorder->disconnects.empty(); }));
      ASSERT_TRUE(tlsRecorder->disconnects[0]);
      EXPECT_EQ(tlsRecorder->disconnects[0]->code, platform::kAsyncSocketTlsError);
      EXPECT_TRUE(tlsRecorder->read.empty());
    }
    tls->disconnect();
    // Ends this client before the next case starts, so none of its notices are still queued.
    platform::runUntilIdle();
  }
}

TEST(SrvResolverTest, TableAnswersItsRecordsOnTheQueueUnlessStopped) {
  EXPECT_EQ(platform::SrvResolver::srvNameFromXMPPDomain("push.test"), "_xmpp-client._tcp.push.test");
  auto table = std::make_shared<platform::TableSrvResolver::Table>();
  (*table)["_xmpp-client._tcp.a.test"] = {{"h1.test", 5222, 10, 5}, {"h2.test", 5223, 20, 0}};
  (*table)["_xmpp-client._tcp.empty.test"] = {};
  struct Case {
    const char* name;
    bool found;
  };
  // A name with an empty record list fails just like a name the table does not hold.
  for (const Case& c : {Case{"_xmpp-client._tcp.a.test", true}, Case{"_xmpp-client._tcp.empty.test", false},
                        Case{"_xmpp-client._tcp.none.test", false}}) {
    platform::TableSrvResolver resolver(table);
    std::optional<base::Result<std::vector<platform::SrvRecord>>> answer;
    // The callback writes to a local by reference, so the queue must be drained before this round
    // ends.
    resolver.startWithSrvName(c.name, 30, mainHandle(), [&](auto result) { answer = std::move(result); });
    EXPECT_FALSE(answer);  // never on the caller's stack
    platform::runUntilIdle();
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->ok(), c.found) << c.name;
    if (c.found) EXPECT_EQ(answer->value()[1].target, "h2.test");
  }
  platform::TableSrvResolver stopped(table);
  bool called = false;
  stopped.startWithSrvName("_xmpp-client._tcp.a.test", 30, mainHandle(), [&](auto) { called = true; });
  // The stop comes after the start but before the queue runs, so the pending answer has to be
  // dropped.
  stopped.stop();
  platform::runUntilIdle();
  EXPECT_FALSE(called);
}

}  // namespace
