#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "foundation/KVBaseConfigUDStore.h"

// Whether the user has a watch bound: "hasBindedWatch" ("1" or "0") in the
// preference suite "<profile user id>/WatchInfoConfigStore". Any thread.
class KVWatchInfo : public KVBaseConfigUDStore {
 public:
  // Created once and loaded from the suite; a missing value or "(null)"
  // loads as "".
  static std::shared_ptr<KVWatchInfo> defaultWatchInfo();
  // A sign-in's reload: the shared flag read anew from the current user's
  // suite (fresh when there is none), so nothing of the last user stays.
  static void reloadFromFile();
  static void resetForTesting();

  std::string storeFileName() const override;
  // The suite of the signed-in profile's user id.
  platform::Preferences* getUserDefaults() const override;

  void load();
  // Sets "1" or "0" and writes it to the suite at once.
  void updateWatchHasBind(bool bound);
  bool hasBindedWatch() const;
  // "0" in memory only.
  void clear();

  std::string bindedWatch() const;

 private:
  mutable std::mutex mutex_;  // guards bindedWatch_
  std::string bindedWatch_;
};
