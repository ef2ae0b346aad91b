/*
 * Stacks three levels of object contexts over one SQLite file: a private child saves into the main
 * context, that saves into the writer, and the writer saves into the store. Set-up must come
 * first, as it builds the main context and the writer. The asynchronous saves climb one level at a
 * time, each step queued after the one below succeeded, while saveContextAndWait does the same
 * climb blocking. Separately, a list of waiting writes is drained on the main thread to keep the
 * stores' writes in order. One mutex guards the set-up fields and another that list.
 */
#include "sport/KVSportPersistenceStack.h"

#include <vector>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/objectstore/ObjectContext.h"
#include "sport/KVSportModel.h"

using platform::objectstore::ConcurrencyType;
using platform::objectstore::ObjectContext;

namespace {

base::SharedInstance<KVSportPersistenceStack>& sharedStack() {
  static auto* instance = new base::SharedInstance<KVSportPersistenceStack>;
  return *instance;
}

// An empty directory gives the bare name, not a path at the root; "/a" and "/a/" with "b" both
// give "/a/b".
std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

void logSaveFault(const char* level, const base::Error& error) {
  platform::Console::write(
      base::stringWithFormat("%@ Unresolved error in saving context! %@, %@", level, error.toString(), error.message));
}

}  // namespace

std::shared_ptr<KVSportPersistenceStack> KVSportPersistenceStack::sharedInstance() { return sharedStack().get(); }

void KVSportPersistenceStack::setupStoreDirectoryURLFileNameModelURL(const std::string& directoryURL,
                                                                     const std::string& fileName,
                                                                     const std::string& modelURL) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    storeDirectoryURL_ = directoryURL;
    storeURL_ = joinPath(directoryURL, fileName);
    modelURL_ = modelURL;
  }
  // Called after the lock is released, because it takes mutex_ again and a std::mutex cannot be
  // locked twice by one thread.
  setupManagedObjectContext();
}

std::shared_ptr<const platform::objectstore::Model> KVSportPersistenceStack::managedObjectModel() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return KVSportModel::modelWithURL(modelURL_);
}

// Copies the settings under the lock, opens the store without it, then swaps in both new contexts
// under one lock. Getters are thus not held up by the file being opened, and the old contexts stay
// in place until the new pair is ready.
void KVSportPersistenceStack::setupManagedObjectContext() {
  auto model = managedObjectModel();
  std::string storeURL, modelURL;
  StoreWrapper wrapper;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    storeURL = storeURL_;
    modelURL = modelURL_;
    wrapper = wrapper_;
  }
  auto writer = ObjectContext::create(ConcurrencyType::PrivateQueue, "KVSportPersistenceStack.writer");
  writer->setModel(model);
  if (!model) {
    platform::Console::write(
        base::stringWithFormat("create persistentStoreCoordinator error：%@", "no object model at " + modelURL));
  } else {
    auto store = platform::objectstore::SqlitePersistentStore::open(storeURL, model);
    if (!store.ok()) {
      // The contexts still exist, without a store: every fetch through them
      // fails and is logged by its operation.
      platform::Console::write(
          base::stringWithFormat("create persistentStoreCoordinator error：%@", store.error().toString()));
    } else {
      std::shared_ptr<platform::objectstore::PersistentStore> opened = store.value();
      writer->setPersistentStoreCoordinator(wrapper ? wrapper(opened) : opened);
    }
  }
  auto main = ObjectContext::create(ConcurrencyType::MainQueue, "KVSportPersistenceStack.main");
  // The main context gets no store of its own; it reads and saves through the writer.
  main->setParentContext(writer);
  std::lock_guard<std::mutex> lock(mutex_);
  parentWriteContext_ = std::move(writer);
  mainManagedObjectContext_ = std::move(main);
}

KVSportContextPtr KVSportPersistenceStack::createPrivateManagedObjectContext() const {
  auto context = ObjectContext::create(ConcurrencyType::PrivateQueue, "KVSportPersistenceStack.private");
  // The parent is the main context of this moment, so a child made before a new set-up stays tied
  // to the old contexts.
  context->setParentContext(mainManagedObjectContext());
  return context;
}

void KVSportPersistenceStack::saveContext(const KVSportContextPtr& context) {
  if (!context || context->concurrencyType() == ConcurrencyType::MainQueue) {
    saveContext();
    return;
  }
  // No changes here: the levels above are not saved either.
  if (!context->hasChanges()) return;
  std::weak_ptr<KVSportPersistenceStack> weakSelf = weak_from_this();
  // The block owns the context, so a caller may drop its pointer at once. The stack is held
  // weakly: if it is gone by then, the changes stop at the parent context. After a failed save the
  // upper levels are not touched.
  context->performBlock([context, weakSelf] {
    auto status = context->save();
    if (!status.ok()) {
      logSaveFault("privateContext", status.error());
      return;
    }
    if (auto self = weakSelf.lock()) self->saveContext();
  });
}

