/*
 * Acts as an in-memory account service: JSON and web sign-in, an OAuth authorize endpoint and
 * registration by phone. install() binds paths to the static handlers of PassportRoutes, which
 * work on the service's maps under mutex_. The JSON sign-in steps are chained by issue() and
 * take(): a refusal hands out a "qs" and "_sign" pair that the next step must bring back. A
 * sign-in that succeeds goes through signedIn(), which appends a Session that callback(),
 * profile() and authorize() look up later. One counter_ feeds the tokens, nonces and generated
 * codes.
 */
#include "devcloud/PassportService.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/Base64.h"
#include "devcloud/DevCloud.h"
#include "devcloud/CaptchaPicture.h"
#include "devcloud/ProfileService.h"

namespace devcloud {

namespace {

constexpr int kInvalidRequest = 10001;
constexpr int kUnknownUser = 20003;
constexpr int kPasswordNeeded = 70016;
constexpr int kOneTimeCode = 81003;
constexpr int kCaptcha = 87001;
constexpr int kBadSignature = 96008;
constexpr int kNoSession = 96009;
constexpr int kSmsQuotaUsed = 8;
constexpr int kBadPhone = 10017;
constexpr int kPhoneTaken = 25001;
constexpr int kWrongSmsCode = 70014;
constexpr double kSecondsPerDay = 86400;
// The ID service's name of the partner account provider.
constexpr const char* kPartnerProvider = "rv";

// Returns the raw digest bytes, not text. The length is passed on explicitly because a digest may
// contain zero bytes, and callers turn the result into hex or Base64.
std::string digest(const EVP_MD* kind, const std::string& text) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), out, &length, kind, nullptr);
  return std::string(reinterpret_cast<const char*>(out), length);
}

std::string upperHex(const std::string& bytes) {
  std::string out;
  char pair[3];
  // The unsigned type matters: a signed byte 0x80 would widen to FFFFFF80, and the three-character
  // buffer would cut that to "FF" instead of "80".
  for (unsigned char byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", byte);
    out += pair;
  }
  return out;
}

std::string sha1Base64(const std::string& text) { return base::base64Encode(digest(EVP_sha1(), text)); }

// The marked JSON every passport and form reply is.
Reply marked(const base::json& body) {
  Reply reply;
  reply.body = std::string(PassportService::kMarker) + body.dump();
  return reply;
}

// The query, form and multipart fields of a request, the first of each name kept.
std::map<std::string, std::string> fieldsOf(const Request& request) {
  std::map<std::string, std::string> fields;
  // emplace leaves an existing entry alone, so a query or form field wins over a multipart field
  // of the same name.
  for (const auto& [name, value] : request.params()) fields.emplace(name, value);
  if (auto multipart = ProfileService::parseMultipart(request, "")) {
    for (const auto& [name, value] : multipart->fields) fields.emplace(name, value);
  }
  return fields;
}

std::string field(const std::map<std::string, std::string>& fields, const std::string& name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

// Splits the Cookie header at semicolons: "a=1; b=2" gives a and b. Only the first equals sign of
// a pair divides it, so a value may contain more of them, and a piece without one is dropped.
std::map<std::string, std::string> cookiesOf(const Request& request) {
  std::map<std::string, std::string> cookies;
  const std::string header = request.header("Cookie").value_or("");
  size_t start = 0;
  while (start < header.size()) {
    size_t end = header.find(';', start);
    if (end == std::string::npos) end = header.size();
    std::string pair = header.substr(start, end - start);
    // For a piece of blanks find_first_not_of gives npos, so erase empties it and the search for
    // an equals sign then skips it.
    pair.erase(0, pair.find_first_not_of(' '));
    if (size_t equals = pair.find('='); equals != std::string::npos) {
      cookies.emplace(pair.substr(0, equals), pair.substr(equals + 1));
    }
    start = end + 1;
  }
  return cookies;
}

// Appends a pair that the caller has already encoded: "/p" and "n=1" give "/p?n=1", while
// "/p?sid=x" gives "/p?sid=x&n=1".
std::string withQuery(const std::string& address, const std::string& pair) {
  return address + (address.find('?') == std::string::npos ? "?" : "&") + pair;
}

}  // namespace

