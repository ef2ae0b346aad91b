/*
 * Keeps identity accounts, e-mail accounts and their tokens in memory for a test server. A sign-in
 * passes a provider credential through resolve to a profile, then through accountFor to an
 * account, and ends with a login token and an app token bound to one device. E-mail registration
 * and e-mail sign-in yield an access token that serves as such a credential, and a live login
 * token can later be traded for fresh tokens. The public methods lock mutex_ and then work on
 * State, whose own methods take no lock and expect it to be held.
 */
#include "devcloud/Accounts.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>

namespace devcloud {

namespace {

// Lifetimes are in seconds: 30 days is 2592000, two hours is 7200. They are only starting values,
// which setLifetime can replace per kind.
constexpr std::int64_t kDefaultLoginLifetime = 30 * 24 * 3600;
constexpr std::int64_t kDefaultAppLifetime = 2 * 3600;
constexpr std::int64_t kDefaultEmailAccessLifetime = 3600;
constexpr const char* kEmailErrorDomain = "devcloud.email";

// The fallback when no clock was set; it yields seconds since the Unix epoch, with fractions.
base::Date systemNow() {
  auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return base::Date{std::chrono::duration<double>(sinceEpoch).count()};
}

// Only A to Z are changed, whatever the locale, so the bytes of UTF-8 letters pass untouched. Map
// keys for addresses and provider names go through here, and a lookup that skipped it would miss
// entries stored in lower case.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

// High nibble first, so the byte 0xAF becomes "af" and the text is twice as long as the input.
std::string hex(const unsigned char* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0f]);
  }
  return out;
}

// The result has two digits per byte, so randomHex(16) gives 32 characters.
std::string randomHex(size_t byteCount) {
  std::vector<unsigned char> bytes(byteCount);
  if (RAND_bytes(bytes.data(), int(byteCount)) != 1) {
    // Tokens only need to be unique on a loopback test server.
    std::random_device device;
    for (auto& b : bytes) b = static_cast<unsigned char>(device());
  }
  return hex(bytes.data(), bytes.size());
}

// The digest buffer has room for the largest hash OpenSSL offers; length reports the 32 bytes
// SHA-256 fills, which become 64 digits.
std::string sha256Hex(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return hex(digest.data(), length);
}

// Lengths are counted as the phone counts them: in UTF-16 units.
size_t utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    // Continuation bytes (10xxxxxx) add nothing, so a character counts once, at its lead byte. A
    // lead byte from 0xF0 up starts a four-byte character, which UTF-16 stores as a surrogate
    // pair: "aé" is three bytes and 2 units, while an emoji of four bytes is also 2 units.
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

bool plausibleEmail(std::string_view email) {
  size_t at = email.find('@');
  if (at == std::string_view::npos || at == 0 || email.find('@', at + 1) != std::string_view::npos) return false;
  std::string_view domain = email.substr(at + 1);
  size_t dot = domain.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == domain.size()) return false;
  return std::none_of(email.begin(), email.end(), [](unsigned char c) {
    return c <= 0x20 || c == 0x7f || c == '/' || c == '?' || c == '#' || c == '&';
  });
}

// Lower-case letters, digits and hyphens only, as in "us-west-2"; the empty text is refused
// explicitly because all_of holds for an empty range.
bool plausibleRegion(std::string_view region) {
  return !region.empty() && std::all_of(region.begin(), region.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// The empty text counts as blank too, since all_of holds for an empty range.
bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || c == '\t'; });
}

// The optional date carries the moment of displacement when live refuses a token that another
// device pushed out; other refusals leave it unset.
IdRefusal refusal(const char* code, std::string message, std::optional<base::Date> at = std::nullopt) {
  return IdRefusal{code, std::move(message), at};
}

// The prefix shows the kind to a reader of the token text. The checks go by IssuedToken::kind and
// never parse the prefix.
const char* tokenPrefix(TokenKind kind) {
  switch (kind) {
    case TokenKind::Login:
      return "lt_";
    case TokenKind::App:
      return "at_";
    case TokenKind::EmailAccess:
      return "ea_";
  }
  return "";
}

// The enumerator value is the position in State::lifetimes, so the enum has to keep the order
// login, app, e-mail access, starting at 0. A new kind needs a new slot in that array.
size_t kindIndex(TokenKind kind) { return static_cast<size_t>(kind); }

}  // namespace

