/*
 * Maps a notify type to its pair of result codes and scans the received notifications for the
 * first that carries either one.
 */
#include "ble/profile/BandResultCode.h"

#include <array>
#include <utility>

std::optional<BandNotifyCodes> BandResultCode::codesForNotifyType(std::string_view notifyType) {
  static constexpr std::array<std::pair<std::string_view, BandNotifyCodes>, 6> kTable{{
      {kParam, {8, 3}},
      {kPair, {10, 9}},
      {kAuth, {5, 6}},
      {kFmCheck, {12, 11}},
      {kFmUpdate, {2, 1}},
      {kPhoneCall, {25, 26}},
  }};
  for (const auto& [type, codes] : kTable) {
    if (type == notifyType) return codes;
  }
  return std::nullopt;
}

std::optional<bool> BandResultCode::judge(const std::vector<base::Bytes>& notifications, BandNotifyCodes codes) {
  for (const auto& value : notifications) {
    if (value.empty()) continue;
    // Arrival order decides: for "param", first bytes 7, 3, 8 give false.
    if (value[0] == codes.success) return true;
    if (value[0] == codes.failure) return false;
  }
  return std::nullopt;
}
