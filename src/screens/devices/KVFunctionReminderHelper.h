#pragma once

#include <cstdint>
#include <string>

// The incoming-call reminder between the user's choice, the band store's
// text ("-1" off, decimal seconds on, "" never set) and the band's two bytes
// on its phone-call characteristic. Class-level operations, no state.
class KVFunctionReminderHelper {
 public:
  static constexpr int64_t kDefaultDelay = 3;

  // A delay of -1 (none chosen) is 3. Stores "%ld" of the delay (of -1 when
  // not enabled) and saves, on the calling thread; with the band connected,
  // writes the delay (0 when not enabled) on "queue.band". A delay chosen
  // while the band is not connected, or whose write fails, is marked pending
  // in the store so that the set-up after the next synchronisation writes
  // it; a confirmed write clears the mark.
  static void syncPhoneCallNotifyEnabledTime(bool enabled, int64_t time);
  // YES: records the energy event "1100001" and stores the text again (marked
  // for the next upload); NO: stores "-1". Saves.
  static void savePhoneCallProfile(bool confirmed);
  // Whether the band's value differs from the stored text's key. Blocks on
  // the band: call on "queue.band" (on the main thread the read fails, "0000").
  static bool isPhoneCallSettingNeedReWrite();
  // Waits up to 10 s for the band to confirm the setting (not on the main thread).
  static bool waitPhoneCallSubscribeNotify();

  // "%02x%02lx" of the enabled flag and the delay of a stored text
  // ("-1" -> "0000", "10" -> "010a", "" -> "0100").
  static std::string phoneCallNotifyKey(const std::string& stored);
  // The delay the reminder rows name: the stored one, 3 when none is stored
  // or it is 0 or less (off).
  static int64_t shownCallDelay();
  // The leading integer of a text, as the platform reads it: blanks skipped,
  // an optional sign, digits up to the first other character; 0 when none.
  static int64_t integerValue(const std::string& text);
};
