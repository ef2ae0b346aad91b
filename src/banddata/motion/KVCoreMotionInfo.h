#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"
#include "foundation/KVBaseConfigStore.h"

// The phone step source's store "CMCache": the first minute not yet fetched
// from the phone's step counter. Per user: the shared instance is the current
// user's archive, loaded again when another user becomes current, so a second
// user in the same run starts from their own minute. Any thread.
class KVCoreMotionInfo : public KVBaseConfigStore {
 public:
  static constexpr const char* kLastSyncTimeKey = "LASTSYNCTIME";

  static std::shared_ptr<KVCoreMotionInfo> defaultCMInfo();
  // A sign-in's reload: the shared store read anew from the current user's
  // file (fresh when there is none), so nothing of the last user stays.
  static void reloadFromFile();
  static void resetForTesting();

  static std::string storeFileName();
  std::string classStoreFileName() const override;
  // Nothing to forget: the minute stays with the user's archive.
  void clear() override;
  void initWithCoder(const foundation::StoreCoder& coder) override;
  void encodeWithCoder(foundation::StoreCoder& coder) const override;

  // The stored minute, or the start of today when none is stored.
  base::Date getLastSyncTime() const;
  // Sets the minute and saves the store at once; nothing for no date.
  void updateCMLastSyncTime(std::optional<base::Date> date);

 private:
  std::optional<base::Date> lastSyncTime_;  // guarded by storeMutex()
};