const char* toString(TokenKind kind) {
  switch (kind) {
    case TokenKind::Login:
      return "login";
    case TokenKind::App:
      return "app";
    case TokenKind::EmailAccess:
      return "e-mail access";
  }
  return "unknown";
}

// Everything Accounts remembers. Tokens and identity accounts are only appended, never erased or
// reordered, which is what keeps the positions stored in tokenIndex and idByProvider valid; ending
// a token sets a mark on it instead.
struct Accounts::State {
  struct EmailRecord {
    EmailAccount account;
    std::string salt;
    std::string passwordHash;
  };

  Clock clock;
  std::array<std::int64_t, 3> lifetimes{kDefaultLoginLifetime, kDefaultAppLifetime, kDefaultEmailAccessLifetime};
  // While this is empty, checkAppName accepts every name that is not empty.
  std::string appName;
  std::string emailProviderName = "email";
  bool mutexLogin = true;
  std::int64_t registrationAge = 0;
  std::vector<IssuedToken> tokens;           // in issue order
  std::map<std::string, size_t> tokenIndex;  // token text -> position in tokens
  std::vector<IdAccount> idAccounts;
  std::map<std::string, size_t> idByProvider;           // lower provider name, "\n", provider user id -> position
  // Entries stay after use, so a credential from search can be presented more than once.
  std::map<std::string, IdProfile> converted;           // credential handed out by search -> its provider user
  std::map<std::string, EmailRecord> emails;            // lower-case address -> record
  std::map<std::string, ProviderCheck> providerChecks;  // lower provider name -> check
  // Counts the accounts of both regions together, so the numeric part of a user id is not reused
  // between them.
  std::uint64_t issuedUsers = 0;

  // The clock runs while the caller holds mutex_.
  base::Date now() const { return clock ? clock() : systemNow(); }

  // Records a token and returns a copy of it. The push_back may move the vector's storage, so a
  // reference into tokens must not be used after this call. The lifetime is read at issue: with
  // 7200 seconds, a token issued at 1000 expires at 8200, and later changes of the setting do not
  // reach it.
  IssuedToken issue(TokenKind kind, const std::string& userId, const std::string& app, const std::string& device) {
    IssuedToken token;
    token.kind = kind;
    token.token = tokenPrefix(kind) + randomHex(16);
    token.userId = userId;
    token.appName = app;
    token.deviceId = device;
    token.lifetime = lifetimes[kindIndex(kind)];
    token.issuedAt = now();
    token.expiresAt = token.issuedAt.dateByAddingTimeInterval(double(token.lifetime));
    // The size before the push_back is the position the new token is about to take.
    tokenIndex[token.token] = tokens.size();
    tokens.push_back(token);
    return token;
  }

  std::optional<size_t> find(const std::string& token) const {
    auto it = tokenIndex.find(token);
    if (it == tokenIndex.end()) return std::nullopt;
    return it->second;
  }

  // The position of a token that may still be used, or why it may not.
  IdOutcome<size_t> live(const std::string& token, TokenKind kind) const {
    // Every kind other than Login is reported with the app token's code and wording.
    bool login = kind == TokenKind::Login;
    const char* code = login ? kIdInvalidLoginToken : kIdInvalidAppToken;
    std::string what = login ? "login_token" : "app_token";
    auto at = find(token);
    // An absent token, one of the wrong kind and a revoked one get the same answer, so the caller
    // cannot tell them apart.
    if (!at || tokens[*at].kind != kind || tokens[*at].revoked) return refusal(code, "unknown " + what);
    const IssuedToken& t = tokens[*at];
    // Tested before expiry, so a token that was displaced and has since run out still reports the
    // other device and the time it took over.
    if (t.displacedAt) return refusal(kIdMutexLogin, "signed in on another device", t.displacedAt);
    // The moment of expiry itself already counts as expired; expireTokens and expireToken rely on
    // this when they set expiresAt to the present.
    if (now() >= t.expiresAt) return refusal(code, what + " expired");
    return *at;
  }

  std::optional<IdRefusal> checkAppName(const std::string& name) const {
    if (name.empty()) return refusal(kIdInvalidRequest, "app_name is missing");
    if (!appName.empty() && name != appName) return refusal(kIdInvalidAppName, "unknown app_name " + name);
    return std::nullopt;
  }

