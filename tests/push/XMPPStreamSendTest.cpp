// Sending, receipts, keep-alive, authentication and modules.
#include <gtest/gtest.h>

#include "StreamFixture.h"
#include "platform/Dispatch.h"
#include "platform/net/AsioSocket.h"
#include "push/XMPPElementReceipt.h"
#include "push/XMPPModule.h"
#include "push/XMPPStream.h"
#include "support/TestSupport.h"

namespace pushtest {
namespace {

// Equal ids give equal text, so a test can call this again to work out the size of a stanza it has
// already sent, as the receipt test does.
std::shared_ptr<XMPPElement> iqElement(const std::string& id) {
  return XMPPIQ("get", std::nullopt, id, XMPPElement::elementWithName("q", "urn:q")).element();
}

TEST_F(StreamTest, SendsOnlyStanzasAndOnlyWhenConnected) {
  connectToBinding();
  uint64_t sent = stream->numberOfBytesSent();
  stream->sendElement(iqElement("early"));
  // Work queued by sendElement has to run first; without this, an unchanged count and a missing
  // event would prove nothing.
  platform::runUntilIdle();
  EXPECT_EQ(stream->numberOfBytesSent(), sent);
  EXPECT_FALSE(recorder.has("didSendIQ"));

  ASSERT_TRUE(stream->authenticateBind(XMPPElement::elementWithName("bind")));
  ASSERT_TRUE(waitForEvent("didAuthenticate"));
  // The bind sent by authenticateBind is already on its way to the server's log, so this second
  // one carries the attribute "late" to be told apart from it.
  auto notStanza = XMPPElement::elementWithName("bind");
  notStanza->addAttribute("late", "1");
  stream->sendElement(notStanza);
  auto message = XMPPElement::elementWithName("message");
  message->addAttribute("id", "m1");
  stream->sendElement(message);
  // The message goes out after the refused element on the same connection. Once it has arrived,
  // the refused one would have arrived too, which makes the search for "late" at the end
  // conclusive.
  ASSERT_TRUE(pumpUntilServerReceived("<message id=\"m1\"/>"));
  ASSERT_TRUE(waitForEvent("didSendMessage"));
  EXPECT_EQ(server.received().find("late"), std::string::npos);
}

TEST_F(StreamTest, WithoutWillSendDelegatesAnIqIsWrittenBeforeSendElementReturns) {
  connectToConnected();
  uint64_t before = stream->numberOfBytesSent();
  uint64_t during = 0;
  auto iq = iqElement("sync");
  // The block occupies the stream's queue, so work posted to that queue can't run between the two
  // statements. The count has already grown when it is read, which shows that sendElement wrote
  // directly; a write put off to the queue would leave during equal to before.
  stream->getXmppQueue()->sync([&] {
    stream->sendElement(iq);
    during = stream->numberOfBytesSent();
  });
  EXPECT_EQ(during, before + iq->compactXMLString().size());
  ASSERT_TRUE(waitForEvent("didSendIQ"));
}

TEST_F(StreamTest, WillSendDelegatesMayChangeTheStanzaBeforeItIsWritten) {
  recorder.answersWillSend = true;
  connectToConnected();
  stream->sendElement(iqElement("w1"));
  // iqElement sets no attribute named seen, so finding it on the wire shows that the delegate's
  // change was made before the text was produced.
  ASSERT_TRUE(pumpUntilServerReceived("<iq type=\"get\" id=\"w1\" seen=\"1\">"));
  ASSERT_TRUE(waitForEvent("didSendIQ"));
  EXPECT_TRUE(recorder.has("willSendIQ"));
}

TEST_F(StreamTest, RemembersOnlyBroadcastAvailabilityAsMyPresence) {
  connectToConnected();
  // kept says whether the sent presence becomes myPresence. That takes a presence without a
  // recipient whose type is absent or "unavailable"; the directed "unavailable" and the
  // "subscribe" each break one of the two conditions.
  struct Case {
    std::optional<std::string> type;
    std::optional<std::string> to;
    bool kept;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, true},
      {"unavailable", std::nullopt, true},
      {"unavailable", "a@b", false},
      {"subscribe", std::nullopt, false},
  };
  int sent = 0;
  for (const auto& c : cases) {
    std::optional<XMPPJID> to = c.to ? XMPPJID::jidWithString(*c.to) : std::nullopt;
    XMPPPresence presence(c.type, to);
    presence.element()->addAttribute("id", "p" + std::to_string(sent));
    stream->sendElement(presence.element());
    ++sent;
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("didSendPresence") == sent; }));
    auto mine = stream->myPresence();
    // Compares the element pointers, not their text: the stream must hold the very element that
    // was sent.
    EXPECT_EQ(mine && mine->element() == presence.element(), c.kept) << c.type.value_or("none");
  }
  stream->disconnect();
  ASSERT_TRUE(waitForEvent("didDisconnect none"));
  EXPECT_FALSE(stream->myPresence());
}

