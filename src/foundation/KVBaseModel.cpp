#include "foundation/KVBaseModel.h"

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "foundation/KVProductCommon.h"
#include "foundation/UserDatabaseSchema.h"

namespace {

KVUserDatabaseHandle& baseHandle() {
  static auto* handle = new KVUserDatabaseHandle;
  return *handle;
}

}  // namespace

std::shared_ptr<platform::ModelDatabase> KVUserDatabaseHandle::handleForPath(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (handle_ && path_ == path) return handle_;
  base::Result<std::shared_ptr<platform::ModelDatabase>> opened = platform::ModelDatabase::open(path, foundation::userDatabaseMigrations());
  if (!opened.ok()) {
    // The old handle belongs to another user's file; it must not serve this one.
    handle_.reset();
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

std::shared_ptr<platform::ModelDatabase> KVBaseModel::getUsingDatabase() {
  return baseHandle().handleForPath(databasePath());
}

std::string KVBaseModel::databasePath() { return KVProductCommon::userHomePathWithFileName(foundation::kUserDatabaseFileName); }

void KVBaseModel::resetForTesting() { baseHandle().reset(); }

bool KVBaseModel::propertyIsOptional(const std::string&) const { return true; }
