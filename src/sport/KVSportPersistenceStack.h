#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/Result.h"

namespace platform::objectstore {
class Model;
class ObjectContext;
class PersistentStore;
}  // namespace platform::objectstore

using KVSportContextPtr = std::shared_ptr<platform::objectstore::ObjectContext>;

// The one stack under the per-user run store: a private-queue writer that
// alone writes the file, the main-queue context every store works through,
// and throw-away private children of the main context.
//
// Store faults (a store that could not be opened, a failed save at any
// level) are logged to the console and the operation gives up; nothing is
// retried. A failed save leaves its changes in the context that failed, so a
// later save can still write them.
//
// Threads: any thread may call; the saves run on the contexts' own queues and
// are never awaited.
class KVSportPersistenceStack : public std::enable_shared_from_this<KVSportPersistenceStack> {
 public:
  // Made on first use; the test main forgets it after every test.
  static std::shared_ptr<KVSportPersistenceStack> sharedInstance();

  // Remembers the folder, the store file (folder + name) and the model, and
  // builds new contexts on them; a second call (another user) replaces the
  // contexts, dropping what they had not saved.
  void setupStoreDirectoryURLFileNameModelURL(const std::string& directoryURL, const std::string& fileName,
                                              const std::string& modelURL);
  // A new model object from the model URL (none for an unknown URL).
  std::shared_ptr<const platform::objectstore::Model> managedObjectModel() const;
  // A new private child of the main context; the caller owns it.
  KVSportContextPtr createPrivateManagedObjectContext() const;
  // Saves the context on its own queue, then the main context and the writer
  // (see the source for the rules of each level).
  void saveContext(const KVSportContextPtr& context);
  // Saves the main context, then the writer.
  void saveContext();
  // Saves a private child into the main context now, on the calling thread
  // (inside a perform of the child), then the main context and the writer as
  // saveContext() does: the writes after it read its changes.
  void saveChildContextNow(const KVSportContextPtr& context);
  // Saves a private child, the main context and the writer, each on its own
  // queue, and returns once the changes are in the file or a level failed
  // (logged as saveContext does). Not on the main thread: the main context
  // may be busy there.
  base::Status saveContextAndWait(const KVSportContextPtr& context);

  // The stores' writes, in the order they are given from any thread: each
  // runs on the main queue after every write given before it. The first form
  // returns at once (the write runs on a later turn of the main queue, before
  // anything posted there after it); the second runs the writes still waiting,
  // then `work`, and returns after it: at once on the main thread, else by
  // waiting for the main queue. A write that changes a private child saves it
  // into the main context before it returns, so later writes read its changes.
  void performOrderedWrite(std::function<void()> work);
  void performOrderedWriteAndWait(const std::function<void()>& work);

  KVSportContextPtr mainManagedObjectContext() const;
  KVSportContextPtr parentWriteContext() const;
  std::string storeDirectoryURL() const;
  std::string storeURL() const;

  // Tests: wraps the opened store (e.g. in a forwarding store that fails the
  // Nth fetch or save) at the next set-up.
  using StoreWrapper = std::function<std::shared_ptr<platform::objectstore::PersistentStore>(
      std::shared_ptr<platform::objectstore::PersistentStore>)>;
  void setStoreWrapperForTesting(StoreWrapper wrapper);

 private:
  void setupManagedObjectContext();
  // Main thread: runs the waiting writes in order, those given meanwhile too.
  void runWaitingWrites();

  mutable std::mutex mutex_;  // guards the fields up to wrapper_
  std::string storeDirectoryURL_;
  std::string storeURL_;
  std::string modelURL_;
  KVSportContextPtr mainManagedObjectContext_;
  KVSportContextPtr parentWriteContext_;
  StoreWrapper wrapper_;

  std::mutex writesMutex_;  // guards waitingWrites_
  std::deque<std::function<void()>> waitingWrites_;
};