TEST_F(StreamTest, ReceiptsTellWhetherTheirOwnElementWasWritten) {
  std::shared_ptr<XMPPElementReceipt> receipt;
  makeStream();
  stream->sendElementAndGetReceipt(iqElement("x"), &receipt);
  EXPECT_FALSE(receipt);  // not connected: no receipt

  connectToConnected();
  std::shared_ptr<XMPPElementReceipt> dropped;
  // An element that isn't a stanza is dropped, but on a connected stream the caller still gets a
  // receipt for it. Without a connection the pointer stays null, so callers must test it before
  // they wait.
  stream->sendElementAndGetReceipt(XMPPElement::elementWithName("bind"), &dropped);
  ASSERT_TRUE(dropped);
  EXPECT_FALSE(dropped->wait(-1));  // failed at once, not pending
  stream->sendElementAndGetReceipt(iqElement("r1"), &receipt);
  ASSERT_TRUE(receipt);
  EXPECT_TRUE(receipt->wait(5));
  // With -1 the call asks for the current outcome without waiting. The success is kept, and it
  // belongs to r1 alone: the dropped element's receipt still answers false afterwards.
  EXPECT_TRUE(receipt->wait(-1));
  EXPECT_FALSE(dropped->wait(5));
  ASSERT_TRUE(pumpUntil(
      [&] { return recorder.has("didSend 202 " + std::to_string(iqElement("r1")->compactXMLString().size() + 132)); }));
}

TEST_F(StreamTest, PendingReceiptsWaitTheirTimeOutAndFailAtTheDisconnection) {
  // Nothing completes a receipt made on its own, so it shows plain waiting: -1 answers without a
  // wait, and 2 uses up exactly two seconds of the virtual clock.
  XMPPElementReceipt pending;
  EXPECT_FALSE(pending.wait(-1));
  tarlin::test::VirtualStopwatch watch;
  EXPECT_FALSE(pending.wait(2));
  EXPECT_EQ(watch.elapsed(), 2);

  // A socket that never completes receipt writes keeps the receipt pending.
  class Stalling : public platform::ForwardingSocket {
   public:
    using ForwardingSocket::ForwardingSocket;
    // Writes with another tag are passed on, so the stream still connects and binds normally while
    // the receipt stays open.
    void writeData(base::Bytes data, double timeout, long tag) override {
      if (tag != XMPPStreamTagWriteReceipt) ForwardingSocket::writeData(std::move(data), timeout, tag);
    }
  };
  XMPPStreamServices services;
  services.socketFactory = [] { return std::make_shared<Stalling>(platform::AsioSocket::create()); };
  makeStream(services);
  connectToConnected();
  std::shared_ptr<XMPPElementReceipt> receipt;
  stream->sendElementAndGetReceipt(iqElement("stuck"), &receipt);
  ASSERT_TRUE(receipt);
  EXPECT_FALSE(receipt->wait(0.5));
  stream->disconnect();
  EXPECT_FALSE(receipt->wait(5));
  ASSERT_TRUE(waitForEvent("didDisconnect none"));
}

TEST_F(StreamTest, KeepAliveWritesABlankAfterAnIdleInterval) {
  connectToConnected();
  platform::runUntilIdle();
  stream->setKeepAliveInterval(60);  // a change arms the timer on a connected stream
  std::string log = server.received();
  // Stanzas and headers contain blanks of their own, so the test counts against this baseline
  // instead of looking for a first one.
  long before = std::count(log.begin(), log.end(), ' ');
  // 59 seconds stay below the interval of 60; the 1.5 that follow bring the idle time to 60.5 and
  // must give exactly one blank.
  platform::runFor(59);
  log = server.received();
  EXPECT_EQ(std::count(log.begin(), log.end(), ' '), before);
  platform::runFor(1.5);
  ASSERT_TRUE(pumpUntil([&] {
    auto now = server.received();
    return std::count(now.begin(), now.end(), ' ') == before + 1;
  }));
  EXPECT_EQ(server.received().back(), ' ');
  // Idle time starts again from the blank.
  platform::runFor(44);
  // About 104 seconds have now passed since the interval was set, but only some 44 since the
  // blank, so a second one isn't due yet.
  log = server.received();
  EXPECT_EQ(std::count(log.begin(), log.end(), ' '), before + 1);
  stream->setKeepAliveInterval(0);
  platform::runFor(120);
  log = server.received();
  EXPECT_EQ(std::count(log.begin(), log.end(), ' '), before + 1);
}

