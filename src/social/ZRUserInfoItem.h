#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Json.h"

// A platform's profile reply, normalised. Made once from the decoded reply
// and read-only after; the reply is kept as rawObject.
//
// Fields by platform (a field missing from the reply, or not of the expected
// kind, leaves the field empty, and the gender unknown):
//   1 WeChat    "nickname"; gender from "sex" (1 male, 2 female, else unknown);
//               "headimgurl"
//   2 QQ        "nickname"; gender from "gender" ("女" female, any other text
//               male, none unknown); "figureurl_qq_2", else "figureurl_qq_1"
//   3 Weibo     "screen_name"; "gender" "m" or "f"; "avatar_hd", else
//               "avatar_large"; "description"
//   4 partner   "delvanNick"; the first of "delvanIcon_orig",
//               "delvanIcon_320", "delvanIcon"
//   6 Facebook  "name"; "gender" ("female" female, any other text male, none
//               unknown); "url" of the "data" of "picture"
// "Else" takes the next key when a key holds no text or an empty one. Other
// platforms leave every field empty.
class ZRUserInfoItem {
 public:
  enum GenderType : uint64_t { GenderUnknown = 0, GenderMale = 1, GenderFemale = 2 };

  static std::shared_ptr<ZRUserInfoItem> initWithPlatFormRawObject(uint64_t platform, base::json rawObject);
  ZRUserInfoItem(uint64_t platform, base::json rawObject);

  uint64_t platform() const { return platform_; }
  const std::string& nickName() const { return nickName_; }
  const std::string& desString() const { return desString_; }
  uint64_t genderType() const { return genderType_; }
  const std::string& avatarURL() const { return avatarURL_; }
  const base::json& rawObject() const { return rawObject_; }

  // "nickName:%@\ndesString:%@\nrawObject:%@" (the reply as compact JSON).
  std::string description() const;

 private:
  uint64_t platform_;
  std::string nickName_;
  std::string desString_;
  uint64_t genderType_ = GenderUnknown;
  std::string avatarURL_;
  base::json rawObject_;
};
