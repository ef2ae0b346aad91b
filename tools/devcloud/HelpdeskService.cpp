/*
 * Plays two helpdesk ticket endpoints that differ in path, login form and JSON shape but share one
 * answer() routine. A request is recorded first, then met by a canned reply if one is set, and
 * otherwise checked for authorization and ticket shape before it is counted as filed. Accounts,
 * canned replies, recorded bodies and the count are shared under mutex_.
 */
#include "devcloud/HelpdeskService.h"

#include <nlohmann/json.hpp>

#include "base/Base64.h"
#include "base/JsonParse.h"
#include "devcloud/DevCloud.h"

namespace devcloud {

namespace {

bool isText(const base::json& object, const char* key) {
  return object.is_object() && object.contains(key) && object.at(key).is_string();
}

// The body's ticket, or nothing when it is not of the path's shape.
std::optional<std::string> titleOf(const std::string& path, const base::json& body) {
  if (path == HelpdeskService::kKf5Path) {
    if (!body.is_object() || !body.contains("request")) return std::nullopt;
    const base::json& request = body.at("request");
    if (!isText(request, "title") || !request.contains("comment") || !isText(request.at("comment"), "content")) {
      return std::nullopt;
    }
    return request.at("title").get<std::string>();
  }
  if (!body.is_object() || !body.contains("ticket")) return std::nullopt;
  const base::json& ticket = body.at("ticket");
  if (!isText(ticket, "subject") || !isText(ticket, "comment")) return std::nullopt;
  return ticket.at("subject").get<std::string>();
}

}  // namespace

std::shared_ptr<HelpdeskService> HelpdeskService::install(DevCloud& cloud) {
  auto service = std::make_shared<HelpdeskService>();
  for (const char* path : {kKf5Path, kZendeskPath}) {
    cloud.addRoute("POST", path, [service, path](const Request& request) { return service->answer(path, request); });
  }
  return service;
}

// HTTP Basic credentials: user "a" with password "b" encodes "a:b" and gives "Basic YTpi".
std::string HelpdeskService::authorizationFor(const std::string& user, const std::string& password) {
  return "Basic " + base::base64Encode(user + ":" + password);
}

// Passing nullopt removes the account, after which this path answers 401 unless a canned reply is
// set.
void HelpdeskService::setKf5Account(std::optional<Account> account) {
  std::lock_guard lock(mutex_);
  kf5_ = std::move(account);
}

void HelpdeskService::setZendeskAccount(std::optional<Account> account) {
  std::lock_guard lock(mutex_);
  zendesk_ = std::move(account);
}

std::string HelpdeskService::kf5Authorization() const {
  std::lock_guard lock(mutex_);
  return kf5_ ? authorizationFor(kf5_->email + "/token", kf5_->secret) : std::string();
}

std::string HelpdeskService::zendeskAuthorization() const {
  std::lock_guard lock(mutex_);
  return zendesk_ ? authorizationFor(zendesk_->email, zendesk_->secret) : std::string();
}

// Stays in force for the path until replaced or until restoreReplies(), and wins over the
// authorization check.
void HelpdeskService::answerRaw(const std::string& path, int httpStatus, std::string body, std::string contentType) {
  std::lock_guard lock(mutex_);
  raw_[path] = Raw{httpStatus, std::move(body), std::move(contentType)};
}

void HelpdeskService::restoreReplies() {
  std::lock_guard lock(mutex_);
  raw_.clear();
}

// Holds the bodies of refused and canned requests as well as filed ones, in order of arrival.
std::vector<std::string> HelpdeskService::bodies(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = bodies_.find(path);
  return found == bodies_.end() ? std::vector<std::string>() : found->second;
}

size_t HelpdeskService::filedCount() const {
  std::lock_guard lock(mutex_);
  return filed_;
}

Reply HelpdeskService::answer(const std::string& path, const Request& request) {
  // Must come before the lock, because both authorization methods lock mutex_ themselves.
  const std::string expected = path == kKf5Path ? kf5Authorization() : zendeskAuthorization();
  std::lock_guard lock(mutex_);
  bodies_[path].push_back(request.body);
  if (auto found = raw_.find(path); found != raw_.end()) {
    Reply reply;
    reply.status = found->second.httpStatus;
    reply.body = found->second.body;
    reply.contentType = found->second.contentType;
    return reply;
  }
  // An empty expected value means no account is set. A missing header compares unequal and is
  // refused as well.
  if (expected.empty() || request.header("Authorization") != expected) {
    return Reply::json(401, {{"error", "Couldn't authenticate you"}});
  }
  const std::optional<std::string> title = titleOf(path, base::parseJson(request.body));
  if (!title) return Reply::json(422, {{"error", "RecordInvalid"}});
  // Counted only after the checks, so refused tickets use up no id. Both paths share the counter:
  // a first ticket on one gets 1, the next on the other gets 2.
  const auto id = static_cast<int64_t>(++filed_);
  if (path == kKf5Path) return Reply::json(201, {{"request", {{"id", id}, {"title", *title}}}});
  return Reply::json(201, {{"ticket", {{"id", id}, {"subject", *title}}}});
}

}  // namespace devcloud
