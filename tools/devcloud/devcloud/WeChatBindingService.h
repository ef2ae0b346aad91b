#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "devcloud/Http.h"

namespace devcloud {

class DevCloud;

// The makers' WeChat binding service, in memory: it hands out binding tickets
// and keeps, per account, whether the account's WeChat user is bound to the
// official account. Under the service's base address (the cloud's root here),
// with the envelope; every route checks the app token and needs "wxname"
// naming an application set with setApplicationName (default "tl"), else
// code 2.
//
//   GET /v1/bind/qrcode.json   -> {"ticket", "toUserName"}: a new ticket of the account
//   GET /v1/bind/unbind.json   -> null; the account is no longer bound
//   GET /v1/info/users.json    -> {"bind": 1, "nickname", "headimgurl"} once
//                                 bound, else {"bind": 0}
//
// What happens inside WeChat is the test's: completeBinding(ticket, ...)
// binds the ticket's account as the user's scan of it would. A test may
// answer a route with any envelope data (setData) or any reply at all
// (answerRaw), until restoreReplies. Thread-safe.
class WeChatBindingService {
 public:
  static constexpr const char* kQRCodePath = "/v1/bind/qrcode.json";
  static constexpr const char* kUnbindPath = "/v1/bind/unbind.json";
  static constexpr const char* kUserInfoPath = "/v1/info/users.json";
  static constexpr const char* kOfficialAccount = "gh_tarlin_dev";

  struct Binding {
    std::string nickname;
    std::string headImageUrl;
  };

  // Adds the routes as built-in behaviour of `cloud`; they share the returned service.
  static std::shared_ptr<WeChatBindingService> install(DevCloud& cloud);

  void setApplicationName(std::string name);
  // Binds the account the ticket was issued to; false for a ticket never issued.
  bool completeBinding(const std::string& ticket, const Binding& binding);
  void setBinding(const std::string& userId, std::optional<Binding> binding);
  std::optional<Binding> binding(const std::string& userId) const;
  // The tickets issued, in order.
  std::vector<std::string> tickets() const;

  // From now on `path` answers the envelope with `code` and `data` (for
  // code 1, "ok" as its message; else "refused").
  void setData(const std::string& path, int code, base::json data);
  // From now on `path` answers `body` with `httpStatus` as it is.
  void answerRaw(const std::string& path, int httpStatus, std::string body);
  void restoreReplies();

 private:
  struct Override {
    std::optional<int> code;  // set: an envelope; else the raw reply
    base::json data;
    int httpStatus = 200;
    std::string body;
  };

  // A checked request of `userId`.
  Reply answer(const std::string& path, const std::string& userId, const Request& request);

  mutable std::mutex mutex_;  // guards everything below
  std::string applicationName_ = "tl";
  std::map<std::string, std::string> ticketOwners_;  // ticket -> user id
  std::vector<std::string> tickets_;
  std::map<std::string, Binding> bindings_;  // by user id
  std::map<std::string, Override> overrides_;
  unsigned next_ = 1;
};

}  // namespace devcloud
