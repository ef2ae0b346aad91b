/*
 * Takes POSTs on one path segment under a user, records them and answers with a preset reply or
 * the outcome of a shape check on the body. install() registers the route with the UsersRouter,
 * and handle() stores the activity before it judges it, so refused ones can be read back through
 * activities() too. One mutex guards both the recorded list and the preset reply.
 */
#include "devcloud/MobileActivityService.h"

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "devcloud/UsersRouter.h"

namespace devcloud {

namespace {

constexpr const char* kSegment = "mobileAppActivities";
constexpr size_t kDeviceIdDigits = 32;

bool isDeviceId(const base::json& value) {
  if (!value.is_string()) return false;
  const std::string text = value.get<std::string>();
  if (text.size() != kDeviceIdDigits) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// What is wrong with the activity; empty when nothing is.
std::string fault(const std::string& activityType, const base::json& body) {
  if (activityType.empty()) return "activityType is missing";
  if (!body.is_object()) return "the body is not an object";
  auto details = body.find("details");
  if (details == body.end() || !details->is_string()) return "details is missing or not a text";
  // details is a string that holds JSON, so it is parsed a second time: the text "{}" passes,
  // while a nested object already fails the is_string test above.
  if (!base::parseJson(details->get<std::string>()).is_object()) return "details is not a JSON object's text";
  auto device = body.find("mobileDeviceId");
  if (device == body.end() || !isDeviceId(*device)) return "mobileDeviceId is not 32 lower-case hexadecimal digits";
  return {};
}

}  // namespace

std::shared_ptr<MobileActivityService> MobileActivityService::install(UsersRouter& users) {
  auto service = std::make_shared<MobileActivityService>();
  std::weak_ptr<MobileActivityService> weak = service;
  // The handler holds a weak pointer, so the route does not keep the service alive; once its
  // owners let go, the route answers 404.
  users.add(kSegment, [weak](const Request& request, const std::string& userId, const std::vector<std::string>& rest) {
    auto self = weak.lock();
    if (!self) return UsersRouter::failure(404, "no such route");
    return self->handle(request, userId, rest);
  });
  return service;
}

Reply MobileActivityService::handle(const Request& request, const std::string& userId,
                                    const std::vector<std::string>& segments) {
  if (segments.size() != 1) return UsersRouter::failure(404, "no such route");
  if (request.method != "POST") return UsersRouter::failure(405, "method not allowed");
  const std::string activityType = request.paramOr("activityType");
  std::lock_guard lock(mutex_);
  activities_.push_back({userId, activityType, request.body});
  // A preset reply wins over the check, so even a broken body gets it.
  if (reply_) return *reply_;
  const std::string wrong = fault(activityType, base::parseJson(request.body));
  if (!wrong.empty()) return UsersRouter::failure(400, wrong);
  return Reply::json(200, base::json::object());
}

std::vector<MobileActivityService::Activity> MobileActivityService::activities() const {
  std::lock_guard lock(mutex_);
  return activities_;
}

void MobileActivityService::setReply(std::optional<Reply> reply) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(reply);
}

}  // namespace devcloud