TEST_F(StreamTest, FeatureBasedAuthenticationIsNeverOffered) {
  auto fresh = XMPPStream::init();
  EXPECT_FALSE(fresh->supportsAnonymousAuthentication());
  EXPECT_FALSE(fresh->supportsPlainAuthentication());
  EXPECT_FALSE(fresh->supportsDigestMD5Authentication());
  EXPECT_FALSE(fresh->supportsXFacebookPlatformAuthentication());
  EXPECT_FALSE(fresh->supportsDeprecatedPlainAuthentication());
  EXPECT_FALSE(fresh->supportsDeprecatedDigestAuthentication());
  base::Error error;
  // On a stream that isn't connected the anonymous form reports the state, while the token form
  // below reports the missing support. A caller therefore can't expect code 1 from each of these
  // methods just because there is no connection.
  EXPECT_FALSE(fresh->authenticateAnonymously(&error));
  EXPECT_EQ(error, (base::Error{kXMPPStreamErrorDomain, 1, "Please wait until the stream is connected."}));
  EXPECT_FALSE(fresh->authenticateWithFacebookAccessToken("t", &error));
  EXPECT_EQ(error, (base::Error{kXMPPStreamErrorDomain, 4,
                                "The server does not support X-FACEBOOK-PLATFORM authentication."}));
  EXPECT_FALSE(fresh->authenticateWithPassword("pw", &error));
  EXPECT_EQ(error.code, XMPPStreamErrorWrongState);

  connectToConnected();
  EXPECT_FALSE(stream->authenticateAnonymously(&error));
  EXPECT_EQ(error, (base::Error{kXMPPStreamErrorDomain, 4, "The server does not support anonymous authentication."}));
  // The password form would cross a plain connection in clear text.
  EXPECT_FALSE(stream->authenticateWithPassword("pw", &error));
  EXPECT_EQ(error.code, XMPPStreamErrorUnsupported);
  EXPECT_EQ(stream->state(), XMPPStreamStateConnected);
}

TEST_F(StreamTest, TokenResponseCarriesTheAddressTokenAttributesAndSignature) {
  connectToConnected();
  // An empty sid is refused up front, although the sid doesn't appear in the response text that
  // the accepted calls send.
  EXPECT_FALSE(stream->authenticateEasyWithTokenSidSignaDictAttrs("t1", "", "sig", std::nullopt));
  ASSERT_TRUE(stream->authenticateEasyWithTokenSidSignaDictAttrs("t1", "sid", "sig==", std::nullopt));
  ASSERT_TRUE(stream->authenticateEasyWithTokenSidSignaDictAttrs("t2", "sid", "s2", {{{"a", "1"}, {"b", "2"}}}));
  // An empty set of attributes writes no res_attrs, just like passing none; t2 shows the form with
  // entries, key and value joined by a colon and the pairs by commas.
  ASSERT_TRUE(stream->authenticateEasyWithTokenSidSignaDictAttrs("t3", "sid", "s3", {{}}));
  // This is the end of the last response, so the two sent before it are in the log as well.
  ASSERT_TRUE(pumpUntilServerReceived("s3</response>"));
  std::string log = server.received();
  EXPECT_NE(log.find("<response usr=\"dev\" res=\"phone\" t=\"t1\">sig==</response>"), std::string::npos);
  EXPECT_NE(log.find("<response usr=\"dev\" res=\"phone\" t=\"t2\" res_attrs=\"a:1,b:2\">s2</response>"),
            std::string::npos);
  EXPECT_NE(log.find("<response usr=\"dev\" res=\"phone\" t=\"t3\">s3</response>"), std::string::npos);
  EXPECT_EQ(stream->state(), XMPPStreamStateConnected);
}

