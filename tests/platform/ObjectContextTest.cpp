#include "platform/objectstore/ObjectContext.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ObjectStoreFixture.h"
#include "platform/Dispatch.h"
#include "platform/objectstore/FetchedResultsController.h"

namespace objectstoretest {
namespace {

ManagedObjectPtr insertSummary(ObjectContext& context, int64_t trackId, const std::string& source, int64_t dis) {
  auto object = context.insertNewObjectForEntityForName("Summary");
  object->setValue("trackId", trackId);
  object->setValue("source", source);
  object->setValue("dis", dis);
  return object;
}

FetchRequest byTrackId(int64_t trackId) {
  FetchRequest request = FetchRequest::fetchRequestWithEntityName("Summary");
  request.predicateFormat = "trackId==%@";
  request.arguments = {trackId};
  return request;
}

TEST_F(ObjectStoreTest, ChangesClimbOneLevelPerSaveAndReachTheFileOnlyFromTheWriter) {
  auto scratch = child();
  scratch->performBlockAndWait([&] { insertSummary(*scratch, 100, "phone", 1000); });

  // Unsaved, the row is seen only by the child.
  EXPECT_EQ(fetch(scratch, byTrackId(100)).size(), 1u);
  EXPECT_TRUE(fetch(main, byTrackId(100)).empty());

  scratch->performBlockAndWait([&] { ASSERT_TRUE(scratch->save().ok()); });
  EXPECT_FALSE(scratch->hasChanges());
  EXPECT_TRUE(main->hasChanges());
  EXPECT_EQ(fetch(main, byTrackId(100)).size(), 1u);
  EXPECT_TRUE(fileRows("Summary").empty());

  ASSERT_TRUE(main->save().ok());
  EXPECT_TRUE(writer->hasChanges());
  EXPECT_TRUE(fileRows("Summary").empty());

  writer->performBlockAndWait([&] { ASSERT_TRUE(writer->save().ok()); });
  auto rows = fileRows("Summary");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].values["trackId"], Value{int64_t{100}});
  EXPECT_EQ(rows[0].values["source"], Value{std::string("phone")});
  EXPECT_EQ(rows[0].values["dis"], Value{int64_t{1000}});
}

TEST_F(ObjectStoreTest, MergeKeepsEachSaversChangedPropertiesOnly) {
  auto seed = insertSummary(*main, 7, "phone", 10);
  seed->setValue("pace", 1.5);
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());

  // Two children change different properties of the same stored object.
  auto first = child(), second = child();
  auto a = fetch(first, byTrackId(7));
  auto b = fetch(second, byTrackId(7));
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  a[0]->setValue("dis", int64_t{20});
  b[0]->setValue("pace", 2.5);
  ASSERT_TRUE(first->save().ok());
  ASSERT_TRUE(second->save().ok());
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());

  auto rows = fileRows("Summary");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].values["dis"], Value{int64_t{20}});
  EXPECT_EQ(rows[0].values["pace"], Value{2.5});
  EXPECT_EQ(rows[0].values["source"], Value{std::string("phone")});
}

TEST_F(ObjectStoreTest, DeletesClimbTheChainAndAnUnsavedInsertDeletedLeavesNothing) {
  insertSummary(*main, 1, "phone", 1);
  insertSummary(*main, 2, "phone", 2);
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());

  auto scratch = child();
  auto stored = fetch(scratch, byTrackId(1));
  ASSERT_EQ(stored.size(), 1u);
  scratch->deleteObject(stored[0]);
  auto fresh = insertSummary(*scratch, 3, "phone", 3);
  scratch->deleteObject(fresh);
  EXPECT_TRUE(stored[0]->isDeleted());
  EXPECT_TRUE(fetch(scratch, byTrackId(1)).empty());
  EXPECT_EQ(fetch(main, byTrackId(1)).size(), 1u);

  ASSERT_TRUE(scratch->save().ok());
  EXPECT_TRUE(fetch(main, byTrackId(1)).empty());
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());
  auto rows = fileRows("Summary");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].values["trackId"], Value{int64_t{2}});
}