  // The pointer leads into idAccounts and holds only until the next account is appended, so
  // callers copy the account before they release the lock.
  const IdAccount* accountById(const std::string& userId) const {
    for (const auto& account : idAccounts) {
      if (account.userId == userId) return &account;
    }
    return nullptr;
  }

  // A linear search, because emails is keyed by address while an e-mail access token carries the
  // account's sub as its user id.
  const EmailRecord* emailBySub(const std::string& sub) const {
    for (const auto& [key, record] : emails) {
      if (record.account.sub == sub) return &record;
    }
    return nullptr;
  }

  // Finds the account of a provider user or creates it; the flag is true for a new one. For a
  // known user the stored account is returned as it was first made, so neither a changed profile
  // nor another value of us alters it.
  std::pair<IdAccount, bool> accountFor(const IdProfile& profile, bool us) {
    // The line break keeps the two parts apart: without it, "ab" with id "c" and "a" with id "bc"
    // would share a key.
    std::string key = lower(profile.thirdName) + "\n" + profile.thirdId;
    if (auto it = idByProvider.find(key); it != idByProvider.end()) return {idAccounts[it->second], false};
    char number[16];
    // The counter is padded to nine digits and the region digit goes in front: the first account
    // ever is "1000000001" in cn or "2000000001" in us.
    std::snprintf(number, sizeof number, "%09llu", static_cast<unsigned long long>(++issuedUsers));
    // New accounts are dated back by registrationAge, so with 86400 an account made now appears to
    // be a day old.
    const base::Date registered{now().timeIntervalSince1970() - static_cast<double>(registrationAge)};
    IdAccount account{std::string(us ? "2" : "1") + number, profile, us ? "us" : "cn", registered};
    idByProvider[key] = idAccounts.size();
    idAccounts.push_back(account);
    return {account, true};
  }

  bool isEmailProvider(const std::string& thirdName) const { return equalsIgnoringCase(thirdName, emailProviderName); }

  // Turns a credential into a provider user, trying in turn the credentials handed out by search,
  // the e-mail access tokens, a registered provider check, and last an id derived from the
  // request. It changes nothing, so signIn and search can share it.
  IdOutcome<IdProfile> resolve(const SignInRequest& request) const {
    if (request.thirdName.empty()) return refusal(kIdInvalidRequest, "third_name is missing");
    if (request.credential.empty()) return refusal(kIdInvalidRequest, "third_token is missing");
    // A credential from search counts only under the provider it was resolved for; under another
    // name it falls through and is treated like any other credential.
    if (auto it = converted.find(request.credential);
        it != converted.end() && equalsIgnoringCase(it->second.thirdName, request.thirdName)) {
      return it->second;
    }
    // This branch always returns, so a provider check registered under the e-mail provider's name
    // is never asked.
    if (isEmailProvider(request.thirdName)) {
      auto at = find(request.credential);
      const IssuedToken* t = at ? &tokens[*at] : nullptr;
      if (!t || t->kind != TokenKind::EmailAccess || t->revoked || now() >= t->expiresAt) {
        return refusal(kIdThirdPartyFailure, "e-mail access credential refused");
      }
      const EmailRecord* record = emailBySub(t->userId);
      if (!record) return refusal(kIdThirdPartyFailure, "e-mail account is gone");
      return IdProfile{request.thirdName, record->account.sub, record->account.name, ""};
    }
    if (auto check = providerChecks.find(lower(request.thirdName)); check != providerChecks.end()) {
      std::optional<std::string> user = check->second(request.credential);
      if (!user) return refusal(kIdThirdPartyFailure, request.thirdName + " credential refused");
      return IdProfile{request.thirdName, *user, request.thirdName + "-" + user->substr(0, 6), ""};
    }
    // With no check registered, any credential is accepted. The id is the one sent along, or else
    // "tp" and 24 hex digits of a hash over provider and credential, so the same credential leads
    // to the same account each time. Hashing the lower-case name keeps "Foo" and "foo" together.
    std::string thirdId = request.credentialId.empty()
                              ? "tp" + sha256Hex(lower(request.thirdName) + "\n" + request.credential).substr(0, 24)
                              : request.credentialId;
    return IdProfile{request.thirdName, thirdId, request.thirdName + "-" + thirdId.substr(0, 6), ""};
  }

