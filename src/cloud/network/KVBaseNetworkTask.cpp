/*
 * Sends HTTP requests with a shared set of headers and parameters and turns what comes back into a
 * single completion call. GET, POST and DELETE run through one common method; uploads follow a
 * similar path of their own. Where a token is needed, it is obtained first, then the time and user
 * parameters are added, the request is built and KVNetworkApiClient starts it. Replies go through
 * handleReply, which has checkResponseValidCode judge the envelope. Token failures and account
 * failures reported by a reply meet in getApptokenErrorCompeletion, which answers the caller and,
 * for two login statuses, notifies the rest of the application.
 */
#include "cloud/network/KVBaseNetworkTask.h"

#include <openssl/evp.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/network/KVNetworkApiClient.h"
#include "cloud/network/KVNetworkCommon.h"
#include "cloud/network/detail/TaskSlot.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"

namespace {

using cloud::detail::TaskSlot;

// 1 and 0 are codes a reply carries; -1 is set here for a reply that breaks the envelope's form,
// though a reply may also carry -1 itself.
constexpr int64_t kCodeValid = 1;
constexpr int64_t kCodeAccountFailure = 0;
constexpr int64_t kCodeMalformed = -1;

// A member holding null counts as absent, so callers need one test for both. The pointer leads
// into `object` and is good only while that object lives unchanged.
const base::json* member(const base::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// The envelope's "code" as the integer it stands for: numbers without a
// fraction and texts that start with a number ("1", " 2x"). Anything else
// (a fraction, a boolean, a container, a text without digits) is no code at
// all: taken as a number it could turn garbage into an account failure, which
// signs the user out.
std::optional<int64_t> codeValue(const base::json& code) {
  // Unsigned values are tested first because nlohmann's is_number_integer is true for them too,
  // and a value above INT64_MAX would then wrap to a negative code.
  if (code.is_number_unsigned()) {
    uint64_t u = code.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (code.is_number_integer()) return code.get<int64_t>();
  if (code.is_number_float()) {
    double d = code.get<double>();
    // The bound lies below 2^63 (about 9.22e18), so the cast that follows stays in range. 1.0
    // becomes 1, while 1.5, NaN and infinity give no code.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e18) return std::nullopt;
    return static_cast<int64_t>(d);
  }
  if (code.is_string()) {
    const std::string& text = code.get_ref<const std::string&>();
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // At least one digit must follow the blanks and the sign: "-" and "abc" end here, whereas
    // "12ab" goes on and yields 12.
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
      int digit = text[i] - '0';
      // Tests for overflow before multiplying, since signed overflow is undefined. INT64_MAX ends
      // in 7: with 922337203685477580 read so far, a further 7 still fits, but for an 8 the limit
      // is 922337203685477579 and the result is clamped. A clamped code is neither 0 nor 1, so it
      // reads as an ordinary failure.
      if (value > (INT64_MAX - digit) / 10) return negative ? INT64_MIN : INT64_MAX;
      value = value * 10 + digit;
    }
    return negative ? -value : value;
  }
  return std::nullopt;
}

// The envelope's message: a text as it is, another value as its JSON text,
// nothing when absent or null.
std::optional<std::string> messageOf(const base::json& reply) {
  const base::json* message = member(reply, "message");
  if (message == nullptr) return std::nullopt;
  if (message->is_string()) return message->get<std::string>();
  return message->dump();
}

// Why a reply is no envelope at all, when that is so.
std::optional<std::string> malformation(const base::json& reply) {
  // Null and arrays pass as valid replies in checkResponseValidCode, so there is nothing to
  // explain about them.
  if (reply.is_null() || reply.is_array()) return std::nullopt;
  if (!reply.is_object()) return base::stringWithFormat("the reply is not an envelope: %@", reply.dump());
  const base::json* code = member(reply, "code");
  if (code != nullptr && !codeValue(*code))
    return base::stringWithFormat("the reply's code is not a number: %@", code->dump());
  return std::nullopt;
}

// Runs before the code is judged, so failed replies leave their id in the console as well. An id
// that is not text is ignored.
void logCorrelation(const base::json& reply) {
  const base::json* id = member(reply, "correlation_id");
  if (id != nullptr && id->is_string()) {
    platform::Console::write(base::stringWithFormat("network correlation_id :%@", id->get<std::string>()));
  }
}

void post(const KVIDErrorItem& error) {
  base::NotificationCenter::defaultCenter().postNotificationName(kNetworkInvalidateAuthNotification,
                                                                 KVBaseNetworkTask::invalidateAuthUserInfo(error));
}

// Matches the whole language name, so anything but the four listed spellings gets `other`. Korean
// is a parameter because the headers and the public parameters name it differently.
std::string languageOf(const std::string& appLanguage, const char* korean, const char* other) {
  if (appLanguage == "zh-Hans") return "zh_CN";
  if (appLanguage == "zh-Hant") return "zh_TW";
  if (appLanguage == "zh-Hant-HK") return "zh_HK";
  if (appLanguage == "ko") return korean;
  return other;
}

// Overwrites entries of the same names given by the caller. `parameters` must be an object, which
// parametersOrEmpty ensures; nlohmann throws when an array or a text is indexed by a key.
void addRequestParameters(base::json& parameters, const std::string& t) {
  parameters["r"] = KVBaseNetworkTask::md5(KVAccountSDK::uniqueDeviceIdentifier());
  parameters["t"] = t;
  parameters["userid"] = KVUserInfo::defaultUserInfo()->getUserId();
}

// Parameters that are absent or not an object become an empty object, so the common parameters can
// still be added and the request goes out with those alone.
base::json parametersOrEmpty(std::optional<base::json> parameters) {
  return parameters && parameters->is_object() ? std::move(*parameters) : base::json::object();
}

// A request that is not sent still answers, on the main queue, as a refused
// login would (without the notification: nobody is signed in to sign out).
void answerNotSignedIn(const KVBaseNetworkTask::Completion& completion) {
  platform::Console::write("Not logged in");
  if (!completion) return;
  // The completion is copied into the block because the caller's reference may be gone when the
  // queue gets to it. Code 2 equals the one getApptokenErrorCompeletion gives for an invalid
  // login, so callers handle both alike.
  platform::mainQueue().async(
      [completion] { completion(false, std::string("Not logged in"), base::json(KVIDResponseStatusLoginInvalid), 2); });
}

void logTokenError(const KVIDErrorItemPtr& error) {
  KVLogger::errWithFormat("\nKVAccountSDK GetToken Error:%@\n", error->description());
}

}  // namespace

KVBaseNetworkTask::~KVBaseNetworkTask() = default;

// The three verbs differ in where the client puts the parameters: in the query of the URL for GET
// and DELETE, in a form body for POST.
KVBaseNetworkTask::TaskPtr KVBaseNetworkTask::GETParametersNeedAppTokenCompeletion(const std::string& url,
                                                                                   std::optional<base::json> parameters,
                                                                                   bool needAppToken,
                                                                                   Completion completion) {
  return renewApptokenWithMethodUrlParametersNeedAppTokenCompeletion("GET", url, std::move(parameters), needAppToken,
                                                                     std::move(completion));
}

KVBaseNetworkTask::TaskPtr KVBaseNetworkTask::POSTParametersNeedAppTokenCompeletion(
    const std::string& url, std::optional<base::json> parameters, bool needAppToken, Completion completion) {
  return renewApptokenWithMethodUrlParametersNeedAppTokenCompeletion("POST", url, std::move(parameters), needAppToken,
                                                                     std::move(completion));
}

KVBaseNetworkTask::TaskPtr KVBaseNetworkTask::DELETEParametersNeedAppTokenCompeletion(
    const std::string& url, std::optional<base::json> parameters, bool needAppToken, Completion completion) {
  return renewApptokenWithMethodUrlParametersNeedAppTokenCompeletion("DELETE", url, std::move(parameters), needAppToken,
                                                                     std::move(completion));
}

KVBaseNetworkTask::TaskPtr KVBaseNetworkTask::renewApptokenWithMethodUrlParametersNeedAppTokenCompeletion(
    const std::string& method, const std::string& url, std::optional<base::json> parameters, bool needAppToken,
    Completion completion) {
  // Checked before the token handler is involved, so a signed-out caller gets the fixed refusal
  // instead of a token error. The nothing returned here means the request will not be sent, unlike
  // the nothing returned below while a token is awaited.
  if (needAppToken && !KVAccountSDK::isLogin()) {
    answerNotSignedIn(completion);
    return nullptr;
  }
  if (!needAppToken) {
    // A request that needs no token asks for none: it goes out signed out
    // too, without the token header.
    base::json sent = parametersOrEmpty(std::move(parameters));
    // The upload passes the seconds text for "t" where this method passes the milliseconds text;
    // the two are not interchangeable.
    addRequestParameters(sent, KVNetworkCommon::currentTimeMillisString());
    platform::net::HttpRequest request =
        KVNetworkApiClient::requestWithMethod(method, url, sent, setClientHeaderWithApptoken(std::nullopt));
    return KVNetworkApiClient::sharedClient()->dataTaskWithRequest(
        std::move(request), [completion](const base::json& reply, const std::optional<base::Error>& failure) {
          handleReply(reply, failure, true, completion);
        });
  }
  // The slot is shared with the token handler because that may run before or after this method
  // returns. If it runs at once, the task is in the slot by the time of the last line; if later,
  // the caller has already been given nothing and the slot lives on with the handler.
  auto slot = std::make_shared<TaskSlot>();
  // Everything is captured by value since the handler may outlive this call. It is mutable because
  // the common parameters are added to its own copy.
  KVAccountSDK::getAppTokenEventHandler([slot, method, url, parameters = parametersOrEmpty(std::move(parameters)),
                                         completion](const KVIDAppTokenItemPtr& token,
                                                     const KVIDErrorItemPtr& error) mutable {
    if (error || !token) {
      // An answer with neither token nor error is a failure too. An item is made for it so that
      // the logging, which dereferences the item, has one.
      KVIDErrorItemPtr failure = error ? error : KVIDErrorItem::initWithError(std::nullopt);
      logTokenError(failure);
      getApptokenErrorCompeletion(failure, completion);
      return;
    }
    // Added once the token is there, not when the caller asked: a renewal may take time, and "t"
    // and "userid" should describe the moment of sending.
    addRequestParameters(parameters, KVNetworkCommon::currentTimeMillisString());
    platform::net::HttpRequest request =
        KVNetworkApiClient::requestWithMethod(method, url, parameters, setClientHeaderWithApptoken(token->appToken()));
    slot->set(KVNetworkApiClient::sharedClient()->dataTaskWithRequest(
        std::move(request), [completion](const base::json& reply, const std::optional<base::Error>& failure) {
          handleReply(reply, failure, true, completion);
        }));
  });
  return slot->get();
}

KVBaseNetworkTask::TaskPtr KVBaseNetworkTask::UploadFileParametersCompeletionFileDict(
    const std::string& url, std::optional<base::json> parameters, Completion completion, const base::json& fileDict) {
  // A description that is absent, null or not text reads as an empty string. The lambda refers to
  // `fileDict`, so it is used up here, before the token handler, which may run after the
  // dictionary is gone.
  auto text = [&fileDict](const char* key) {
    const base::json* value = member(fileDict, key);
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
  };
  std::string path = text("filepath");
  cloud::detail::MultipartFile file{text("fileservicename"), text("filename"), text("filetype"), {}};
  KVAccountSDK::getAppTokenEventHandler([url, path, file, parameters = parametersOrEmpty(std::move(parameters)),
                                         completion](const KVIDAppTokenItemPtr& token,
                                                     const KVIDErrorItemPtr& error) mutable {
    if (error || !token) {
      KVIDErrorItemPtr failure = error ? error : KVIDErrorItem::initWithError(std::nullopt);
      logTokenError(failure);
      getApptokenErrorCompeletion(failure, completion);
      return;
    }
    addRequestParameters(parameters, KVNetworkCommon::currentTimeSecondsString());
    // An unreadable file leaves the form without its file part.
    std::optional<cloud::detail::MultipartFile> part;
    // The file is opened when the token arrives, not when the upload is requested, so it has to
    // stay at `path` until then. Its whole content is held in memory, as the multipart body is
    // built in one piece.
    std::ifstream in(path, std::ios::binary);
    if (!path.empty() && in) {
      file.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (!in.bad()) part = file;
    }
    platform::net::HttpRequest request =
        KVNetworkApiClient::multipartFormRequest(url, parameters, part, setClientHeaderWithApptoken(token->appToken()));
    KVNetworkApiClient::sharedClient()->dataTaskWithRequest(
        std::move(request), [completion](const base::json& reply, const std::optional<base::Error>& failure) {
          // With false, a code of 0 is an ordinary failure of the upload: the caller gets the
          // reply's message and code 0, and no sign-out notification is posted.
          handleReply(reply, failure, false, completion);
        });
  });
  return nullptr;
}

// Built anew for each request because "callid" is the current time. A country that cannot be told
// is left out rather than sent empty.
platform::net::HttpHeaders KVBaseNetworkTask::setClientHeaderWithApptoken(const std::optional<std::string>& appToken) {
  // No "Content-Type" of their own: a body gets the encoder's form type.
  platform::net::HttpHeaders headers;
  headers.emplace_back("appname", kAppName);
  headers.emplace_back("callid", KVNetworkCommon::currentTimeMillisString());
  std::string country = KVNetworkCommon::currentCountryCode();
  if (!country.empty()) headers.emplace_back("country", country);
  headers.emplace_back("timezone", KVNetworkCommon::curTimeZone());
  headers.emplace_back("lang", headerLanguage(KVNetworkCommon::appLanguageStr()));
  headers.emplace_back("channel", "appstore");
  headers.emplace_back("appplatform", appPlatform());
  // Version code, underscore, short version: 305 and 3.0.5 would give "305_3.0.5".
  // addPublicParameterToDict builds the same text, so change both together.
  headers.emplace_back("cv", base::stringWithFormat("%@_%@", KVNetworkCommon::appPlistKVVersionCode(),
                                                    KVNetworkCommon::appShortVersion()));
  headers.emplace_back("v", "1.0");
  if (appToken) headers.emplace_back("apptoken", *appToken);
  return headers;
}

// Changes the caller's dictionary in place and replaces entries of the same names. Without a known
// country ten entries are written instead of eleven. The names are not those of the headers
// throughout: the platform is "device_type" here and "appplatform" there.
void KVBaseNetworkTask::addPublicParameterToDict(base::json* dict) {
  if (dict == nullptr || !dict->is_object()) return;
  base::json& d = *dict;
  d["appname"] = kAppName;
  d["userid"] = KVUserInfo::defaultUserInfo()->getUserId();
  d["callid"] = KVNetworkCommon::currentTimeMillisString();
  std::string country = KVNetworkCommon::currentCountryCode();
  if (!country.empty()) d["country"] = country;
  d["timezone"] = KVNetworkCommon::curTimeZone();
  d["device_type"] = appPlatform();
  d["cv"] =
      base::stringWithFormat("%@_%@", KVNetworkCommon::appPlistKVVersionCode(), KVNetworkCommon::appShortVersion());
  d["v"] = "1.0";
  d["device"] = base::stringWithFormat("ios_%@", KVNetworkCommon::appSystemVersion());
  d["channel"] = "appstore";
  d["lang"] = publicParameterLanguage(KVNetworkCommon::appLanguageStr());
}

// Examples: {"code":"1"} is valid; {"code":5} is not and gives 5; {"code":1.5} is not and gives
// -1. For null, an array or an object with neither code nor message the answer is true and `code`
// keeps its old value, so callers must initialise it.
bool KVBaseNetworkTask::checkResponseValidCode(const base::json& responseObject, int64_t* code) {
  auto setCode = [code](int64_t value) {
    if (code != nullptr) *code = value;
  };
  if (responseObject.is_array() || responseObject.is_null()) return true;
  if (!responseObject.is_object()) {
    setCode(kCodeMalformed);
    return false;
  }
  const base::json* codeMember = member(responseObject, "code");
  const base::json* message = member(responseObject, "message");
  if (codeMember == nullptr) {
    // Without a code, the message decides: {"data":{}} is accepted as a plain result, but
    // {"message":"busy"} is taken as a failure with code -1.
    if (message == nullptr) return true;
    setCode(kCodeMalformed);
    return false;
  }
  std::optional<int64_t> value = codeValue(*codeMember);
  if (!value) {
    setCode(kCodeMalformed);
    return false;
  }
  setCode(*value);
  return *value == kCodeValid;
}

// The completion is called before the notification is posted, so the request has been answered by
// the time observers react to the lost login. The fixed codes 3 and 2 let the caller tell a
// sign-in elsewhere from an invalid login.
void KVBaseNetworkTask::getApptokenErrorCompeletion(const KVIDErrorItemPtr& error, const Completion& completion) {
  uint64_t status = error ? error->responseStatus() : static_cast<uint64_t>(KVIDResponseStatusLocalError);
  switch (status) {
    case KVIDResponseStatusMutexLogin:
      KVLogger::log("其他设备登录");
      if (completion) completion(false, std::string("其他设备登录"), base::json(status), 3);
      post(*error);
      break;
    case KVIDResponseStatusLoginInvalid:
      KVLogger::err("需要重新登录");
      if (completion) completion(false, std::string("需要重新登录"), base::json(status), 2);
      post(*error);
      break;
    // Other statuses, such as a failed token request, do not touch the login: no notification is
    // posted. The message stays empty unless the item carries an underlying error.
    default: {
      std::optional<std::string> message;
      if (error && error->error()) message = error->error()->message;
      if (completion) completion(false, message, base::json(status), error ? error->code() : 0);
      break;
    }
  }
}

std::string KVBaseNetworkTask::md5(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // OpenSSL can refuse MD5, for instance under a FIPS configuration; the result is then an empty
  // string.
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first, then the low half, so each byte gives two digits: 0xA7 becomes "a7" and
    // 0x05 becomes "05". The 16 bytes of an MD5 make 32 characters.
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0x0F]);
  }
  return out;
}