TEST_F(ObjectStoreTest, SortedLimitedFetchSeesUnsavedChangesAboveTheFile) {
  for (int64_t i = 0; i < 10; ++i) {
    auto p = main->insertNewObjectForEntityForName("Point");
    p->setValue("index", i);
  }
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());

  // In main, unsaved: the highest stored point moves down, one new point
  // tops them all, and the second highest is deleted.
  FetchRequest highest = FetchRequest::fetchRequestWithEntityName("Point");
  highest.sortDescriptors = {{"index", false}};
  highest.fetchLimit = 2;
  auto top = fetch(main, highest);
  ASSERT_EQ(top.size(), 2u);
  top[0]->setValue("index", int64_t{-5});
  main->deleteObject(top[1]);
  main->insertNewObjectForEntityForName("Point")->setValue("index", int64_t{50});

  auto scratch = child();
  auto seen = fetch(scratch, highest);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0]->value("index"), Value{int64_t{50}});
  EXPECT_EQ(seen[1]->value("index"), Value{int64_t{7}});
}

// Unsaved objects are matched in memory, saved ones by the file: both must
// agree at a bound, where the inclusive and exclusive comparisons differ.
TEST_F(ObjectStoreTest, AFetchAtABoundTakesSavedAndUnsavedObjectsAlike) {
  insertSummary(*main, 5, "phone", 1);
  insertSummary(*main, 10, "phone", 2);
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());
  insertSummary(*main, 10, "watch", 3);  // unsaved, on the bound
  insertSummary(*main, 15, "watch", 4);  // unsaved, above it

  struct Case {
    const char* format;
    std::set<int64_t> dis;
  };
  for (const Case& c : {Case{"trackId<=%@", {1, 2, 3}}, Case{"trackId<%@", {1}}, Case{"trackId>=%@", {2, 3, 4}},
                        Case{"trackId>%@", {4}}, Case{"trackId==%@", {2, 3}}, Case{"trackId!=%@", {1, 4}}}) {
    FetchRequest request = FetchRequest::fetchRequestWithEntityName("Summary");
    request.predicateFormat = c.format;
    request.arguments = {int64_t{10}};
    std::set<int64_t> seen;
    for (const auto& object : fetch(child(), request)) seen.insert(std::get<int64_t>(object->value("dis")));
    EXPECT_EQ(seen, c.dis) << c.format;
  }
}

// A fetch by the value of an indexed attribute finds the unsaved changes of
// every level by their values now: a point moved to another index, moved and
// back, deleted, new, and one still waiting in the writer.
TEST_F(ObjectStoreTest, FetchesByAnIndexedValueSeeEveryLevelsChangesByTheirValuesNow) {
  for (int64_t i = 0; i < 5; ++i) {
    auto p = main->insertNewObjectForEntityForName("Point");
    p->setValue("index", i);
    p->setValue("lat", static_cast<double>(i));
  }
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());
  auto at = [](int64_t index) {
    FetchRequest request = FetchRequest::fetchRequestWithEntityName("Point");
    request.predicateFormat = "index==%@";
    request.arguments = {index};
    return request;
  };
  fetch(main, at(1))[0]->setValue("index", int64_t{11});
  ASSERT_TRUE(main->save().ok());  // in the writer, not in the file
  fetch(main, at(2))[0]->setValue("index", int64_t{12});
  main->deleteObject(fetch(main, at(3))[0]);
  main->insertNewObjectForEntityForName("Point")->setValue("index", int64_t{20});
  auto back = fetch(main, at(4))[0];
  back->setValue("index", int64_t{14});
  ASSERT_EQ(fetch(main, at(14)).size(), 1u);
  back->setValue("index", int64_t{4});
  auto scratch = child();
  scratch->insertNewObjectForEntityForName("Point")->setValue("index", int64_t{21});

  struct Case {
    int64_t index;
    size_t inMain, inChild;
  };
  const Case cases[] = {{0, 1, 1}, {1, 0, 0},  {11, 1, 1}, {2, 0, 0},  {12, 1, 1},
                        {3, 0, 0}, {20, 1, 1}, {4, 1, 1},  {14, 0, 0}, {21, 0, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(fetch(main, at(c.index)).size(), c.inMain) << "main, index " << c.index;
    EXPECT_EQ(fetch(scratch, at(c.index)).size(), c.inChild) << "child, index " << c.index;
  }
  // An attribute without an index, and an equality beside another test.
  FetchRequest byLat = FetchRequest::fetchRequestWithEntityName("Point");
  byLat.predicateFormat = "lat==%@ AND index>%@";
  byLat.arguments = {2.0, int64_t{10}};
  EXPECT_EQ(fetch(scratch, byLat).size(), 1u) << "the point moved from 2 to 12";
  FetchRequest either = FetchRequest::fetchRequestWithEntityName("Point");
  either.predicateFormat = "index==%@ OR index==%@";
  either.arguments = {int64_t{20}, int64_t{21}};
  EXPECT_EQ(fetch(scratch, either).size(), 2u);
}

