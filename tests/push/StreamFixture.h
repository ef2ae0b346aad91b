#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devcloud/PushStreamServer.h"
#include "platform/net/ForwardingSocket.h"
#include "platform/net/SrvResolver.h"
#include "push/XMPPStream.h"
#include "support/CallRecorder.h"

namespace pushtest {

// The main queue as a shared handle (never destroyed).
std::shared_ptr<platform::DispatchQueue> mainQueueHandle();

// Pumps the main queue until `done` holds; false after `seconds` of real time
// (bytes crossing a loopback socket take real time; virtual time stands
// still meanwhile).
bool pumpUntil(const std::function<bool()>& done, double seconds = 5);

// Records every stream event, on the main queue, as a short line
// ("didConnect", "bytesRecv 232", "didDisconnect XMPPParserErrorDomain/1").
class StreamRecorder : public XMPPStreamDelegate, public tarlin::test::CallRecorder {
 public:
  bool respondsTo(Event) const override { return answersWillSend; }
  void xmppStreamWillConnect(XMPPStream&) override { add("willConnect"); }
  void xmppStreamSocketDidConnect(XMPPStream&, platform::AsyncSocket&) override { add("socketDidConnect"); }
  void xmppStreamDidStartNegotiation(XMPPStream&) override { add("didStartNegotiation"); }
  void xmppStreamWillSecureWithSettings(XMPPStream&, platform::TlsSettings& settings) override;
  void xmppStreamDidSecure(XMPPStream&) override { add("didSecure"); }
  void xmppStreamDidConnect(XMPPStream&) override { add("didConnect"); }
  void xmppStreamDidAuthenticate(XMPPStream&) override { add("didAuthenticate"); }
  void xmppStreamDidNotAuthenticate(XMPPStream&, const std::shared_ptr<XMPPElement>& e) override;
  std::optional<bool> xmppStreamDidReceiveIQ(XMPPStream&, const XMPPIQ& iq) override;
  void xmppStreamDidReceiveMessage(XMPPStream&, const XMPPMessage& m) override;
  void xmppStreamDidReceivePresence(XMPPStream&, const XMPPPresence& p) override;
  void xmppStreamDidReceiveError(XMPPStream&, const std::shared_ptr<XMPPElement>& e) override;
  void xmppStreamWillSendIQ(XMPPStream&, XMPPIQ& iq) override;
  void xmppStreamDidSendIQ(XMPPStream&, const XMPPIQ& iq) override;
  void xmppStreamDidSendMessage(XMPPStream&, const XMPPMessage&) override { add("didSendMessage"); }
  void xmppStreamDidSendPresence(XMPPStream&, const XMPPPresence&) override { add("didSendPresence"); }
  void xmppStreamDidSendElementWithTagBytesSent(XMPPStream&, uint16_t tag, int64_t bytes) override;
  void xmppStreamWasToldToDisconnect(XMPPStream&) override { add("wasToldToDisconnect"); }
  void xmppStreamDidDisconnectWithError(XMPPStream&, const std::optional<base::Error>& error) override;
  void xmppStreamDidReceiveP2PFeatures(XMPPStream&, const std::shared_ptr<XMPPElement>& f) override;
  void xmppStreamDidRegisterModule(XMPPStream&, const std::shared_ptr<XMPPModule>&) override {
    add("didRegisterModule");
  }
  void xmppStreamWillUnregisterModule(XMPPStream&, const std::shared_ptr<XMPPModule>&) override {
    add("willUnregisterModule");
  }
  void xmppStreamBytesRecv(XMPPStream&, int64_t bytes) override { add("bytesRecv " + std::to_string(bytes)); }
  void xmppStreamBytesConnected(XMPPStream&, int64_t bytes) override { add("bytesConnected " + std::to_string(bytes)); }
  void xmppStreamBytesDisConnected(XMPPStream&, int64_t bytes) override {
    add("bytesDisConnected " + std::to_string(bytes));
  }

  // The events without the byte figures, in order.
  std::vector<std::string> milestones() const;

  std::vector<std::string> received;  // compact XML of received stanzas and errors ("" for none)
  std::optional<base::Error> disconnectError;
  std::optional<bool> iqAnswer;       // what xmppStreamDidReceiveIQ answers
  bool answersWillSend = false;       // will-send events add an attribute "seen"
  platform::TlsSettings tlsSettings;  // merged into the handshake's settings
};

// A socket that records connection attempts and refuses those to listed hosts.
class RecordingSocket : public platform::ForwardingSocket {
 public:
  struct Log {
    std::vector<std::string> attempts;  // "host:port"
    std::vector<std::string> refusedHosts;
  };
  RecordingSocket(std::shared_ptr<platform::AsyncSocket> target, std::shared_ptr<Log> log)
      : ForwardingSocket(std::move(target)), log_(std::move(log)) {}
  base::Status connectToHost(const std::string& host, uint16_t port) override;

 private:
  std::shared_ptr<Log> log_;
};

// A resolver that never answers (a lookup in progress).
class PendingSrvResolver : public platform::SrvResolver {
 public:
  void startWithSrvName(const std::string&, double, std::shared_ptr<platform::DispatchQueue>, Completion) override {}
  void stop() override { stopped = true; }
  bool stopped = false;
};

// A stream on the real socket, a loopback push server, and a recorder on the
// main queue.
class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A stream pointed at the server with myJID "dev@push.test/phone".
  std::shared_ptr<XMPPStream> makeStream(XMPPStreamServices services = {});
  // Connects and waits for the server's header; the stream is then Binding.
  void connectToBinding();
  // connectToBinding, a bind, the server's answer: the stream is Connected.
  void connectToConnected();
  bool waitForEvent(const std::string& event, double seconds = 5);
  // Pumps the main queue (delegates may have to answer) until the server has
  // received `text`.
  bool pumpUntilServerReceived(const std::string& text, double seconds = 5);
  XMPPStreamServices recordingServices();

  devcloud::PushStreamServer server;
  StreamRecorder recorder;
  std::shared_ptr<XMPPStream> stream;
  std::shared_ptr<RecordingSocket::Log> socketLog = std::make_shared<RecordingSocket::Log>();
  std::shared_ptr<platform::TableSrvResolver::Table> srvTable = std::make_shared<platform::TableSrvResolver::Table>();
};

}  // namespace pushtest
