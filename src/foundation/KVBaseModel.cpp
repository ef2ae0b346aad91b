/*
 * Hands out one process-wide handle on the signed-in user's database. getUsingDatabase works out
 * the path anew on each call, and handleForPath reuses the cached handle only while both that path
 * and the file's generation still match. Ownership is shared, so a handle a caller already holds
 * stays alive after the cache moves on to another file.
 */
#include "foundation/KVBaseModel.h"

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "foundation/DamagedDatabase.h"
#include "foundation/KVLogger.h"
#include "foundation/KVProductCommon.h"
#include "foundation/UserDatabaseSchema.h"

namespace {

KVUserDatabaseHandle& baseHandle() {
  static auto* handle = base::withResetHook(new KVUserDatabaseHandle, &KVBaseModel::resetForTesting);
  return *handle;
}

}  // namespace

std::shared_ptr<foundation::ModelDatabase> KVUserDatabaseHandle::handleForPath(const std::string& path) {
  // Held during the open as well, so a second thread asking for the same new path waits and then
  // finds the handle ready.
  std::lock_guard lock(mutex_);
  // A file moved aside as damaged since the open is not this path's any more.
  if (handle_ && path_ == path && handle_->generation() == foundation::databaseGeneration(path)) return handle_;
  base::Result<std::shared_ptr<foundation::ModelDatabase>> opened =
      foundation::ModelDatabase::open(path, foundation::userDatabaseMigrations());
  if (!opened.ok()) {
    // The old handle belongs to another user's file; it must not serve this one.
    handle_.reset();
    // With nothing cached, the next call tries the open again.
    path_.clear();
    KVERR(base::stringWithFormat("cannot open the database: %@", opened.error()));
    return nullptr;
  }
  handle_ = opened.value();
  path_ = path;
  return handle_;
}

void KVUserDatabaseHandle::reset() {
  std::lock_guard lock(mutex_);
  handle_.reset();
  path_.clear();
}

std::shared_ptr<foundation::ModelDatabase> KVBaseModel::getUsingDatabase() {
  return baseHandle().handleForPath(databasePath());
}

std::string KVBaseModel::databasePath() {
  return KVProductCommon::userHomePathWithFileName(foundation::kUserDatabaseFileName);
}

void KVBaseModel::resetForTesting() { baseHandle().reset(); }

bool KVBaseModel::propertyIsOptional(const std::string&) const { return true; }