TEST_F(ObjectStoreTest, ObjectsFetchedWithoutValuesLoadThemOnFirstRead) {
  insertSummary(*main, 5, "watch", 55);
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());

  auto scratch = child();
  FetchRequest keysOnly = FetchRequest::fetchRequestWithEntityName("Summary");
  keysOnly.includesPropertyValues = false;
  auto found = fetch(scratch, keysOnly);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->value("dis"), Value{int64_t{55}});
  EXPECT_EQ(found[0]->value("source"), Value{std::string("watch")});
}

TEST_F(ObjectStoreTest, FaultsHoldTheirSortValuesAndAskedPropertiesUntilAnotherIsRead) {
  insertSummary(*main, 3, "phone", 30)->setValue("note", std::string("hills"));
  insertSummary(*main, 1, "watch", 10);  // no note: read as unset, not loaded
  insertSummary(*main, 2, "phone", 20)->setValue("note", std::string("flat"));
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());

  FetchRequest partial = FetchRequest::fetchRequestWithEntityName("Summary");
  partial.includesPropertyValues = false;
  partial.sortDescriptors = {{"trackId", false}};
  partial.propertiesToFetch = {"note"};
  auto scratch = child();
  auto found = fetch(scratch, partial);
  ASSERT_EQ(found.size(), 3u);
  const std::pair<int64_t, Value> expected[] = {{3, std::string("hills")}, {2, std::string("flat")}, {1, Value{}}};
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i]->value("trackId"), Value{expected[i].first}) << i;
    EXPECT_EQ(found[i]->value("note"), expected[i].second) << i;
    EXPECT_FALSE(found[i]->loadedValues()) << "the fetch's values answer without a load, " << i;
  }
  EXPECT_EQ(found[2]->value("dis"), Value{int64_t{10}});
  ASSERT_TRUE(found[2]->loadedValues());
  EXPECT_EQ(found[2]->loadedValues()->count("note"), 0u);

  // A loaded object fetched again keeps its values; one changed above reads the change.
  fetch(main, byTrackId(1))[0]->setValue("dis", int64_t{11});
  auto again = fetch(scratch, partial);
  EXPECT_EQ(again[2]->value("dis"), Value{int64_t{11}});

  FetchRequest unknown = partial;
  unknown.propertiesToFetch = {"nothing"};
  EXPECT_FALSE(scratch->executeFetchRequestError(unknown).ok());
}

