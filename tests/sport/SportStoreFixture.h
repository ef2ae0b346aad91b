#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/objectstore/PersistentStore.h"
#include "sport/KVSportModel.h"
#include "sport/KVSportPersistenceStack.h"
#include "support/TestSupport.h"

namespace sporttest {

// Fails the chosen fetch or save of the run store file (counted from 1 after
// the stack is set up); the others go through.
class FaultyRunStore : public platform::objectstore::ForwardingPersistentStore {
 public:
  using ForwardingPersistentStore::ForwardingPersistentStore;
  base::Result<std::vector<platform::objectstore::StoreRow>> fetch(
      const platform::objectstore::StoreFetch& fetch) override {
    ++fetches;
    if (failAllFetches || fetches == failFetch) return base::Error{"FaultyRunStore", 1, "fetch refused"};
    return ForwardingPersistentStore::fetch(fetch);
  }
  base::Status save(const std::vector<platform::objectstore::StoreChange>& changes) override {
    lastChanges = changes;
    if (++saves == failSave) return base::Error{"FaultyRunStore", 2, "save refused"};
    return ForwardingPersistentStore::save(changes);
  }
  int fetches = 0, saves = 0, failFetch = -1, failSave = -1;
  bool failAllFetches = false;
  std::vector<platform::objectstore::StoreChange> lastChanges;  // of the last save asked for
};

// A temp home with a signed-in user's folder and the run store opened there
// through the shared stack, whose file goes through a FaultyRunStore. The
// console is captured: store faults are read from it.
class SportStoreTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    console.emplace(platform::Console::capture());
    userDirectory = home() + "/Documents/10001";
    std::filesystem::create_directories(userDirectory);
    stack()->setStoreWrapperForTesting([this](std::shared_ptr<platform::objectstore::PersistentStore> file) {
      faulty = std::make_shared<FaultyRunStore>(std::move(file));
      return faulty;
    });
    openStore();
  }

  void TearDown() override {
    platform::runUntilIdle();
    console.reset();
    TempHome::TearDown();
  }

  void openStore(const std::string& directory = "") {
    stack()->setupStoreDirectoryURLFileNameModelURL(directory.empty() ? userDirectory : directory, "KVSportModel",
                                                    KVSportModel::bundleModelURL());
  }

  static std::shared_ptr<KVSportPersistenceStack> stack() { return KVSportPersistenceStack::sharedInstance(); }
  std::string storeFile() const { return userDirectory + "/KVSportModel"; }

  // Lets every queued store operation and save run, the file write included.
  static void settle() { platform::runUntilIdle(); }

  bool logged(const std::string& text) const { return console->text().find(text) != std::string::npos; }

  // The rows of an entity in the file itself.
  std::vector<platform::objectstore::StoreRow> fileRows(const std::string& entity) const {
    auto store = platform::objectstore::SqlitePersistentStore::open(
        storeFile(), KVSportModel::modelWithVersion(KVSportModel::kCurrentVersion));
    EXPECT_TRUE(store.ok());
    if (!store.ok()) return {};
    platform::objectstore::StoreFetch fetch;
    fetch.entity = entity;
    auto rows = store.value()->fetch(fetch);
    return rows.ok() ? rows.value() : std::vector<platform::objectstore::StoreRow>{};
  }

  std::string userDirectory;
  std::shared_ptr<FaultyRunStore> faulty;
  std::optional<platform::ConsoleCapture> console;
};

}  // namespace sporttest