// Holds no state of its own; each handler gets the service it works on. The handlers that touch
// shared state lock mutex_ themselves, while the helpers they call under that lock, such as
// issue(), take() and signedIn(), rely on it and do not lock.
struct PassportRoutes {
  // Joins the prefix and the next counter value, so a counter at 4 gives "pt_5". The counter is
  // shared with nonces, "qs" values and generated codes, so the numbers of one prefix may have
  // gaps. The caller holds the mutex.
  static std::string nextValue(PassportService& service, const char* prefix) {
    return prefix + std::to_string(++service.counter_);
  }

  // A fresh "qs" and "_sign" for `sid` and `callback` (mutex held).
  static base::json issue(PassportService& service, const std::string& sid, const std::string& callback,
                          PassportService::Issued issued = {}) {
    // The text is already percent-encoded: sid "x" and counter 7 stand for "?sid=x&n=7". The
    // counter makes each key new, so an entry still waiting in issued_ is not overwritten.
    const std::string qs = "%3Fsid%3D" + sid + "%26n%3D" + std::to_string(++service.counter_);
    issued.sign = sha1Base64("sign" + qs);
    issued.sid = sid;
    issued.callback = callback;
    service.issued_[qs] = issued;
    return {{"qs", qs}, {"_sign", issued.sign}, {"callback", callback}, {"sid", sid}};
  }

  // Refuses a sign-in step and hands out a fresh pair for the next try, which is needed because
  // take() uses up the old one. `issued` carries state over to that try, and `extra` is merged
  // last, so its keys replace equal ones in the body. The caller holds the mutex.
  static Reply failure(PassportService& service, int code, const std::string& desc, const std::string& sid,
                       const std::string& callback, PassportService::Issued issued = {},
                       const base::json& extra = base::json::object()) {
    base::json body = issue(service, sid, callback, std::move(issued));
    body["code"] = code;
    body["desc"] = desc;
    body.update(extra);
    return marked(body);
  }

  // A new session for the account (mutex held).
  static Reply signedIn(PassportService& service, const PassportService::Account& account,
                        const std::string& callback) {
    PassportService::Session session;
    session.userId = account.userId;
    session.passToken = nextValue(service, "pt_");
    // The counter makes the nonce unique within the service, which lets callback() find the
    // session by nonce alone. The session security is derived from it and later serves as the
    // shared secret in signatures.
    session.nonce = 7000000 + static_cast<int64_t>(++service.counter_);
    session.ssecurity = base::base64Encode(digest(EVP_md5(), "security" + std::to_string(session.nonce)));
    // serviceToken is not set yet; callback() fills it in. The session must go to the end of the
    // list, because webSignedIn() picks it up from there.
    service.sessions_.push_back(session);
    return marked({{"code", 0},
                   {"desc", "成功"},
                   {"Location", withQuery(callback, "nonce=" + std::to_string(session.nonce))},
                   {"passToken", session.passToken},
                   {"userId", session.userId},
                   {"nonce", session.nonce},
                   {"ssecurity", session.ssecurity},
                   {"callback", callback}});
  }

  // Uses the Host header the client sent, including any port in it, so the callback leads back to
  // the host that was asked; kAccountHost stands in when there is no header.
  static std::string defaultCallback(const Request& request, const std::string& sid) {
    return "https://" + request.header("Host").value_or(PassportService::kAccountHost) +
           PassportService::kCallbackPath + "?sid=" + sid;
  }

  // Signs in without a password when the cookies "userId" and "passToken" belong to a stored
  // session. Otherwise it answers kPasswordNeeded with the first "qs" and "_sign" pair, which
  // passwordStep() expects.
  static Reply serviceLogin(PassportService& service, const Request& request) {
    auto fields = fieldsOf(request);
    const std::string sid = field(fields, "sid");
    std::string callback = field(fields, "callback");
    if (callback.empty()) callback = defaultCallback(request, sid);
    auto cookies = cookiesOf(request);
    std::lock_guard lock(service.mutex_);
    // The search starts from the accounts because signedIn() needs one; a session whose user id no
    // account has any more does not count.
    for (const auto& [user, account] : service.accounts_) {
      bool live = false;
      for (const auto& session : service.sessions_) {
        // A missing cookie reads as an empty string here, which cannot equal a passToken made by
        // signedIn(), as those start with "pt_".
        live = live || (session.userId == account.userId && session.passToken == cookies["passToken"] &&
                        std::to_string(account.userId) == cookies["userId"]);
      }
      if (live) return signedIn(service, account, callback);
    }
    return failure(service, kPasswordNeeded, "需要密码", sid, callback);
  }