TEST_F(ObjectStoreTest, FaultsLoadedTogetherSeeTheLevelsAboveAndKeepTheirFetchedValuesWhenGone) {
  for (int64_t id : {1, 2, 3, 4}) insertSummary(*main, id, "phone", id * 10);
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());
  // Unsaved in main: one run changed, one deleted.
  fetch(main, byTrackId(2))[0]->setValue("dis", int64_t{21});
  main->deleteObject(fetch(main, byTrackId(3))[0]);

  FetchRequest partial = FetchRequest::fetchRequestWithEntityName("Summary");
  partial.includesPropertyValues = false;
  partial.sortDescriptors = {{"trackId", true}};
  auto scratch = child();
  auto faults = fetch(scratch, partial);
  ASSERT_EQ(faults.size(), 3u) << "the deleted run is not listed";
  // The third run deleted since, in the file too: its fault keeps the track id it was fetched with.
  fetch(writer, byTrackId(4))[0]->setValue("dis", int64_t{40});
  writer->deleteObject(fetch(writer, byTrackId(4))[0]);
  ASSERT_TRUE(writer->save().ok());
  scratch->fulfillFaults(faults);
  const std::pair<int64_t, Value> expected[] = {{1, int64_t{10}}, {2, int64_t{21}}, {4, Value{}}};
  for (size_t i = 0; i < faults.size(); ++i) {
    ASSERT_TRUE(faults[i]->loadedValues()) << i;
    EXPECT_EQ(faults[i]->value("trackId"), Value{expected[i].first}) << i;
    EXPECT_EQ(faults[i]->value("dis"), expected[i].second) << i;
  }
}

TEST_F(ObjectStoreTest, SortedFetchesPutTiesInKeyOrderWithAndWithoutALimit) {
  // Keys rise with each insert: 0..5 by index 2, 1, 2, 1, 2, 0.
  const int64_t indexes[] = {2, 1, 2, 1, 2, 0};
  std::vector<int64_t> keys;
  for (int64_t index : indexes) {
    auto point = main->insertNewObjectForEntityForName("Point");
    point->setValue("index", index);
    keys.push_back(point->objectID().key);
  }
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());
  // One more tie, unsaved in main: a child sees it laid over the file's rows.
  auto late = main->insertNewObjectForEntityForName("Point");
  late->setValue("index", int64_t{1});
  keys.push_back(late->objectID().key);

  struct Case {
    bool ascending;
    size_t limit;
    std::vector<size_t> order;  // positions in `keys`
  };
  const Case cases[] = {
      {true, 0, {5, 1, 3, 6, 0, 2, 4}},
      {false, 0, {0, 2, 4, 1, 3, 6, 5}},
      {false, 4, {0, 2, 4, 1}},
      {true, 3, {5, 1, 3}},
  };
  for (const Case& c : cases) {
    FetchRequest request = FetchRequest::fetchRequestWithEntityName("Point");
    request.sortDescriptors = {{"index", c.ascending}};
    request.fetchLimit = c.limit;
    for (bool lazy : {false, true}) {
      request.includesPropertyValues = !lazy;
      std::vector<int64_t> seen, wanted;
      for (const auto& object : fetch(child(), request)) seen.push_back(object->objectID().key);
      for (size_t i : c.order) wanted.push_back(keys[i]);
      EXPECT_EQ(seen, wanted) << (c.ascending ? "ascending" : "descending") << ", limit " << c.limit
                              << (lazy ? ", without values" : "");
    }
  }
}

// Records what a list tells its delegate.
class ListRecorder : public FetchedResultsControllerDelegate {
 public:
  void controllerDidChangeObject(FetchedResultsController&, const ManagedObjectPtr& object,
                                 std::optional<platform::ui::IndexPath> path, FetchedResultsChangeType type,
                                 std::optional<platform::ui::IndexPath> newPath) override {
    changes.push_back({object->objectID().key,
                       type == FetchedResultsChangeType::Delete ? Value{} : object->value("trackId"), type, path,
                       newPath});
  }
  struct Change {
    int64_t key;
    Value trackId;
    FetchedResultsChangeType type;
    std::optional<platform::ui::IndexPath> path, newPath;
  };
  std::vector<Change> changes;
};

