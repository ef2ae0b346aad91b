#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devcloud/PushService.h"
#include "devcloud/PushStreamServer.h"

namespace devcloud {

// Channel 5 of the loopback push server: deciphers the client's action
// containers (RC4 under the user's security secret, "_" and the stanza id;
// Thrift binary inside), answers registrations with a registration of the
// push service, records every action (acknowledgements, sleep and wake-up
// notices, commands, topics), delivers messages, and can kick the client
// (multi-login), block it, drop the connection or fall silent.
//
// Installs itself as the stream server's message handler for its lifetime.
// Stanzas that fail to decipher or decode are counted and answered with
// nothing. Thread safe.
class PushChannelServer {
 public:
  static constexpr int32_t kChannelId = 5;

  // One container received from the client, with the inner action's fields
  // that matter here ("" or 0 when absent).
  struct Action {
    std::string stanzaId;
    std::string userId;
    int32_t action = 0;
    std::string id;       // the inner action's id
    std::string type;     // 9: notification type
    std::string topic;    // 3, 4, 6
    std::string cmdName;  // 10
    std::vector<std::string> cmdArgs;
    std::string token;      // 1: the application key
    int64_t messageTs = 0;  // 6
  };

  struct Delivery {
    std::string userId;
    std::string messageId;  // the message's id and the stanza's
    std::optional<std::string> description;
    std::map<std::string, std::string> extra;
    std::string topic;
    int64_t createAt = 0;
    // AES-CBC under the user's latest registration secret and the vector set below.
    bool encrypt = false;
  };

  PushChannelServer(PushStreamServer& server, std::shared_ptr<PushService> service);
  ~PushChannelServer();
  PushChannelServer(const PushChannelServer&) = delete;
  PushChannelServer& operator=(const PushChannelServer&) = delete;

  // The fixed AES vector the client is configured with (16 bytes); it starts
  // as kLoopbackAesIv.
  static constexpr const char* kLoopbackAesIv = "loopback-push-iv";
  void setAesIv(std::string iv);
  // Answer registrations (the default) or leave them unanswered.
  void setAnswerRegistrations(bool answer);

  // Sends a delivered message; false when the user has no security secret
  // or, enciphering, no registration.
  bool deliver(const Delivery& delivery);
  // Registers the user over the channel anew and sends the registration
  // result, enciphered under the registration secret the user held until
  // then when `encrypt`; false when the user has no security secret or,
  // enciphering, no registration.
  bool renewRegistration(const std::string& userId, bool encrypt);
  // The stream error "multi-login" (kick) or "blocked" (block), then the
  // connection is closed.
  void kick();
  void block();
  void drop();
  // Reads but answers nothing any more (no header, no pong), until turned off.
  void setSilent(bool silent);

  std::vector<Action> received() const;
  // The message ids acknowledged, in order (repeats kept).
  std::vector<std::string> acknowledged() const;
  std::vector<PushService::Registration> registrations() const;
  int rejectedCount() const;

  // The reply the handler gives to one message element (the server's thread).
  std::vector<std::string> handle(const std::string& message);

 private:
  // The user's latest active registration secret (with mutex_ held).
  std::optional<std::string> latestSecret(const std::string& userId) const;
  // An action stanza to the user; the inner action enciphered under
  // `encipherSecret` when one is given (with mutex_ held).
  std::optional<std::string> stanza(const std::string& userId, int32_t action, const std::string& inner,
                                    const std::string& stanzaId, const std::string& metaInfo,
                                    const std::optional<std::string>& encipherSecret);
  static std::string registrationResult(const std::string& requestId, const PushService::Registration& registration);

  PushStreamServer& server_;
  std::shared_ptr<PushService> service_;

  mutable std::mutex mutex_;  // guards everything below
  std::string aesIv_;
  bool answerRegistrations_ = true;
  std::vector<Action> received_;
  std::vector<std::string> acknowledged_;
  std::vector<PushService::Registration> registrations_;
  std::map<std::string, std::string> addressOfUser_;  // the full address a user last wrote from
  int rejected_ = 0;
  int64_t nextStanza_ = 1;
};

}  // namespace devcloud
