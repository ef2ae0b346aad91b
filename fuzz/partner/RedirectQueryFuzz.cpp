// Feeds a redirect's text to the authorisation page's query reader and to the
// passport's single-sign-on reader and checks: the query reader always gives
// at least one entry and never a value holding "&"; a text the page reads as
// a redirect's parameters fails or succeeds, never both; the single-sign-on
// reader keeps only pieces of exactly one "=", always with a "sid".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "screens/partner/ZRRVAuthViewController.h"
#include "social/QNPassport.h"
#include "support/FuzzCheck.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  const auto response = ZRRVAuthViewController::responseFromqueryString(text);
  check(!response.empty());
  for (const auto& [key, value] : response) {
    check(key.find('&') == std::string::npos && value.find('&') == std::string::npos);
    check(key.find('=') == std::string::npos);
  }
  for (uint64_t mode : {0, 1}) {
    auto error = ZRRVAuthViewController::errorOfResponse(response, mode, "state-1");
    if (!error) {
      check(response.at("state") == "state-1" && !response.count("error"));
      check(!response.at(mode == 1 ? "access_token" : "code").empty());
    }
  }
  ZRRVAuthViewController::isRedirectTo(text, "https://tarlin.app/partner/oauth");
  if (auto params = QNPassport::ssoParamsOfURL("rvpassportsso://authorize?" + text)) {
    bool sid = false;
    for (const auto& [key, value] : *params) {
      check(key.find('&') == std::string::npos && key.find('=') == std::string::npos);
      sid = sid || (key == "sid" && value && !value->empty());
    }
    check(sid);
  }
  QNPassport::ssoParamsOfURL(text);
  return 0;
}
