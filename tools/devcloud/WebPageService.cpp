/*
 * Serves HTML pages and hands out session cookies as built-in GET routes of the cloud. install()
 * registers both handlers over one shared service object; setPage() and sessions() reach the same
 * state from the caller's side, so one mutex guards it against the server's worker threads.
 */
#include "devcloud/WebPageService.h"

#include <nlohmann/json.hpp>

#include "devcloud/DevCloud.h"

namespace devcloud {

namespace {

constexpr const char* kPagesPrefix = "/web/";

std::string generatedPage(const std::string& path) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + path + "</title></head><body><p>" + path +
         "</p></body></html>";
}

}  // namespace

std::shared_ptr<WebPageService> WebPageService::install(DevCloud& cloud) {
  auto service = std::make_shared<WebPageService>();
  // The handler's own copy of the pointer keeps the service alive after the caller drops the
  // returned one.
  cloud.addRoute("GET", kSessionPath, [service](const Request&) {
    std::string id;
    {
      std::lock_guard lock(service->mutex_);
      // Counting and appending under one lock keeps ids distinct: with two stored, the next is
      // "s3".
      id = "s" + std::to_string(service->sessions_.size() + 1);
      service->sessions_.push_back(id);
    }
    Reply reply = Reply::json(200, base::json{{"session", id}});
    reply.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "=" + id + "; Path=/; HttpOnly");
    return reply;
  });
  cloud.addPrefixRoute("GET", kPagesPrefix, [service](const Request& request) {
    Reply reply;
    reply.contentType = "text/html; charset=utf-8";
    std::lock_guard lock(service->mutex_);
    auto it = service->pages_.find(request.path);
    // An unknown path still gets a page, showing the path itself.
    if (it == service->pages_.end()) {
      reply.body = generatedPage(request.path);
      return reply;
    }
    reply.body = it->second.html;
    for (const std::string& cookie : it->second.setCookies) reply.headers.emplace_back("Set-Cookie", cookie);
    return reply;
  });
  return service;
}

void WebPageService::setPage(const std::string& path, std::string html, std::vector<std::string> setCookies) {
  std::lock_guard lock(mutex_);
  pages_[path] = Page{std::move(html), std::move(setCookies)};
}

std::vector<std::string> WebPageService::sessions() const {
  std::lock_guard lock(mutex_);
  return sessions_;
}

}  // namespace devcloud
