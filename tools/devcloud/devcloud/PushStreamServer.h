#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"

namespace devcloud {

// A loopback server of the push long connection's XML dialect, for tests and
// the demo. It accepts one connection at a time on 127.0.0.1 (plain or
// direct TLS with a throwaway authority), answers the client's opening
// header with its own (with or without "challenge", or not at all), answers
// channel binds and pings as configured, and lets the test push raw bytes,
// close the stream, drop the connection or stay silent. Every byte received
// is recorded. Thread safe; the server runs on a thread of its own.
//
// With a bind check set, each "bind" is verified before it is answered: the
// token must be one the push service issued, the user of "from" its user, and
// "sig" the service's signature (Base64 of SHA-1 over "QNPUSH-PASS", the
// values as "&key=value" in key order with this connection's challenge, then
// "&" and the issued secret). A failed check is answered with
// <bind><error type='auth' reason='invalid-token|invalid-from|invalid-sig'>.
class PushStreamServer {
 public:
  // What the push service issued with a channel token at registration.
  struct IssuedChannel {
    std::string userId;
    std::string secret;
  };
  // The channel a token was issued for; none for an unknown token.
  using ChannelLookup = std::function<std::optional<IssuedChannel>(const std::string& token)>;

  PushStreamServer();
  ~PushStreamServer();
  PushStreamServer(const PushStreamServer&) = delete;
  PushStreamServer& operator=(const PushStreamServer&) = delete;

  // Binds a free port; with `directTls` every connection starts with a TLS
  // handshake (certificate for "localhost" and 127.0.0.1).
  base::Status start(bool directTls = false);
  // Listens on each of the loopback addresses ("127.0.0.2", ...) on one free
  // port, so that a client's hosts can be told apart by address.
  base::Status start(bool directTls, const std::vector<std::string>& addresses);
  void stop();
  int port() const;
  // The authority's certificate in PEM ("" without TLS).
  std::string caPem() const;

  // --- behaviour (applies to what arrives next) -----------------------------
  // The "challenge" of the server's header; none leaves the attribute out.
  void setChallenge(std::optional<std::string> challenge);
  // Extra attributes written into the server's header (e.g. " version='1.0'").
  void setHeaderExtra(std::string attributes);
  // Written once for every "bind" element received; none: binds go unanswered.
  void setBindAnswer(std::optional<std::string> xml);
  // Verifies binds against `lookup`; null turns the check off (the default).
  // The lookup runs on the server's thread.
  void setBindCheck(ChannelLookup lookup);
  // Answer the client's pings (an "iq" of type "get" with a ping child).
  void setAnswerPings(bool answer);
  // Read but answer nothing at all (not even the header).
  void setSilent(bool silent);
  // Answers to each complete "message" element received (its XML text); runs
  // on the server's thread under the server's lock, so it must not call back
  // into the server. Null removes it.
  using MessageHandler = std::function<std::vector<std::string>(const std::string& message)>;
  void setMessageHandler(MessageHandler handler);

  // --- actions on the current connection ------------------------------------
  // Writes raw text as it is (stanzas, pings, malformed XML).
  void send(const std::string& raw);
  // Ends the stream ("</stream:stream>") and keeps the connection.
  void closeStream();
  // Closes the connection at once.
  void dropConnection();

  // --- records --------------------------------------------------------------
  // Everything received on every connection, in order.
  std::string received() const;
  int connectionCount() const;
  // The local address each connection was accepted on, in order.
  std::vector<std::string> connectionAddresses() const;
  // Blocks (real time, at most `seconds`) until `text` has been received;
  // false when it has not.
  bool waitForReceived(const std::string& text, double seconds = 5) const;
  bool waitForConnectionCount(int count, double seconds = 5) const;
  // Blocks until the current connection is closed (by either side).
  bool waitForDisconnect(double seconds = 5) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace devcloud
