// Reading, dispatch and the ways a connection ends.
#include <gtest/gtest.h>

#include "StreamFixture.h"
#include <atomic>

#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "push/XMPPStream.h"
#include "push/detail/XMPPParser.h"
#include "support/TestSupport.h"

namespace pushtest {
namespace {

// Moves on by one character after a match, so overlapping matches count: "aa" is found twice in
// "aaa". An empty part matches at each position and at the end, giving 3 for "ab".
size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A delegate that claims nothing, on a queue of its own that stays busy until
// release(): the stream's events for it wait in that queue meanwhile.
class HeldDelegate : public XMPPStreamDelegate {
 public:
  // The delegate is registered on the same queue that the next statement blocks, which is what
  // keeps the stream's events for it waiting.
  explicit HeldDelegate(std::shared_ptr<XMPPStream> stream)
      : stream_(std::move(stream)), queue_(platform::DispatchQueue::create("test.held.delegate")) {
    stream_->addDelegate(this, queue_);
    // The block captures the gate and the queue by value and not this, so it can outlive the
    // delegate. Its copy of the queue is what abandonQueue() relies on.
    queue_->async([gate = gate_, queue = queue_] { gate->wait(); });
  }
  ~HeldDelegate() override {
    // The gate is opened first so that the blocked queue can end even if the test never called
    // release(). Both calls do nothing the second time, so a test may have made them already.
    release();
    abandonQueue();
  }
  HeldDelegate(const HeldDelegate&) = delete;
  HeldDelegate& operator=(const HeldDelegate&) = delete;

  void release() {
    // The flag keeps the semaphore to a single signal, however often this is called.
    if (!released_) gate_->signal();
    released_ = true;
  }
  // Leaves the stream and lets go of the queue: the busy block then holds the
  // last reference, so the queue goes when it ends and drops what waits unrun.
  void abandonQueue() {
    // An empty queue_ marks the delegate as already removed.
    if (!queue_) return;
    // Removal names the queue used at registration, so it has to come before the reset.
    stream_->removeDelegate(this, queue_);
    queue_.reset();
  }