// The cases are tried in a fixed order: transport error, valid envelope, account failure, any
// other failure. Each ends the method, so the completion is called once at most.
void KVBaseNetworkTask::handleReply(const base::json& responseObject, const std::optional<base::Error>& error,
                                    bool codeZeroIsAccountFailure, const Completion& completion) {
  if (error) {
    KVLogger::errWithFormat("ERROR: %@", error->toString());
    if (completion) completion(false, error->message, base::json(), error->code);
    return;
  }
  logCorrelation(responseObject);
  // The starting 0 equals kCodeAccountFailure but cannot be mistaken for one: each path on which
  // the check answers false sets the code first.
  int64_t code = 0;
  if (checkResponseValidCode(responseObject, &code)) {
    // A top-level array has no "data" member: the array is the data.
    base::json data = responseObject.is_array() ? responseObject : base::json();
    // member answers nothing for an array, so an array reply is kept whole. An object without
    // "data" gives null.
    if (const base::json* d = member(responseObject, "data")) data = *d;
    // Success is reported with "ok" and 1 even when the reply had its own message or no code at
    // all.
    if (completion) completion(true, std::string("ok"), data, kCodeValid);
    return;
  }
  if (code == kCodeAccountFailure && codeZeroIsAccountFailure) {
    const base::json* data = member(responseObject, "data");
    // The reply's "data" describes the account failure and becomes the error item. From here it is
    // treated like a token failure, including a possible notification.
    getApptokenErrorCompeletion(KVIDErrorItem::initWithDictIsBusinessSeverAuth(data ? *data : base::json(), true),
                                completion);
    return;
  }
  std::optional<std::string> message = messageOf(responseObject);
  // The reply's own message comes first, even when its code is unreadable. With {"code":5} neither
  // source has a text, and the caller gets code 5 without a message.
  if (!message) message = malformation(responseObject);
  if (completion) completion(false, message, base::json(), code);
}

base::json KVBaseNetworkTask::invalidateAuthUserInfo(const KVIDErrorItem& error) {
  base::json item = error.dictionary();
  item["responseStatus"] = error.responseStatus();
  // A braced pair that starts with a text makes nlohmann build an object, here with the one key
  // "KVIDError", and not an array.
  return base::json{{"KVIDError", item}};
}

std::string KVBaseNetworkTask::headerLanguage(const std::string& appLanguage) {
  return languageOf(appLanguage, "ko_KR", "en_US");
}

// Korean is sent as "en" here, while headerLanguage gives "ko_KR"; the Chinese variants are the
// same in both.
std::string KVBaseNetworkTask::publicParameterLanguage(const std::string& appLanguage) {
  return languageOf(appLanguage, "en", "en");
}

std::string KVBaseNetworkTask::appPlatform() {
  return base::stringWithFormat("%@_%@", "ios", KVNetworkCommon::isPadIdiom() ? "pad" : "phone");
}
