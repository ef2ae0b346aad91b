/*
 * Imitates an account-binding API with three GET paths: one issues a ticket, one removes the
 * binding, and one reports it. A ticket remembers the user who asked for it, and completeBinding
 * later uses that link to store the binding. Replies can be replaced per path, and one mutex
 * guards the shared state.
 */
#include "devcloud/WeChatBindingService.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"

namespace devcloud {

std::shared_ptr<WeChatBindingService> WeChatBindingService::install(DevCloud& cloud) {
  auto service = std::make_shared<WeChatBindingService>();
  for (const char* path : {kQRCodePath, kUnbindPath, kUserInfoPath}) {
    cloud.addRoute("GET", path, [&cloud, service, path](const Request& request) {
      AppTokenCheck check = cloud.checkAppToken(request);
      if (!check.ok()) return check.refusal;
      return service->answer(path, check.account->userId, request);
    });
  }
  return service;
}

Reply WeChatBindingService::answer(const std::string& path, const std::string& userId, const Request& request) {
  std::lock_guard lock(mutex_);
  // An override wins before the wxname check and before any state changes, so an overridden ticket
  // request issues no ticket and an overridden unbind removes nothing.
  if (auto found = overrides_.find(path); found != overrides_.end()) {
    const Override& given = found->second;
    // A set code selects the envelope form; without one, the status and body are sent as given.
    if (given.code) return envelopeReply(*given.code, *given.code == 1 ? "ok" : "refused", given.data);
    Reply raw;
    raw.status = given.httpStatus;
    raw.body = given.body;
    return raw;
  }
  if (request.param("wxname") != applicationName_) return envelopeReply(2, "unknown wxname", nullptr);
  if (path == kQRCodePath) {
    char ticket[32];
    // Zero-padded to six digits, so counter 7 gives "tkt_000007". Larger counters widen the text
    // and still fit the buffer.
    std::snprintf(ticket, sizeof ticket, "tkt_%06u", next_++);
    tickets_.push_back(ticket);
    ticketOwners_[ticket] = userId;
    return envelopeReply(1, "ok", {{"ticket", ticket}, {"toUserName", kOfficialAccount}});
  }
  if (path == kUnbindPath) {
    // Erasing an absent user does nothing, so unbinding twice still answers ok.
    bindings_.erase(userId);
    return envelopeReply(1, "ok", nullptr);
  }
  // What remains is the user info path; an unbound user gets bind 0 with no nickname or image.
  auto bound = bindings_.find(userId);
  if (bound == bindings_.end()) return envelopeReply(1, "ok", {{"bind", 0}});
  return envelopeReply(1, "ok",
                       {{"bind", 1}, {"nickname", bound->second.nickname}, {"headimgurl", bound->second.headImageUrl}});
}

void WeChatBindingService::setApplicationName(std::string name) {
  std::lock_guard lock(mutex_);
  applicationName_ = std::move(name);
}

// Returns false and changes nothing for a ticket that was never issued. The ticket is not used up:
// completing it again overwrites its owner's binding.
bool WeChatBindingService::completeBinding(const std::string& ticket, const Binding& binding) {
  std::lock_guard lock(mutex_);
  auto owner = ticketOwners_.find(ticket);
  if (owner == ticketOwners_.end()) return false;
  bindings_[owner->second] = binding;
  return true;
}

// Sets the binding directly, without a ticket; an empty optional removes it.
void WeChatBindingService::setBinding(const std::string& userId, std::optional<Binding> binding) {
  std::lock_guard lock(mutex_);
  if (binding) {
    bindings_[userId] = std::move(*binding);
  } else {
    bindings_.erase(userId);
  }
}

std::optional<WeChatBindingService::Binding> WeChatBindingService::binding(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  auto found = bindings_.find(userId);
  if (found == bindings_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> WeChatBindingService::tickets() const {
  std::lock_guard lock(mutex_);
  return tickets_;
}

void WeChatBindingService::setData(const std::string& path, int code, base::json data) {
  std::lock_guard lock(mutex_);
  overrides_[path] = Override{code, std::move(data), 200, {}};
}

void WeChatBindingService::answerRaw(const std::string& path, int httpStatus, std::string body) {
  std::lock_guard lock(mutex_);
  // The empty code is what makes answer() take the raw branch.
  overrides_[path] = Override{std::nullopt, nullptr, httpStatus, std::move(body)};
}

void WeChatBindingService::restoreReplies() {
  std::lock_guard lock(mutex_);
  // Bindings and issued tickets survive this; just the overrides go.
  overrides_.clear();
}

}  // namespace devcloud
