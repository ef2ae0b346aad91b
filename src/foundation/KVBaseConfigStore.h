#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "foundation/StoreCoder.h"

// Base of the per-user configuration objects. Each subclass is archived to
// one file, "<documents>/<user id>/UserConfig/<storeFileName>", where the user
// id is the one under "TARLIN_USERINFO_SAVE_STR" in the standard preferences
// at the time of the call (so paths follow whoever is signed in).
//
// A subclass:
//  - declares `static std::string storeFileName()` and overrides
//    classStoreFileName() to answer it;
//  - overrides clear(), and initWithCoder/encodeWithCoder calling the base's
//    first, then reading or writing its own fields under its own keys;
//  - guards its fields with storeMutex(); encodeWithCoder runs with it held.
//
// Failure policy: a save without the user's configuration folder writes
// nothing (the normal state before sign-in); a file that cannot be read or
// decoded is moved aside (kept as "<file>.corrupt-<n>") and a fresh object
// is used, so a damaged file is never overwritten unseen nor deleted.
class KVBaseConfigStore {
 public:
  KVBaseConfigStore();
  virtual ~KVBaseConfigStore();
  KVBaseConfigStore(const KVBaseConfigStore&) = delete;
  KVBaseConfigStore& operator=(const KVBaseConfigStore&) = delete;

  // The base names no file.
  static std::string storeFileName();
  // The storeFileName of the object's own class.
  virtual std::string classStoreFileName() const;

  // The text under "TARLIN_USERINFO_SAVE_STR", or "".
  static std::string getAppUserId();
  // Whether the current user's configuration folder exists and is a folder.
  static bool hasUserIDDir();
  // "<documents>/<user id>/UserConfig/".
  static std::string getDirPath();
  // "<documents>/<user id>/UserConfig/<fileName>".
  static std::string getFilePath(const std::string& fileName);

  // The archived object of class T, or a fresh T when no file exists or the
  // file cannot be decoded (then moved aside).
  template <typename T>
  static std::shared_ptr<T> loadFromFile() {
    auto store = std::make_shared<T>();
    store->loadFromPath(getFilePath(T::storeFileName()));
    return store;
  }

  // Archives the object to its file, replacing it. False without the user's
  // configuration folder, or when the file cannot be written.
  bool saveToFile();
  // Deletes the file; with no file there it logs the path error and answers true.
  bool destoryFile();
  virtual void clear();
  // clear, then saveToFile; when the save fails, destoryFile.
  void clearAndDestoryFile();

  virtual void initWithCoder(const foundation::StoreCoder& coder);
  virtual void encodeWithCoder(foundation::StoreCoder& coder) const;

 protected:
  std::recursive_mutex& storeMutex() const { return mutex_; }

 private:
  void loadFromPath(const std::string& path);

  mutable std::recursive_mutex mutex_;  // guards the subclass's fields
};
