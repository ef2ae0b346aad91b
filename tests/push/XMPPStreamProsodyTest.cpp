// The stream against a standard XMPP server (the machine's prosody).
#include <gtest/gtest.h>

#include "StreamFixture.h"
#include "platform/Dispatch.h"
#include "push/XMPPPing.h"
#include "push/XMPPStream.h"
#include "support/ProsodyServer.h"

namespace pushtest {
namespace {

// One server process serves the whole suite, while each test makes its own streams and keeps them
// in streams_ for TearDown to close.
class ProsodyStreamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without the program server_ stays null and SetUp skips the test, so a machine lacking it
    // does not fail the suite.
    if (tarlin::test::ProsodyServer::binary().empty()) return;
    server_ = new tarlin::test::ProsodyServer;
    if (!server_->start()) {
      // The reason is copied out before the server object is deleted, and SetUp prints it later.
      startError_ = server_->error();
      delete server_;
      server_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    // Deleting null does nothing, so this also covers a server that was missing or failed to
    // start.
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (tarlin::test::ProsodyServer::binary().empty()) {
      // The skip returns from SetUp at once, so the assertion below only concerns a server that is
      // installed but did not start.
      GTEST_SKIP() << "prosody is not installed (scripts/install-deps.sh installs it): the standard-XMPP checks "
                      "are skipped";
    }
    ASSERT_TRUE(server_) << "prosody did not start: " << startError_;
  }

  void TearDown() override {
    for (auto& [stream, recorder] : streams_) {
      // The recorder is removed before disconnecting, so the closing events no longer reach it.
      // After a skip the list is empty and the loop does nothing.
      stream->removeDelegate(recorder.get());
      stream->disconnect();
    }
    platform::runUntilIdle();
  }

  // A push-dialect stream to prosody's client port (or its direct TLS port).
  std::shared_ptr<XMPPStream> pushStream(StreamRecorder*& recorder, bool directTls) {
    auto stream = XMPPStream::init();
    // The recorder lives on the heap, so the pointer handed to the caller stays valid when the
    // vector grows and moves its pairs.
    streams_.emplace_back(stream, std::make_unique<StreamRecorder>());
    recorder = streams_.back().second.get();
    stream->addDelegate(recorder, mainQueueHandle());
    stream->setHostName("localhost");
    // The caller must pair directTls with oldSchoolSecureConnect(), since this only picks the port
    // and does not start TLS.
    stream->setHostPort(static_cast<uint16_t>(directTls ? server_->directTlsPort() : server_->clientPort()));
    stream->setMyJID(XMPPJID::jidWithString("dev@localhost/phone"));
    return stream;
  }

