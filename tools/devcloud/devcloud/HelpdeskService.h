#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devcloud/Http.h"

namespace devcloud {

class DevCloud;

// The two helpdesk services the feedback page files tickets with, in memory,
// meant to be reached over HTTPS (startTls):
//
//   POST /apiv2/requests.json   KF5: {"request": {"title": text, "comment": {"content": text}}}
//                               -> 201 {"request": {"id", "title"}}
//   POST /api/v2/tickets.json   Zendesk: {"ticket": {"subject": text, "comment": text}}
//                               -> 201 {"ticket": {"id", "subject"}}
//
// Each checks HTTP basic authentication against the account the test set
// (KF5: user "<e-mail>/token", password the API token; Zendesk: the e-mail
// and the password); no account set, or another pair, answers 401
// {"error": "Couldn't authenticate you"}. A body that is not JSON of its
// shape answers 422 {"error": "RecordInvalid"}. Every body is recorded as
// sent, refused ones included. A test may answer a path with any status and
// body until restoreReplies. Thread-safe.
class HelpdeskService {
 public:
  static constexpr const char* kKf5Path = "/apiv2/requests.json";
  static constexpr const char* kZendeskPath = "/api/v2/tickets.json";

  struct Account {
    std::string email;
    std::string secret;  // KF5: the API token; Zendesk: the password
  };

  // Adds the routes as built-in behaviour of `cloud`; they share the returned service.
  static std::shared_ptr<HelpdeskService> install(DevCloud& cloud);

  void setKf5Account(std::optional<Account> account);
  void setZendeskAccount(std::optional<Account> account);
  // The "Authorization" value each account's requests must carry; "" without one.
  std::string kf5Authorization() const;
  std::string zendeskAuthorization() const;

  // From now on `path` answers `body` with `httpStatus` as it is.
  void answerRaw(const std::string& path, int httpStatus, std::string body,
                 std::string contentType = "application/json");
  void restoreReplies();

  // The bodies that arrived at `path`, in order.
  std::vector<std::string> bodies(const std::string& path) const;
  // The tickets filed (accepted bodies), over both paths.
  size_t filedCount() const;

 private:
  struct Raw {
    int httpStatus = 200;
    std::string body;
    std::string contentType;
  };

  Reply answer(const std::string& path, const Request& request);
  static std::string authorizationFor(const std::string& user, const std::string& password);

  mutable std::mutex mutex_;  // guards everything below
  std::optional<Account> kf5_;
  std::optional<Account> zendesk_;
  std::map<std::string, Raw> raw_;
  std::map<std::string, std::vector<std::string>> bodies_;
  size_t filed_ = 0;
};

}  // namespace devcloud