  // A sign-in on one device ends the sign-ins of the same account on the others.
  void displaceOtherDevices(const std::string& userId, const std::string& deviceId) {
    // Read once, so all tokens displaced by one sign-in carry the same time.
    base::Date at = now();
    for (auto& t : tokens) {
      // E-mail access tokens are issued without a device and would otherwise differ from every
      // real one, so they are left out explicitly.
      if (t.kind == TokenKind::EmailAccess || t.userId != userId || t.deviceId == deviceId) continue;
      // Tokens that have already ended keep their first reason: an expired one goes on reporting
      // expiry, and an earlier displacement keeps its time.
      if (t.revoked || t.displacedAt || at >= t.expiresAt) continue;
      t.displacedAt = at;
    }
  }

  IdLogin signInAs(const IdProfile& profile, bool us, const std::string& app, const std::string& device) {
    auto [account, newUser] = accountFor(profile, us);
    // Sign-ins without a device id all count as the one device "unknown", so they do not displace
    // each other but do displace named devices.
    std::string deviceId = device.empty() ? "unknown" : device;
    if (mutexLogin) displaceOtherDevices(account.userId, deviceId);
    // The login token carries no app name; only app tokens are tied to one.
    IssuedToken login = issue(TokenKind::Login, account.userId, "", deviceId);
    IssuedToken appToken = issue(TokenKind::App, account.userId, app, deviceId);
    return IdLogin{account, newUser, login, appToken};
  }

  // Expects key in lower case, as stored in emails. The checks stop at the first failure, so a
  // request with several faults reports the earliest in this order. Password length runs from 8 to
  // 60 and name length from 1 to 30, both inclusive.
  std::optional<SignUpRefusal> checkSignUp(const std::string& key, const std::string& name, const std::string& password,
                                           const std::string& region, const std::string& subscriptions) const {
    if (!plausibleEmail(key)) return SignUpRefusal::UnavailableEmail;
    if (emails.count(key)) return SignUpRefusal::EmailTaken;
    size_t passwordLength = utf16Length(password);
    if (passwordLength < 8 || passwordLength > 60) return SignUpRefusal::InvalidPassword;
    size_t nameLength = utf16Length(name);
    if (nameLength < 1 || nameLength > 30) return SignUpRefusal::InvalidName;
    if (blank(subscriptions)) return SignUpRefusal::InvalidSubscriptions;
    if (!plausibleRegion(region)) return SignUpRefusal::InvalidRegion;
    return std::nullopt;
  }

  // Call checkSignUp first: an existing record under the same key would be overwritten. The
  // returned reference points into the map and stays valid while other addresses are added.
  EmailRecord& addEmail(const std::string& key, const std::string& name, const std::string& password,
                        const std::string& region) {
    EmailRecord record;
    record.account = EmailAccount{key, name, randomHex(16), region, false, 0, 0};
    record.salt = randomHex(16);
    // The salt goes in front of the password; passwordMatches and changePassword must build the
    // text in the same order or no password would match.
    record.passwordHash = sha256Hex(record.salt + password);
    return emails[key] = record;
  }

  // Null for an unknown address. The caller may change the record through the pointer while it
  // holds the lock.
  EmailRecord* emailRecord(const std::string& email) {
    auto it = emails.find(lower(email));
    return it == emails.end() ? nullptr : &it->second;
  }

  static bool passwordMatches(const EmailRecord& record, const std::string& password) {
    return sha256Hex(record.salt + password) == record.passwordHash;
  }
};

Accounts::Accounts(Clock now) : state_(std::make_unique<State>()) { state_->clock = std::move(now); }

Accounts::~Accounts() = default;

void Accounts::setClock(Clock now) {
  std::lock_guard lock(mutex_);
  state_->clock = std::move(now);
}

base::Date Accounts::now() const {
  std::lock_guard lock(mutex_);
  return state_->now();
}

// Applies to tokens issued from now on; those already issued keep their expiry.
void Accounts::setLifetime(TokenKind kind, std::int64_t seconds) {
  std::lock_guard lock(mutex_);
  state_->lifetimes[kindIndex(kind)] = seconds;
}

