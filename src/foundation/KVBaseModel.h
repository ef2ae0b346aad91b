#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "foundation/ModelDatabase.h"

// A handle on the per-user database that follows the signed-in user: it is
// opened on the current path on first use (bringing the file through the
// per-user schema history) and opened anew when the path changes (another
// user signed in). One lock guards the handle and its path.
class KVUserDatabaseHandle {
 public:
  // The handle on `path`; null when the file cannot be opened (logged at ERR).
  std::shared_ptr<foundation::ModelDatabase> handleForPath(const std::string& path);
  // Tests: forgets the handle.
  void reset();

 private:
  std::mutex mutex_;  // guards handle_ and path_
  std::shared_ptr<foundation::ModelDatabase> handle_;
  std::string path_;
};

// Base of most model classes: rows of "data.s3db" in the signed-in user's
// folder ("<documents>/<user id>/data.s3db"; directly in the documents
// folder while nobody is signed in). Every property is optional for the JSON
// mapper, so a reply that lacks keys leaves those properties unset.
class KVBaseModel : public foundation::DbObject {
 public:
  // The shared handle of every subclass that does not answer its own.
  static std::shared_ptr<foundation::ModelDatabase> getUsingDatabase();
  // The current user's database file.
  static std::string databasePath();
  static void resetForTesting();

  bool propertyIsOptional(const std::string& name) const override;
};