  // The issued entry behind the request's "qs" and "_sign", taken out; none
  // when they were not handed out together.
  static std::optional<PassportService::Issued> take(PassportService& service,
                                                     const std::map<std::string, std::string>& fields) {
    auto it = service.issued_.find(field(fields, "qs"));
    // A wrong "_sign" returns before the erase, so the entry stays usable with the right one.
    if (it == service.issued_.end() || it->second.sign != field(fields, "_sign")) return std::nullopt;
    // Copied first, because the erase destroys the entry. After that the pair is spent, and
    // sending it again gives none.
    PassportService::Issued issued = it->second;
    service.issued_.erase(it);
    return issued;
  }

  // Checks the pair, the user, the captcha and the password in that order, then asks for a
  // one-time code if the account wants one. Each refusal returns at once with a new pair, so the
  // client has to continue from the latest reply.
  static Reply passwordStep(PassportService& service, const Request& request) {
    auto fields = fieldsOf(request);
    std::lock_guard lock(service.mutex_);
    std::optional<PassportService::Issued> issued = take(service, fields);
    // With a valid pair, sid and callback come from the stored entry and the request's own fields
    // are ignored, so they stay the same from step to step.
    const std::string sid = issued ? issued->sid : field(fields, "sid");
    const std::string callback = issued ? issued->callback : defaultCallback(request, sid);
    if (!issued) return failure(service, kInvalidRequest, "qs and _sign do not match", sid, callback);
    auto account = service.accounts_.find(field(fields, "user"));
    if (account == service.accounts_.end()) return failure(service, kUnknownUser, "用户名不存在", sid, callback);
    const PassportService::Account& known = account->second;
    // Comes before the password check, so a right password with a wrong "captCode" still gets
    // kCaptcha. The code and a new seed are kept for captcha(), which draws them when the client
    // fetches "captchaUrl". There is one such slot, holding the latest refusal.
    if (known.captcha && field(fields, "captCode") != known.captchaCode) {
      service.loginCaptcha_ = known.captchaCode;
      service.loginCaptchaSeed_ = static_cast<uint32_t>(++service.counter_);
      return failure(service, kCaptcha, "验证码错误", sid, callback, {},
                     {{"captchaUrl", std::string(PassportService::kCaptchaPath) + "?icodeType=login"}});
    }
    // The mere presence of "hash" selects the hashed form, even when it is empty. It must be the
    // MD5 of the password in upper-case hex, since the comparison is exact.
    const bool hashed = fields.count("hash") != 0;
    const std::string given = hashed ? field(fields, "hash") : field(fields, "pwd");
    const std::string expected = hashed ? upperHex(digest(EVP_md5(), known.password)) : known.password;
    if (given != expected) return failure(service, kPasswordNeeded, "密码错误", sid, callback);
    // The password alone makes no session here. The user and the awaitingCode mark are stored
    // under the new "qs", which is how codeStep() knows whose code to compare.
    if (known.twoStep) {
      PassportService::Issued step;
      step.user = known.user;
      step.awaitingCode = true;
      return failure(service, kOneTimeCode, "需要动态口令", sid, callback, step);
    }
    return signedIn(service, known, callback);
  }

  static Reply codeStep(PassportService& service, const Request& request) {
    auto fields = fieldsOf(request);
    std::lock_guard lock(service.mutex_);
    std::optional<PassportService::Issued> issued = take(service, fields);
    const std::string sid = issued ? issued->sid : field(fields, "sid");
    const std::string callback = issued ? issued->callback : defaultCallback(request, sid);
    // A valid pair is not enough: one from an ordinary refusal lacks the awaitingCode mark, so the
    // password step cannot be skipped.
    if (!issued || !issued->awaitingCode) {
      return failure(service, kInvalidRequest, "no one-time code is awaited", sid, callback);
    }
    const PassportService::Account& account = service.accounts_[issued->user];
    if (field(fields, "code") != account.otpCode) {
      // Passing the old entry on keeps user and awaitingCode under the new pair; without it the
      // next try would be refused as not awaited.
      return failure(service, kOneTimeCode, "动态口令错误", sid, callback, *issued);
    }
    return signedIn(service, account, callback);
  }

