#pragma once

#include <memory>
#include <string>

#include "foundation/KVBaseConfigStore.h"

// Application-wide flags of the signed-in user, archived as "AppCommonInfo".
// Setters do not save; callers call saveToFile. Any thread.
class KVAppCommonInfo : public KVBaseConfigStore {
 public:
  // Loaded once per process from the current user's file.
  static std::shared_ptr<KVAppCommonInfo> defaultAppCommonInfo();
  // A sign-in's reload: the shared flags read anew from the current user's
  // file (fresh when there is none), so nothing of the last user stays.
  static void reloadFromFile();
  // Tests: the next defaultAppCommonInfo loads again.
  static void resetForTesting();

  static std::string storeFileName();
  std::string classStoreFileName() const override;

  // Empties the test host and clears the three archived flags; the two
  // run-time switches stay.
  void clear() override;
  void initWithCoder(const foundation::StoreCoder& coder) override;
  void encodeWithCoder(foundation::StoreCoder& coder) const override;

  void updateDebugTestHost(const std::string& host);
  // "" for no host; a host without a trailing "/" gets one, stored as well.
  std::string getDebugTestHost();
  void updateUploadIOSDeviceInfo(bool uploaded);
  void updateUploadBandInfo(bool uploaded);
  void updateFetchAllBandData(bool fetched);

  bool isUploadSuccessIOSDeviceInfo() const;
  void setUploadSuccessIOSDeviceInfo(bool value);
  bool isUploadSuccessBandInfo() const;
  void setUploadSuccessBandInfo(bool value);
  bool isFetchSuccessAllBandData() const;
  void setUploadSuccessAllBandData(bool value);
  // Set while the band stays connected during a run; firmware prompts wait.
  bool appSignForWithoutUpgradeFW() const;
  void setAppSignForWithoutUpgradeFW(bool value);
  // Bind debug alerts of the hidden settings; never archived.
  bool appDebugBindInfo() const;
  void setAppDebugBindInfo(bool value);
  std::string testhost() const;
  void setTesthost(const std::string& host);

 private:
  bool uploadSuccessIOSDeviceInfo_ = false;
  bool uploadSuccessBandInfo_ = false;
  bool uploadSuccessAllBandData_ = false;
  bool appSignForWithoutUpgradeFW_ = false;
  bool appDebugBindInfo_ = false;
  std::string testhost_;
};