std::int64_t Accounts::lifetime(TokenKind kind) const {
  std::lock_guard lock(mutex_);
  return state_->lifetimes[kindIndex(kind)];
}

void Accounts::setAppName(std::string appName) {
  std::lock_guard lock(mutex_);
  state_->appName = std::move(appName);
}

void Accounts::setEmailProviderName(std::string thirdName) {
  std::lock_guard lock(mutex_);
  state_->emailProviderName = std::move(thirdName);
}

// Switching this off stops further displacement but does not revive tokens already displaced.
void Accounts::setMutexLogin(bool on) {
  std::lock_guard lock(mutex_);
  state_->mutexLogin = on;
}

void Accounts::setRegistrationAge(std::int64_t seconds) {
  std::lock_guard lock(mutex_);
  // A negative age would date registrations in the future, so it is taken as 0.
  state_->registrationAge = std::max<std::int64_t>(seconds, 0);
}

// A second check for the same provider, in whatever case its name is written, replaces the first.
void Accounts::setProviderCheck(std::string thirdName, ProviderCheck check) {
  std::lock_guard lock(mutex_);
  state_->providerChecks[lower(thirdName)] = std::move(check);
}

IdOutcome<IdLogin> Accounts::signIn(const SignInRequest& request) {
  std::lock_guard lock(mutex_);
  State& s = *state_;
  if (auto bad = s.checkAppName(request.appName)) return *bad;
  auto profile = s.resolve(request);
  if (auto* refused = std::get_if<IdRefusal>(&profile)) return *refused;
  const IdProfile& who = std::get<IdProfile>(profile);
  // The us region follows from the e-mail provider or from any region sent at all, whatever its
  // value. It matters only when the sign-in creates the account.
  bool us = s.isEmailProvider(who.thirdName) || !request.userRegion.empty();
  return s.signInAs(who, us, request.appName, request.deviceId);
}

// Resolves a credential without creating an account or issuing tokens. The "st_" text it returns
// stands for the resolved user and can be given to signIn as the credential, under the same
// provider name.
IdOutcome<SearchResult> Accounts::search(const SignInRequest& request) {
  std::lock_guard lock(mutex_);
  State& s = *state_;
  if (auto bad = s.checkAppName(request.appName)) return *bad;
  auto profile = s.resolve(request);
  if (auto* refused = std::get_if<IdRefusal>(&profile)) return *refused;
  const IdProfile& who = std::get<IdProfile>(profile);
  std::string token = "st_" + randomHex(16);
  s.converted[token] = who;
  return SearchResult{token, who.thirdId};
}

// Trades a live login token for a new pair on the same device. The old token is revoked only after
// all checks have passed, so a refused call leaves it usable.
IdOutcome<IdLogin> Accounts::reLogin(const std::string& loginToken, const std::string& appName) {
  std::lock_guard lock(mutex_);
  State& s = *state_;
  if (auto bad = s.checkAppName(appName)) return *bad;
  auto at = s.live(loginToken, TokenKind::Login);
  if (auto* refused = std::get_if<IdRefusal>(&at)) return *refused;
  IssuedToken& old = s.tokens[std::get<size_t>(at)];
  const IdAccount* account = s.accountById(old.userId);
  if (!account) return refusal(kIdInvalidLoginToken, "account of login_token is gone");
  old.revoked = true;
  // Copied because the first issue may move the tokens and leave old dangling, while the second
  // issue still needs both values.
  std::string userId = old.userId, deviceId = old.deviceId;
  IssuedToken login = s.issue(TokenKind::Login, userId, "", deviceId);
  IssuedToken app = s.issue(TokenKind::App, userId, appName, deviceId);
  return IdLogin{*account, false, login, app};
}

// Replaces only the login token: app tokens issued earlier stay as they are, and no app name is
// asked for.
IdOutcome<IssuedToken> Accounts::renewLoginToken(const std::string& loginToken) {
  std::lock_guard lock(mutex_);
  State& s = *state_;
  auto at = s.live(loginToken, TokenKind::Login);
  if (auto* refused = std::get_if<IdRefusal>(&at)) return *refused;
  IssuedToken& old = s.tokens[std::get<size_t>(at)];
  old.revoked = true;
  std::string userId = old.userId, deviceId = old.deviceId;
  return s.issue(TokenKind::Login, userId, "", deviceId);
}

