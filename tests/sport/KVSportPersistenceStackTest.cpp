/*
 * Exercises the shared persistence stack from set-up through saves, a change of user, stores that
 * cannot open and the migration of an older file. Changes climb from a private child to the main
 * context and then to the writer, whose save reaches the SQLite file. The tests leave changes at a
 * chosen level, save, call settle() so that the chain can finish, and then compare what is still
 * pending with the rows in the file.
 */
#include "sport/KVSportPersistenceStack.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <fstream>
#include <sstream>

#include "SportStoreFixture.h"
#include "platform/objectstore/ObjectContext.h"
#include "sport/KVSportTrackStore.h"

namespace sporttest {
namespace {

using platform::objectstore::ConcurrencyType;

// Inserts on the context's own queue and waits, so the point is pending when this returns. Nothing
// is saved here: the caller chooses which level holds the change.
void insertPoint(const KVSportContextPtr& context, int64_t index) {
  context->performBlockAndWait(
      [&] { context->insertNewObjectForEntityForName("KVSportActivityTrack")->setValue("index", index); });
}

TEST_F(SportStoreTest, StackBuildsAWriterUnderTheMainContextAndChildrenUnderTheMain) {
  auto main = stack()->mainManagedObjectContext();
  auto writer = stack()->parentWriteContext();
  ASSERT_NE(main, nullptr);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(main->concurrencyType(), ConcurrencyType::MainQueue);
  EXPECT_EQ(writer->concurrencyType(), ConcurrencyType::PrivateQueue);
  EXPECT_EQ(main->parentContext(), writer);
  auto a = stack()->createPrivateManagedObjectContext();
  auto b = stack()->createPrivateManagedObjectContext();
  EXPECT_NE(a, b);
  EXPECT_EQ(a->concurrencyType(), ConcurrencyType::PrivateQueue);
  EXPECT_EQ(a->parentContext(), main);
  EXPECT_EQ(stack()->storeDirectoryURL(), userDirectory);
  EXPECT_EQ(stack()->storeURL(), userDirectory + "/KVSportModel");
}

TEST_F(SportStoreTest, SavingAChildCarriesItsChangesIntoTheFile) {
  auto child = stack()->createPrivateManagedObjectContext();
  insertPoint(child, 4);
  stack()->saveContext(child);
  settle();
  EXPECT_FALSE(child->hasChanges());
  EXPECT_FALSE(stack()->mainManagedObjectContext()->hasChanges());
  EXPECT_FALSE(stack()->parentWriteContext()->hasChanges());
  EXPECT_EQ(fileRows("KVSportActivityTrack").size(), 1u);
}

// The point is pending in the main context while the child is empty. The save has to stop at the
// child, or the point would reach the file as one row.
TEST_F(SportStoreTest, AChildWithoutChangesSavesNothingAboveIt) {
  insertPoint(stack()->mainManagedObjectContext(), 1);
  stack()->saveContext(stack()->createPrivateManagedObjectContext());
  settle();
  EXPECT_TRUE(stack()->mainManagedObjectContext()->hasChanges());
  EXPECT_TRUE(fileRows("KVSportActivityTrack").empty());
}

// The change sits in the writer, one level above the main context. Neither form of the call may go
// past an unchanged main context.
TEST_F(SportStoreTest, AMainContextWithoutChangesDoesNotSaveTheWriter) {
  insertPoint(stack()->parentWriteContext(), 1);
  stack()->saveContext();
  stack()->saveContext(nullptr);
  settle();
  EXPECT_TRUE(stack()->parentWriteContext()->hasChanges());
  EXPECT_TRUE(fileRows("KVSportActivityTrack").empty());
}

TEST_F(SportStoreTest, EachFailedLevelLogsItsLineAndKeepsItsChanges) {
  // Makes one save of the store fail. The main context has by then handed point 1 to the writer,
  // which is why the logged line names the writer.
  faulty->failSave = 1;
  insertPoint(stack()->mainManagedObjectContext(), 1);
  stack()->saveContext();
  settle();
  EXPECT_TRUE(logged("parentWriteContext Unresolved error in saving context! "));
  EXPECT_TRUE(fileRows("KVSportActivityTrack").empty());

  // The next save of the chain writes what the failed one kept.
  insertPoint(stack()->mainManagedObjectContext(), 2);
  // Only point 2 is new in the main context; point 1 still waits in the writer. They are written
  // together, which gives 2 rows rather than 1.
  stack()->saveContext();
  settle();
  EXPECT_EQ(fileRows("KVSportActivityTrack").size(), 2u);
}

// Runs without the fixture, as it needs a shared stack that has no main context yet. The whole log
// is compared, so saving the unchanged orphan must add no second line.
TEST(KVSportPersistenceStackUnset, SavingBeforeSetUpLogsAndSavesNothing) {
  auto console = platform::Console::capture();
  auto stack = KVSportPersistenceStack::sharedInstance();
  stack->saveContext();
  auto orphan = platform::objectstore::ObjectContext::create(ConcurrencyType::PrivateQueue);
  stack->saveContext(orphan);
  platform::runUntilIdle();
  EXPECT_EQ(console.lines(), std::vector<std::string>{"main context is NULL"});
  EXPECT_EQ(stack->mainManagedObjectContext(), nullptr);
  EXPECT_EQ(stack->createPrivateManagedObjectContext()->parentContext(), nullptr);
}

TEST_F(SportStoreTest, ASecondUserGetsNewContextsAndTheFirstUsersUnsavedChangesAreDropped) {
  // Holding the first context keeps its address in use, so a new context cannot be allocated there
  // and compare equal below.
  auto firstMain = stack()->mainManagedObjectContext();
  insertPoint(firstMain, 1);
  std::string second = home() + "/Documents/20002";
  std::filesystem::create_directories(second);
  openStore(second);
  EXPECT_NE(stack()->mainManagedObjectContext(), firstMain);
  EXPECT_FALSE(stack()->mainManagedObjectContext()->hasChanges());
  EXPECT_EQ(stack()->storeDirectoryURL(), second);
  stack()->saveContext();
  settle();
  EXPECT_TRUE(fileRows("KVSportActivityTrack").empty());
  EXPECT_TRUE(std::filesystem::exists(second + "/KVSportModel"));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST_F(SportStoreTest, AStoreThatCannotOpenIsLoggedAndEveryOperationFailsWithItsLine) {
  struct Case {
    const char* name;
    std::function<void(const std::string& file)> make;
  };
  std::vector<Case> cases = {
      {"damaged file",
       [](const std::string& file) { std::ofstream(file, std::ios::binary) << std::string(2048, 'k'); }},
      {"newer model",
       [](const std::string& file) {
         SQLite::Database db(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
         // The store's model version is kept in user_version, and 99 plays a version beyond the
         // current one. The file is otherwise a valid database, unlike the damaged one.
         db.exec("PRAGMA user_version=99");
       }},
      {"missing folder", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.emplace(platform::Console::capture());
    std::string folder = home() + "/Documents/" + c.name;
    if (c.make) {
      std::filesystem::create_directories(folder);
      c.make(folder + "/KVSportModel");
    }
    // Equal contents at the end show that neither the failed opening nor the insert wrote to the
    // file. With the folder missing, readFile gives an empty string both times.
    std::string before = readFile(folder + "/KVSportModel");
    openStore(folder);
    EXPECT_TRUE(logged("create persistentStoreCoordinator error："));
    KVSportTrackStore store;
    EXPECT_FALSE(store.summaryItemFetchByTrackIdSource(1, KVSportPhoneRunSource).has_value());
    EXPECT_TRUE(logged("查询KVSportTrackSummary error："));
    KVSportRunSummaryItem item;
    item.trackId = 5;
    store.insertSummaryItem(&item);
    settle();
    EXPECT_EQ(readFile(folder + "/KVSportModel"), before);
  }
}

TEST_F(SportStoreTest, AnOlderStoreFileIsMigratedAndKeepsItsRuns) {
  std::string folder = home() + "/Documents/older";
  std::filesystem::create_directories(folder);
  {
    // The inner scope ends this store's lifetime before openStore opens the same file.
    auto old =
        platform::objectstore::SqlitePersistentStore::open(folder + "/KVSportModel", KVSportModel::modelWithVersion(1));
    ASSERT_TRUE(old.ok());
    ASSERT_TRUE(old.value()
                    ->save({{platform::objectstore::StoreChange::Kind::Insert,
                             {"KVSportTrackSummary", 1},
                             {{"trackId", int64_t{500}},
                              {"source", std::string(KVSportPhoneRunSource)},
                              {"dis", int64_t{4200}},
                              {"maxalt", int64_t{33}}}}})
                    .ok());
  }
  openStore(folder);
  KVSportTrackStore store;
  auto kept = store.summaryItemFetchByTrackIdSource(500, KVSportPhoneRunSource);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->dis, 4200);
  EXPECT_EQ(kept->maxalt, 33);
  EXPECT_EQ(kept->minalt, 0);  // added by the migration, unset

  KVSportRunSummaryItem newer;
  newer.trackId = 600;
  newer.minalt = -12;
  newer.total_step = 5000;
  store.insertSummaryItem(&newer);
  settle();
  auto stored = store.summaryItemFetchByTrackIdSource(600, KVSportPhoneRunSource);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->minalt, -12);
  EXPECT_EQ(stored->total_step, 5000);
  SQLite::Database db(folder + "/KVSportModel", SQLite::OPEN_READONLY);
  EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), KVSportModel::kCurrentVersion);
}

// The last path part has to match as a whole: OtherKVSportModel.momd ends in the right text and is
// still refused, as is the right name without its extension.
TEST(KVSportModelTest, OnlyTheBundledModelResourceLoads) {
  EXPECT_NE(KVSportModel::modelWithURL(KVSportModel::bundleModelURL()), nullptr);
  EXPECT_NE(KVSportModel::modelWithURL("KVSportModel.momd"), nullptr);
  EXPECT_EQ(KVSportModel::modelWithURL("bundle/OtherKVSportModel.momd"), nullptr);
  EXPECT_EQ(KVSportModel::modelWithURL("bundle/KVSportModel"), nullptr);
  for (int version : {1, 2}) EXPECT_TRUE(KVSportModel::modelWithVersion(version)->validate().ok());
}

}  // namespace
}  // namespace sporttest