TEST_F(StreamTest, PasswordFormOnASecureStreamAuthenticatesOrNot) {
  devcloud::PushStreamServer secure;
  ASSERT_TRUE(secure.start(true).ok());
  recorder.tlsSettings[platform::kTlsCertificateAuthorityPem] = secure.caPem();
  makeStream();
  stream->setHostName("localhost");
  stream->setHostPort(static_cast<uint16_t>(secure.port()));
  stream->setMyJID(XMPPJID::jidWithString("dev@push.test"));
  ASSERT_TRUE(stream->oldSchoolSecureConnect());
  ASSERT_TRUE(waitForEvent("didConnect"));
  ASSERT_TRUE(stream->authenticateBind(XMPPElement::elementWithName("bind")));
  ASSERT_TRUE(waitForEvent("didAuthenticate"));

  // The order matters: the success of the first round sets isAuthenticated, and the error of the
  // second must leave it set. Swapped, the check after the answer would fail in the first round.
  for (const char* type : {"result", "error"}) {
    SCOPED_TRACE(type);
    recorder.clear();
    base::Error error;
    ASSERT_TRUE(stream->authenticateWithPassword("s3cret", &error)) << error.message;
    EXPECT_EQ(stream->state(), XMPPStreamStateAuthenticating);
    ASSERT_TRUE(pumpUntil([&] { return secure.received().find("s3cret</password>") != std::string::npos; }));
    std::string log = secure.received();
    const std::string prefix = "<iq type=\"set\"><query xmlns=\"jabber:iq:auth\"><username>dev</username><resource>";
    size_t at = log.rfind(prefix);
    ASSERT_NE(at, std::string::npos) << log;
    std::string resource = log.substr(at + prefix.size(), 36);  // a UUID stands in for the missing resource
    EXPECT_EQ(resource.size(), 36u);
    // A UUID starts with a group of eight digits, so index 8 is its first hyphen.
    EXPECT_EQ(resource[8], '-');
    secure.send(std::string("<iq type='") + type + "'/>");
    ASSERT_TRUE(pumpUntil([&] { return recorder.has("didAuthenticate") || recorder.has("didNotAuthenticate"); }));
    EXPECT_EQ(recorder.has("didAuthenticate"), std::string(type) == "result");
    EXPECT_EQ(stream->isAuthenticated(), true);  // set by the first, kept by the second
    EXPECT_EQ(stream->state(), XMPPStreamStateConnected);
  }
}

class CountingModule : public XMPPModule {
 public:
  using XMPPModule::XMPPModule;
  std::string moduleClassName() const override { return "CountingModule"; }
  // Passing other names on to the base class is what makes this module match "XMPPModule" too;
  // without it, delegates added for the base class would skip it.
  bool isKindOfModuleClass(const std::string& name) const override {
    return name == "CountingModule" || XMPPModule::isKindOfModuleClass(name);
  }
};

TEST_F(StreamTest, ModulesGetTheDelegatesAddedForTheirClass) {
  makeStream();
  XMPPModuleDelegate listener;
  auto queue = mainQueueHandle();
  // No module exists yet, so the stream has to remember this rule and apply it when a module of
  // the class is activated.
  stream->autoAddDelegateDelegateQueueToModulesOfClass(&listener, queue, "CountingModule");
  auto first = std::make_shared<CountingModule>(stream->getXmppQueue());
  auto second = std::make_shared<CountingModule>(stream->getXmppQueue());
  auto plain = std::make_shared<XMPPModule>(stream->getXmppQueue());
  ASSERT_TRUE(first->activate(stream));
  ASSERT_TRUE(second->activate(stream));
  ASSERT_TRUE(plain->activate(stream));
  EXPECT_FALSE(first->activate(stream));
  ASSERT_TRUE(pumpUntil([&] { return recorder.count("didRegisterModule") == 3; }));
  EXPECT_TRUE(first->multicastDelegate().contains(&listener, queue));
  EXPECT_FALSE(plain->multicastDelegate().contains(&listener, queue));

  std::vector<size_t> seen;
  stream->enumerateModulesWithBlock([&](const std::shared_ptr<XMPPModule>&, size_t index, bool& stop) {
    seen.push_back(index);
    // Setting stop ends the walk after the current module, so plain at index 2 isn't visited.
    stop = index == 1;
  });
  EXPECT_EQ(seen, (std::vector<size_t>{0, 1}));

  first->deactivate();
  EXPECT_FALSE(first->multicastDelegate().contains(&listener, queue));
  // Added by the base class, the delegate reaches every derived module.
  stream->autoAddDelegateDelegateQueueToModulesOfClass(&listener, queue, "XMPPModule");
  platform::runUntilIdle();
  EXPECT_TRUE(plain->multicastDelegate().contains(&listener, queue));
  // A null queue and no class name act as wildcards: this one call removes the listener that
  // second got under "CountingModule" and the one plain got under "XMPPModule".
  stream->removeAutoDelegateDelegateQueueFromModulesOfClass(&listener, nullptr, std::nullopt);
  EXPECT_FALSE(second->multicastDelegate().contains(&listener, queue));
  EXPECT_FALSE(plain->multicastDelegate().contains(&listener, queue));
  ASSERT_TRUE(pumpUntil([&] { return recorder.count("willUnregisterModule") == 1; }));
  second->deactivate();
  plain->deactivate();
}

}  // namespace
}  // namespace pushtest