// The login token stays valid, so it can fetch further app tokens until it ends.
IdOutcome<IssuedToken> Accounts::issueAppToken(const std::string& loginToken, const std::string& appName) {
  std::lock_guard lock(mutex_);
  State& s = *state_;
  if (auto bad = s.checkAppName(appName)) return *bad;
  auto at = s.live(loginToken, TokenKind::Login);
  if (auto* refused = std::get_if<IdRefusal>(&at)) return *refused;
  std::string userId = s.tokens[std::get<size_t>(at)].userId;
  std::string deviceId = s.tokens[std::get<size_t>(at)].deviceId;
  return s.issue(TokenKind::App, userId, appName, deviceId);
}

IdOutcome<IdAccount> Accounts::verifyAppToken(const std::string& appToken, const std::string& appName) {
  std::lock_guard lock(mutex_);
  State& s = *state_;
  if (auto bad = s.checkAppName(appName)) return *bad;
  auto at = s.live(appToken, TokenKind::App);
  if (auto* refused = std::get_if<IdRefusal>(&at)) return *refused;
  const IdAccount* account = s.accountById(s.tokens[std::get<size_t>(at)].userId);
  if (!account) return refusal(kIdInvalidAppToken, "account of app_token is gone");
  return *account;
}

// The same check as verifyAppToken for callers that have no app name to present.
IdOutcome<IdAccount> Accounts::checkAppToken(const std::string& appToken) const {
  std::lock_guard lock(mutex_);
  const State& s = *state_;
  auto at = s.live(appToken, TokenKind::App);
  if (auto* refused = std::get_if<IdRefusal>(&at)) return *refused;
  const IdAccount* account = s.accountById(s.tokens[std::get<size_t>(at)].userId);
  if (!account) return refusal(kIdInvalidAppToken, "account of app_token is gone");
  return *account;
}

std::optional<IdRefusal> Accounts::logout(const std::string& loginToken) {
  std::lock_guard lock(mutex_);
  State& s = *state_;
  auto at = s.live(loginToken, TokenKind::Login);
  if (auto* refused = std::get_if<IdRefusal>(&at)) return *refused;
  IssuedToken& login = s.tokens[std::get<size_t>(at)];
  login.revoked = true;
  // Ends the app tokens of this user on this device, for all app names; sessions on other devices
  // go on.
  for (auto& t : s.tokens) {
    if (t.kind == TokenKind::App && t.userId == login.userId && t.deviceId == login.deviceId) t.revoked = true;
  }
  return std::nullopt;
}

std::variant<IssuedToken, SignUpRefusal> Accounts::registerEmail(const std::string& email, const std::string& name,
                                                                 const std::string& password, const std::string& region,
                                                                 const std::string& subscriptions) {
  std::lock_guard lock(mutex_);
  State& s = *state_;
  std::string key = lower(email);
  // The subscriptions are only checked for not being blank; they are not stored.
  if (auto refused = s.checkSignUp(key, name, password, region, subscriptions)) return *refused;
  auto& record = s.addEmail(key, name, password, region);
  return s.issue(TokenKind::EmailAccess, record.account.sub, "", "");
}

std::optional<IssuedToken> Accounts::signInEmail(const std::string& email, const std::string& password) {
  std::lock_guard lock(mutex_);
  State& s = *state_;
  auto* record = s.emailRecord(email);
  // An unknown address and a wrong password give the same empty result.
  if (!record || !State::passwordMatches(*record, password)) return std::nullopt;
  return s.issue(TokenKind::EmailAccess, record->account.sub, "", "");
}

std::optional<EmailAccount> Accounts::emailAccount(const std::string& email) const {
  std::lock_guard lock(mutex_);
  auto it = state_->emails.find(lower(email));
  if (it == state_->emails.end()) return std::nullopt;
  return it->second.account;
}

bool Accounts::resendConfirmation(const std::string& email) {
  std::lock_guard lock(mutex_);
  auto* record = state_->emailRecord(email);
  if (!record) return false;
  // No mail is sent from here; the count is what can be observed through emailAccount.
  ++record->account.confirmationMails;
  return true;
}

