/*
 * Declares three requests that share one life cycle: an init function creates and fills the
 * object, the overridden methods supply address, parameters and reply handling to KVIDBaseRequest,
 * and getters give the results. The public fields are inputs and must be set before the parameters
 * are built. The results stay null or empty until a reply has been accepted. A search can come
 * first, since it yields the home host and a converted credential for a login that follows.
 */
#pragma once

#include <memory>
#include <string>

#include "cloud/account/KVIDBaseRequest.h"
#include "cloud/account/KVIDLoginItem.h"
#include "cloud/account/KVIDLoginTokenItem.h"

// The ID service requests that turn a provider credential into a sign-in.
// Empty "device_id_type" and "device_id" are sent (and written back) as
// "unknown". "lang", "source" (the app name again) and "device_model" come
// from KVIDNetWorkTool.

// POST "/v1/client/login_by_request_token" (protocol 1.0): a provider code.
class KVIDLoginByTokenRequest final : public KVIDBaseRequest {
 public:
  // Leaves device_id_type and device_id empty; a caller that knows them sets them on the returned
  // request before it is started.
  static std::shared_ptr<KVIDLoginByTokenRequest> initWithAppNameThirdNameThirdCode(const std::string& appName,
                                                                                    const std::string& thirdName,
                                                                                    const std::string& thirdCode);

  std::string apiName() const override { return "/v1/client/login_by_request_token"; }
  uint64_t requestMethod() const override { return KVIDRequestMethodPOST; }
  // Answers the first error found, or nothing when the request may be sent; the base's own check
  // comes first.
  std::optional<base::Error> requestLocalCheckParamValidity() override;
  base::json requestParamDictionary() override;
  base::Status handleWithDictionary(const base::json& body) override;
  std::string className() const override { return "KVIDLoginByTokenRequest"; }

  // third_code travels as "request_token"; the other fields are sent under their own names.
  std::string third_name, app_name, third_code, device_id_type, device_id;
  // Null until handleWithDictionary has accepted a reply; the reference is to a member, so copy
  // the pointer to keep the item beyond the request.
  const KVIDLoginItemPtr& loginItem() const { return loginItem_; }
  const KVIDLoginTokenItemPtr& loginTokenItem() const { return loginTokenItem_; }

 private:
  KVIDLoginItemPtr loginItem_;
  KVIDLoginTokenItemPtr loginTokenItem_;
};

// POST "/v1/client/login": a provider code ("grant_type" "request_token") or
// access token ("access_token").
class KVIDLoginRequest final : public KVIDBaseRequest {
 public:
  // Sets grant_type to "request_token" and stores the code in thirdToken.
  static std::shared_ptr<KVIDLoginRequest> initWithAppNameThirdNameThirdCode(const std::string& appName,
                                                                             const std::string& thirdName,
                                                                             const std::string& thirdCode);
  // Sets grant_type to "access_token"; thirdTokenId may be empty and is then not sent.
  static std::shared_ptr<KVIDLoginRequest> initWithAppNameThirdNameThirdTokenThirdTokenId(
      const std::string& appName, const std::string& thirdName, const std::string& thirdToken,
      const std::string& thirdTokenId);

  std::string apiName() const override { return "/v1/client/login"; }
  uint64_t requestMethod() const override { return KVIDRequestMethodPOST; }
  std::optional<base::Error> requestLocalCheckParamValidity() override;
  base::json requestParamDictionary() override;
  base::Status handleWithDictionary(const base::json& body) override;
  std::string className() const override { return "KVIDLoginRequest"; }

  // grant_type must match what thirdToken holds, so create requests through the init functions,
  // which set both together. user_region is optional and is set directly by the caller.
  std::string appName, thirdName, thirdToken, thirdTokenId, grant_type, user_region, device_id_type, device_id;
  const KVIDLoginTokenItemPtr& loginTokenItem() const { return loginTokenItem_; }
  const KVIDLoginItemPtr& loginItem() const { return loginItem_; }

 private:
  // Unsaved: storing the login token is left to whoever reads it.
  KVIDLoginTokenItemPtr loginTokenItem_;
  KVIDLoginItemPtr loginItem_;
};

// POST "/v1/client/search" on the global host of the client's environment:
// the account's home host and the credential converted by the service.
class KVIDSearchRequest final : public KVIDBaseRequest {
 public:
  // The global host: production for a nonzero environment, else test.
  KVIDSearchRequest();
  static std::shared_ptr<KVIDSearchRequest> initWithAppNameThirdNameThirdCode(const std::string& appName,
                                                                              const std::string& thirdName,
                                                                              const std::string& thirdCode);
  // Unlike KVIDLoginRequest's counterpart, this takes no token id; the reply may supply one
  // through token_id().
  static std::shared_ptr<KVIDSearchRequest> initWithAppNameThirdNameThirdToken(const std::string& appName,
                                                                               const std::string& thirdName,
                                                                               const std::string& thirdToken);

  std::string apiName() const override { return "/v1/client/search"; }
  uint64_t requestMethod() const override { return KVIDRequestMethodPOST; }
  std::optional<base::Error> requestLocalCheckParamValidity() override;
  base::json requestParamDictionary() override;
  base::Status handleWithDictionary(const base::json& body) override;
  std::string className() const override { return "KVIDSearchRequest"; }

  // The credential sent is third_token; the converted one from the reply is kept apart in token_,
  // so the input is not overwritten.
  std::string app_name, third_name, third_token, grant_type, device_id_type, device_id;
  // The accepted address of the account's home host; a successful reply sets it even if token and
  // token_id stay empty.
  const std::string& id_dns() const { return id_dns_; }
  const std::string& token() const { return token_; }
  const std::string& token_id() const { return token_id_; }

 private:
  std::string id_dns_, token_, token_id_;
};
