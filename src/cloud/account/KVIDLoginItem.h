#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"
#include "cloud/account/KVIDAppTokenItem.h"

// The login region of an account.
enum KVLoginRegion : uint64_t {
  KVLoginRegionNone = 0,
  KVLoginRegionCN = 1,
  KVLoginRegionUS = 2,
};

// The "regist_info" of a sign-in reply.
class KVIDRegistItem {
 public:
  // "is_new_user" (1: new), "regist_date", "region" ("cn" in any case: 1,
  // other text: 2, absent or empty: 0).
  static std::shared_ptr<KVIDRegistItem> initWithDict(const base::json& dict);
  std::string description() const;

  bool newUser = false;
  std::string regist_date;
  uint64_t region = KVLoginRegionNone;
};

// The "thirdparty_info" of a sign-in reply: who the account is at its provider.
class KVIDUserInfoItem {
 public:
  // "nickname" (percent escapes decoded as UTF-8), "icon", "third_id".
  static std::shared_ptr<KVIDUserInfoItem> initWithDict(const base::json& dict);
  std::string description() const;

  std::optional<std::string> nickname;
  std::optional<std::string> avatarURL;
  std::optional<std::string> thirdId;
};

// A sign-in reply: the app token, the registration and the provider's user.
class KVIDLoginItem {
 public:
  // "token_info", "regist_info" (a region of 0 follows from the user id: "1..."
  // gives 1, anything else 2) and "thirdparty_info".
  static std::shared_ptr<KVIDLoginItem> initWithDict(const base::json& dict);
  std::string description() const;

  KVIDAppTokenItemPtr appTokenItem;
  std::shared_ptr<KVIDUserInfoItem> userItem;
  std::shared_ptr<KVIDRegistItem> registItem;
};

using KVIDLoginItemPtr = std::shared_ptr<KVIDLoginItem>;
