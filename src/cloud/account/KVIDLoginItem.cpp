/*
 * Turns the JSON of a sign-in reply into three small items and renders them as text for the log.
 * KVIDLoginItem::initWithDict hands each section to the factory of the matching item and puts an
 * empty object in place of a missing section, so a partial reply still yields a full set of items.
 * The sections are not independent: a registration without a region takes it from the user id of
 * the token, so the token has to be parsed first.
 */
#include "cloud/account/KVIDLoginItem.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "cloud/account/detail/JsonValues.h"
#include "foundation/LogMask.h"

namespace {

using cloud::detail::member;
using cloud::detail::textValue;

// Gives -1 for anything but a hex digit; the decoder tests for that before it combines two digits.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Goes from lead byte to lead byte: each one tells how many continuation bytes (10xxxxxx) must
// follow, and a stray continuation byte in lead position fails. Empty text passes.
bool isUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    if (c < 0x80) {
      extra = 0;
    } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
      // C0 and C1 are kept out by the condition because they could only begin an overlong form of
      // an ASCII character.
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
    } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
      // F4 is the highest lead byte allowed, since Unicode ends at U+10FFFF.
      extra = 3;
    } else {
      return false;
    }
    // Must come before the loop, which reads up to text[i + extra]; a character cut off at the end
    // of the text fails here.
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

// Percent escapes decoded as UTF-8 ("+" stays); nothing when an escape is
// malformed or the bytes are not UTF-8.
std::optional<std::string> removingPercentEncoding(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must be present: "%4" at the end fails, while "%41" gives 4 * 16 + 1 = 65, the
    // letter A.
    if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) return std::nullopt;
    out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
    i += 2;
  }
  // Checked on the decoded bytes, because one character can be spread over several escapes, as in
  // "%C3%A9".
  if (!isUtf8(out)) return std::nullopt;
  return out;
}

std::string orNull(const std::optional<std::string>& text) { return text.value_or("(null)"); }

}  // namespace

std::shared_ptr<KVIDRegistItem> KVIDRegistItem::initWithDict(const base::json& dict) {
  auto item = std::make_shared<KVIDRegistItem>();
  item->newUser = cloud::detail::integerValue(member(dict, "is_new_user")) == 1;
  item->regist_date = textValue(member(dict, "regist_date")).value_or("");
  std::string region = textValue(member(dict, "region")).value_or("");
  // Without a text the region stays KVLoginRegionNone, the mark by which
  // KVIDLoginItem::initWithDict knows that it has to derive one.
  if (!region.empty()) {
    std::string lower = region;
    // tolower is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    item->region = lower == "cn" ? KVLoginRegionCN : KVLoginRegionUS;
  }
  return item;
}

std::string KVIDRegistItem::description() const {
  return base::stringWithFormat("\nnewUser:%@\n registDate:%@\n region:%@\n", newUser ? "YES" : "NO", regist_date,
                                region == KVLoginRegionCN ? "CN" : "US");
}

std::shared_ptr<KVIDUserInfoItem> KVIDUserInfoItem::initWithDict(const base::json& dict) {
  auto item = std::make_shared<KVIDUserInfoItem>();
  // The nickname stays unset both when it is missing and when it cannot be decoded; the raw text
  // is not kept.
  if (auto nickname = textValue(member(dict, "nickname"))) item->nickname = removingPercentEncoding(*nickname);
  item->avatarURL = textValue(member(dict, "icon"));
  item->thirdId = textValue(member(dict, "third_id"));
  return item;
}

std::string KVIDUserInfoItem::description() const {
  // Written to the log: the account's identifier at its provider stays out.
  return base::stringWithFormat("\nnickname:%@\navatarURL:%@\nthirdId:%@\n", orNull(nickname), orNull(avatarURL),
                                thirdId ? foundation::maskedIdentity(*thirdId) : orNull(thirdId));
}

std::shared_ptr<KVIDLoginItem> KVIDLoginItem::initWithDict(const base::json& dict) {
  static const base::json kEmpty = base::json::object();
  auto item = std::make_shared<KVIDLoginItem>();
  const base::json* tokenInfo = member(dict, "token_info");
  item->appTokenItem = KVIDAppTokenItem::initWithAppTokenDict(tokenInfo ? *tokenInfo : kEmpty);
  const base::json* registInfo = member(dict, "regist_info");
  item->registItem = KVIDRegistItem::initWithDict(registInfo ? *registInfo : kEmpty);
  // Reached only when the reply named no region. A user id of "1024" gives CN; "2048" or an empty
  // id gives US.
  if (item->registItem->region == KVLoginRegionNone) {
    std::string userId = item->appTokenItem->userid();
    item->registItem->region = !userId.empty() && userId.front() == '1' ? KVLoginRegionCN : KVLoginRegionUS;
  }
  const base::json* thirdInfo = member(dict, "thirdparty_info");
  item->userItem = KVIDUserInfoItem::initWithDict(thirdInfo ? *thirdInfo : kEmpty);
  return item;
}

// Needs all three items to be set, as initWithDict leaves them; a default-constructed
// KVIDLoginItem holds null pointers.
std::string KVIDLoginItem::description() const {
  return base::stringWithFormat("tokenInfo:%@\n registInfo:%@\n userInfo:%@", appTokenItem->description(),
                                registItem->description(), userItem->description());
}
