// Feeds arbitrary bytes as the body of every ID service request's reply and
// checks what the request makes of it: one completion; an unreadable or
// incomplete reply is a local error naming the request; an error body is
// classified; a success holds exactly the tokens the reply carried, and the
// token requests saved them. Stores are in memory, cleared for each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "cloud/account/KVIDErrorItem.h"
#include "cloud/account/KVIDKeyChainStore.h"
#include "cloud/account/KVIDLoginItem.h"
#include "cloud/account/KVIDSignInRequests.h"
#include "cloud/account/KVIDTokenRequests.h"
#include "platform/Dispatch.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

class MemoryKeychain final : public platform::Keychain {
 public:
  base::Status setData(const base::Bytes& value, const std::string& service, const std::string& account,
                       const std::string& group) override {
    items_[{service, account, group}] = value;
    return {};
  }
  base::Result<base::Bytes> data(const std::string& service, const std::string& account,
                                 const std::string& group) override {
    auto it = items_.find({service, account, group});
    if (it == items_.end()) return base::Error{kErrorDomain, kErrorItemNotFound, "no item"};
    return it->second;
  }
  base::Status remove(const std::string& service, const std::string& account, const std::string& group) override {
    if (items_.erase({service, account, group}) == 0) return base::Error{kErrorDomain, kErrorItemNotFound, "no item"};
    return {};
  }
  void clear() { items_.clear(); }

 private:
  std::map<std::tuple<std::string, std::string, std::string>, base::Bytes> items_;
};

class MemoryPreferences final : public platform::Preferences {
 public:
  const std::string& name() const override { return name_; }
  std::optional<base::json> objectForKey(const std::string& key) const override {
    auto it = values_.find(key);
    if (it != values_.end()) return it->second;
    auto registered = registered_.find(key);
    if (registered == registered_.end()) return std::nullopt;
    return registered->second;
  }
  base::json dictionaryRepresentation() const override {
    base::json all = base::json(registered_);
    all.update(base::json(values_));
    return all;
  }
  bool setObjectForKey(const base::json& value, const std::string& key) override {
    if (value.is_null()) {
      values_.erase(key);
    } else {
      values_[key] = value;
    }
    return true;
  }
  bool removeObjectForKey(const std::string& key) override {
    values_.erase(key);
    return true;
  }
  bool synchronize() override { return true; }
  void registerDefaults(const base::json& defaults) override {
    if (!defaults.is_object()) return;
    for (const auto& [key, value] : defaults.items()) registered_[key] = value;
  }
  void clear() {
    values_.clear();
    registered_.clear();
  }

 private:
  std::string name_;
  std::map<std::string, base::json> values_;
  std::map<std::string, base::json> registered_;
};

struct Stores {
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();

  Stores() {
    platform::Keychain::install(keychain);
    auto shared = preferences;
    platform::Preferences::installWrapper([shared](platform::Preferences&) { return shared; });
  }
};

Stores& stores() {
  static Stores* s = new Stores();
  return *s;
}

// The request's one completion.
KVIDErrorItemPtr answer(const std::shared_ptr<KVIDBaseRequest>& request, const std::string& body) {
  int calls = 0;
  KVIDErrorItemPtr error;
  request->setCompleteHandle([&](const std::shared_ptr<KVIDBaseRequest>& r, const KVIDErrorItemPtr& e) {
    check(r == request);
    ++calls;
    error = e;
  });
  request->complateHandleWithDataError(body, std::nullopt);
  platform::runUntilIdle();
  check(calls == 1);
  return error;
}

std::string text(const base::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return {};
}

