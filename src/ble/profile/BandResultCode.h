#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Bytes.h"
#include "ble/profile/GattFill.h"

// The one-byte codes the band sends on FF03: results a compare wait ends on,
// chosen by the task's notify type, and events that ask for a synchronisation.
struct BandResultCode {
  static constexpr uint8_t kGetUpEvent = 0x21;             // raises the get-up reminder
  static constexpr uint8_t kTenThousandStepsEvent = 0x22;  // raises the 10,000-steps reminder

  // The notify types and their codes.
  static constexpr std::string_view kParam = "param";        // 8 / 3
  static constexpr std::string_view kPair = "pair";          // 10 / 9: the user tapped the band
  static constexpr std::string_view kAuth = "auth";          // 5 / 6: the band holds this user
  static constexpr std::string_view kFmCheck = "fmcheck";    // 12 / 11: firmware information accepted
  static constexpr std::string_view kFmUpdate = "fmupdate";  // 2 / 1: image received and verified
  static constexpr std::string_view kPhoneCall = "phocall";  // 25 / 26: call reminder accepted

  // The codes of a notify type; none for a type the table does not hold.
  static std::optional<BandNotifyCodes> codesForNotifyType(std::string_view notifyType);

  // Judges the FF03 notifications that arrived since the slot was emptied,
  // oldest first: the first whose first byte is the success or the failure
  // code decides (true: success). None while no notification decides;
  // empty notifications and other codes are skipped.
  static std::optional<bool> judge(const std::vector<base::Bytes>& notifications, BandNotifyCodes codes);
};
