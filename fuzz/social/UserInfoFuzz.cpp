// Feeds a platform number (the first byte) and a profile reply (the rest, as
// JSON) to the profile mapping and checks the item made of it: the reply kept
// whole, a gender of 0, 1 or 2 (0 where the reply names none), each text field
// empty or the text under one of the platform's keys, nothing filled for the
// platforms without a mapping, and a description that never throws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "social/ZRSocialHandlerProtocol.h"
#include "social/ZRUserInfoItem.h"
#include "support/FuzzCheck.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

// The field is empty or the text under one of the keys of `object`.
bool fromKeys(const std::string& field, const base::json& object, std::initializer_list<const char*> keys) {
  if (field.empty()) return true;
  if (!object.is_object()) return false;
  for (const char* key : keys) {
    auto it = object.find(key);
    if (it != object.end() && it->is_string() && it->get<std::string>() == field) return true;
  }
  return false;
}

bool has(const base::json& reply, const char* key) { return reply.is_object() && reply.contains(key); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // 0 to 9 in the low bits; the top bit reaches numbers no platform has.
  const uint64_t platform = (data[0] & 0x80) ? (uint64_t{data[0]} << 56) : uint64_t{data[0]} % 10;
  const base::json reply = base::parseJson(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  // Handlers map decoded replies only.
  if (reply.is_discarded()) return 0;
  const auto item = ZRUserInfoItem::initWithPlatFormRawObject(platform, reply);

  check(item->platform() == platform);
  check(item->rawObject() == reply);
  check(item->genderType() <= ZRUserInfoItem::GenderFemale);
  switch (platform) {
    case ZRSocialPlatformWeChat:
      check(fromKeys(item->nickName(), reply, {"nickname"}) && fromKeys(item->avatarURL(), reply, {"headimgurl"}));
      check(has(reply, "sex") || item->genderType() == 0);
      break;
    case ZRSocialPlatformQQ:
      check(fromKeys(item->nickName(), reply, {"nickname"}) &&
            fromKeys(item->avatarURL(), reply, {"figureurl_qq_2", "figureurl_qq_1"}));
      check(has(reply, "gender") || item->genderType() == 0);
      break;
    case ZRSocialPlatformWeibo:
      check(fromKeys(item->nickName(), reply, {"screen_name"}) &&
            fromKeys(item->avatarURL(), reply, {"avatar_hd", "avatar_large"}) &&
            fromKeys(item->desString(), reply, {"description"}));
      check(has(reply, "gender") || item->genderType() == 0);
      break;
    case ZRSocialPlatformRV:
      check(fromKeys(item->nickName(), reply, {"delvanNick"}) &&
            fromKeys(item->avatarURL(), reply, {"delvanIcon_orig", "delvanIcon_320", "delvanIcon"}));
      check(item->genderType() == 0);
      break;
    case ZRSocialPlatformFacebook: {
      check(fromKeys(item->nickName(), reply, {"name"}));
      const base::json* data = nullptr;
      if (has(reply, "picture") && reply.at("picture").is_object() && reply.at("picture").contains("data")) {
        data = &reply.at("picture").at("data");
      }
      check(item->avatarURL().empty() || (data != nullptr && fromKeys(item->avatarURL(), *data, {"url"})));
      check(has(reply, "gender") || item->genderType() == 0);
      break;
    }
    default:
      check(item->nickName().empty() && item->avatarURL().empty() && item->desString().empty() &&
            item->genderType() == 0);
  }
  check(item->description().rfind("nickName:" + item->nickName() + "\n", 0) == 0);
  return 0;
}