void KVSportPersistenceStack::saveChildContextNow(const KVSportContextPtr& context) {
  if (!context || !context->hasChanges()) return;
  // Saved synchronously so the main context has the changes on return; the levels above follow
  // later on their own queues.
  auto status = context->save();
  if (!status.ok()) {
    logSaveFault("privateContext", status.error());
    return;
  }
  saveContext();
}

void KVSportPersistenceStack::saveContext() {
  KVSportContextPtr main = mainManagedObjectContext();
  KVSportContextPtr writer = parentWriteContext();
  if (!main) {
    platform::Console::write("main context is NULL");
    return;
  }
  if (!writer) {
    platform::Console::write("parent context is NULL");
    return;
  }
  // The contexts of this moment: a set-up for another user meanwhile must not
  // send this user's changes into the new file.
  main->performBlock([main, writer] {
    // With nothing new in the main context the writer is not saved either, so changes left in it
    // by an earlier failed save wait here until the main context changes again.
    if (!main->hasChanges()) return;
    auto status = main->save();
    if (!status.ok()) {
      logSaveFault("mainObjectContext", status.error());
      return;
    }
    // Queued from inside the main context's block because the writer receives the changes through
    // main->save(); saving it earlier would miss them.
    writer->performBlock([writer] {
      auto saved = writer->save();
      if (!saved.ok()) logSaveFault("parentWriteContext", saved.error());
    });
  });
}

// Goes from child to writer and stops at the first failure, returning that level's error. Unlike
// saveContext() it does not test hasChanges(), so the writer is saved even when the main context
// has nothing new.
base::Status KVSportPersistenceStack::saveContextAndWait(const KVSportContextPtr& context) {
  KVSportContextPtr main = mainManagedObjectContext();
  KVSportContextPtr writer = parentWriteContext();
  if (!main || !writer) return base::Error{"KVSportPersistenceStack", 1, "run store not set up"};
  std::vector<std::pair<const char*, KVSportContextPtr>> levels;
  // Passing null or the main context leaves two levels, so the main context is not listed twice.
  if (context && context != main) levels.emplace_back("privateContext", context);
  levels.emplace_back("mainObjectContext", main);
  levels.emplace_back("parentWriteContext", writer);
  for (const auto& [level, each] : levels) {
    base::Status status;
    // Plain names for the lambda to capture, since structured bindings cannot be captured before
    // C++20. Capturing by reference is fine as the call waits for the block.
    const char* name = level;
    const KVSportContextPtr& target = each;
    target->performBlockAndWait([&] {
      status = target->save();
      if (!status.ok()) logSaveFault(name, status.error());
    });
    if (!status.ok()) return status;
  }
  return {};
}

// Each write is taken off the list under the lock but run outside it, so a write may itself call
// performOrderedWrite without a deadlock. What it adds goes to the end and is run by this same
// loop. As a write is removed before it runs, a nested drain cannot run it twice.
void KVSportPersistenceStack::runWaitingWrites() {
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard<std::mutex> lock(writesMutex_);
      if (waitingWrites_.empty()) return;
      next = std::move(waitingWrites_.front());
      waitingWrites_.pop_front();
    }
    next();
  }
}

void KVSportPersistenceStack::performOrderedWrite(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(writesMutex_);
    // Listed before the turn is posted, so the turn cannot come too early to find it. With A, B
    // and C waiting, the first turn runs all three and the other two find the list empty.
    waitingWrites_.push_back(std::move(work));
  }
  // One turn per write given; a turn that finds the list emptied by an
  // earlier one (or by a waiting write) has nothing to do.
  std::weak_ptr<KVSportPersistenceStack> weakSelf = weak_from_this();
  platform::mainQueue().async([weakSelf] {
    if (auto self = weakSelf.lock()) self->runWaitingWrites();
  });
}

void KVSportPersistenceStack::performOrderedWriteAndWait(const std::function<void()>& work) {
  auto run = [&] {
    // Draining first keeps the order: writes given earlier may still be waiting for their turn,
    // and `work` must see their changes.
    runWaitingWrites();
    work();
  };
  // On the main thread it runs directly, since waiting there for the main queue would block the
  // thread that has to serve it.
  if (platform::isMainThread()) {
    run();
  } else {
    platform::mainQueue().sync(run);
  }
}

KVSportContextPtr KVSportPersistenceStack::mainManagedObjectContext() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mainManagedObjectContext_;
}

KVSportContextPtr KVSportPersistenceStack::parentWriteContext() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return parentWriteContext_;
}

std::string KVSportPersistenceStack::storeDirectoryURL() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return storeDirectoryURL_;
}

std::string KVSportPersistenceStack::storeURL() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return storeURL_;
}

void KVSportPersistenceStack::setStoreWrapperForTesting(StoreWrapper wrapper) {
  std::lock_guard<std::mutex> lock(mutex_);
  wrapper_ = std::move(wrapper);
}