const base::json& tokenInfoOf(const base::json& body) { return body.at("token_info"); }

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
  if (item.responseStatus() == KVIDResponseStatusMutexLogin) check(item.code() == 108);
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
  check(item.appTokenItem->userid() == text(info, "user_id"));
  check(item.appTokenItem->appTokenTTL() > 0);
  check(item.registItem->region == KVLoginRegionCN || item.registItem->region == KVLoginRegionUS);
  // The description never carries the token.
  const std::string& token = item.appTokenItem->appToken();
  if (token.size() >= 8 && item.appTokenItem->userid().find(token) == std::string::npos &&
      token.find_first_not_of("0123456789-:+ ") != std::string::npos) {
    check(item.appTokenItem->description().find(token) == std::string::npos);
  }
  if (const auto& nickname = item.userItem->nickname) check(base::parseJson(base::json(*nickname).dump()) == *nickname);
  (void)item.description();
}

// Runs one request over the body; `success` checks what a good reply leaves.
template <class Request, class Success>
void run(const std::shared_ptr<Request>& request, const std::string& bodyText, const base::json& body,
         Success success) {
  stores().keychain->clear();
  stores().preferences->clear();
  KVIDErrorItemPtr error = answer(request, bodyText);
  if (!body.is_object()) {
    check(error && error->responseStatus() == KVIDResponseStatusLocalError);
    check(error->error() && error->error()->code == kKVIDReplyFormatErrorCode);
    return;
  }
  check(request->responseJson() == body);
  if (body.contains("error_code")) {
    check(error != nullptr);
    checkErrorItem(*error, "ID System Remote Error");
    return;
  }
  if (error) {
    // A reply without what the request needs: a local error naming the request.
    check(error->responseStatus() == KVIDResponseStatusLocalError);
    check(error->error() && error->error()->code == kKVIDReplyFormatErrorCode);
    check(error->error()->message.rfind(request->className(), 0) == 0);
    return;
  }
  success(*request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bodyText(reinterpret_cast<const char*>(data), size);
  const base::json body = base::parseJson(bodyText);
  stores();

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
  run(KVIDSearchRequest::initWithAppNameThirdNameThirdToken("tarlin", "qq", "token"), bodyText, body,
      [&](KVIDSearchRequest& r) { check(!r.id_dns().empty() && r.id_dns() == text(body.at("domain"), "id-dns")); });
  run(KVIDVerifyAppTokenRequest::initWithAppTokenAppName("app", "tarlin"), bodyText, body,
      [&](KVIDVerifyAppTokenRequest& r) { check(!r.user_id().empty() && r.user_id() == text(body, "user_id")); });
  run(KVIDReloginRequest::initWithLoginTokenAppName("login", "tarlin"), bodyText, body,
      [&](KVIDReloginRequest& r) {
        const base::json& info = tokenInfoOf(body);
        check(r.appTokenItem() && r.loginTokenItem());
        check(stored(KVIDLoginTokenItem::kLoginTokenKey) == info.at("login_token").get<std::string>());
        check(stored(r.appTokenItem()->tlAppTokenKey()) == info.at("app_token").get<std::string>());
        check(r.appTokenItem()->appTokenExpiresIn() > 0);
      });
  run(KVIDRenewLoginTokenRequest::initWithLoginToken("login"), bodyText, body,
      [&](KVIDRenewLoginTokenRequest& r) {
        check(r.loginTokenItem() && r.loginTokenItem()->hasLogin());
        check(stored(KVIDLoginTokenItem::kLoginTokenKey) == tokenInfoOf(body).at("login_token").get<std::string>());
      });
  run(KVIDRequireAppTokenRequest::initWithLoginTokenAppName("login", "tarlin"), bodyText, body,
      [&](KVIDRequireAppTokenRequest& r) {
        check(r.appTokenItem() && r.appTokenItem()->hasLogin());
        check(stored(r.appTokenItem()->tlAppTokenKey()) == tokenInfoOf(body).at("app_token").get<std::string>());
      });
  run(KVIDLogoutRequest::initWithLoginToken("login"), bodyText, body, [](KVIDLogoutRequest&) {});

  // The makers' cloud hands its own error bodies to the same classification.
  if (body.is_object()) checkErrorItem(*KVIDErrorItem::initWithDictIsBusinessSeverAuth(body, true), "BusinessSever ID Error");
  return 0;
}
