// Runs the ID service's chain of requests, each step on the reply of the one
// before: the sign-in (the search for the home host, then the sign-in there
// with the credential the search converted), the re-login with the login
// token it gave, the app token's verification and the sign-out. The input is
// the replies in order, cut at each 0xFF byte; an empty reply is a connection
// that failed. Checks what each step sends and keeps: a request goes to the
// home host the search named (https, as the search was) with the credential
// and tokens the replies gave, and the client's headers; every flow reports
// once; a success holds the reply's tokens, a failure keeps the earlier ones.
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "cloud/account/KVIDDebugManager.h"
#include "cloud/account/KVIDHandler.h"
#include "cloud/account/KVIDHostManager.h"
#include "cloud/account/KVIDNetWorkClient.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/net/HttpTransport.h"
#include "support/FuzzCheck.h"
#include "support/MemoryStores.h"
#include "support/SampledLog.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

constexpr const char* kGlobalHost = "https://global.korva.example";

struct Sent {
  std::string method;
  std::string url;
  std::map<std::string, std::string> parameters;  // of the query or the form body
};

std::string parameter(const Sent& sent, const char* name) {
  auto it = sent.parameters.find(name);
  return it == sent.parameters.end() ? std::string() : it->second;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(std::string_view text) {
  // Most fields hold nothing to decode: they are copied whole.
  if (text.find_first_of("%+") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    int high = i + 2 < text.size() ? hexDigit(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
    if (text[i] == '%' && high >= 0 && low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

std::map<std::string, std::string> formFields(std::string_view text) {
  std::map<std::string, std::string> fields;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('&', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view pair = text.substr(at, end - at);
    size_t equals = pair.find('=');
    if (!pair.empty()) {
      fields[percentDecoded(pair.substr(0, equals))] =
          equals == std::string_view::npos ? "" : percentDecoded(pair.substr(equals + 1));
    }
    at = end + 1;
  }
  return fields;
}

// Every request carries the client's languages and a User-Agent a header can
// hold (printable ASCII); a form body says it is one.
void checkHeaders(const platform::net::HttpRequest& request) {
  auto languages = platform::net::headerValue(request.headers, "Accept-Language");
  check(languages && !languages->empty());
  auto agent = platform::net::headerValue(request.headers, "User-Agent");
  check(agent && !agent->empty());
  for (char c : *agent) check(c >= 0x20 && c < 0x7f);
  if (request.body) {
    check(platform::net::headerValue(request.headers, "Content-Type") == "application/x-www-form-urlencoded");
  }
}

// Answers each request with the next reply of the script on a queue of its
// own, as a session delivers; records what was sent.
class ScriptedSession final : public platform::net::HttpTransport {
 public:
  void load(std::deque<std::string> replies) {
    std::lock_guard lock(mutex_);
    replies_ = std::move(replies);
    sent_.clear();
  }
  // What was sent so far; read on the fuzzing thread once the queues are
  // idle (every queue runs there), so no copy is needed.
  const std::vector<Sent>& sent() const { return sent_; }

  std::shared_ptr<platform::net::HttpTask> dataTask(platform::net::HttpRequest request,
                                                    Completion completion) override {
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto finish = [answered, completion](const platform::net::HttpResponse& response,
                                         const std::optional<base::Error>& error) {
      if (!answered->exchange(true)) completion(response, error);
    };
    checkHeaders(request);
    const uint64_t id = ++lastId_;
    auto sent = std::make_shared<Sent>();
    sent->method = request.method;
    sent->url = request.url;
    const size_t query = request.url.find('?');
    sent->parameters = formFields(request.body                 ? std::string_view(*request.body)
                                  : query == std::string::npos ? std::string_view()
                                                               : std::string_view(request.url).substr(query + 1));
    return std::make_shared<platform::net::HttpTask>(
        id, std::move(request),
        [this, sent, finish](uint64_t) {
          std::string url = sent->url;
          std::optional<std::string> reply;
          {
            std::lock_guard lock(mutex_);
            sent_.push_back(std::move(*sent));  // a task resumes once
            if (!replies_.empty()) {
              reply = std::move(replies_.front());
              replies_.pop_front();
            }
          }
          queue_->async([url = std::move(url), finish, reply = std::move(reply)] {
            if (!reply || reply->empty()) {
              finish({}, base::Error{platform::net::kURLErrorDomain, platform::net::kURLErrorCannotConnectToHost,
                                     "the script has no answer"});
              return;
            }
            finish(platform::net::HttpResponse{url, 200, {}, *reply}, std::nullopt);
          });
        },
        [finish](uint64_t) {
          finish({}, base::Error{platform::net::kURLErrorDomain, platform::net::kURLErrorCancelled, "cancelled"});
        });
  }

 private:
  std::shared_ptr<platform::DispatchQueue> queue_ = platform::DispatchQueue::create("fuzz.id.session");
  std::atomic<uint64_t> lastId_{0};
  std::mutex mutex_;  // guards the fields below
  std::deque<std::string> replies_;
  std::vector<Sent> sent_;
};

std::shared_ptr<ScriptedSession>& session() {
  static auto* s = new std::shared_ptr<ScriptedSession>(std::make_shared<ScriptedSession>());
  return *s;
}

std::string text(const base::json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A credential the client passes on: a text, or a number's JSON text.
std::string credential(const base::json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  if (it == object.end()) return {};
  return it->is_string() ? it->get<std::string>() : it->is_number() ? it->dump() : std::string();
}

const base::json& member(const base::json& object, const char* key) {
  static const base::json kNone;
  if (!object.is_object()) return kNone;
  auto it = object.find(key);
  return it == object.end() ? kNone : *it;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Where requests to a host go: its scheme and authority (its path is not used).
std::string originOf(const std::string& host) {
  size_t scheme = host.find("://");
  return scheme == std::string::npos ? host : host.substr(0, host.find_first_of("/?#", scheme + 3));
}

bool isSecure(const std::string& address) {
  std::string scheme = address.substr(0, 8);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "https://";
}

// The events of one flow, each once; what it ended with.
struct Flow {
  std::vector<uint64_t> events;
  int ends = 0;
  bool failed = false;
};

}  // namespace

// Every queue runs on the fuzzing thread: an input costs no thread hand-offs
// and runs the same way each time it is run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::useSingleThreadedDispatch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each reply is copied whole from between its cuts.
  std::deque<std::string> replies;
  const auto* bytes = reinterpret_cast<const char*>(data);
  for (size_t at = 0;;) {
    const void* cut = size > at ? std::memchr(bytes + at, 0xFF, size - at) : nullptr;
    const size_t end = cut ? static_cast<size_t>(static_cast<const char*>(cut) - bytes) : size;
    replies.emplace_back(bytes + at, end - at);
    if (!cut) break;
    at = end + 1;
  }
  // A reply is parsed when a check reads it, once: most inputs end early.
  std::vector<std::optional<base::json>> bodies(replies.size());
  static const base::json kNoBody;
  auto bodyOf = [&](size_t i) -> const base::json& {
    if (i >= bodies.size()) return kNoBody;
    if (!bodies[i]) bodies[i] = base::parseJson(replies[i]);
    return *bodies[i];
  };

  fuzzing::stores().clear();
  // A logged run also dumps each request and reply as the debug switch
  // does: the dump masks the credentials the replies carry.
  const bool logged = fuzzing::keepsLog(data, size);
  platform::ConsoleCapture log = fuzzing::sampledLog(logged);
  KVIDDebugManager::enableDebug(logged);
  // Nothing of an input outlives it: the next one starts from the same state,
  // and what it allocated is freed by its end.
  struct Forget {
    ~Forget() {
      KVIDHandler::resetSharedInstance();
      KVIDNetWorkClient::resetShareClient();
      KVIDDebugManager::enableDebug(false);
      session()->load({});
      fuzzing::stores().clear();
    }
  } forget;
  KVIDNetWorkClient::resetShareClient();
  auto client = KVIDNetWorkClient::shareClient();
  static const cloud::IdServiceHosts hosts = [] {
    cloud::IdServiceHosts made;
    made.globalProduction = kGlobalHost;
    return made;
  }();
  client->setServiceHosts(hosts);
  client->setDefaultSession(session());
  session()->load(replies);
  KVIDHandler::resetSharedInstance();
  auto handler = KVIDHandler::sharedInstance();
  handler->setAppName("tarlin");

  // 1. Sign-in: the search, then the sign-in at the home host it named.
  Flow signIn;
  KVIDLoginItemPtr signedIn;
  handler->loginWithThirdnameUseCodeOptionsAuthItemEventHandler(
      "wechat", true, KVIDLoginOptionSearch | KVIDLoginOptionCacheHost, KVIDAuthItem{"wx-code", "wx-user", ""},
      [&](uint64_t event, const KVIDLoginItemPtr& item, const KVIDErrorItemPtr& error) {
        signIn.events.push_back(event);
        if (event == KVIDLoginEventSucceeded || event == KVIDLoginEventFailed) {
          ++signIn.ends;
          signIn.failed = event == KVIDLoginEventFailed;
          check((event == KVIDLoginEventSucceeded) == (item != nullptr && error == nullptr));
          signedIn = item;
        }
      });
  platform::runUntilIdle();
  check(signIn.ends == 1 && signIn.events.front() == KVIDLoginEventRequesting);
  const std::vector<Sent>& sent = session()->sent();
  check(!sent.empty() && startsWith(sent[0].url, std::string(kGlobalHost) + "/"));
  check(parameter(sent[0], "third_token") == "wx-code");
  // The search's reply is read only when the sign-in went on: a failed search
  // needs nothing of it.
  std::string home;
  if (sent.size() > 1) {
    home = text(member(bodyOf(0), "domain"), "id-dns");
    // The sign-in goes to the home host, over TLS as the search did, with
    // the credential the search converted.
    check(!home.empty() && isSecure(home) && startsWith(sent[1].url, originOf(home) + "/"));
    const base::json& converted = member(bodyOf(0), "accesstoken_info");
    check(parameter(sent[1], "third_token") == credential(converted, "token"));
    check(parameter(sent[1], "third_token_id") == credential(converted, "token_id"));
  }
  check(sent.size() <= 2);
  if (signIn.failed) {
    check(!handler->isLogin());
    return 0;
  }
  const base::json& info = member(bodyOf(1), "token_info");
  check(sent.size() == 2 && client->baseURL() == home);
  check(signedIn->appTokenItem->appToken() == text(info, "app_token"));
  check(handler->appTokenItem()->appToken() == text(info, "app_token"));
  check(handler->loginTokenItem()->loginToken() == text(info, "login_token"));
  check(handler->hostManager().hostWithKey("wx-userAlive") == home);

  // 2. Re-login with the login token the sign-in gave.
  std::string loginToken = handler->loginTokenItem()->loginToken();
  std::string appToken = handler->appTokenItem()->appToken();
  Flow relogin;
  handler->reLoginEventHandler([&](uint64_t event, const KVIDAppTokenItemPtr&, const KVIDErrorItemPtr& error) {
    relogin.events.push_back(event);
    if (event == KVIDReLoginEventStarted) return;
    ++relogin.ends;
    relogin.failed = event == KVIDReLoginEventFailed;
    check(relogin.failed == (error != nullptr));
  });
  platform::runUntilIdle();
  check(relogin.ends == 1 && relogin.events.front() == KVIDReLoginEventStarted);
  check(sent.size() == 3 && startsWith(sent[2].url, originOf(home) + "/") &&
        parameter(sent[2], "login_token") == loginToken);
  if (relogin.failed) {
    check(handler->loginTokenItem()->loginToken() == loginToken && handler->appTokenItem()->appToken() == appToken);
  } else {
    const base::json& renewed = member(bodyOf(2), "token_info");
    loginToken = text(renewed, "login_token");
    appToken = text(renewed, "app_token");
    check(handler->loginTokenItem()->loginToken() == loginToken && handler->appTokenItem()->appToken() == appToken);
  }

  // 3. Whose is the app token now held.
  int verified = 0;
  handler->verifyAppTokenEventHandler([&](const KVIDErrorItemPtr&) { ++verified; });
  platform::runUntilIdle();
  check(verified == 1 && sent.size() == 4 && parameter(sent[3], "app_token") == appToken);

  // 4. Sign-out with the login token now held; a success forgets the tokens.
  int signedOut = 0;
  KVIDErrorItemPtr outError;
  handler->logOutForceEventHandler(false, [&](const KVIDErrorItemPtr& error) {
    ++signedOut;
    outError = error;
  });
  platform::runUntilIdle();
  check(signedOut == 1 && sent.size() == 5 && parameter(sent[4], "login_token") == loginToken);
  check(handler->isLogin() == (outError != nullptr));
  return 0;
}