 private:
  std::shared_ptr<XMPPStream> stream_;
  // Starts at 0, so the block's wait holds until release() signals.
  std::shared_ptr<platform::Semaphore> gate_ = std::make_shared<platform::Semaphore>(0);
  std::shared_ptr<platform::DispatchQueue> queue_;
  bool released_ = false;
};

TEST_F(StreamTest, DispatchesStanzasAndReportsWhatItCannotPlace) {
  connectToConnected();
  // Anything recorded while connecting would upset the wait for exactly five entries below.
  recorder.received.clear();
  // All five elements go out in one send, so the stream has to split them itself.
  server.send(
      "<message to='dev@push.test' id='m1'><body>hi</body></message>"
      "<presence from='a@b'/>"
      "<features/>"
      "<stream:error><conflict/></stream:error>"
      "<error code='1'/>");
  ASSERT_TRUE(pumpUntil([&] { return recorder.received.size() == 5; }));
  // The recorded text is the element written out again: the single quotes sent above come back as
  // double quotes, and the prefix in stream:error is kept.
  EXPECT_EQ(recorder.received, (std::vector<std::string>{
                                   "<message to=\"dev@push.test\" id=\"m1\"><body>hi</body></message>",
                                   "<presence from=\"a@b\"/>",
                                   "<features/>",
                                   "<stream:error><conflict/></stream:error>",
                                   "<error code=\"1\"/>",
                               }));
  auto events = recorder.milestones();
  // Only the last five events are compared, because the milestones of connecting come before them.
  // The features element and both kinds of error end up in didReceiveError.
  EXPECT_EQ(std::vector<std::string>(events.end() - 5, events.end()),
            (std::vector<std::string>{"didReceiveMessage", "didReceivePresence", "didReceiveError", "didReceiveError",
                                      "didReceiveError"}));
  // Not even a stream error from the server makes the stream close the connection by itself.
  EXPECT_TRUE(stream->isConnected());
}

TEST_F(StreamTest, AnswersAnUnclaimedGetWithFeatureNotImplemented) {
  connectToConnected();
  // The request carries an error child of its own. The answer below leaves it out, keeps the
  // query, and appends the stream's error after it; the sender's "from" becomes the "to".
  server.send("<iq type='get' id='q1' from='srv@push.test/x'><error/><query xmlns='urn:q'><item/></query></iq>");
  ASSERT_TRUE(pumpUntilServerReceived("</iq>"));
  std::string received = server.received();
  EXPECT_NE(received.find("<iq type=\"error\" to=\"srv@push.test/x\" id=\"q1\"><query xmlns=\"urn:q\"><item/></query>"
                          "<error type=\"cancel\" code=\"501\"><feature-not-implemented "
                          "xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/></error></iq>"),
            std::string::npos)
      << received;
}

TEST_F(StreamTest, LeavesClaimedIqsResultsAndIqsWithoutIdToTheirFate) {
  connectToConnected();
  // Marks where the connection's opening traffic ends, so that only what is sent from here on is
  // searched.
  size_t before = server.received().size();
  server.send("<iq type='result' id='r1'/><iq type='error' id='r2'/>");
  ASSERT_TRUE(pumpUntil([&] { return recorder.count("didReceiveIQ") == 2; }));
  // The recorder now claims the IQ, which must keep the stream from answering s1.
  recorder.iqAnswer = true;
  server.send("<iq type='set' id='s1'><x xmlns='y'/></iq>");
  ASSERT_TRUE(pumpUntil([&] { return recorder.count("didReceiveIQ") == 3; }));
  recorder.iqAnswer = std::nullopt;
  // Without "id" and "from" the answer simply lacks them.
  server.send("<iq type='get'/>");
  // This answer also serves as a marker: the get was sent last, so once its error is here the
  // earlier IQs have had their turn and the missing r1 and s1 below mean something.
  ASSERT_TRUE(pumpUntilServerReceived("<iq type=\"error\"><error"));
  std::string sent = server.received().substr(before);
  EXPECT_EQ(sent.find("r1"), std::string::npos);
  EXPECT_EQ(sent.find("s1"), std::string::npos);
}

TEST_F(StreamTest, IqsWaitingForABusyDelegateHoldNoSharedWorker) {
  connectToConnected();
  // The stream cannot call an IQ unclaimed while this delegate has yet to reply, so the IQs below
  // stay undecided until release().
  HeldDelegate busy(stream);
  // More IQs than the shared pool has workers.
  constexpr int kIqs = 16;
  std::string iqs;
  for (int i = 0; i < kIqs; ++i) iqs += "<iq type='get' id='busy" + std::to_string(i) + "'><q xmlns='urn:q'/></iq>";
  server.send(iqs);
  // The recorder sits on another queue and sees all 16 IQs, although the busy delegate has seen
  // none.
  ASSERT_TRUE(pumpUntil([&] { return recorder.count("didReceiveIQ") == kIqs; }));
  // The flag is shared with the task, which may still run after a failed check has left the test.
  auto ran = std::make_shared<std::atomic<bool>>(false);
  // One more task for the shared pool. It can only run if the undecided IQs have not taken up all
  // the workers.
  platform::globalAsync([ran] { *ran = true; });
  EXPECT_TRUE(pumpUntil([&] { return ran->load(); })) << "the shared pool waits for the busy delegate";

  busy.release();
  ASSERT_TRUE(pumpUntil([&] { return countOf(server.received(), "feature-not-implemented") == kIqs; }));
  // Lets surplus answers arrive, so that the counts below would reveal a second one.
  platform::runUntilIdle();
  std::string received = server.received();
  for (int i = 0; i < kIqs; ++i) {
    // The closing quote in the pattern matters: without it busy1 would also match busy10 to busy15
    // and be counted 7 times.
    EXPECT_EQ(countOf(received, "id=\"busy" + std::to_string(i) + "\""), 1u) << i;
  }
}

TEST_F(StreamTest, AnIqLeftUnrunByAGoneQueueIsStillAnsweredOnce) {
  connectToConnected();
  HeldDelegate gone(stream);
  server.send("<iq type='get' id='g1'><q xmlns='urn:q'/></iq><iq type='set' id='g2'><q xmlns='urn:q'/></iq>");
  ASSERT_TRUE(pumpUntil([&] { return recorder.count("didReceiveIQ") == 2; }));
  // The stream has posted both IQs to the held queue too.
  stream->getXmppQueue()->sync([] {});
  // The order is the point here. Abandoning first leaves the blocked block with the last reference
  // to the queue; if the gate opened first, the waiting IQs could still run and the case would go
  // untested.
  gone.abandonQueue();
  gone.release();
  // Both IQs were dropped without the delegate giving a verdict, and the stream still has to
  // answer them.
  ASSERT_TRUE(pumpUntil([&] { return countOf(server.received(), "feature-not-implemented") == 2; }));
  platform::runUntilIdle();
  std::string received = server.received();
  EXPECT_EQ(countOf(received, "id=\"g1\""), 1u) << received;
  EXPECT_EQ(countOf(received, "id=\"g2\""), 1u) << received;
}

TEST_F(StreamTest, EveryEndOfTheConnectionIsReportedOnceWithItsCause) {
  // Pairs a way to end the connection with the last event it must produce and whether the stream
  // should announce that it was told to disconnect.
  struct Case {
    const char* name;
    std::function<void()> end;
    std::string disconnectEvent;
    bool toldToDisconnect;
  };
  const std::string parser = std::string("didDisconnect ") + push::detail::kXMPPParserErrorDomain + "/1";
  const std::string closed = std::string("didDisconnect ") + platform::kAsyncSocketErrorDomain + "/" +
                             std::to_string(platform::kAsyncSocketClosedError);
  // Only the two calls made on the stream itself count as being told. A stream end sent by the
  // server also finishes without an error, but without that announcement.
  const Case cases[] = {
      {"told to disconnect", [this] { stream->disconnect(); }, "didDisconnect none", true},
      {"after sending", [this] { stream->disconnectAfterSending(); }, "didDisconnect none", true},
      {"stream end", [this] { server.closeStream(); }, "didDisconnect none", false},
      {"malformed XML", [this] { server.send("<message><</message>"); }, parser, false},
      {"a document type", [this] { server.send("<!DOCTYPE x [<!ENTITY a 'b'>]>"); },
       std::string("didDisconnect ") + push::detail::kXMPPParserErrorDomain + "/1", false},
      {"connection dropped", [this] { server.dropConnection(); }, closed, false},
  };
  // One stream is reconnected for each case, so state left behind by one ending would disturb the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.clear();
    connectToConnected();
    c.end();
    ASSERT_TRUE(pumpUntil([&] { return recorder.has(c.disconnectEvent); }))
        << ::testing::PrintToString(recorder.calls());
    // Drains the queues first, so that a repeated report would still be counted below.
    platform::runUntilIdle();
    EXPECT_EQ(recorder.count("bytesDisConnected 198"), 1);
    EXPECT_EQ(recorder.has("wasToldToDisconnect"), c.toldToDisconnect);
    // The disconnect event has to be the very last one, with nothing reported after it.
    EXPECT_EQ(recorder.calls().back(), c.disconnectEvent);
    EXPECT_TRUE(stream->isDisconnected());
    EXPECT_FALSE(stream->isSecure());
    EXPECT_FALSE(stream->rootElement());
    EXPECT_TRUE(server.waitForDisconnect());
  }
  // Disconnecting a disconnected stream sends nothing.
  recorder.clear();
  stream->disconnect();
  platform::runUntilIdle();
  EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(StreamTest, ResetsByteCountsPerConnectionWhenAsked) {
  connectToBinding();
  stream->disconnect();
  ASSERT_TRUE(waitForEvent("didDisconnect none"));
  uint64_t received = stream->numberOfBytesReceived();
  // The count survives the disconnection and is still exactly one opening header, so closing adds
  // nothing to it.
  EXPECT_EQ(stream->numberOfBytesSent(), stream->pushOpeningHeader().size());
  recorder.clear();
  connectToBinding();
  // Without the reset the counts add up.
  EXPECT_EQ(stream->numberOfBytesSent(), 2 * stream->pushOpeningHeader().size());
  // Holds because the server sends the same number of bytes on each connection up to this point.
  EXPECT_EQ(stream->numberOfBytesReceived(), 2 * received);
  stream->disconnect();
  ASSERT_TRUE(waitForEvent("didDisconnect none"));
  // Set between two connections, so it takes effect at the next connect. With a header of H bytes
  // the sent count reads H, then 2H, then H again.
  stream->setResetByteCountPerConnection(true);
  recorder.clear();
  connectToBinding();
  EXPECT_EQ(stream->numberOfBytesSent(), stream->pushOpeningHeader().size());
  EXPECT_EQ(stream->numberOfBytesReceived(), received);
}

TEST_F(StreamTest, SrvRecordsAreTriedInOrderAndTheDomainOn5222IsTheFallback) {
  makeStream(recordingServices());
  stream->setHostName("");
  // The lookup name is the client service prefix followed by the domain of the stream's own JID.
  const std::string name = "_xmpp-client._tcp.push.test";
  uint16_t port = static_cast<uint16_t>(server.port());
  (*srvTable)[name] = {{"refused-1.test", 5222}, {"refused-2.test", 5222}, {"127.0.0.1", port}};
  // These hosts fail as soon as they are tried, without a connection attempt getting under way.
  socketLog->refusedHosts = {"refused-1.test", "refused-2.test"};
  ASSERT_TRUE(stream->connect());
  ASSERT_TRUE(waitForEvent("didConnect"));
  EXPECT_EQ(socketLog->attempts, (std::vector<std::string>{"refused-1.test:5222", "refused-2.test:5222",
                                                           "127.0.0.1:" + std::to_string(port)}));
  // Reported once per attempt, the two refused ones included: 2 + 1 = 3.
  EXPECT_EQ(recorder.count("bytesConnected 214"), 3);
  // Once connected the records are gone: a later failure has no fallback.
  server.dropConnection();
  ASSERT_TRUE(pumpUntil([&] { return recorder.disconnectError.has_value(); }));
  // Still the three attempts from before the drop, so the loss did not send the stream back to the
  // list.
  EXPECT_EQ(socketLog->attempts.size(), 3u);

  // No records: the domain on 5222, whatever hostPort says; refused there too,
  // the stream ends with that attempt's error.
  socketLog->attempts.clear();
  recorder.clear();
  srvTable->clear();
  // The fallback domain is refused as well, which leaves the stream nothing more to try.
  socketLog->refusedHosts = {"push.test"};
  stream->setHostPort(6000);
  ASSERT_TRUE(stream->connect());
  ASSERT_TRUE(pumpUntil([&] { return recorder.has("didDisconnect AsyncSocketErrorDomain/1"); }));
  EXPECT_EQ(socketLog->attempts, (std::vector<std::string>{"push.test:5222"}));
  // The refused attempt never started, so there is no socket end to report.
  EXPECT_FALSE(recorder.has("bytesDisConnected 198"));
}

TEST_F(StreamTest, SrvRecordThatFailsAfterStartingHandsOverToTheNext) {
  makeStream(recordingServices());
  stream->setHostName("");
  // A port nobody listens on: the attempt starts, then fails.
  devcloud::PushStreamServer closed;
  ASSERT_TRUE(closed.start().ok());
  // Read while the server is running, since start() is what gives it a port. After stop() an
  // attempt on that number finds no listener.
  uint16_t deadPort = static_cast<uint16_t>(closed.port());
  closed.stop();
  (*srvTable)["_xmpp-client._tcp.push.test"] = {{"127.0.0.1", deadPort},
                                                {"127.0.0.1", static_cast<uint16_t>(server.port())}};
  ASSERT_TRUE(stream->connect());
  ASSERT_TRUE(waitForEvent("didConnect"));
  // The one report belongs to the failed first target; the second connection is still open.
  EXPECT_EQ(recorder.count("bytesDisConnected 198"), 1);
  // Moving on to the next record is internal to connecting and must not look like a disconnection
  // to delegates.
  EXPECT_FALSE(recorder.has("didDisconnect none"));
  EXPECT_EQ(socketLog->attempts.size(), 2u);
}

// Both targets refuse: at once, the domain on 5222 is the fallback and its
// error ends the stream; after starting, the second target is the last try.
TEST_F(StreamTest, TwoSrvTargetsThatBothRefuseEndTheStreamOnce) {
  auto deadPort = [] {
    devcloud::PushStreamServer closed;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
    // returns the port.
    EXPECT_TRUE(closed.start().ok());
    auto port = static_cast<uint16_t>(closed.port());
    closed.stop();
    return port;
  };
  const uint16_t dead1 = deadPort(), dead2 = deadPort();
  const std::string name = "_xmpp-client._tcp.push.test";
  struct Case {
    const char* name;
    std::vector<platform::SrvRecord> records;
    std::vector<std::string> refusedHosts;
    std::vector<std::string> attempts;
    int socketReports;  // "bytesDisConnected 198", one per started attempt that failed
    std::string end;
  };
  const Case cases[] = {
      {"refused at once",
       {{"refused-1.test", 5222}, {"refused-2.test", 5222}},
       {"refused-1.test", "refused-2.test", "push.test"},
       {"refused-1.test:5222", "refused-2.test:5222", "push.test:5222"},
       0,
       "didDisconnect AsyncSocketErrorDomain/1"},
      {"refused after starting",
       {{"127.0.0.1", dead1}, {"127.0.0.1", dead2}},
       {},
       {"127.0.0.1:" + std::to_string(dead1), "127.0.0.1:" + std::to_string(dead2)},
       2,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.clear();
    // The wait below ends as soon as an error is present, so one left from the previous case would
    // end it too early.
    recorder.disconnectError.reset();
    socketLog->attempts.clear();
    socketLog->refusedHosts = c.refusedHosts;
    (*srvTable)[name] = c.records;
    makeStream(recordingServices());
    stream->setHostName("");
    ASSERT_TRUE(stream->connect());
    ASSERT_TRUE(pumpUntil([&] { return recorder.disconnectError.has_value(); }));
    // A second didDisconnect would arrive during this drain, and the count of ends below would
    // catch it.
    platform::runUntilIdle();
    EXPECT_EQ(socketLog->attempts, c.attempts);
    EXPECT_EQ(recorder.count("bytesDisConnected 198"), c.socketReports);
    std::vector<std::string> ends;
    for (const auto& event : recorder.calls()) {
      // A search backwards from position 0 can only match at the start, so this is a prefix test.
      if (event.rfind("didDisconnect", 0) == 0) ends.push_back(event);
    }
    ASSERT_EQ(ends.size(), 1u) << ::testing::PrintToString(recorder.calls());
    // The exact event is compared only for a case that names one; the next check still rules out
    // an end without an error for both.
    if (!c.end.empty()) EXPECT_EQ(ends[0], c.end);
    EXPECT_FALSE(recorder.has("didDisconnect none"));
    EXPECT_EQ(stream->state(), XMPPStreamStateDisconnected);
    // The recorder serves the next case too, so it leaves this stream before the stream is let go
    // and cannot collect its late events.
    stream->removeDelegate(&recorder);
    stream.reset();
  }
}

TEST_F(StreamTest, DisconnectDuringTheLookupEndsWithoutAByteFigure) {
  auto resolver = std::make_shared<PendingSrvResolver>();
  XMPPStreamServices services;
  // The factory hands out the one resolver the test holds, so its stopped flag can be read
  // afterwards.
  services.srvResolverFactory = [resolver] { return resolver; };
  makeStream(services);
  stream->setHostName("");
  ASSERT_TRUE(stream->connect());
  EXPECT_EQ(stream->state(), XMPPStreamStateResolvingSRV);
  stream->disconnect();
  platform::runUntilIdle();
  EXPECT_TRUE(resolver->stopped);
  // The whole list is compared: no socket was started during the lookup, so no byte event may
  // appear in it.
  EXPECT_EQ(recorder.calls(), (std::vector<std::string>{"willConnect", "wasToldToDisconnect", "didDisconnect none"}));
}

TEST_F(StreamTest, DirectTlsChecksThePeerName) {
  devcloud::PushStreamServer secure;
  ASSERT_TRUE(secure.start(true).ok());
  struct Case {
    const char* host;
    std::optional<std::string> peerName;
    bool secured;
  };
  const Case cases[] = {
      {"localhost", std::nullopt, true},  // the host connected to is the name checked
      {"127.0.0.1", std::string("localhost"), true},
      {"localhost", std::string("wrong.test"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    StreamRecorder local;
    // The server's authority is accepted in all three cases, so in the last one only the name can
    // make the handshake fail.
    local.tlsSettings[platform::kTlsCertificateAuthorityPem] = secure.caPem();
    if (c.peerName) local.tlsSettings[platform::kTlsPeerName] = *c.peerName;
    auto s = XMPPStream::init();
    s->addDelegate(&local, mainQueueHandle());
    s->setHostName(c.host);
    s->setHostPort(static_cast<uint16_t>(secure.port()));
    s->setMyJID(XMPPJID::jidWithString("dev@push.test/phone"));
    ASSERT_TRUE(s->oldSchoolSecureConnect());
    if (c.secured) {
      ASSERT_TRUE(pumpUntil([&] { return local.has("didConnect"); })) << ::testing::PrintToString(local.calls());
      EXPECT_TRUE(local.has("didSecure"));
      EXPECT_TRUE(s->isSecure());
      EXPECT_EQ(s->state(), XMPPStreamStateBinding);
    } else {
      ASSERT_TRUE(pumpUntil([&] { return local.disconnectError.has_value(); }));
      // The code tells a failed TLS check from a connection that was merely refused or dropped.
      EXPECT_EQ(local.disconnectError->code, platform::kAsyncSocketTlsError) << local.disconnectError->message;
      EXPECT_FALSE(local.has("didSecure"));
    }
    // Expected in both outcomes, because the settings are asked for before the handshake is
    // decided.
    EXPECT_TRUE(local.has("willSecure"));
    // The recorder is local to this round and the stream was given its address, so it is removed
    // first and the remaining work is drained before it goes out of scope.
    s->removeDelegate(&local);
    s->disconnect();
    platform::runUntilIdle();
  }
}

TEST_F(StreamTest, SecureConnectionAndRegistrationAlwaysFail) {
  auto fresh = XMPPStream::init();
  base::Error error;
  // The connection state is checked before the missing feature: the same call gives code 1 here
  // and code 4 once the stream is connected.
  EXPECT_FALSE(fresh->secureConnection(&error));
  EXPECT_EQ(error, (base::Error{kXMPPStreamErrorDomain, 1, "Please wait until the stream is connected."}));
  EXPECT_FALSE(fresh->supportsStartTLS());
  EXPECT_FALSE(fresh->supportsInBandRegistration());
  connectToConnected();
  EXPECT_FALSE(stream->secureConnection(&error));
  EXPECT_EQ(error, (base::Error{kXMPPStreamErrorDomain, 4, "The server does not support startTLS."}));
  EXPECT_FALSE(stream->registerWithPassword("pw", &error));
  EXPECT_EQ(error, (base::Error{kXMPPStreamErrorDomain, 4, "The server does not support in band registration."}));
}

}  // namespace
}  // namespace pushtest