TEST_F(ObjectStoreTest, ALazyListCutsSectionsFromItsKeysAndTellsUpdatesOfTheObjectsItHandedOut) {
  for (int64_t id : {1, 2, 3}) insertSummary(*main, id, "phone", id * 10);
  for (int64_t id : {4, 5}) insertSummary(*main, id, "watch", id * 10);
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());

  FetchRequest request = FetchRequest::fetchRequestWithEntityName("Summary");
  request.includesPropertyValues = false;
  request.sortDescriptors = {{"source", true}, {"trackId", true}};
  auto list = FetchedResultsController::create(request, main, "source");
  auto recorder = std::make_shared<ListRecorder>();
  list->delegate = recorder;
  ASSERT_TRUE(list->performFetch().ok());
  ASSERT_EQ(list->sections().size(), 2u);
  EXPECT_EQ(list->sections()[0].key, Value{std::string("phone")});
  EXPECT_EQ(list->sections()[0].numberOfObjects(), 3u);
  EXPECT_EQ(list->sections()[1].numberOfObjects(), 2u);
  EXPECT_EQ(list->objectAtIndexPath({2, 0}), nullptr);

  auto shown = list->objectAtIndexPath({1, 0});
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->loadedValues()) << "handed out loaded";
  EXPECT_TRUE(main->objectWithID(list->sections()[1].objectIDs[1])->loadedValues()) << "the next row, loaded with it";
  EXPECT_FALSE(main->objectWithID(list->sections()[0].objectIDs[0])->loadedValues()) << "a row before it";
  EXPECT_EQ(shown->value("dis"), Value{int64_t{40}});
  EXPECT_EQ(list->indexPathForObject(shown), (platform::ui::IndexPath{1, 0}));

  // A child changes the shown run and one never shown, and adds a phone run.
  auto scratch = child();
  scratch->performBlockAndWait([&] {
    fetch(scratch, byTrackId(4))[0]->setValue("dis", int64_t{41});
    fetch(scratch, byTrackId(2))[0]->setValue("dis", int64_t{21});
    insertSummary(*scratch, 0, "phone", 1);
    ASSERT_TRUE(scratch->save().ok());
  });
  platform::runUntilIdle();
  ASSERT_EQ(recorder->changes.size(), 2u) << "the change of a run never shown is not told";
  std::map<FetchedResultsChangeType, std::vector<Value>> told;
  for (const auto& change : recorder->changes) told[change.type].push_back(change.trackId);
  EXPECT_EQ(told[FetchedResultsChangeType::Update], std::vector<Value>{int64_t{4}});
  EXPECT_EQ(told[FetchedResultsChangeType::Insert], std::vector<Value>{int64_t{0}});
  EXPECT_EQ(told[FetchedResultsChangeType::Move].size(), 0u);
  EXPECT_EQ(list->sections()[0].numberOfObjects(), 4u);
  EXPECT_EQ(list->objectAtIndexPath({0, 2})->value("dis"), Value{int64_t{21}}) << "the unseen change, read as shown";

  // A delete of a run never handed out is told by its identity and place.
  recorder->changes.clear();
  auto gone = fetch(main, byTrackId(5))[0];
  const int64_t goneKey = gone->objectID().key;
  main->deleteObject(gone);
  gone.reset();
  ASSERT_TRUE(main->save().ok());
  platform::runUntilIdle();
  ASSERT_EQ(recorder->changes.size(), 1u);
  EXPECT_EQ(recorder->changes[0].type, FetchedResultsChangeType::Delete);
  EXPECT_EQ(recorder->changes[0].key, goneKey);
  EXPECT_EQ(recorder->changes[0].path, (platform::ui::IndexPath{1, 1}));
}