// The old password is checked before the new one is looked at, so a request wrong in both reports
// WrongPassword. The new one follows the same limits of 8 to 60 units as sign-up, and the record
// keeps its salt.
PasswordChange Accounts::changePassword(const std::string& email, const std::string& oldPassword,
                                        const std::string& newPassword, const std::string& repeated) {
  std::lock_guard lock(mutex_);
  auto* record = state_->emailRecord(email);
  if (!record) return PasswordChange::UnknownAccount;
  if (!State::passwordMatches(*record, oldPassword)) return PasswordChange::WrongPassword;
  size_t length = utf16Length(newPassword);
  if (length < 8 || length > 60 || newPassword != repeated) return PasswordChange::InvalidNewPassword;
  record->passwordHash = sha256Hex(record->salt + newPassword);
  return PasswordChange::Changed;
}

// Only counts the request; the password stays as it is.
bool Accounts::requestPasswordReset(const std::string& email) {
  std::lock_guard lock(mutex_);
  auto* record = state_->emailRecord(email);
  if (!record) return false;
  ++record->account.passwordResetMails;
  return true;
}

// Creates an account directly, under the same rules as registerEmail but without issuing a token.
// The fixed region and subscription satisfy checkSignUp, so only address, password and name can be
// refused; the refusal's number becomes the error code.
base::Result<EmailAccount> Accounts::createEmailAccount(const std::string& email, const std::string& name,
                                                        const std::string& password, bool confirmed) {
  std::lock_guard lock(mutex_);
  State& s = *state_;
  std::string key = lower(email);
  if (auto refused = s.checkSignUp(key, name, password, "us-west-2", "marketing")) {
    return base::Error{kEmailErrorDomain, static_cast<long>(*refused),
                       "sign-up of " + email + " refused with code " + std::to_string(static_cast<int>(*refused))};
  }
  auto& record = s.addEmail(key, name, password, "us-west-2");
  record.account.confirmed = confirmed;
  return record.account;
}

bool Accounts::confirmEmail(const std::string& email) {
  std::lock_guard lock(mutex_);
  auto* record = state_->emailRecord(email);
  if (!record) return false;
  record->account.confirmed = true;
  return true;
}

// Signs a profile in without a credential or a check of the app name. An empty appName falls back
// to the configured one, then to "devcloud". Mutual displacement applies as in signIn.
IdLogin Accounts::createIdSession(const IdProfile& profile, const std::string& deviceId, const std::string& appName) {
  std::lock_guard lock(mutex_);
  State& s = *state_;
  std::string app = appName.empty() ? (s.appName.empty() ? "devcloud" : s.appName) : appName;
  return s.signInAs(profile, s.isEmailProvider(profile.thirdName), app, deviceId);
}

std::vector<IdAccount> Accounts::idAccounts() const {
  std::lock_guard lock(mutex_);
  return state_->idAccounts;
}

// A copy in issue order, including revoked, displaced and expired tokens.
std::vector<IssuedToken> Accounts::issuedTokens() const {
  std::lock_guard lock(mutex_);
  return state_->tokens;
}

std::optional<IssuedToken> Accounts::lastIssuedToken(TokenKind kind) const {
  std::lock_guard lock(mutex_);
  const auto& tokens = state_->tokens;
  // Tokens stand in issue order, so searching from the back finds the newest; it may already have
  // ended.
  auto it = std::find_if(tokens.rbegin(), tokens.rend(), [&](const IssuedToken& t) { return t.kind == kind; });
  if (it == tokens.rend()) return std::nullopt;
  return *it;
}

void Accounts::expireTokens(TokenKind kind) {
  std::lock_guard lock(mutex_);
  base::Date now = state_->now();
  for (auto& t : state_->tokens) {
    // Only shortens: tokens that ran out earlier keep their real time of expiry.
    if (t.kind == kind && t.expiresAt > now) t.expiresAt = now;
  }
}

// False only if the token was never issued; one that has already ended still gives true, and its
// expiry never moves later.
bool Accounts::expireToken(std::string_view token) {
  std::lock_guard lock(mutex_);
  auto at = state_->find(std::string(token));
  if (!at) return false;
  IssuedToken& t = state_->tokens[*at];
  t.expiresAt = std::min(t.expiresAt, state_->now());
  return true;
}

}  // namespace devcloud
