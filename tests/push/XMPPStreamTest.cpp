/*
 * Drives XMPP streams through set-up, connecting, binding, refusal and loss, and checks what their
 * delegates hear and which bytes go out. A push connection announces willConnect, sends its
 * opening header, reads the challenge from the server's header and enters Binding;
 * authenticateBind then leads to Connected once an answer comes that isn't an error. The fixture
 * supplies the local server, the recorder that notes delegate calls as text, and the stream that
 * makeStream sets up. Delegate calls arrive through a queue, so a test waits for an event before
 * it relies on the recorder. Tests of settings and refusals build streams of their own.
 */
#include "push/XMPPStream.h"

#include <gtest/gtest.h>

#include "StreamFixture.h"
#include "base/NotificationCenter.h"
#include "platform/Dispatch.h"
#include "platform/net/AsioSocket.h"
#include "push/QNXmppStreamConfig.h"
#include "push/XMPPElementReceipt.h"
#include "support/TestSupport.h"

namespace pushtest {
namespace {

TEST_F(StreamTest, FreshStreamHasItsDefaultsAndClampsTheKeepAlive) {
  auto fresh = XMPPStream::init();
  EXPECT_TRUE(fresh->isDisconnected());
  EXPECT_FALSE(fresh->isP2P());
  EXPECT_FALSE(fresh->isSecure());
  EXPECT_FALSE(fresh->isAuthenticated());
  EXPECT_EQ(fresh->hostPort(), 5222);
  EXPECT_EQ(fresh->keepAliveInterval(), 120);
  EXPECT_EQ(fresh->numberOfBytesSent(), 0u);
  EXPECT_EQ(fresh->numberOfBytesReceived(), 0u);
  EXPECT_EQ(fresh->serverXmppStreamVersionNumber(), 0);
  EXPECT_FALSE(fresh->rootElement());
  // The run loop may not exist yet when init returns, so the test waits for it.
  EXPECT_TRUE(pumpUntil([&] { return fresh->xmppUtilityRunLoop() != nullptr; }));

  struct Case {
    double set;
    double stored;
  };
  // A positive interval below 20 is raised to 20, so 5 and 19.9 both become 20. Zero and negative
  // values are stored unchanged; zero must escape the clamp because it switches the keep-alive
  // off.
  for (const Case& c : {Case{5, 20}, Case{0, 0}, Case{-1, -1}, Case{19.9, 20}, Case{20, 20}, Case{300, 300}}) {
    fresh->setKeepAliveInterval(c.set);
    EXPECT_EQ(fresh->keepAliveInterval(), c.stored) << c.set;
  }

  auto p2p = XMPPStream::initP2PFrom(*XMPPJID::jidWithString("me@peer.test"));
  EXPECT_TRUE(p2p->isP2P());
  EXPECT_FALSE(p2p->isP2PInitiator());
  EXPECT_TRUE(p2p->isP2PRecipient());
  EXPECT_EQ(p2p->myJID()->full(), "me@peer.test");
}

TEST(QNXmppStreamConfigTest, FreshRecordHoldsNothing) {
  QNXmppStreamConfig config;
  for (const auto* text :
       {&config.xmppVersion(), &config.publicIp(), &config.hostStr(), &config.hostJid(), &config.hostIp(),
        &config.netType(), &config.platform(), &config.os(), &config.local(), &config.cryptMethod(), &config.sKey()}) {
    EXPECT_FALSE(text->has_value());
  }
  EXPECT_EQ(config.port(), 0);
  config.setSKey("sid");
  config.setSKey(std::nullopt);
  EXPECT_FALSE(config.sKey());
}

TEST_F(StreamTest, SocialChatStreamTakesItsDomainFromTheSettings) {
  XMPPStreamServices services;
  services.facebookChatDomain = "chat.social.test";
  auto social = XMPPStream::initWithFacebookAppId("app-1", services);
  EXPECT_EQ(social->appId(), "app-1");
  EXPECT_EQ(social->myJID()->full(), "chat.social.test");
  EXPECT_EQ(social->hostName(), "chat.social.test");

  // With no host name, a JID of that domain connects to the domain itself, no lookup.
  services = recordingServices();
  // services was replaced as a whole by the recording ones, so the domain has to be set again.
  services.facebookChatDomain = "chat.social.test";
  social = XMPPStream::initWithFacebookAppId("app-1", services);
  social->setHostName("");
  // Refusing the host makes connect fail before it returns, and the log then holds the one attempt
  // made: the domain itself with the default port 5222.
  socketLog->refusedHosts = {"chat.social.test"};
  EXPECT_FALSE(social->connect());
  EXPECT_EQ(social->hostName(), "chat.social.test");
  EXPECT_EQ(socketLog->attempts, (std::vector<std::string>{"chat.social.test:5222"}));
}

TEST_F(StreamTest, P2PRecipientOpensOnTheAcceptedSocketAndSendsItsFeatures) {
  // The "accepted" socket is really an outgoing one to the test server, which plays the remote
  // peer. It has to be connected before it is handed over, because the stream opens on it without
  // connecting.
  auto accepted = platform::AsioSocket::create();
  ASSERT_TRUE(accepted->connectToHost("127.0.0.1", static_cast<uint16_t>(server.port())).ok());
  ASSERT_TRUE(server.waitForConnectionCount(1));
  ASSERT_TRUE(pumpUntil([&] { return accepted->isConnected(); }));
  stream = XMPPStream::initP2PFrom(*XMPPJID::jidWithString("me@peer.test"));
  stream->addDelegate(&recorder, mainQueueHandle());
  base::Error error;
  ASSERT_TRUE(stream->connectP2PWithSocket(accepted, &error)) << error.message;
  ASSERT_TRUE(waitForEvent("didConnect"));
  EXPECT_TRUE(pumpUntilServerReceived("<stream:features/>"));
  EXPECT_EQ(server.received(),
            "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' version='1.0' "
            "from='me@peer.test'><stream:features/>");
  // No willConnect here: the stream didn't start this connection.
  EXPECT_EQ(recorder.milestones(), (std::vector<std::string>{"socketDidConnect", "didStartNegotiation", "didConnect"}));
  EXPECT_TRUE(recorder.has("bytesConnected 214"));
  EXPECT_TRUE(stream->isP2PRecipient());
  EXPECT_EQ(stream->state(), XMPPStreamStateConnected);
  EXPECT_FALSE(stream->connectP2PWithSocket(accepted, &error));
  EXPECT_EQ(error.code, XMPPStreamErrorWrongState);
}

TEST_F(StreamTest, EverySetOfMyJIDPostsTheChangeEvenWhenEqual) {
  auto fresh = XMPPStream::init();
  int posts = 0;
  auto token = base::NotificationCenter::defaultCenter().addObserver(this, kXMPPStreamDidChangeMyJIDNotification,
                                                                     [&](const base::Notification&) { ++posts; });
  auto jid = XMPPJID::jidWithString("a@b");
  fresh->setMyJID(jid);
  fresh->setMyJID(jid);
  EXPECT_EQ(fresh->myJID(), jid);
  // Checked without running a queue, so the posts must happen inside setMyJID.
  EXPECT_EQ(posts, 2);
  // The block holds a reference to the local posts, so it must be gone before the test returns; a
  // later stream's post would otherwise write to a dead variable.
  base::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(StreamTest, PushHeaderCarriesTheSetAttributesInOrderWithValuesEscaped) {
  auto bare = XMPPStream::init();
  EXPECT_EQ(bare->pushOpeningHeader(), "<stream:stream xmlns:stream='qn' xmlns='qn'>");
  // With no JID the host name fills the to attribute; in the second stream the JID's domain takes
  // its place and ignored.test doesn't appear.
  bare->setHostName("host.test");
  EXPECT_EQ(bare->pushOpeningHeader(), "<stream:stream xmlns:stream='qn' xmlns='qn' to='host.test'>");

  auto full = XMPPStream::init();
  full->setMyJID(XMPPJID::jidWithString("dev@push.test/phone"));
  full->setHostName("ignored.test");
  full->setStrModel("Phone9,1");
  full->setStrLocal("zh-Hans");
  full->setStrOS("ios10.3");
  full->setStrXmppVersion("105");
  full->setStrConnpt("wifi");
  // Values stand between single quotes, so an apostrophe left as it is would end the attribute
  // early.
  full->setStrHost("h'1<>");
  EXPECT_EQ(full->pushOpeningHeader(),
            "<stream:stream xmlns:stream='qn' xmlns='qn' to='push.test' model='Phone9,1' locale='zh-Hans' "
            "os='ios10.3' version='105' connpt='wifi' host='h&apos;1&lt;&gt;'>");
}

TEST_F(StreamTest, ConnectRefusesWrongStatesAndModesWithItsErrors) {
  auto noJid = XMPPStream::init();
  // With the recorder listening here too, the single willConnect counted at the end also shows
  // that the refusal for the missing JID announced nothing.
  noJid->addDelegate(&recorder, mainQueueHandle());
  base::Error error;
  EXPECT_FALSE(noJid->connect(&error));
  EXPECT_EQ(error, (base::Error{kXMPPStreamErrorDomain, 2, "You must set myJID before calling connect."}));

  auto p2p = XMPPStream::initP2PFrom(*XMPPJID::jidWithString("me@peer.test"));
  EXPECT_FALSE(p2p->connect(&error));
  EXPECT_EQ(error.code, XMPPStreamErrorWrongMode);
  EXPECT_EQ(error.message, "P2P streams must use either connectTo:withAddress: or connectP2PWithSocket:.");
  EXPECT_FALSE(p2p->connectP2PWithSocket(nullptr, &error));
  EXPECT_EQ(error, (base::Error{kXMPPStreamErrorDomain, 3, "Parameter acceptedSocket is nil."}));
  // noJid is in the wrong mode and also lacks a JID; the error is code 0 and not 2, so the mode
  // takes precedence.
  EXPECT_FALSE(noJid->connectToWithAddress(*XMPPJID::jidWithString("peer.test"), {"127.0.0.1", 1}, &error));
  EXPECT_EQ(error, (base::Error{kXMPPStreamErrorDomain, 0, "Non P2P streams must use the connect: method"}));

  makeStream();
  ASSERT_TRUE(stream->connect(&error));
  EXPECT_FALSE(stream->connect(&error));
  EXPECT_EQ(error,
            (base::Error{kXMPPStreamErrorDomain, 1, "Attempting to connect while already connected or connecting."}));
  platform::runUntilIdle();
  // The refused second connect sent nothing.
  EXPECT_EQ(recorder.count("willConnect"), 1);
  EXPECT_EQ(recorder.count("bytesConnected 214"), 1);
}

TEST_F(StreamTest, ConnectsReadsTheChallengeAndBindsOnTheFirstNonErrorAnswer) {
  makeStream();
  stream->setStrModel("Phone9,1");
  ASSERT_TRUE(stream->connect());
  platform::runUntilIdle();
  ASSERT_GE(recorder.calls().size(), 2u);
  EXPECT_EQ(recorder.calls()[0], "willConnect");
  EXPECT_EQ(recorder.calls()[1], "bytesConnected 214");
  ASSERT_TRUE(waitForEvent("didConnect"));
  EXPECT_EQ(stream->strChallenge(), "challenge-1");
  // didConnect comes while the stream is still binding; Connected is reached after the bind
  // answer.
  EXPECT_EQ(stream->state(), XMPPStreamStateBinding);
  const std::string header =
      "<stream:stream xmlns:stream='qn' xmlns='qn' to='push.test' model='Phone9,1' version='105'>";
  EXPECT_EQ(server.received(), header);
  // The header is 90 bytes long, so the event reads "didSend 200 222", while numberOfBytesSent
  // reports the plain 90.
  EXPECT_TRUE(recorder.has("didSend 200 " + std::to_string(header.size() + 132)));
  EXPECT_EQ(recorder.milestones(),
            (std::vector<std::string>{"willConnect", "socketDidConnect", "didStartNegotiation", "didConnect"}));
  // The server's header was read whole: its bytes, and the figure 132 above them.
  uint64_t received = stream->numberOfBytesReceived();
  EXPECT_GT(received, 0u);
  EXPECT_TRUE(recorder.has("bytesRecv " + std::to_string(received + 132)));
  EXPECT_EQ(stream->numberOfBytesSent(), header.size());
  EXPECT_EQ(stream->rootElement()->attributeStringValueForName("challenge"), "challenge-1");
  // From another queue the root comes as a copy.
  stream->rootElement()->addAttribute("challenge", "changed");
  EXPECT_EQ(stream->rootElement()->attributeStringValueForName("challenge"), "challenge-1");

  // Binding needs myJID and an element; the wrong state refuses it.
  EXPECT_FALSE(stream->authenticateBind(nullptr));
  auto bind = XMPPElement::elementWithName("bind");
  bind->addAttribute("chid", "5");
  ASSERT_TRUE(stream->authenticateBind(bind));
  ASSERT_TRUE(waitForEvent("didAuthenticate"));
  EXPECT_TRUE(server.waitForReceived("<bind chid=\"5\"/>"));
  EXPECT_EQ(stream->state(), XMPPStreamStateConnected);
  // Binding reports didAuthenticate but leaves isAuthenticated false; a successful password form
  // is what sets it, as the test on a secure stream shows.
  EXPECT_FALSE(stream->isAuthenticated());
  EXPECT_FALSE(stream->authenticateBind(bind));
}

TEST_F(StreamTest, BindAnswerWithAJidChangesMyJIDAndAnErrorAnswerLeavesTheStreamBinding) {
  server.setBindAnswer("<bind><error type='cancel'/></bind>");
  connectToBinding();
  ASSERT_TRUE(stream->authenticateBind(XMPPElement::elementWithName("bind")));
  ASSERT_TRUE(waitForEvent("didReceiveError"));
  EXPECT_EQ(recorder.received.back(), "<bind><error type=\"cancel\"/></bind>");
  EXPECT_EQ(stream->state(), XMPPStreamStateBinding);
  EXPECT_FALSE(recorder.has("didAuthenticate"));

  server.send(
      "<iq type='result' id='b1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
      "<jid>Dev@Push.Test/tablet</jid></bind></iq>");
  ASSERT_TRUE(waitForEvent("didAuthenticate"));
  EXPECT_EQ(stream->myJID()->full(), "dev@push.test/tablet");
  // The answer that completed the bind still reaches the delegates as an IQ.
  ASSERT_TRUE(waitForEvent("didReceiveIQ"));
}

TEST_F(StreamTest, BindAnswerWithAnAddressThatFailsPreparationKeepsMyJID) {
  // A double quote isn't allowed in the local part of an address, so no JID comes out of this
  // answer. The bind still completes; the old address simply stays.
  server.setBindAnswer(
      "<iq type='result'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
      "<jid>bad\"quote@push.test/x</jid></bind></iq>");
  connectToBinding();
  ASSERT_TRUE(stream->authenticateBind(XMPPElement::elementWithName("bind")));
  ASSERT_TRUE(waitForEvent("didAuthenticate"));
  EXPECT_EQ(stream->myJID()->full(), "dev@push.test/phone");
  EXPECT_TRUE(stream->isConnected());
}

TEST_F(StreamTest, HeaderWithoutChallengeEndsTheConnectionWithBothEventsAndClosesTheSocket) {
  // An absent challenge and an empty one must end the same way.
  for (std::optional<std::string> challenge : {std::optional<std::string>(), std::optional<std::string>("")}) {
    recorder.clear();
    server.setChallenge(challenge);
    // The second round reuses the stream, which also shows that it can connect again after the
    // failure.
    if (!stream) makeStream();
    // The server's count runs on across rounds, so each round compares with its own start.
    int before = server.connectionCount();
    ASSERT_TRUE(stream->connect());
    ASSERT_TRUE(waitForEvent("didDisconnect none"));
    EXPECT_EQ(recorder.milestones(), (std::vector<std::string>{"willConnect", "socketDidConnect", "didStartNegotiation",
                                                               "didReceiveError", "didDisconnect none"}));
    EXPECT_EQ(recorder.received.back(), "");
    EXPECT_TRUE(stream->isDisconnected());
    EXPECT_TRUE(server.waitForConnectionCount(before + 1));
    EXPECT_TRUE(server.waitForDisconnect());
    // The read timeout in the next test does bring this event; a connection that the stream ends
    // itself must not.
    EXPECT_FALSE(recorder.has("bytesDisConnected 198"));
  }
  // A new connect works at once.
  server.setChallenge("again");
  recorder.clear();
  ASSERT_TRUE(stream->connect());
  ASSERT_TRUE(waitForEvent("didConnect"));
  EXPECT_EQ(stream->strChallenge(), "again");
}

TEST_F(StreamTest, SilentServerTimesOutTheHeaderReadAfterTenVirtualSeconds) {
  server.setSilent(true);
  makeStream();
  tarlin::test::VirtualStopwatch watch;
  ASSERT_TRUE(stream->connect());
  // Once the header has arrived, the stream is waiting for an answer. 9.5 seconds stay short of
  // the limit of ten, and one more makes 10.5, past it.
  ASSERT_TRUE(server.waitForReceived("<stream:stream"));
  platform::runFor(9.5);
  EXPECT_FALSE(recorder.has("didDisconnect none"));
  EXPECT_TRUE(stream->state() == XMPPStreamStateOpening);
  platform::runFor(1);
  ASSERT_TRUE(waitForEvent("bytesDisConnected 198"));
  ASSERT_TRUE(pumpUntil([&] { return recorder.disconnectError.has_value(); }));
  EXPECT_EQ(recorder.disconnectError->domain, platform::kAsyncSocketErrorDomain);
  EXPECT_EQ(recorder.disconnectError->code, platform::kAsyncSocketReadTimeoutError);
  EXPECT_GE(watch.elapsed(), 10);
  EXPECT_TRUE(stream->isDisconnected());
}

}  // namespace
}  // namespace pushtest
