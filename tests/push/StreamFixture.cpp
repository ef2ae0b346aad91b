/*
 * Runs an XMPP stream against a loopback server and turns its delegate callbacks into text lines
 * that tests can wait for and compare. The recorder is registered on the main queue, so events
 * show up only while a test pumps that queue. The connect helpers build on each other: make a
 * stream, connect until Binding, then bind until Connected. Socket and resolver factories share
 * their log and table with the fixture, so a test can change or read them while the stream is
 * running.
 */
#include "StreamFixture.h"

#include "platform/Dispatch.h"
#include "platform/net/AsioSocket.h"
#include "push/XMPPIQ.h"
#include "support/Waits.h"

namespace pushtest {

std::shared_ptr<platform::DispatchQueue> mainQueueHandle() {
  // The main queue is not owned here, so the deleter does nothing.
  static std::shared_ptr<platform::DispatchQueue> handle(&platform::mainQueue(), [](platform::DispatchQueue*) {});
  return handle;
}

bool pumpUntil(const std::function<bool()>& done, double seconds) {
  // What is already queued runs first, even when `done` holds already.
  platform::runUntilIdle();
  // The qualified name matters: a plain pumpUntil would call this function again.
  return tarlin::test::pumpUntil(done, seconds);
}

void StreamRecorder::xmppStreamWillSecureWithSettings(XMPPStream&, platform::TlsSettings& settings) {
  add("willSecure");
  // Entries here win over settings the stream has already filled in under the same key.
  for (const auto& [key, value] : tlsSettings) settings[key] = value;
}

void StreamRecorder::xmppStreamDidNotAuthenticate(XMPPStream&, const std::shared_ptr<XMPPElement>& e) {
  add("didNotAuthenticate");
  // An absent element still adds an empty string, so received gains one entry per call.
  received.push_back(e ? e->compactXMLString() : "");
}

std::optional<bool> StreamRecorder::xmppStreamDidReceiveIQ(XMPPStream&, const XMPPIQ& iq) {
  add("didReceiveIQ");
  received.push_back(iq.element()->compactXMLString());
  return iqAnswer;
}

void StreamRecorder::xmppStreamDidReceiveMessage(XMPPStream&, const XMPPMessage& m) {
  add("didReceiveMessage");
  received.push_back(m.element()->compactXMLString());
}

void StreamRecorder::xmppStreamDidReceivePresence(XMPPStream&, const XMPPPresence& p) {
  add("didReceivePresence");
  received.push_back(p.element()->compactXMLString());
}

void StreamRecorder::xmppStreamDidReceiveError(XMPPStream&, const std::shared_ptr<XMPPElement>& e) {
  add("didReceiveError");
  received.push_back(e ? e->compactXMLString() : "");
}

void StreamRecorder::xmppStreamWillSendIQ(XMPPStream&, XMPPIQ& iq) {
  add("willSendIQ");
  iq.element()->addAttribute("seen", "1");
}

void StreamRecorder::xmppStreamDidSendIQ(XMPPStream&, const XMPPIQ&) { add("didSendIQ"); }

void StreamRecorder::xmppStreamDidSendElementWithTagBytesSent(XMPPStream&, uint16_t tag, int64_t bytes) {
  add("didSend " + std::to_string(tag) + " " + std::to_string(bytes));
}

void StreamRecorder::xmppStreamDidDisconnectWithError(XMPPStream&, const std::optional<base::Error>& error) {
  disconnectError = error;
  // Gives for example "didDisconnect XMPPParserErrorDomain/1", or "didDisconnect none" for a close
  // without an error.
  add(error ? "didDisconnect " + error->domain + "/" + std::to_string(error->code) : "didDisconnect none");
}

void StreamRecorder::xmppStreamDidReceiveP2PFeatures(XMPPStream&, const std::shared_ptr<XMPPElement>& f) {
  add("didReceiveP2PFeatures");
  received.push_back(f->compactXMLString());
}

std::vector<std::string> StreamRecorder::milestones() const {
  std::vector<std::string> out;
  for (const auto& e : calls()) {
    // The space after "didSend" matters: "didSend 5 120" is dropped as a byte figure, while
    // "didSendIQ" is kept.
    if (e.rfind("bytes", 0) == 0 || e.rfind("didSend ", 0) == 0) continue;
    out.push_back(e);
  }
  return out;
}

base::Status RecordingSocket::connectToHost(const std::string& host, uint16_t port) {
  // Logged before the refusal check, so refused attempts are listed too, in the order they were
  // made.
  log_->attempts.push_back(host + ":" + std::to_string(port));
  for (const auto& refused : log_->refusedHosts) {
    if (refused == host) return base::Error{platform::kAsyncSocketErrorDomain, 1, "refused by the test: " + host};
  }
  return ForwardingSocket::connectToHost(host, port);
}

void StreamTest::SetUp() { ASSERT_TRUE(server.start().ok()); }

void StreamTest::TearDown() {
  if (stream) {
    // The recorder leaves first, so it is no longer a delegate when this disconnect happens. The
    // pump below then runs the work still queued while the server and the fixture's members exist.
    stream->removeDelegate(&recorder);
    stream->disconnect();
    stream.reset();
  }
  platform::runUntilIdle();
  server.stop();
}

XMPPStreamServices StreamTest::recordingServices() {
  XMPPStreamServices services;
  // The factories capture the shared pointers by value rather than this, so they stay usable
  // however long the stream keeps them.
  auto log = socketLog;
  services.socketFactory = [log] { return std::make_shared<RecordingSocket>(platform::AsioSocket::create(), log); };
  auto table = srvTable;
  services.srvResolverFactory = [table] { return std::make_shared<platform::TableSrvResolver>(table); };
  return services;
}

std::shared_ptr<XMPPStream> StreamTest::makeStream(XMPPStreamServices services) {
  stream = XMPPStream::init(std::move(services));
  stream->addDelegate(&recorder, mainQueueHandle());
  stream->setHostName("127.0.0.1");
  stream->setHostPort(static_cast<uint16_t>(server.port()));
  stream->setMyJID(XMPPJID::jidWithString("dev@push.test/phone"));
  stream->setStrXmppVersion("105");
  return stream;
}

bool StreamTest::waitForEvent(const std::string& event, double seconds) {
  return pumpUntil([&] { return recorder.has(event); }, seconds);
}

bool StreamTest::pumpUntilServerReceived(const std::string& text, double seconds) {
  return pumpUntil([&] { return server.received().find(text) != std::string::npos; }, seconds);
}

void StreamTest::connectToBinding() {
  // A stream the test made beforehand, perhaps with its own services, is kept.
  if (!stream) makeStream();
  base::Error error;
  ASSERT_TRUE(stream->connect(&error)) << error.message;
  ASSERT_TRUE(waitForEvent("didConnect"));
  ASSERT_EQ(stream->state(), XMPPStreamStateBinding);
}

void StreamTest::connectToConnected() {
  connectToBinding();
  // Binding is the state reached above; the server's answer to this bind is what produces
  // didAuthenticate.
  ASSERT_TRUE(stream->authenticateBind(XMPPElement::elementWithName("bind")));
  ASSERT_TRUE(waitForEvent("didAuthenticate"));
  ASSERT_EQ(stream->state(), XMPPStreamStateConnected);
}

}  // namespace pushtest