TEST_F(ObjectStoreTest, AbstractEntityFetchCoversItsChildrenAndCannotBeInserted) {
  EXPECT_EQ(main->insertNewObjectForEntityForName("Base"), nullptr);
  EXPECT_EQ(main->insertNewObjectForEntityForName("Nothing"), nullptr);
  insertSummary(*main, 1, "phone", 1);
  auto detail = main->insertNewObjectForEntityForName("Detail");
  detail->setValue("trackId", int64_t{1});
  detail->setValue("source", std::string("phone"));
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());

  FetchRequest base = FetchRequest::fetchRequestWithEntityName("Base");
  base.predicateFormat = "trackId==%@ AND source==%@";
  base.arguments = {int64_t{1}, std::string("phone")};
  auto found = fetch(child(), base);
  ASSERT_EQ(found.size(), 2u);
  std::set<std::string> entities{found[0]->entityName(), found[1]->entityName()};
  EXPECT_EQ(entities, (std::set<std::string>{"Summary", "Detail"}));
}

TEST_F(ObjectStoreTest, ValuesAreConvertedToTheAttributeKindAndUnknownKeysIgnored) {
  auto object = main->insertNewObjectForEntityForName("Summary");
  object->setValue("dis", std::string("42"));
  object->setValue("pace", int64_t{3});
  object->setValue("source", int64_t{9});
  object->setValue("missing", int64_t{1});
  EXPECT_EQ(object->value("dis"), Value{int64_t{42}});
  EXPECT_EQ(object->value("pace"), Value{3.0});
  EXPECT_EQ(object->value("source"), Value{std::string("9")});
  EXPECT_TRUE(isNone(object->value("missing")));
}

TEST_F(ObjectStoreTest, MainContextObserversHearWhatAChildSaved) {
  insertSummary(*main, 1, "phone", 1);
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());

  std::vector<ObjectsDidChange> heard;
  std::vector<bool> onMain;
  main->addObjectsDidChangeObserver([&](const ObjectsDidChange& change) {
    heard.push_back(change);
    onMain.push_back(platform::isMainThread());
  });
  auto scratch = child();
  scratch->performBlockAndWait([&] {
    fetch(scratch, byTrackId(1))[0]->setValue("dis", int64_t{2});
    insertSummary(*scratch, 2, "phone", 2);
    ASSERT_TRUE(scratch->save().ok());
  });
  platform::runUntilIdle();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].inserted.size(), 1u);
  EXPECT_EQ(heard[0].updated.size(), 1u);
  EXPECT_TRUE(heard[0].deleted.empty());
  EXPECT_EQ(onMain, std::vector<bool>{true});
}

// Fails the chosen saves and fetches of the file; the others go through.
class FaultyStore : public ForwardingPersistentStore {
 public:
  using ForwardingPersistentStore::ForwardingPersistentStore;
  base::Result<std::vector<StoreRow>> fetch(const StoreFetch& fetch) override {
    if (++fetches == failFetch) return base::Error{"Faulty", 1, "fetch " + std::to_string(fetches) + " refused"};
    return ForwardingPersistentStore::fetch(fetch);
  }
  base::Status save(const std::vector<StoreChange>& changes) override {
    if (++saves == failSave) return base::Error{"Faulty", 2, "save " + std::to_string(saves) + " refused"};
    return ForwardingPersistentStore::save(changes);
  }
  int fetches = 0, saves = 0;
  int failFetch = -1, failSave = -1;
};

class ObjectStoreFaultTest : public ObjectStoreTest {
 protected:
  std::shared_ptr<PersistentStore> storeOverFile() override {
    faulty = std::make_shared<FaultyStore>(file);
    return faulty;
  }
  std::shared_ptr<FaultyStore> faulty;
};

TEST_F(ObjectStoreFaultTest, AFailedWriterSaveKeepsItsChangesForTheNextSave) {
  faulty->failSave = 1;
  insertSummary(*main, 1, "phone", 1);
  ASSERT_TRUE(main->save().ok());
  auto failed = writer->save();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "save 1 refused");
  EXPECT_TRUE(fileRows("Summary").empty());
  EXPECT_TRUE(writer->hasChanges());

  // A change made after the failure joins the kept insert.
  fetch(main, byTrackId(1))[0]->setValue("dis", int64_t{9});
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());
  auto rows = fileRows("Summary");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].values["dis"], Value{int64_t{9}});
}

