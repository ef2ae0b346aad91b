#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"
#include "cloud/account/KVIDErrorItem.h"
#include "platform/net/HttpTransport.h"

// Posted on the default centre when a reply refuses the login (2001) or
// reports a sign-in on another device (2002); the user information is
// KVBaseNetworkTask::invalidateAuthUserInfo of the error item.
inline constexpr const char* kNetworkInvalidateAuthNotification = "network_invalidate_auth_notification";

// The request layer of the application host's endpoints that answer with the
// envelope {code, message, data, correlation_id}. Each request that needs
// the app token first gets a fresh one (KVAccountSDK::getAppTokenEventHandler)
// (one that needs none is sent at once, without it), carries the common
// headers with it and the parameters "r", "t" and "userid", and maps the
// envelope onto one completion (success, message, data, code).
//
// Instances hold no state; subclasses add endpoints. Requests may be started
// on any thread. Completions of replies run on the main queue; the completion
// of a token failure runs where the token handler answered (at once on the
// calling thread, or on the main queue after a renewal). A request that is not
// sent always gets its completion: a token failure its account failure, a
// request that needs a signed-in user while nobody is signed in (NO, "Not
// logged in", 2001, 2) on the main queue, without the notification. Headers
// are built per request.
class KVBaseNetworkTask {
 public:
  // success, message (nothing for a null message), data (null when none),
  // code; see the envelope rules in the .cpp.
  using Completion = std::function<void(bool success, const std::optional<std::string>& message, const base::json& data,
                                        int64_t code)>;
  using TaskPtr = std::shared_ptr<platform::net::HttpTask>;

  static constexpr const char* kAppName = "com.korva.borvale";

  virtual ~KVBaseNetworkTask();

  // Each request takes its parameters over: pass them moved when they are not
  // needed after (an upload's run to megabytes).
  TaskPtr GETParametersNeedAppTokenCompeletion(const std::string& url, std::optional<base::json> parameters,
                                               bool needAppToken, Completion completion);
  TaskPtr POSTParametersNeedAppTokenCompeletion(const std::string& url, std::optional<base::json> parameters,
                                                bool needAppToken, Completion completion);
  TaskPtr DELETEParametersNeedAppTokenCompeletion(const std::string& url, std::optional<base::json> parameters,
                                                  bool needAppToken, Completion completion);
  // The common body of the three above. Answers the started task when the
  // token was at hand at once, else nothing (the request still goes out when
  // the token arrives).
  TaskPtr renewApptokenWithMethodUrlParametersNeedAppTokenCompeletion(const std::string& method, const std::string& url,
                                                                      std::optional<base::json> parameters,
                                                                      bool needAppToken, Completion completion);
  // A multipart POST of every parameter and one file described by "filepath",
  // "filename", "filetype" and "fileservicename". Always answers nothing.
  TaskPtr UploadFileParametersCompeletionFileDict(const std::string& url, std::optional<base::json> parameters,
                                                  Completion completion, const base::json& fileDict);

  // The common headers of a request, in the order sent; "apptoken" only with
  // a token.
  static platform::net::HttpHeaders setClientHeaderWithApptoken(const std::optional<std::string>& appToken);
  // Adds the eleven public parameters; nothing for null or a non-object.
  static void addPublicParameterToDict(base::json* dict);
  // True when the envelope counts as valid; `code` is set where the rules say.
  static bool checkResponseValidCode(const base::json& responseObject, int64_t* code);
  // Maps an account failure onto the completion, then posts the notification
  // for 2001 and 2002.
  static void getApptokenErrorCompeletion(const KVIDErrorItemPtr& error, const Completion& completion);
  // Lowercase hexadecimal MD5 of the UTF-8 bytes.
  static std::string md5(const std::string& text);

  // The mapping of a parsed reply (or transport error) onto the completion.
  // `codeZeroIsAccountFailure` is false for multipart uploads.
  static void handleReply(const base::json& responseObject, const std::optional<base::Error>& error,
                          bool codeZeroIsAccountFailure, const Completion& completion);
  // {"KVIDError": the item's dictionary with "responseStatus" added}.
  static base::json invalidateAuthUserInfo(const KVIDErrorItem& error);
  // "lang" of the headers and of the public parameters for an interface
  // language ("zh-Hans", "zh-Hant", "zh-Hant-HK", "ko", ...).
  static std::string headerLanguage(const std::string& appLanguage);
  static std::string publicParameterLanguage(const std::string& appLanguage);
  // "ios_pad" on the tablet idiom, else "ios_phone".
  static std::string appPlatform();
};
