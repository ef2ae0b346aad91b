// Feeds arbitrary bytes as the body of every ID service request's reply and
// checks what the request makes of it: one completion; an unreadable or
// incomplete reply is a local error naming the request; an error body is
// classified; a success holds exactly the tokens the reply carried, and the
// token requests saved them. Stores are in memory, cleared for each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "cloud/account/KVIDErrorItem.h"
#include "cloud/account/KVIDKeyChainStore.h"
#include "cloud/account/KVIDLoginItem.h"
#include "cloud/account/KVIDSignInRequests.h"
#include "cloud/account/KVIDTokenRequests.h"
#include "platform/Dispatch.h"
#include "support/FuzzCheck.h"
#include "support/MemoryStores.h"

// The UBSan runtime calls this hook for its defaults. Without halt_on_error it would print most
// findings and carry on, and the fuzzer would not see the input as failing.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

// The request's one completion.
KVIDErrorItemPtr answer(const std::shared_ptr<KVIDBaseRequest>& request, const std::string& body) {
  // Counting, instead of setting a flag, catches a completion that comes twice as well as one that
  // never comes.
  int calls = 0;
  KVIDErrorItemPtr error;
  request->setCompleteHandle([&](const std::shared_ptr<KVIDBaseRequest>& r, const KVIDErrorItemPtr& e) {
    check(r == request);
    ++calls;
    error = e;
  });
  // The body goes straight into the request's reply handler with no transport error, so nothing is
  // sent. The queues are then drained before the count is read, and while the locals the handler
  // captured by reference still exist.
  request->complateHandleWithDataError(body, std::nullopt);
  platform::runUntilIdle();
  check(calls == 1);
  return error;
}

// A number becomes its JSON text, so 42 and "42" both give "42". A missing key or another type
// gives an empty string, which callers that need a value must rule out themselves.
std::string text(const base::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return {};
}

// Throws when the member is missing, so call it only once a request has accepted the body as a
// success.
const base::json& tokenInfoOf(const base::json& body) { return body.at("token_info"); }

// Reads through a new store object, so a value found here was really saved and not just held by
// the request's item. A missing key gives an empty optional, which compares unequal to any token.
std::optional<std::string> stored(const std::string& key) {
  auto value = KVIDKeyChainStore().stringForKey(key);
  check(value.ok());
  return value.value();
}

void checkErrorItem(const KVIDErrorItem& item, const std::string& domain) {
  check(item.error().has_value());
  check(item.error()->domain == domain);
  check(item.responseStatus() == KVIDResponseStatusLoginInvalid ||
        item.responseStatus() == KVIDResponseStatusMutexLogin);
  // This holds one way only: a mutex status implies code 108, but code 108 with the other status
  // passes.
  if (item.responseStatus() == KVIDResponseStatusMutexLogin) check(item.code() == 108);
  // The dictionary, the user info and the error itself must all tell the same code and message.
  base::json dict = item.dictionary();
  check(dict.at("code") == item.code());
  check(dict.at("NSError").at("message") == item.error()->message);
  check(item.errorUserInfo().at("NSLocalizedDescription") == item.error()->message);
  // The other sign-in's time travels with a mutex error only.
  check(!dict.contains("mutime") || item.responseStatus() == KVIDResponseStatusMutexLogin);
  (void)item.description();
}

void checkLoginItem(const KVIDLoginItem& item, const base::json& body) {
  const base::json& info = tokenInfoOf(body);
  check(item.appTokenItem->appToken() == info.at("app_token").get<std::string>());
  // The user id may come as a number and is compared by its text, while the app token above must
  // be a string or get throws.
  check(item.appTokenItem->userid() == text(info, "user_id"));
  check(item.appTokenItem->appTokenTTL() > 0);
  check(item.registItem->region == KVLoginRegionCN || item.registItem->region == KVLoginRegionUS);
  // The description never carries the token.
  const std::string& token = item.appTokenItem->appToken();
  // Skips tokens that could turn up in the description by chance: those under 8 characters, those
  // contained in the user id, and those made only of digits and time punctuation. "12345678" is
  // skipped, "1234567a" is checked.
  if (token.size() >= 8 && item.appTokenItem->userid().find(token) == std::string::npos &&
      token.find_first_not_of("0123456789-:+ ") != std::string::npos) {
    check(item.appTokenItem->description().find(token) == std::string::npos);
  }
  // dump throws on invalid UTF-8, so this also proves that the nickname is valid text.
  if (const auto& nickname = item.userItem->nickname) check(base::parseJson(base::json(*nickname).dump()) == *nickname);
  (void)item.description();
}