  static tarlin::test::ProsodyServer* server_;
  static std::string startError_;
  // Keeps streams and recorders alive until the fixture goes, after TearDown has detached and
  // drained them.
  std::vector<std::pair<std::shared_ptr<XMPPStream>, std::unique_ptr<StreamRecorder>>> streams_;
};

tarlin::test::ProsodyServer* ProsodyStreamTest::server_ = nullptr;
std::string ProsodyStreamTest::startError_;

TEST_F(ProsodyStreamTest, P2POpeningReadsThePeersHeaderAndFeatures) {
  StreamRecorder recorder;
  auto stream = XMPPStream::initP2PFrom(*XMPPJID::jidWithString("dev@localhost"));
  // This recorder only fills the pair so that TearDown closes the stream. The local one does the
  // recording, and the test has to remove it itself.
  streams_.emplace_back(stream, std::make_unique<StreamRecorder>());
  stream->addDelegate(&recorder, mainQueueHandle());
  base::Error error;
  // The address is given outright, so the JID names the peer but is not used to find it.
  ASSERT_TRUE(stream->connectToWithAddress(*XMPPJID::jidWithString("localhost"),
                                           {"127.0.0.1", static_cast<uint16_t>(server_->clientPort())}, &error))
      << error.message;
  EXPECT_TRUE(stream->isP2PInitiator());
  ASSERT_TRUE(pumpUntil([&] { return recorder.has("didReceiveP2PFeatures"); })) << server_->log();
  EXPECT_TRUE(recorder.has("didConnect"));
  EXPECT_EQ(stream->state(), XMPPStreamStateConnected);
  // The number is read from the version in the peer's header, so it shows that the header was
  // parsed.
  EXPECT_FLOAT_EQ(stream->serverXmppStreamVersionNumber(), 1.0f);
  EXPECT_EQ(stream->remoteJID()->full(), "localhost");
  // The features are the last thing received at this point, which is why the back of the list is
  // taken.
  const std::string& features = recorder.received.back();
  EXPECT_NE(features.find("starttls"), std::string::npos) << features;
  EXPECT_NE(features.find("mechanisms"), std::string::npos) << features;
  stream->removeDelegate(&recorder);
}

TEST_F(ProsodyStreamTest, APingIsAnsweredAndAnErrorAnswerCountsAsAPong) {
  StreamRecorder recorder;
  auto stream = XMPPStream::initP2PFrom(*XMPPJID::jidWithString("dev@localhost"));
  streams_.emplace_back(stream, std::make_unique<StreamRecorder>());
  stream->addDelegate(&recorder, mainQueueHandle());
  ASSERT_TRUE(stream->connectToWithAddress(*XMPPJID::jidWithString("localhost"),
                                           {"127.0.0.1", static_cast<uint16_t>(server_->clientPort())}));
  ASSERT_TRUE(pumpUntil([&] { return recorder.has("didConnect"); }));

  // Only the pong callback is overridden. A timeout would leave types empty and fail the wait
  // below.
  class Listener : public XMPPPingDelegate {
   public:
    void xmppPingDidReceivePongWithRTT(XMPPPing&, const XMPPIQ& pong, double) override { types.push_back(pong.type()); }
    std::vector<std::string> types;
  } listener;
  auto ping = XMPPPing::initWithDispatchQueue(stream->getXmppQueue());
  ping->addDelegate(&listener, mainQueueHandle());
  ASSERT_TRUE(ping->activate(stream));
  std::string id = ping->sendPingToJID(*XMPPJID::jidWithString("localhost"));
  ASSERT_TRUE(pumpUntil([&] { return !listener.types.empty(); })) << ::testing::PrintToString(recorder.calls());
  // Before authentication the server refuses the ping: still an answer.
  EXPECT_TRUE(listener.types[0] == "error" || listener.types[0] == "result") << listener.types[0];
  // The ping module and the stream refer to objects local to this test, so both are detached
  // before those go out of scope.
  ping->deactivate();
  stream->removeDelegate(&recorder);
}

TEST_F(ProsodyStreamTest, ThePushHeaderIsRefusedLikeAHeaderWithoutChallenge) {
  StreamRecorder* recorder = nullptr;
  auto stream = pushStream(recorder, false);
  ASSERT_TRUE(stream->connect());
  ASSERT_TRUE(pumpUntil([&] { return recorder->has("didDisconnect none"); }))
      << ::testing::PrintToString(recorder->calls());
  // The full list shows that didConnect never comes: negotiation starts, the server answers with
  // an error, and the stream then ends without an error of its own.
  EXPECT_EQ(recorder->milestones(), (std::vector<std::string>{"willConnect", "socketDidConnect", "didStartNegotiation",
                                                              "didReceiveError", "didDisconnect none"}));
  EXPECT_TRUE(stream->isDisconnected());
}

TEST_F(ProsodyStreamTest, DirectTlsVerifiesTheCertificateAgainstThePeerName) {
  struct Case {
    std::optional<std::string> peerName;
    bool secured;
  };
  // The list of cases lives until the loop ends, so binding its elements by reference is fine.
  for (const Case& c : {Case{std::nullopt, true}, Case{std::string("wrong.test"), false}}) {
    SCOPED_TRACE(c.peerName.value_or("the host name"));
    StreamRecorder* recorder = nullptr;
    auto stream = pushStream(recorder, true);
    // The server's own certificate is accepted in both rounds, so only the name decides. It has to
    // be set before connecting, when the stream asks for its settings.
    recorder->tlsSettings[platform::kTlsCertificateAuthorityPem] = server_->certificatePem();
    if (c.peerName) recorder->tlsSettings[platform::kTlsPeerName] = *c.peerName;
    ASSERT_TRUE(stream->oldSchoolSecureConnect());
    // Waits for either kind of end, because the secured round finishes too, though without an
    // error.
    ASSERT_TRUE(pumpUntil([&] { return recorder->has("didDisconnect none") || recorder->disconnectError; }))
        << ::testing::PrintToString(recorder->calls());
    if (c.secured) {
      EXPECT_TRUE(recorder->has("didSecure"));
      // Secured, the push header then meets the same refusal.
      EXPECT_TRUE(recorder->has("didReceiveError"));
      EXPECT_FALSE(recorder->disconnectError);
    } else {
      EXPECT_FALSE(recorder->has("didSecure"));
      // Fatal, because the next line reads through the optional.
      ASSERT_TRUE(recorder->disconnectError);
      EXPECT_EQ(recorder->disconnectError->code, platform::kAsyncSocketTlsError) << recorder->disconnectError->message;
    }
  }
}

}  // namespace
}  // namespace pushtest