TEST_F(ObjectStoreFaultTest, AFailedFetchReachesEveryLevelAsAnError) {
  faulty->failFetch = 2;
  EXPECT_TRUE(main->executeFetchRequestError(byTrackId(1)).ok());
  auto failed = child()->executeFetchRequestError(byTrackId(1));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "fetch 2 refused");
  EXPECT_TRUE(main->executeFetchRequestError(byTrackId(1)).ok());
}

// Runs a probe while the file is being written.
class ProbingStore : public ForwardingPersistentStore {
 public:
  using ForwardingPersistentStore::ForwardingPersistentStore;
  base::Status save(const std::vector<StoreChange>& changes) override {
    if (duringSave) duringSave();
    return ForwardingPersistentStore::save(changes);
  }
  std::function<void()> duringSave;
};

class ObjectStoreSaveWindowTest : public ObjectStoreTest {
 protected:
  std::shared_ptr<PersistentStore> storeOverFile() override {
    probing = std::make_shared<ProbingStore>(file);
    return probing;
  }
  std::shared_ptr<ProbingStore> probing;
};

TEST_F(ObjectStoreSaveWindowTest, ChangesStayVisibleWhileTheWriterWritesThem) {
  insertSummary(*main, 1, "phone", 1);
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());
  main->deleteObject(fetch(main, byTrackId(1))[0]);
  insertSummary(*main, 2, "phone", 2);
  ASSERT_TRUE(main->save().ok());

  std::vector<size_t> seen;
  probing->duringSave = [&] {
    auto reader = child();
    seen.push_back(fetch(reader, byTrackId(1)).size());
    seen.push_back(fetch(reader, byTrackId(2)).size());
  };
  ASSERT_TRUE(writer->save().ok());
  EXPECT_EQ(seen, (std::vector<size_t>{0, 1}));
  EXPECT_FALSE(writer->hasChanges());
  EXPECT_TRUE(fetch(child(), byTrackId(1)).empty());
  EXPECT_EQ(fetch(child(), byTrackId(2)).size(), 1u);
}

TEST_F(ObjectStoreSaveWindowTest, AnInsertDeletedWhileItIsWrittenIsDeletedFromTheFileToo) {
  insertSummary(*main, 3, "phone", 3);
  ASSERT_TRUE(main->save().ok());
  probing->duringSave = [&] {
    probing->duringSave = nullptr;
    // A child deletes the row the writer is inserting right now.
    auto other = child();
    other->deleteObject(fetch(other, byTrackId(3))[0]);
    ASSERT_TRUE(other->save().ok());
    ASSERT_TRUE(main->save().ok());
  };
  ASSERT_TRUE(writer->save().ok());
  EXPECT_EQ(fileRows("Summary").size(), 1u);
  EXPECT_TRUE(writer->hasChanges());
  ASSERT_TRUE(writer->save().ok());
  EXPECT_TRUE(fileRows("Summary").empty());
}

TEST(ObjectContextWithoutStore, FetchesAndWriterSavesFailWhileChildSavesClimb) {
  auto model = testModel();
  auto writer = ObjectContext::create(ConcurrencyType::PrivateQueue, "bare.writer");
  writer->setModel(model);
  auto main = ObjectContext::create(ConcurrencyType::MainQueue, "bare.main");
  main->setParentContext(writer);
  EXPECT_FALSE(main->executeFetchRequestError(FetchRequest::fetchRequestWithEntityName("Summary")).ok());
  auto object = main->insertNewObjectForEntityForName("Summary");
  ASSERT_NE(object, nullptr);
  EXPECT_LT(object->objectID().key, 0);
  EXPECT_TRUE(main->save().ok());
  EXPECT_FALSE(writer->save().ok());
  EXPECT_TRUE(writer->hasChanges());
}

}  // namespace
}  // namespace objectstoretest
