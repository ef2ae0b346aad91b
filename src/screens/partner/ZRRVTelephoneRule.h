#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"

// A phone-number rule of one country: its dialling code ("ic", without "+"),
// the allowed lengths of a national number ("len"; none: any) and its
// allowed leading digits ("mc"; none: any). Lengths count UTF-16 units.
// Pure; any thread.
class ZRRVTelephoneRule {
 public:
  // The keys "cn", "iso", "ic", "len", "mc"; values that are not texts (or
  // lists of texts) are taken as absent.
  static ZRRVTelephoneRule initWithDic(const base::json& dic);
  // China: "86", eleven digits, starting 13, 14, 15 or 18.
  static ZRRVTelephoneRule initWithDefaultRule();

  const std::string& cn() const { return cn_; }
  const std::string& iso() const { return iso_; }
  const std::string& ic() const { return ic_; }
  const std::string& num_ic() const { return numIc_; }    // "00" and the code
  const std::string& plus_ic() const { return plusIc_; }  // "+" and the code

  // The national number: without a leading "+<code>" (else "00<code>"), then
  // without one leading "0".
  std::string formatPhoneNum(const std::string& number) const;
  bool matchIC(const std::string& number) const;
  bool matchLEN(const std::string& number) const;
  bool matchMC(const std::string& number) const;
  // The national number when it fits the rule: as it is for China (or a rule
  // without code), else "+<code>" before it; none when it does not fit.
  std::optional<std::string> matchAndReturn(const std::string& number) const;
  // Without blanks, carriage returns and line feeds.
  static std::string removeSpaceAndNewline(const std::string& text);
  // Whether the whole text matches one of the four mainland mobile patterns.
  static bool isMobileNumber(const std::string& text);

 private:
  std::string cn_, iso_, ic_, numIc_, plusIc_;
  std::optional<std::vector<std::string>> len_, mc_;
};
