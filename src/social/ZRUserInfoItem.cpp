/*
 * Maps the differently named keys of each platform's profile reply onto one set of fields. The
 * constructor takes over the reply, then one switch on the platform reads it through the JSON
 * helpers, and nothing changes the fields afterwards. A value that cannot be read falls back to an
 * empty string or the unknown gender instead of failing, so construction gives an item even for a
 * poor reply.
 */
#include "social/ZRUserInfoItem.h"

#include <initializer_list>
#include <optional>

#include "base/Format.h"
#include "social/ZRSocialHandlerProtocol.h"
#include "social/detail/JsonValues.h"

namespace {

using social::detail::integerValue;
using social::detail::member;
using social::detail::text;

// The first key holding a non-empty text.
std::string firstText(const base::json& object, std::initializer_list<const char*> keys) {
  // The order of the keys is the order of preference. With "figureurl_qq_2" empty and
  // "figureurl_qq_1" filled, the first is passed over and the second returned.
  for (const char* key : keys) {
    if (auto found = text(object, key); found && !found->empty()) return *found;
  }
  return {};
}

// WeChat: 1 male, 2 female; 0, another code or none is unknown.
uint64_t weChatGender(const base::json& reply) {
  std::optional<int64_t> sex = integerValue(reply, "sex");
  // An empty optional equals no number, so a missing "sex" fails both tests and ends as unknown.
  if (sex == 1) return ZRUserInfoItem::GenderMale;
  if (sex == 2) return ZRUserInfoItem::GenderFemale;
  return ZRUserInfoItem::GenderUnknown;
}

// QQ and Facebook name the female gender; any other text is male, none unknown.
uint64_t namedGender(const base::json& reply, const char* female) {
  std::optional<std::string> gender = text(reply, "gender");
  if (!gender) return ZRUserInfoItem::GenderUnknown;
  return *gender == female ? ZRUserInfoItem::GenderFemale : ZRUserInfoItem::GenderMale;
}

}  // namespace

std::shared_ptr<ZRUserInfoItem> ZRUserInfoItem::initWithPlatFormRawObject(uint64_t platform, base::json rawObject) {
  return std::make_shared<ZRUserInfoItem>(platform, std::move(rawObject));
}

ZRUserInfoItem::ZRUserInfoItem(uint64_t platform, base::json rawObject)
    : platform_(platform), rawObject_(std::move(rawObject)) {
  // Reads must go through the member: the parameter of nearly the same name has already been moved
  // from.
  const base::json& r = rawObject_;
  switch (platform) {
    case ZRSocialPlatformWeChat:
      nickName_ = text(r, "nickname").value_or("");
      genderType_ = weChatGender(r);
      avatarURL_ = text(r, "headimgurl").value_or("");
      break;
    case ZRSocialPlatformQQ:
      nickName_ = text(r, "nickname").value_or("");
      genderType_ = namedGender(r, "女");
      avatarURL_ = firstText(r, {"figureurl_qq_2", "figureurl_qq_1"});
      break;
    case ZRSocialPlatformWeibo: {
      nickName_ = text(r, "screen_name").value_or("");
      std::optional<std::string> gender = text(r, "gender");
      // A missing gender compares unequal to both letters, so it needs no check of its own.
      genderType_ = gender == "m" ? GenderMale : gender == "f" ? GenderFemale : GenderUnknown;
      avatarURL_ = firstText(r, {"avatar_hd", "avatar_large"});
      desString_ = text(r, "description").value_or("");
      break;
    }
    // No gender is read here, so genderType_ keeps its initial unknown.
    case ZRSocialPlatformRV:
      nickName_ = text(r, "delvanNick").value_or("");
      avatarURL_ = firstText(r, {"delvanIcon_orig", "delvanIcon_320", "delvanIcon"});
      break;
    case ZRSocialPlatformFacebook: {
      nickName_ = text(r, "name").value_or("");
      genderType_ = namedGender(r, "female");
      // The address lies two objects deep, and each level is checked before the next is read; a
      // reply without "picture" or "data" gives an empty address.
      const base::json* picture = member(r, "picture");
      const base::json* data = picture ? member(*picture, "data") : nullptr;
      avatarURL_ = data ? text(*data, "url").value_or("") : "";
      break;
    }
    default:
      break;
  }
}

std::string ZRUserInfoItem::description() const {
  // Replies may hold bytes that are not UTF-8: replaced, never thrown.
  return base::stringWithFormat("nickName:%@\ndesString:%@\nrawObject:%@", nickName_, desString_,
                                rawObject_.dump(-1, ' ', false, base::json::error_handler_t::replace));
}