  // Turns a signed-in session into one with a service token. The client proves that it knows the
  // session security by signing the nonce with it, and gets the token as a cookie that profile()
  // asks for.
  static Reply callback(PassportService& service, const Request& request) {
    auto fields = fieldsOf(request);
    std::lock_guard lock(service.mutex_);
    for (auto& session : service.sessions_) {
      if (std::to_string(session.nonce) != field(fields, "nonce")) continue;
      if (field(fields, "clientSign") !=
          sha1Base64("nonce=" + std::to_string(session.nonce) + "&" + session.ssecurity)) {
        // Nonces are unique, so no later session could match; leaving the loop leads to the 401
        // below.
        break;
      }
      // Calling again with the same nonce replaces the token, and a cookie with the earlier one
      // then no longer matches.
      session.serviceToken = nextValue(service, "st_");
      Reply reply;
      reply.contentType = "text/plain";
      reply.body = "ok";
      reply.headers.emplace_back(
          "Set-Cookie", "serviceToken=" + session.serviceToken + "; Domain=" + service.cookieDomain_ + "; Path=/");
      return reply;
    }
    return Reply::json(401, {{"code", 401}, {"desc", "bad client sign"}});
  }

  static Reply profile(PassportService& service, const Request& request) {
    auto fields = fieldsOf(request);
    auto cookies = cookiesOf(request);
    std::lock_guard lock(service.mutex_);
    for (const auto& session : service.sessions_) {
      // The test for an empty token is needed because a session has none before callback(), and a
      // missing cookie also reads as empty; the two would match.
      if (session.serviceToken.empty() || session.serviceToken != cookies["serviceToken"] ||
          std::to_string(session.userId) != cookies["userId"]) {
        continue;
      }
      std::string signed_ = "GET&/user/profile";
      // The map yields the fields sorted by name, so the client must sign them in that order: b=2
      // and a=1 are signed as "GET&/user/profile&a=1&b=2&" followed by the session security. The
      // signature itself is left out.
      for (const auto& [name, value] : fields) {
        if (name != "signature") signed_ += "&" + name + "=" + value;
      }
      if (sha1Base64(signed_ + "&" + session.ssecurity) != field(fields, "signature")) {
        // Refusals here keep HTTP status 200 and speak through "code", unlike callback(), which
        // answers 401.
        return Reply::json(200, {{"code", kBadSignature}, {"desc", "invalid signature"}});
      }
      return Reply::json(
          200, {{"code", 0}, {"result", "ok"}, {"data", {{"userId", session.userId}, {"nickname", "Ravonia user"}}}});
    }
    return Reply::json(200, {{"code", kNoSession}, {"desc", "invalid session"}});
  }

  // The live session of the request's cookies "userId" and "passToken" (or
  // "serviceToken"); mutex held.
  static const PassportService::Session* liveSession(PassportService& service, const Request& request) {
    auto cookies = cookiesOf(request);
    for (const auto& session : service.sessions_) {
      if (std::to_string(session.userId) != cookies["userId"]) continue;
      // passToken needs no test for emptiness because signedIn() sets it for each session, while
      // serviceToken stays empty until callback() has run.
      if (session.passToken == cookies["passToken"] ||
          (!session.serviceToken.empty() && session.serviceToken == cookies["serviceToken"])) {
        // Points into sessions_, so it must not be used after signedIn() appends, which may move
        // the elements.
        return &session;
      }
    }
    return nullptr;
  }

