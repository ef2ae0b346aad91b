#include "social/ZRUserInfoItem.h"

#include <cmath>
#include <initializer_list>
#include <optional>

#include "base/Format.h"
#include "social/ZRSocialHandlerProtocol.h"

namespace {

const base::json* member(const base::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text(const base::json& object, const char* key) {
  const base::json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// The first key holding a non-empty text.
std::string firstText(const base::json& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (auto found = text(object, key); found && !found->empty()) return *found;
  }
  return {};
}

// A number, or the leading integer of a text ("1", " 2x"), as the platform's
// integer reading gives it; none for anything else.
std::optional<int64_t> integerValue(const base::json& object, const char* key) {
  const base::json* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  if (value->is_number_integer()) return value->get<int64_t>();
  if (value->is_number_float()) {
    const double d = value->get<double>();
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
    return static_cast<int64_t>(d);
  }
  if (!value->is_string()) return std::nullopt;
  const std::string& s = value->get_ref<const std::string&>();
  size_t i = s.find_first_not_of(" \t\n");
  if (i == std::string::npos) return std::nullopt;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  int64_t n = 0;
  bool digits = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    digits = true;
    if (n > 100000000000000000) return std::nullopt;  // far past any code
    n = n * 10 + (s[i] - '0');
  }
  if (!digits) return std::nullopt;
  return negative ? -n : n;
}

// WeChat: 1 male, 2 female; 0, another code or none is unknown.
uint64_t weChatGender(const base::json& reply) {
  std::optional<int64_t> sex = integerValue(reply, "sex");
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
      genderType_ = gender == "m" ? GenderMale : gender == "f" ? GenderFemale : GenderUnknown;
      avatarURL_ = firstText(r, {"avatar_hd", "avatar_large"});
      desString_ = text(r, "description").value_or("");
      break;
    }
    case ZRSocialPlatformRV:
      nickName_ = text(r, "delvanNick").value_or("");
      avatarURL_ = firstText(r, {"delvanIcon_orig", "delvanIcon_320", "delvanIcon"});
      break;
    case ZRSocialPlatformFacebook: {
      nickName_ = text(r, "name").value_or("");
      genderType_ = namedGender(r, "female");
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
