/*
 * Declares five requests that start from a token the caller already holds. Two answer login
 * tokens, two answer app tokens, with the re-login doing both, while verification answers an
 * identity and logout declares no result. New tokens are stored during reply handling, before a
 * caller can read them from the getters, so a caller need not save them again. Requests without
 * their own requestMethod use the base's GET.
 */
#pragma once

#include <memory>
#include <string>

#include "cloud/account/KVIDAppTokenItem.h"
#include "cloud/account/KVIDBaseRequest.h"
#include "cloud/account/KVIDLoginTokenItem.h"

// The ID service requests on the tokens of a signed-in installation. The
// service takes the login token in the query of its GET requests.

// POST "/v1/client/re_login": fresh login and app tokens for the login
// token; both are saved as soon as the reply is read.
class KVIDReloginRequest final : public KVIDBaseRequest {
 public:
  // The app name is required besides the login token; device_id_type and device_id are set on the
  // returned request if known.
  static std::shared_ptr<KVIDReloginRequest> initWithLoginTokenAppName(const std::string& loginToken,
                                                                       const std::string& appName);

  std::string apiName() const override { return "/v1/client/re_login"; }
  uint64_t requestMethod() const override { return KVIDRequestMethodPOST; }
  std::optional<base::Error> requestLocalCheckParamValidity() override;
  base::json requestParamDictionary() override;
  // Has an effect beyond this object: an accepted reply overwrites neither item unless the token
  // part passed its check, and then both are saved.
  base::Status handleWithDictionary(const base::json& body) override;
  std::string className() const override { return "KVIDReloginRequest"; }

  // Inputs, to be filled before the parameters are built. loginToken still holds the old token
  // after a reply; the new one is in loginTokenItem().
  std::string loginToken, appName, device_id_type, device_id;
  const KVIDLoginTokenItemPtr& loginTokenItem() const { return loginTokenItem_; }
  const KVIDAppTokenItemPtr& appTokenItem() const { return appTokenItem_; }

 private:
  // Null until a reply is accepted; both are then set by the same handler call.
  KVIDLoginTokenItemPtr loginTokenItem_;
  KVIDAppTokenItemPtr appTokenItem_;
};

// GET "/v1/client/renew_login_token": a new login token, saved at once.
class KVIDRenewLoginTokenRequest final : public KVIDBaseRequest {
 public:
  // Takes no app name, since a renewal concerns the login token alone.
  static std::shared_ptr<KVIDRenewLoginTokenRequest> initWithLoginToken(const std::string& loginToken);

  std::string apiName() const override { return "/v1/client/renew_login_token"; }
  std::optional<base::Error> requestLocalCheckParamValidity() override;
  base::json requestParamDictionary() override;
  base::Status handleWithDictionary(const base::json& body) override;
  std::string className() const override { return "KVIDRenewLoginTokenRequest"; }

  std::string loginToken;
  // The new token, already passed to save() when the getter first answers non-null after a handled
  // reply.
  const KVIDLoginTokenItemPtr& loginTokenItem() const { return loginTokenItem_; }

 private:
  KVIDLoginTokenItemPtr loginTokenItem_;
};

// GET "/v1/client/app_tokens": a new app token, saved at once.
class KVIDRequireAppTokenRequest final : public KVIDBaseRequest {
 public:
  // Here the login token is the means and the app token the result; the login token itself is not
  // renewed.
  static std::shared_ptr<KVIDRequireAppTokenRequest> initWithLoginTokenAppName(const std::string& loginToken,
                                                                               const std::string& appName);

  std::string apiName() const override { return "/v1/client/app_tokens"; }
  std::optional<base::Error> requestLocalCheckParamValidity() override;
  base::json requestParamDictionary() override;
  base::Status handleWithDictionary(const base::json& body) override;
  std::string className() const override { return "KVIDRequireAppTokenRequest"; }

  std::string loginToken, appName;
  // Null until a reply with an accepted token part has been handled.
  const KVIDAppTokenItemPtr& appTokenItem() const { return appTokenItem_; }

 private:
  KVIDAppTokenItemPtr appTokenItem_;
};

// POST "/v1/client/verify_app_token": whose app token this is.
class KVIDVerifyAppTokenRequest final : public KVIDBaseRequest {
 public:
  // The caller supplies the app token to be examined; it need not come from the stored item.
  static std::shared_ptr<KVIDVerifyAppTokenRequest> initWithAppTokenAppName(const std::string& appToken,
                                                                            const std::string& appName);

  std::string apiName() const override { return "/v1/client/verify_app_token"; }
  uint64_t requestMethod() const override { return KVIDRequestMethodPOST; }
  std::optional<base::Error> requestLocalCheckParamValidity() override;
  base::json requestParamDictionary() override;
  base::Status handleWithDictionary(const base::json& body) override;
  std::string className() const override { return "KVIDVerifyAppTokenRequest"; }

  std::string appToken, appName;
  // Not empty after an accepted reply, because the handler refuses one without a user id; third_id
  // and third_name may be empty even then.
  const std::string& user_id() const { return user_id_; }
  const std::string& third_id() const { return third_id_; }
  const std::string& third_name() const { return third_name_; }

 private:
  std::string user_id_, third_id_, third_name_;
};

// POST "/v1/client/logout": ends the sign-in at the ID service.
class KVIDLogoutRequest final : public KVIDBaseRequest {
 public:
  // Takes the login token as an argument, so the caller must still have it when logging out.
  static std::shared_ptr<KVIDLogoutRequest> initWithLoginToken(const std::string& loginToken);

  std::string apiName() const override { return "/v1/client/logout"; }
  uint64_t requestMethod() const override { return KVIDRequestMethodPOST; }
  std::optional<base::Error> requestLocalCheckParamValidity() override;
  base::json requestParamDictionary() override;
  // There is no handleWithDictionary here: the base's handling applies, and this class does not
  // clear stored tokens.
  std::string className() const override { return "KVIDLogoutRequest"; }

  std::string loginToken;
};
