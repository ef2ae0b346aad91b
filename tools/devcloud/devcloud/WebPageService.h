#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace devcloud {

class DevCloud;

// Web pages for the application's web views, under "/web/":
//
//   GET /web/session  -> 200 {"session": "<id>"} with
//                        "Set-Cookie: web_session=<id>; Path=/; HttpOnly",
//                        a new id each time ("s1", "s2", ...)
//   GET /web/<page>   -> 200 text/html: the page set with setPage, else a
//                        small page naming its path; with the "Set-Cookie"
//                        fields set for it
//
// What the pages were sent (cookies, agent) is in the cloud's request
// record. Thread-safe.
class WebPageService {
 public:
  static constexpr const char* kSessionPath = "/web/session";
  static constexpr const char* kSessionCookie = "web_session";

  // Adds the routes as built-in behaviour of `cloud`; they share the
  // returned service's state.
  static std::shared_ptr<WebPageService> install(DevCloud& cloud);

  // `path` starts with "/web/"; each of `setCookies` is sent as a field of
  // its own.
  void setPage(const std::string& path, std::string html, std::vector<std::string> setCookies = {});
  // The session ids issued, in order.
  std::vector<std::string> sessions() const;

 private:
  struct Page {
    std::string html;
    std::vector<std::string> setCookies;
  };

  mutable std::mutex mutex_;  // guards pages_ and sessions_
  std::map<std::string, Page> pages_;
  std::vector<std::string> sessions_;
};

}  // namespace devcloud
