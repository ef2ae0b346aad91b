// Feeds a passport reply to the request's parsing and to the sign-in reply
// handling of a passport client whose password step it answers (over a
// transport that sends nothing), and checks: a parse error always carries the
// passport domain and a non-zero code; a parsed object has a whole "code" of 0
// or none; every reply ends in exactly one outcome (a failure reported, the
// callback request started, or the captcha picture fetched); a callback goes
// only to an https address within the partner's domain, with the pass token
// and session security held; and a parameter value comes back out of the
// address it was serialised into.
#include <cstddef>
#include <cstdint>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/graphics/AttributedString.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/HttpTransport.h"
#include "social/PartnerNetwork.h"
#include "social/QNPassport.h"
#include "social/QNPassportRequest.h"
#include "support/FuzzCheck.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

// Keeps the addresses asked for and answers none of them.
class SilentTransport : public platform::net::HttpTransport {
 public:
  std::shared_ptr<platform::net::HttpTask> dataTask(platform::net::HttpRequest request, Completion) override {
    urls.push_back(request.url);
    return std::make_shared<platform::net::HttpTask>(
        urls.size(), std::move(request), [](uint64_t) {}, [](uint64_t) {});
  }
  std::vector<std::string> urls;
};

class Reports : public RPSessionDelegate {
 public:
  bool implements(Callback) const override { return true; }
  void passportFailedWithError(QNPassport&, const social::PartnerError&) override { ++failures; }
  void passportDidLogin(QNPassport&) override { ++logins; }
  int failures = 0;
  int logins = 0;
};

constexpr const char* kAccount = "https://account.ravoni.test";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static auto* transport = [] {
    social::PartnerHosts hosts;
    hosts.account = hosts.accountTest = kAccount;
    hosts.cookieDomain = ".ravoni.test";
    social::PartnerNetwork::configure(hosts);
    auto made = std::make_shared<SilentTransport>();
    social::PartnerNetwork::setTransports(made, made);
    return made.get();
  }();
  const std::string data(reinterpret_cast<const char*>(bytes), size);

  QNPassportRequest::Parsed parsed = QNPassportRequest::parseJsonResponseError(data, nullptr);
  check(parsed.result.has_value() != parsed.error.has_value() || (!parsed.result && !parsed.error));
  if (parsed.error) check(parsed.error->domain() == "QNPassportErrorDomain" && parsed.error->code() != 0);
  if (parsed.result) {
    if (const auto* object = std::get_if<base::json>(&*parsed.result)) {
      check(object->is_object() && !object->empty());
      auto code = object->find("code");
      check(code == object->end() || (code->is_number() && code->get<double>() == 0));
    }
  }

  // The password step's reply, to a client in the middle of a road.
  platform::net::CookieStorage::sharedHTTPCookieStorage().deleteAllCookies();
  transport->urls.clear();
  auto reports = std::make_shared<Reports>();
  auto passport = std::make_shared<QNPassport>();
  passport->sid = "oauth2.0";
  passport->sessionDelegate = reports;
  passport->setUserId("alice");
  passport->setCallbackUrl(std::string(kAccount) + "/sts?sid=oauth2.0");
  auto step = QNPassportRequest::requestWithParamsHttpMethodCookiesDelegateRequestURL(
      {}, "POST", {}, passport, std::string(kAccount) + "/pass/serviceLoginAuth2");
  step->handleResponseData(data);
  const size_t started = transport->urls.size();
  check(reports->logins == 0);
  check(reports->failures + static_cast<int>(started) == 1);
  if (started == 1) {
    std::string url = transport->urls[0];
    for (char& c : url) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (parsed.error && parsed.error->code() == 87001) {
      // The captcha picture: a path on the passport host.
      check(url.rfind(std::string(kAccount) + "/", 0) == 0 && url.rfind(std::string(kAccount) + "//", 0) != 0);
    } else {
      check(url.rfind("https://", 0) == 0);
      const size_t end = url.find_first_of("/?#", 8);
      const std::string authority = url.substr(8, end == std::string::npos ? std::string::npos : end - 8);
      check(authority.find('@') == std::string::npos);
      const std::string host = authority.substr(0, authority.find(':'));
      check(host == "ravoni.test" || (host.size() > 12 && host.compare(host.size() - 12, 12, ".ravoni.test") == 0));
      check(!passport->passToken().empty() && !passport->sSecurity.empty());
    }
  }

  // A text value survives its address.
  if (platform::graphics::validUtf8(data) == data) {
    const std::string address =
        QNPassportRequest::serializeURLParamsHttpMethod("https://h/p?x=1", QNPassportParams{{"k", data}}, "GET");
    check(QNPassportRequest::getParamValueFromUrlParamName(address, "k") == data);
  }
  return 0;
}