  // A new session's 302 to the callback, signed for the client that never
  // saw the session security (the web roads); mutex held.
  static Reply webSignedIn(PassportService& service, const PassportService::Account& account,
                           const std::string& callback, bool setCookies) {
    Reply issued = signedIn(service, account, callback);
    // signedIn() has just appended it under the same lock, so the last session is the new one.
    const PassportService::Session& session = service.sessions_.back();
    const std::string nonce = std::to_string(session.nonce);
    // Gives the browser the same signature that callback() computes, so following the redirect
    // passes the check there. A callback "/c?sid=x" becomes "/c?sid=x&nonce=N&clientSign=S". The
    // signature is encoded because Base64 can contain plus, slash and equals signs.
    Reply reply = Reply::redirect(
        302, withQuery(withQuery(callback, "nonce=" + nonce),
                       "clientSign=" + percentEncode(sha1Base64("nonce=" + nonce + "&" + session.ssecurity))));
    // Without new cookies the browser keeps its old ones, which go on matching the earlier
    // session, as that one stays in the list.
    if (setCookies) {
      const std::string scope = "; Domain=" + service.cookieDomain_ + "; Path=/";
      reply.headers.emplace_back("Set-Cookie", "userId=" + std::to_string(session.userId) + scope);
      reply.headers.emplace_back("Set-Cookie", "passToken=" + session.passToken + scope);
    }
    return reply;
  }

  // `notice` is placed in the page as markup, so callers pass finished HTML or nothing. The form
  // has no "_json" field, which is why its POST is routed to webPasswordStep().
  static Reply signInPage(const std::string& sid, const std::string& callback, const std::string& notice) {
    Reply reply;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>serviceLogin</title></head><body>" +
                 notice + "<form method=\"post\" action=\"/pass/serviceLoginAuth2\"><input name=\"user\">" +
                 "<input name=\"pwd\" type=\"password\"><input type=\"hidden\" name=\"sid\" value=\"" +
                 percentEncode(sid) + "\"><input type=\"hidden\" name=\"callback\" value=\"" + percentEncode(callback) +
                 "\"></form></body></html>";
    return reply;
  }

  static Reply webServiceLogin(PassportService& service, const Request& request) {
    auto fields = fieldsOf(request);
    const std::string sid = field(fields, "sid");
    std::string callback = field(fields, "callback");
    if (callback.empty()) callback = defaultCallback(request, sid);
    std::lock_guard lock(service.mutex_);
    if (const PassportService::Session* session = liveSession(service, request)) {
      for (const auto& [user, account] : service.accounts_) {
        // Copies nothing from the session but its user id, and reads that before webSignedIn()
        // appends to the list.
        if (account.userId == session->userId) return webSignedIn(service, account, callback, false);
      }
    }
    return signInPage(sid, callback, "");
  }

  static Reply webPasswordStep(PassportService& service, const Request& request) {
    auto fields = fieldsOf(request);
    const std::string sid = field(fields, "sid");
    std::string callback = field(fields, "callback");
    if (callback.empty()) callback = defaultCallback(request, sid);
    std::lock_guard lock(service.mutex_);
    auto account = service.accounts_.find(field(fields, "user"));
    // An unknown user and a wrong password get the same notice, while passwordStep() tells them
    // apart by code.
    if (account == service.accounts_.end() || account->second.password != field(fields, "pwd")) {
      return signInPage(sid, callback, "<p>wrong account or password</p>");
    }
    return webSignedIn(service, account->second, callback, true);
  }

  // Sends the answer back to the client's address, with the state echoed even when it is empty.
  // `pairs` must already be encoded. Pairs "code=ac_5" and state "s" give "?code=ac_5&state=s", or
  // the same text after "#" when inFragment is set.
  static Reply oauthRedirect(const std::string& redirect, const std::string& state, const std::string& pairs,
                             bool inFragment) {
    std::string answer = pairs + "&state=" + percentEncode(state);
    return Reply::redirect(302, inFragment ? redirect + "#" + answer : withQuery(redirect, answer));
  }