// Runs one request over the body; `success` checks what a good reply leaves.
template <class Request, class Success>
void run(const std::shared_ptr<Request>& request, const std::string& bodyText, const base::json& body,
         Success success) {
  // Tokens saved by the request before would otherwise satisfy this one's checks of the stores.
  fuzzing::stores().clear();
  KVIDErrorItemPtr error = answer(request, bodyText);
  // Covers unreadable text and also valid JSON that is not an object, such as [] or 7.
  if (!body.is_object()) {
    check(error && error->responseStatus() == KVIDResponseStatusLocalError);
    check(error->error() && error->error()->code == kKVIDReplyFormatErrorCode);
    return;
  }
  check(request->responseJson() == body);
  // An error code wins over everything else in the body: a reply with both error_code and
  // token_info must still fail.
  if (body.contains("error_code")) {
    check(error != nullptr);
    checkErrorItem(*error, "ID System Remote Error");
    return;
  }
  if (error) {
    // A reply without what the request needs: a local error naming the request.
    check(error->responseStatus() == KVIDResponseStatusLocalError);
    check(error->error() && error->error()->code == kKVIDReplyFormatErrorCode);
    // rfind from position 0 tests for a prefix: the message must begin with the class name.
    check(error->error()->message.rfind(request->className(), 0) == 0);
    return;
  }
  success(*request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The explicit length keeps zero bytes inside the input, which a C string would cut short.
  const std::string bodyText(reinterpret_cast<const char*>(data), size);
  const base::json body = base::parseJson(bodyText);
  // The requests below are built as arguments, before run clears the stores, so the stores are
  // first reached here.
  fuzzing::stores();

  // The same body goes to each kind of request in turn, so one input tests how differently they
  // read it.
  run(KVIDLoginRequest::initWithAppNameThirdNameThirdCode("tarlin", "qq", "code"), bodyText, body,
      [&](KVIDLoginRequest& r) {
        check(r.loginItem() && r.loginTokenItem());
        checkLoginItem(*r.loginItem(), body);
        check(r.loginTokenItem()->loginToken() == tokenInfoOf(body).at("login_token").get<std::string>());
        check(r.loginTokenItem()->loginTokenTTL() > 0);
      });
  run(KVIDLoginByTokenRequest::initWithAppNameThirdNameThirdCode("tarlin", "wechat", "code"), bodyText, body,
      [&](KVIDLoginByTokenRequest& r) {
        check(r.loginItem() && r.loginTokenItem());
        checkLoginItem(*r.loginItem(), body);
        check(r.loginTokenItem()->hasLogin());
      });
  // The host must not be empty, so a reply whose domain lacks id-dns has to end as an error, not
  // as a success.
  run(KVIDSearchRequest::initWithAppNameThirdNameThirdToken("tarlin", "qq", "token"), bodyText, body,
      [&](KVIDSearchRequest& r) { check(!r.id_dns().empty() && r.id_dns() == text(body.at("domain"), "id-dns")); });
  // Here user_id sits at the top level of the body, not under token_info.
  run(KVIDVerifyAppTokenRequest::initWithAppTokenAppName("app", "tarlin"), bodyText, body,
      [&](KVIDVerifyAppTokenRequest& r) { check(!r.user_id().empty() && r.user_id() == text(body, "user_id")); });
  // A re-login replaces both tokens, so both are looked up in the store, the app token under the
  // key its item names.
  run(KVIDReloginRequest::initWithLoginTokenAppName("login", "tarlin"), bodyText, body, [&](KVIDReloginRequest& r) {
    const base::json& info = tokenInfoOf(body);
    check(r.appTokenItem() && r.loginTokenItem());
    check(stored(KVIDLoginTokenItem::kLoginTokenKey) == info.at("login_token").get<std::string>());
    check(stored(r.appTokenItem()->tlAppTokenKey()) == info.at("app_token").get<std::string>());
    check(r.appTokenItem()->appTokenExpiresIn() > 0);
  });
  // Only the login token is renewed, so no app token is expected in the reply.
  run(KVIDRenewLoginTokenRequest::initWithLoginToken("login"), bodyText, body, [&](KVIDRenewLoginTokenRequest& r) {
    check(r.loginTokenItem() && r.loginTokenItem()->hasLogin());
    check(stored(KVIDLoginTokenItem::kLoginTokenKey) == tokenInfoOf(body).at("login_token").get<std::string>());
  });
  run(KVIDRequireAppTokenRequest::initWithLoginTokenAppName("login", "tarlin"), bodyText, body,
      [&](KVIDRequireAppTokenRequest& r) {
        check(r.appTokenItem() && r.appTokenItem()->hasLogin());
        check(stored(r.appTokenItem()->tlAppTokenKey()) == tokenInfoOf(body).at("app_token").get<std::string>());
      });
  // A sign-out takes nothing from the reply, so success has no checks of its own; those in run
  // still apply.
  run(KVIDLogoutRequest::initWithLoginToken("login"), bodyText, body, [](KVIDLogoutRequest&) {});

  // The makers' cloud hands its own error bodies to the same classification.
  if (body.is_object())
    checkErrorItem(*KVIDErrorItem::initWithDictIsBusinessSeverAuth(body, true), "BusinessSever ID Error");
  return 0;
}
