#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Date.h"
#include "base/Json.h"
#include "foundation/KVBaseConfigUDStore.h"

// The bound scale of the signed-in user, kept in the preference suite
// "<user id>/ScaleInfoConfigStore": whether a scale is bound, its MAC, device
// id, the phone's identifier of it, its firmware, the bind and last-sync
// dates and a few flags. Every setter writes its key at once (an empty text
// is saved, not skipped). Texts "(null)" and absent keys read as "".
//
// The shared record is the signed-in user's: when another user signs in
// within the run, the next defaultScaleInfo() loads that user's suite.
// Any thread: the record's lock guards its fields.
class KVScaleInfo : public KVBaseConfigUDStore {
 public:
  static std::shared_ptr<KVScaleInfo> defaultScaleInfo();
  static void resetForTesting();

  // A record of `userId`'s suite, loaded.
  explicit KVScaleInfo(std::string userId);

  std::string storeFileName() const override;
  platform::Preferences* getUserDefaults() const override;
  const std::string& userId() const { return userId_; }

  // Reads every field from the suite (absent values as documented).
  void load();
  void loadConfigStore();

  void updateScaleHasBind(bool bound);
  // Nothing leaves the stored text as it is.
  void updateScaleMacAddr(const std::optional<std::string>& mac);
  void updateScaleDeviceId(const std::optional<std::string>& deviceId);
  void updateBindScalePeripheralUUID(const std::optional<std::string>& identifier);
  void updateScaleFirmwareV(const std::optional<std::string>& firmware);
  // Nothing removes the key.
  void updateBindScaleDate(const std::optional<base::Date>& date);
  void updateLastSyncDate(const std::optional<base::Date>& date);
  void updateBabyModeSafeAlert(bool alert);
  // Also kept as "automerge" in the service configuration dictionary.
  void updateAutomerge(bool automerge);
  // The five single setters in order (a text given as nothing is left as it is).
  void updateScaleHasBindIfBindWithMacAddrDeviceIDPeripheralUUIDFirmwareV(bool bound,
                                                                          const std::optional<std::string>& mac,
                                                                          const std::optional<std::string>& deviceId,
                                                                          const std::optional<std::string>& identifier,
                                                                          const std::optional<std::string>& firmware);

  // The stored MAC; a 17-character colon form is given as its 12 digits.
  std::string getScaleMacAddr() const;
  std::string getScaleDeviceID() const;
  std::string getScalePeripheralUUID() const;
  std::string getScaleFirmwareVersion() const;
  bool hasBindedScaleBool() const;
  std::string hasBindedScale() const;
  std::optional<base::Date> getBindScaleDate() const;
  std::optional<base::Date> getLastSyncDate() const;
  bool getBabyModeSafeAlert() const;
  bool getAutomerge() const;
  std::string prettyScaleFirmwareVersion() const;
  // The colon form: of a stored 12-character MAC, else derived from the device id; "" when neither works.
  std::string prettyScaleMacAddr() const;

  // Memory only.
  void updateMermoryFWUpgradeFailedResult(bool failed);
  bool getMemoryFWUpgradeFailedResult() const;
  base::json getSysServiceDict() const;
  base::json getSysServiceConfigDict() const;
  void removeSysServiceDict();
  // Every field to its absent value, nothing saved.
  void clearMemoryData();

 private:
  void saveText(const char* key, const std::string& value);
  // Sets `field` (one of the texts below) and saves it; nothing changes nothing.
  void updateText(std::string& field, const char* key, const std::optional<std::string>& value);
  void saveDate(const char* key, const std::optional<base::Date>& date);

  const std::string userId_;
  mutable std::mutex mutex_;  // guards every field below
  std::string hasBindedScale_;
  std::string bindedScaleMACAddr_;
  std::string peripheralUUID_;
  std::string deviceId_;
  std::string firmwareV_;
  std::optional<base::Date> bindDate_;
  std::optional<base::Date> lastSyncDate_;
  bool babyModeSafeAlert_ = true;
  bool automerge_ = false;
  // The two dictionaries as compact JSON text, which keeps the JSON library out of this header.
  std::string updateSysServiceDict_ = "{}";
  std::string updateSysServiceConfigDict_ = "{}";
  bool memFwUpgradeFailed_ = false;
};