  static Reply authorize(PassportService& service, const Request& request) {
    const std::string clientId = request.paramOr("client_id");
    const std::string redirect = request.paramOr("redirect_uri");
    const std::string type = request.paramOr("response_type");
    const std::string state = request.paramOr("state");
    std::lock_guard lock(service.mutex_);
    auto client = service.clients_.find(clientId);
    // The address must equal the registered one exactly. On a mismatch the answer is a page and
    // not a redirect, because the address is not known to belong to the client; the errors further
    // down may be redirected.
    if (client == service.clients_.end() || client->second != redirect) {
      Reply reply = page("invalid client or redirect_uri");
      reply.status = 400;
      return reply;
    }
    const bool token = type == "token";
    if (!token && type != "code") {
      return oauthRedirect(redirect, state,
                           "error=" + std::to_string(kInvalidRequest) +
                               "&error_description=" + percentEncode("unsupported response_type"),
                           false);
    }
    // The pointer stays valid to the end of the function, since nothing here appends to sessions_.
    const PassportService::Session* session = liveSession(service, request);
    if (session == nullptr) {
      return oauthRedirect(
          redirect, state,
          "error=" + std::to_string(kNoSession) + "&error_description=" + percentEncode("no partner session"), token);
    }
    if (token) {
      const std::string accessToken = nextValue(service, "at_");
      service.tokens_[accessToken] = session->userId;
      return oauthRedirect(redirect, state, "access_token=" + accessToken + "&token_type=mac&expires_in=7776000", true);
    }
    const std::string code = nextValue(service, "ac_");
    // The code stands for the user until redeemCode() takes it out. An access token, in contrast,
    // can be looked up repeatedly through tokenUser().
    service.codes_[code] = session->userId;
    return oauthRedirect(redirect, state, "code=" + code, false);
  }

  // --- phone registration

  static Reply formFailure(int code, const std::string& reason, const std::string& desc) {
    // Carries no "qs" pair, because the registration requests are tied together by the phone
    // number and not by issued_.
    return marked({{"code", code}, {"reason", reason}, {"desc", desc}});
  }

