/*
 * Checks phone numbers against the rule of one country and brings them into a common form.
 * initWithDic reads a rule from JSON; matchAndReturn strips the dialling prefix with
 * formatPhoneNum and lets matchLEN and matchMC judge what is left. isMobileNumber stands apart
 * from the rules and tests a text against fixed patterns through ICU.
 */
#include "screens/partner/ZRRVTelephoneRule.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

#include <nlohmann/json.hpp>

namespace {

// Each pattern takes exactly eleven digits starting with 1, such as "13812345678", so prefixes and
// blanks have to be removed beforehand.
constexpr const char* kMobilePatterns[] = {
    "^1(3[0-9]|5[0-35-9]|8[025-9])\\d{8}$",
    "^1(34[0-8]|(3[5-9]|5[017-9]|8[278])\\d)\\d{7}$",
    "^1(3[0-2]|5[256]|8[56])\\d{8}$",
    "^1((33|53|8[09])[0-9]|349)\\d{7}$",
};

std::string textOf(const base::json& dic, const char* key) {
  auto it = dic.find(key);
  return it != dic.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// No value and an empty list differ: without a list matchLEN and matchMC accept everything, while
// an empty one lets nothing pass. Entries that are not texts are dropped.
std::optional<std::vector<std::string>> textsOf(const base::json& dic, const char* key) {
  auto it = dic.find(key);
  if (it == dic.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> texts;
  for (const auto& entry : *it) {
    if (entry.is_string()) texts.push_back(entry.get<std::string>());
  }
  return texts;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool wholeMatch(const char* pattern, const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, parseError, status));
  if (U_FAILURE(status)) return false;
  // Has to outlive the matcher, which refers to this string and does not copy it.
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
  if (U_FAILURE(status) || !matcher) return false;
  const bool hit = matcher->matches(status);
  return U_SUCCESS(status) && hit;
}

}  // namespace

ZRRVTelephoneRule ZRRVTelephoneRule::initWithDic(const base::json& dic) {
  ZRRVTelephoneRule rule;
  if (!dic.is_object()) return rule;
  rule.cn_ = textOf(dic, "cn");
  rule.iso_ = textOf(dic, "iso");
  rule.ic_ = textOf(dic, "ic");
  rule.len_ = textsOf(dic, "len");
  rule.mc_ = textsOf(dic, "mc");
  rule.numIc_ = "00" + rule.ic_;
  rule.plusIc_ = "+" + rule.ic_;
  return rule;
}

ZRRVTelephoneRule ZRRVTelephoneRule::initWithDefaultRule() {
  return initWithDic({{"cn", "China"}, {"ic", "86"}, {"iso", "CN"}, {"len", {"11"}}, {"mc", {"13", "14", "15", "18"}}});
}

// With code "86", "+8613812345678" and "008613812345678" both become "13812345678". Only one
// prefix is removed, then at most one "0".
std::string ZRRVTelephoneRule::formatPhoneNum(const std::string& number) const {
  std::string national = number;
  if (startsWith(national, plusIc_)) {
    national.erase(0, plusIc_.size());
  } else if (startsWith(national, numIc_)) {
    national.erase(0, numIc_.size());
  }
  if (startsWith(national, "0")) national.erase(0, 1);
  return national;
}

bool ZRRVTelephoneRule::matchIC(const std::string& number) const {
  return startsWith(number, plusIc_) || startsWith(number, numIc_);
}

bool ZRRVTelephoneRule::matchLEN(const std::string& number) const {
  if (!len_) return true;
  const long length = icu::UnicodeString::fromUTF8(number).length();
  for (const std::string& allowed : *len_) {
    if (std::strtol(allowed.c_str(), nullptr, 10) == length) return true;
  }
  return false;
}

bool ZRRVTelephoneRule::matchMC(const std::string& number) const {
  if (!mc_) return true;
  for (const std::string& prefix : *mc_) {
    if (startsWith(number, prefix)) return true;
  }
  return false;
}

std::optional<std::string> ZRRVTelephoneRule::matchAndReturn(const std::string& number) const {
  const std::string national = formatPhoneNum(number);
  if (!matchLEN(national) || !matchMC(national)) return std::nullopt;
  // With code "1" and no lists, "0012025550123" is cut to "2025550123" and returned as
  // "+12025550123".
  if (!ic_.empty() && ic_ != "86") return plusIc_ + national;
  return national;
}

std::string ZRRVTelephoneRule::removeSpaceAndNewline(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

bool ZRRVTelephoneRule::isMobileNumber(const std::string& text) {
  for (const char* pattern : kMobilePatterns) {
    if (wholeMatch(pattern, text)) return true;
  }
  return false;
}