  // Accepts 5 to 20 digits after an optional plus sign: "+12345" passes, while "1234", a lone "+"
  // and an empty text fail on the digit count.
  static bool plausiblePhone(const std::string& phone) {
    const size_t start = !phone.empty() && phone[0] == '+' ? 1 : 0;
    const size_t digits = phone.size() - start;
    if (digits < 5 || digits > 20) return false;
    return std::all_of(phone.begin() + static_cast<long>(start), phone.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
  }

  // Counts whole days since the epoch, so 86399 seconds is day 0 and 86400 is day 1, and the day
  // changes at midnight UTC. A clock set through setClock() runs under the caller's lock and
  // should not call back into the service.
  static int64_t today(const PassportService& service) {
    const base::Date now =
        service.now_
            ? service.now_()
            : base::Date{std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count()};
    return static_cast<int64_t>(now.secondsSince1970 / kSecondsPerDay);
  }

  // The refusal a number gets before an SMS; none when one may go (mutex held).
  static std::optional<Reply> smsRefusal(PassportService& service, const std::string& phone) {
    if (!plausiblePhone(phone)) return formFailure(kBadPhone, "invalid phone", "手机号码格式错误");
    if (service.accounts_.count(phone)) return formFailure(kPhoneTaken, "phone taken", "该号码已经注册过");
    // A number not seen today starts at zero, because the lookup creates the entry. The day is
    // part of the key, so no reset is needed. With a quota of 3, counts 0, 1 and 2 pass and the
    // fourth request is refused; a quota of 0 refuses all.
    if (service.smsSent_[{phone, today(service)}] >= service.smsQuota_) {
      return formFailure(kSmsQuotaUsed, "sms quota", "今天的短信已用完");
    }
    return std::nullopt;
  }

  static Reply smsQuota(PassportService& service, const Request& request) {
    auto fields = fieldsOf(request);
    std::lock_guard lock(service.mutex_);
    // Runs the same checks as phoneTicket() but counts nothing, so asking does not use up the
    // quota.
    if (auto refused = smsRefusal(service, field(fields, "address"))) return *refused;
    return marked({{"code", 0}, {"result", "ok"}});
  }

  static Reply captcha(PassportService& service, const Request& request) {
    const std::string phone = request.paramOr("phone");
    std::string code;
    uint32_t seed = 0;
    {
      // The lock covers only the choice of code and seed; the picture is drawn from local copies
      // after it is released.
      std::lock_guard lock(service.mutex_);
      if (request.paramOr("icodeType") == "register") {
        const uint64_t n = ++service.counter_;
        // Gives four digits, 1000 to 9999: for n = 2, 15838 % 9000 is 6838 and the code is 7838.
        // It replaces an earlier code for the same phone.
        code = service.captchas_[phone] = std::to_string(1000 + (n * 7919) % 9000);
        seed = static_cast<uint32_t>(n);
      } else if (auto named = service.accounts_.find(phone);
                 named != service.accounts_.end() && named->second.captcha) {
        code = named->second.captchaCode;
        seed = static_cast<uint32_t>(named->second.userId);
      } else {
        // Serves the address from a captcha refusal, which names no phone: the code is the one
        // passwordStep() stored last.
        code = service.loginCaptcha_;
        seed = service.loginCaptchaSeed_;
      }
    }
    Reply reply;
    reply.contentType = "image/png";
    reply.body = captchaPicture(code, seed);
    return reply;
  }

  // Checks the captcha, then whether an SMS may go, and only then counts and creates a code. The
  // code is not sent anywhere; it is kept in smsCodes_, where sentSmsCodes() shows it.
  static Reply phoneTicket(PassportService& service, const Request& request) {
    auto fields = fieldsOf(request);
    const std::string phone = field(fields, "phone");
    std::lock_guard lock(service.mutex_);
    auto open = service.captchas_.find(phone);
    const bool right = open != service.captchas_.end() && open->second == field(fields, "icode");
    // Erased whether the answer was right or wrong, so each captcha allows one try. `right` is
    // worked out before this because the erase invalidates the iterator.
    if (open != service.captchas_.end()) service.captchas_.erase(open);
    if (!right) return formFailure(kCaptcha, "wrong icode", "验证码错误");
    if (auto refused = smsRefusal(service, phone)) return *refused;
    ++service.smsSent_[{phone, today(service)}];
    const uint64_t n = ++service.counter_;
    // Gives six digits, 100000 to 999999: for n = 10, 1047290 % 900000 is 147290 and the code is
    // 247290.
    service.smsCodes_[phone].push_back(std::to_string(100000 + (n * 104729) % 900000));
    return marked({{"code", 0}, {"result", "ok"}});
  }

  static Reply registerPhone(PassportService& service, const Request& request) {
    auto fields = fieldsOf(request);
    const std::string phone = field(fields, "phone");
    std::lock_guard lock(service.mutex_);
    if (!plausiblePhone(phone)) return formFailure(kBadPhone, "invalid phone", "手机号码格式错误");
    if (service.accounts_.count(phone)) return formFailure(kPhoneTaken, "phone taken", "该号码已经注册过");
    auto sent = service.smsCodes_.find(phone);
    // Only the newest code counts, so asking for another makes the earlier ones useless. back()
    // has an element to return because phoneTicket() creates the list and adds a code in one
    // statement.
    if (sent == service.smsCodes_.end() || sent->second.back() != field(fields, "ticket")) {
      return formFailure(kWrongSmsCode, "wrong ticket", "短信验证码错误");
    }
    PassportService::Account account;
    account.user = phone;
    account.password = field(fields, "password");
    account.userId = 3000000 + static_cast<int64_t>(++service.counter_);
    // The phone number becomes the account name, so a second registration or SMS request for it
    // gets kPhoneTaken.
    service.accounts_[phone] = account;
    return marked({{"code", 0}, {"result", "ok"}, {"data", {{"userId", account.userId}}}});
  }

  static Reply page(const std::string& title) {
    Reply reply;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><p>" +
                 title + "</p></body></html>";
    return reply;
  }
};

std::vector<std::string> PassportService::testHostNames() { return {kAccountHost, kApiHost, kOpenHost}; }

PassportService::TestHosts PassportService::testHosts(int tlsPort) {
  const std::string port = ":" + std::to_string(tlsPort);
  // The last entry is a domain with a leading dot and not an origin, so it takes no port.
  return {std::string("https://") + kAccountHost + port, std::string("https://") + kApiHost + port,
          std::string("https://") + kOpenHost + port, std::string(".") + kTestDomain};
}

std::shared_ptr<PassportService> PassportService::install(DevCloud& cloud) {
  auto service = std::make_shared<PassportService>();
  // Each registered handler holds a shared pointer, so the service lives as long as the routes do.
  // The reference to the cloud is used only while install() runs.
  auto route = [&cloud, service](const char* method, const char* path,
                                 Reply (*handler)(PassportService&, const Request&)) {
    cloud.addRoute(method, path, [service, handler](const Request& request) { return handler(*service, request); });
  };
  // The native client asks for JSON; the web page gets pages and redirects.
  route("GET", "/pass/serviceLogin", [](PassportService& service, const Request& request) {
    // A missing and an empty "_json" both count as the web page.
    return field(fieldsOf(request), "_json").empty() ? PassportRoutes::webServiceLogin(service, request)
                                                     : PassportRoutes::serviceLogin(service, request);
  });
  route("POST", "/pass/serviceLoginAuth2", [](PassportService& service, const Request& request) {
    return field(fieldsOf(request), "_json").empty() ? PassportRoutes::webPasswordStep(service, request)
                                                     : PassportRoutes::passwordStep(service, request);
  });
  route("GET", "/oauth2/authorize", &PassportRoutes::authorize);
  std::weak_ptr<PassportService> weak = service;
  // Connects the two ends of the OAuth code: the account service passes in a code from authorize()
  // and gets the user id as text, or none when the code is unknown or already used.
  cloud.accounts().setProviderCheck(kPartnerProvider, [weak](const std::string& code) -> std::optional<std::string> {
    auto live = weak.lock();
    return live ? live->redeemCode(code) : std::nullopt;
  });
  route("POST", "/pass/loginStep2", &PassportRoutes::codeStep);
  route("GET", kCallbackPath, &PassportRoutes::callback);
  route("GET", "/user/profile", &PassportRoutes::profile);
  route("GET", kCaptchaPath, &PassportRoutes::captcha);
  cloud.addRoute("GET", "/oauth2/switchAccounts",
                 [](const Request&) { return PassportRoutes::page("switchAccounts"); });
  cloud.addRoute("GET", "/oauth2/userAuthorization",
                 [](const Request&) { return PassportRoutes::page("userAuthorization"); });
  cloud.addRoute("GET", "/pass/forgetPassword", [](const Request&) { return PassportRoutes::page("forgetPassword"); });
  cloud.addRoute("GET", "/pass/retrieve/prompt", [](const Request&) { return PassportRoutes::page("prompt"); });
  route("POST", "/pass/sms/quota", &PassportRoutes::smsQuota);
  route("POST", "/pass/sendPhoneTicket", &PassportRoutes::phoneTicket);
  route("POST", "/pass/user/full/@phone", &PassportRoutes::registerPhone);
  return service;
}

void PassportService::addAccount(Account account) {
  std::lock_guard lock(mutex_);
  // The name is copied first because the account is moved from in the next statement. An account
  // with the same name is replaced.
  std::string user = account.user;
  accounts_[user] = std::move(account);
}

void PassportService::setSmsQuota(int perDay) {
  std::lock_guard lock(mutex_);
  smsQuota_ = perDay;
}

void PassportService::setClock(std::function<base::Date()> now) {
  std::lock_guard lock(mutex_);
  now_ = std::move(now);
}

// Knows only the captchas drawn for registration; after phoneTicket() has checked one, there is
// none until the next picture is requested.
std::optional<std::string> PassportService::captchaAnswer(const std::string& phone) const {
  std::lock_guard lock(mutex_);
  auto it = captchas_.find(phone);
  if (it == captchas_.end()) return std::nullopt;
  return it->second;
}

std::map<std::string, std::vector<std::string>> PassportService::sentSmsCodes() const {
  std::lock_guard lock(mutex_);
  return smsCodes_;
}

void PassportService::registerClient(std::string clientId, std::string redirectUri) {
  std::lock_guard lock(mutex_);
  // A client has one address; registering it again replaces the old one.
  clients_[std::move(clientId)] = std::move(redirectUri);
}

std::optional<std::string> PassportService::redeemCode(const std::string& code) {
  std::lock_guard lock(mutex_);
  auto it = codes_.find(code);
  if (it == codes_.end()) return std::nullopt;
  // Read before the erase, which destroys the entry; the erase makes the code good for one use.
  std::string user = std::to_string(it->second);
  codes_.erase(it);
  return user;
}

std::optional<int64_t> PassportService::tokenUser(const std::string& accessToken) const {
  std::lock_guard lock(mutex_);
  auto it = tokens_.find(accessToken);
  if (it == tokens_.end()) return std::nullopt;
  return it->second;
}

void PassportService::setCookieDomain(std::string domain) {
  // Applies to cookies set from now on; those already handed out keep their old domain.
  std::lock_guard lock(mutex_);
  cookieDomain_ = std::move(domain);
}

std::vector<PassportService::Session> PassportService::sessions() const {
  std::lock_guard lock(mutex_);
  return sessions_;
}

}  // namespace devcloud
