/*
 * A chain of contexts is driven here from child to main to writer to file: changes made in one
 * context climb one level with each save, and the file changes when the writer saves. Tests mostly
 * seed rows by saving main and then writer, leave further changes pending at some level, and
 * compare what fetches see with what the file holds. List tests listen through delegates and drain
 * queued work with runUntilIdle() before checking what was told. The last groups wrap the file's
 * store to refuse a call or to run code in the middle of a save, and one test has no store at all.
 */
#include "platform/objectstore/ObjectContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "ObjectStoreFixture.h"
#include "platform/Dispatch.h"
#include "platform/objectstore/FetchedResultsController.h"

namespace objectstoretest {
namespace {

// The object stays pending in the given context until that context saves. It is returned so that
// callers can chain more values onto it, such as a note. The result of the insert is used
// unchecked, so "Summary" has to be an entity the context's model can insert.
ManagedObjectPtr insertSummary(ObjectContext& context, int64_t trackId, const std::string& source, int64_t dis) {
  auto object = context.insertNewObjectForEntityForName("Summary");
  object->setValue("trackId", trackId);
  object->setValue("source", source);
  object->setValue("dis", dis);
  return object;
}

// There is no sort and no limit, so every match comes back in no promised order. Callers rely on
// that when they use the size of the result to tell whether a row is visible.
FetchRequest byTrackId(int64_t trackId) {
  FetchRequest request = FetchRequest::fetchRequestWithEntityName("Summary");
  request.predicateFormat = "trackId==%@";
  request.arguments = {trackId};
  return request;
}

TEST_F(ObjectStoreTest, ChangesClimbOneLevelPerSaveAndReachTheFileOnlyFromTheWriter) {
  auto scratch = child();
  // The work runs inside the child's own block, and waiting for it makes the insert visible to the
  // checks that follow.
  scratch->performBlockAndWait([&] { insertSummary(*scratch, 100, "phone", 1000); });

  // Unsaved, the row is seen only by the child.
  EXPECT_EQ(fetch(scratch, byTrackId(100)).size(), 1u);
  EXPECT_TRUE(fetch(main, byTrackId(100)).empty());

  // An ASSERT inside a lambda leaves just the lambda, so the test goes on after a failed save
  // here. The checks below would then fail as well.
  scratch->performBlockAndWait([&] { ASSERT_TRUE(scratch->save().ok()); });
  EXPECT_FALSE(scratch->hasChanges());
  EXPECT_TRUE(main->hasChanges());
  EXPECT_EQ(fetch(main, byTrackId(100)).size(), 1u);
  EXPECT_TRUE(fileRows("Summary").empty());

  // Main's save hands the insert to the writer and stops there. The file stays empty until the
  // writer itself saves.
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

// The second child still holds dis 10 when it saves its pace. If a save pushed whole rows, that
// stale 10 would overwrite the 20 saved just before it.
TEST_F(ObjectStoreTest, MergeKeepsEachSaversChangedPropertiesOnly) {
  auto seed = insertSummary(*main, 7, "phone", 10);
  seed->setValue("pace", 1.5);
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());

  // Two children change different properties of the same stored object.
  auto first = child(), second = child();
  // Both children fetch before either saves, so each starts from the same stored values: dis 10
  // and pace 1.5.
  auto a = fetch(first, byTrackId(7));
  auto b = fetch(second, byTrackId(7));
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  a[0]->setValue("dis", int64_t{20});
  b[0]->setValue("pace", 2.5);
  // The order matters: the child with the older dis saves last, which is the case where a careless
  // merge would lose the first child's change.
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
  // This row is inserted and deleted within one context before any save, so the two cancel out and
  // nothing climbs. Only track id 2 is left in the file at the end.
  auto fresh = insertSummary(*scratch, 3, "phone", 3);
  scratch->deleteObject(fresh);
  // The delete shows at once in the context that made it, both on the object and in its fetches.
  // Main keeps listing the row until the child saves.
  EXPECT_TRUE(stored[0]->isDeleted());
  EXPECT_TRUE(fetch(scratch, byTrackId(1)).empty());
  EXPECT_EQ(fetch(main, byTrackId(1)).size(), 1u);

  // After this save main hides the row although the file still holds it, because the delete is now
  // pending in main.
  ASSERT_TRUE(scratch->save().ok());
  EXPECT_TRUE(fetch(main, byTrackId(1)).empty());
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());
  auto rows = fileRows("Summary");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].values["trackId"], Value{int64_t{2}});
}

TEST_F(ObjectStoreTest, SortedLimitedFetchSeesUnsavedChangesAboveTheFile) {
  // Ten points with indexes 0 to 9 go to the file, so a descending fetch limited to two returns 9
  // and then 8.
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
  // The 9 becomes -5 and the 8 is deleted, so both of the file's own top two drop out of the
  // answer.
  top[0]->setValue("index", int64_t{-5});
  main->deleteObject(top[1]);
  main->insertNewObjectForEntityForName("Point")->setValue("index", int64_t{50});

  auto scratch = child();
  // The right answer is 50 from main and 7 from the file. Reading just the file's first two rows
  // would yield 9 and 8, neither of which counts any more, so the limit has to be applied after
  // the pending changes are laid over the rows.
  auto seen = fetch(scratch, highest);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0]->value("index"), Value{int64_t{50}});
  EXPECT_EQ(seen[1]->value("index"), Value{int64_t{7}});
}

// Unsaved objects are matched in memory, saved ones by the file: both must
// agree at a bound, where the inclusive and exclusive comparisons differ.
TEST_F(ObjectStoreTest, AFetchAtABoundTakesSavedAndUnsavedObjectsAlike) {
  // Each row's dis, 1 to 4, serves as its label in the expected sets. Track id 10 occurs twice,
  // once saved and once unsaved, so a bound treated differently in memory and in the file would
  // split labels 2 and 3.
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
  // With the bound at 10, "<=" takes track ids 5, 10 and 10, hence labels 1, 2 and 3, while "<"
  // leaves just label 1. "!=" drops both tens and keeps the rows at 5 and 15.
  for (const Case& c : {Case{"trackId<=%@", {1, 2, 3}}, Case{"trackId<%@", {1}}, Case{"trackId>=%@", {2, 3, 4}},
                        Case{"trackId>%@", {4}}, Case{"trackId==%@", {2, 3}}, Case{"trackId!=%@", {1, 4}}}) {
    FetchRequest request = FetchRequest::fetchRequestWithEntityName("Summary");
    request.predicateFormat = c.format;
    request.arguments = {int64_t{10}};
    std::set<int64_t> seen;
    // Collecting into a set makes the comparison independent of row order, since the request has
    // no sort.
    for (const auto& object : fetch(child(), request)) seen.insert(std::get<int64_t>(object->value("dis")));
    EXPECT_EQ(seen, c.dis) << c.format;
  }
}

// A fetch by the value of an indexed attribute finds the unsaved changes of
// every level by their values now: a point moved to another index, moved and
// back, deleted, new, and one still waiting in the writer.
TEST_F(ObjectStoreTest, FetchesByAnIndexedValueSeeEveryLevelsChangesByTheirValuesNow) {
  // Index and lat start out equal, so lat still tells which point is which after its index has
  // been moved.
  for (int64_t i = 0; i < 5; ++i) {
    auto p = main->insertNewObjectForEntityForName("Point");
    p->setValue("index", i);
    p->setValue("lat", static_cast<double>(i));
  }
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());
  // Builds the plain equality fetch on "index". The tests below take element 0 of its result
  // without a check, so they use it for values known to exist at that moment.
  auto at = [](int64_t index) {
    FetchRequest request = FetchRequest::fetchRequestWithEntityName("Point");
    request.predicateFormat = "index==%@";
    request.arguments = {index};
    return request;
  };
  // Three states of the same kind of change are set up in turn: 1 to 11 waits in the writer, 2 to
  // 12 waits in main, and the file still has the old index for both.
  fetch(main, at(1))[0]->setValue("index", int64_t{11});
  ASSERT_TRUE(main->save().ok());  // in the writer, not in the file
  fetch(main, at(2))[0]->setValue("index", int64_t{12});
  main->deleteObject(fetch(main, at(3))[0]);
  main->insertNewObjectForEntityForName("Point")->setValue("index", int64_t{20});
  // This point goes from 4 to 14 and back. The fetch at 14 in between makes the interim value be
  // looked up, so an entry left behind under 14, or one lost under 4, would show in the cases
  // below.
  auto back = fetch(main, at(4))[0];
  back->setValue("index", int64_t{14});
  ASSERT_EQ(fetch(main, at(14)).size(), 1u);
  back->setValue("index", int64_t{4});
  auto scratch = child();
  // This insert is pending in the child alone, so 21 is the one index where the two contexts must
  // differ.
  scratch->insertNewObjectForEntityForName("Point")->setValue("index", int64_t{21});

  struct Case {
    int64_t index;
    size_t inMain, inChild;
  };
  // Old values must find nothing (1, 2, 3 and 14) and present values exactly one point. Index 0
  // was not touched and comes straight from the file.
  const Case cases[] = {{0, 1, 1}, {1, 0, 0},  {11, 1, 1}, {2, 0, 0},  {12, 1, 1},
                        {3, 0, 0}, {20, 1, 1}, {4, 1, 1},  {14, 0, 0}, {21, 0, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(fetch(main, at(c.index)).size(), c.inMain) << "main, index " << c.index;
    EXPECT_EQ(fetch(scratch, at(c.index)).size(), c.inChild) << "child, index " << c.index;
  }
  // An attribute without an index, and an equality beside another test.
  FetchRequest byLat = FetchRequest::fetchRequestWithEntityName("Point");
  // The file's row for this point still has index 2, which fails "index>10". It matches because
  // the test is made against its value in main, 12.
  byLat.predicateFormat = "lat==%@ AND index>%@";
  byLat.arguments = {2.0, int64_t{10}};
  EXPECT_EQ(fetch(scratch, byLat).size(), 1u) << "the point moved from 2 to 12";
  FetchRequest either = FetchRequest::fetchRequestWithEntityName("Point");
  // Neither equality alone decides the result here, so a lookup by a single value would miss one
  // point: 20 is pending in main and 21 in the child.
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
  // Reading any value the fetch did not bring loads the object's values, so the caller needs no
  // step of its own between fetch and read.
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
  // The sort value has to be read to order the rows, so the fault can keep it. Together with the
  // asked "note" it answers without a load.
  partial.sortDescriptors = {{"trackId", false}};
  partial.propertiesToFetch = {"note"};
  auto scratch = child();
  auto found = fetch(scratch, partial);
  ASSERT_EQ(found.size(), 3u);
  // The order is by descending track id. The run without a note is expected as an empty Value: the
  // fetch did read it and found nothing, which differs from a property that has yet to be read.
  const std::pair<int64_t, Value> expected[] = {{3, std::string("hills")}, {2, std::string("flat")}, {1, Value{}}};
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i]->value("trackId"), Value{expected[i].first}) << i;
    EXPECT_EQ(found[i]->value("note"), expected[i].second) << i;
    EXPECT_FALSE(found[i]->loadedValues()) << "the fetch's values answer without a load, " << i;
  }
  // dis was neither sorted by nor asked for, so this read loads the whole object. An unset note
  // has no entry among the loaded values, which is why its count is 0.
  EXPECT_EQ(found[2]->value("dis"), Value{int64_t{10}});
  ASSERT_TRUE(found[2]->loadedValues());
  EXPECT_EQ(found[2]->loadedValues()->count("note"), 0u);

  // A loaded object fetched again keeps its values; one changed above reads the change.
  fetch(main, byTrackId(1))[0]->setValue("dis", int64_t{11});
  // The child's object was loaded with dis 10 before main changed it to 11. Fetching it again must
  // not leave the old 10 standing.
  auto again = fetch(scratch, partial);
  EXPECT_EQ(again[2]->value("dis"), Value{int64_t{11}});

  // A fetch that names an unknown property fails as a whole, whereas setting or reading an unknown
  // key on an object is simply ignored.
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
  // The delete is pending in main, so the file still has run 3 when the child fetches. It has to
  // be filtered out by the level above.
  main->deleteObject(fetch(main, byTrackId(3))[0]);

  FetchRequest partial = FetchRequest::fetchRequestWithEntityName("Summary");
  partial.includesPropertyValues = false;
  partial.sortDescriptors = {{"trackId", true}};
  auto scratch = child();
  auto faults = fetch(scratch, partial);
  ASSERT_EQ(faults.size(), 3u) << "the deleted run is not listed";
  // The third run deleted since, in the file too: its fault keeps the track id it was fetched with.
  fetch(writer, byTrackId(4))[0]->setValue("dis", int64_t{40});
  // This delete is made directly in the writer and saved, after the child has listed the run. The
  // child's fault for it therefore points at a row that no longer exists.
  writer->deleteObject(fetch(writer, byTrackId(4))[0]);
  ASSERT_TRUE(writer->save().ok());
  // All three faults are loaded in one call, each from a different place: run 1 from the file, run
  // 2 with main's pending dis of 21, and run 4 from nowhere.
  scratch->fulfillFaults(faults);
  const std::pair<int64_t, Value> expected[] = {{1, int64_t{10}}, {2, int64_t{21}}, {4, Value{}}};
  for (size_t i = 0; i < faults.size(); ++i) {
    // The vanished run counts as loaded too. It keeps track id 4, the sort value it was fetched
    // with, and its dis reads as empty.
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
    // The key is taken before any save and compared after the saves, so the test also relies on an
    // object keeping its key as it climbs to the file.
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
  // Ties stay in rising key order in both directions: descending gives 0, 2, 4 for index 2, not 4,
  // 2, 0. A limit of 0 means no limit. The limit of 4 cuts inside the group of index 1, so ties
  // have to be ordered before the cut or a different point could be picked.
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
    // Each case runs with and without values, because both kinds of fetch must agree on the order.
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
  // Changes pile up over several batches until a test clears them.
  void controllerDidChangeObject(FetchedResultsController&, const ManagedObjectPtr& object,
                                 std::optional<platform::ui::IndexPath> path, FetchedResultsChangeType type,
                                 std::optional<platform::ui::IndexPath> newPath) override {
    // A deleted object is not asked for its track id. An empty Value takes that place, and tests
    // recognise the row by key and path instead.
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
  // The section property sorts first, so that rows of one source are adjacent. Track id then fixes
  // the order within a section.
  request.sortDescriptors = {{"source", true}, {"trackId", true}};
  auto list = FetchedResultsController::create(request, main, "source");
  auto recorder = std::make_shared<ListRecorder>();
  list->delegate = recorder;
  ASSERT_TRUE(list->performFetch().ok());
  ASSERT_EQ(list->sections().size(), 2u);
  EXPECT_EQ(list->sections()[0].key, Value{std::string("phone")});
  EXPECT_EQ(list->sections()[0].numberOfObjects(), 3u);
  EXPECT_EQ(list->sections()[1].numberOfObjects(), 2u);
  // Sections 0 and 1 exist, so section 2 is out of range and answers null.
  EXPECT_EQ(list->objectAtIndexPath({2, 0}), nullptr);

  // This is track id 4, the first of the "watch" runs. Asking for it loads a stretch of rows from
  // there onward, so the next row is loaded as well while rows of the earlier section stay faults.
  auto shown = list->objectAtIndexPath({1, 0});
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->loadedValues()) << "handed out loaded";
  EXPECT_TRUE(main->objectWithID(list->sections()[1].objectIDs[1])->loadedValues()) << "the next row, loaded with it";
  EXPECT_FALSE(main->objectWithID(list->sections()[0].objectIDs[0])->loadedValues()) << "a row before it";
  EXPECT_EQ(shown->value("dis"), Value{int64_t{40}});
  EXPECT_EQ(list->indexPathForObject(shown), (platform::ui::IndexPath{1, 0}));

  // A child changes the shown run and one never shown, and adds a phone run.
  auto scratch = child();
  // The child's save reaches main and no further, which is enough for a list on main to hear of
  // it.
  scratch->performBlockAndWait([&] {
    fetch(scratch, byTrackId(4))[0]->setValue("dis", int64_t{41});
    fetch(scratch, byTrackId(2))[0]->setValue("dis", int64_t{21});
    insertSummary(*scratch, 0, "phone", 1);
    ASSERT_TRUE(scratch->save().ok());
  });
  // The list hears of the change through queued work, so nothing can be checked until that has
  // run.
  platform::runUntilIdle();
  ASSERT_EQ(recorder->changes.size(), 2u) << "the change of a run never shown is not told";
  // Grouping by type keeps the test free of the order in which the update and the insert are told.
  std::map<FetchedResultsChangeType, std::vector<Value>> told;
  for (const auto& change : recorder->changes) told[change.type].push_back(change.trackId);
  EXPECT_EQ(told[FetchedResultsChangeType::Update], std::vector<Value>{int64_t{4}});
  EXPECT_EQ(told[FetchedResultsChangeType::Insert], std::vector<Value>{int64_t{0}});
  EXPECT_EQ(told[FetchedResultsChangeType::Move].size(), 0u);
  EXPECT_EQ(list->sections()[0].numberOfObjects(), 4u);
  // With track id 0 added in front, the phone section reads 0, 1, 2, 3, so row 2 is the run whose
  // change was not told. It loads now and shows the new 21.
  EXPECT_EQ(list->objectAtIndexPath({0, 2})->value("dis"), Value{int64_t{21}}) << "the unseen change, read as shown";

  // A delete of a run never handed out is told by its identity and place.
  recorder->changes.clear();
  auto gone = fetch(main, byTrackId(5))[0];
  const int64_t goneKey = gone->objectID().key;
  main->deleteObject(gone);
  // The test lets go of its own handle before the save and keeps the plain key for the comparison.
  gone.reset();
  ASSERT_TRUE(main->save().ok());
  platform::runUntilIdle();
  ASSERT_EQ(recorder->changes.size(), 1u);
  EXPECT_EQ(recorder->changes[0].type, FetchedResultsChangeType::Delete);
  EXPECT_EQ(recorder->changes[0].key, goneKey);
  // The path is the place before the delete: the watch section held 4 and 5, so 5 was at row 1.
  EXPECT_EQ(recorder->changes[0].path, (platform::ui::IndexPath{1, 1}));
}

// Applies what a list tells to its own copy of the list's sections, as a
// table does: deletes by the places before the batch, inserts by those after.
class TableReplay : public FetchedResultsControllerDelegate {
 public:
  struct Section {
    Value key;
    std::vector<int64_t> rows;  // keys; 0 for a row inserted, unknown
  };
  // Call this after performFetch() and before any change, since replayed batches are relative to
  // this snapshot. Rows that are counted but whose identity the list has not read start as 0.
  void start(const FetchedResultsController& list) {
    sections.clear();
    for (const auto& s : list.sections()) {
      Section copy{s.key, std::vector<int64_t>(s.numberOfObjects(), 0)};
      for (size_t r = 0; r < s.objectIDs.size(); ++r) copy.rows[r] = s.objectIDs[r].key;
      sections.push_back(copy);
    }
  }
  // Each batch starts clean, and told is cleared with the rest, so after several batches it holds
  // just the last one.
  void controllerWillChangeContent(FetchedResultsController&) override {
    sectionDeletes.clear();
    sectionInserts.clear();
    rowDeletes.clear();
    rowInserts.clear();
    told.clear();
  }
  void controllerDidChangeSection(FetchedResultsController&, const FetchedSectionInfo& info, size_t index,
                                  FetchedResultsChangeType type) override {
    if (type == FetchedResultsChangeType::Delete) sectionDeletes.push_back(index);
    if (type == FetchedResultsChangeType::Insert) sectionInserts.push_back({index, info.key});
  }
  // Changes are collected here and applied in controllerDidChangeContent(), because their paths
  // refer to the whole batch and not to one another. A move counts as a delete at the old place
  // and an insert at the new one. Deletes and moves must carry a path, inserts and moves a new
  // path. The object may be null, which records the row as 0.
  void controllerDidChangeObject(FetchedResultsController&, const ManagedObjectPtr& object,
                                 std::optional<platform::ui::IndexPath> path, FetchedResultsChangeType type,
                                 std::optional<platform::ui::IndexPath> newPath) override {
    told.push_back({type, path, newPath});
    if (type == FetchedResultsChangeType::Delete || type == FetchedResultsChangeType::Move) rowDeletes.push_back(*path);
    if (type == FetchedResultsChangeType::Insert || type == FetchedResultsChangeType::Move) {
      rowInserts.push_back({*newPath, object ? object->objectID().key : 0});
    }
  }
  void controllerDidChangeContent(FetchedResultsController&) override {
    // Rows are erased from the bottom up so that earlier erasures do not shift later ones.
    // Deleting rows 2 and 5 erases 5 first, and 2 still means the same row.
    std::sort(rowDeletes.begin(), rowDeletes.end(), [](const auto& a, const auto& b) {
      return a.section != b.section ? a.section > b.section : a.row > b.row;
    });
    for (const auto& path : rowDeletes) {
      ASSERT_LT(path.section, sections.size());
      ASSERT_LT(path.row, sections[path.section].rows.size());
      sections[path.section].rows.erase(sections[path.section].rows.begin() + static_cast<long>(path.row));
    }
    // Sorting through reverse iterators gives descending order, again so that the indexes still to
    // come stay valid.
    std::sort(sectionDeletes.rbegin(), sectionDeletes.rend());
    for (size_t s : sectionDeletes) {
      ASSERT_LT(s, sections.size());
      // A list has to tell each row of a vanishing section as a delete of its own, and the rows
      // must be applied before the section.
      ASSERT_TRUE(sections[s].rows.empty()) << "a section deleted with rows left in it";
      sections.erase(sections.begin() + static_cast<long>(s));
    }
    // New sections come after the deletes and before the row inserts, so that a row inserted into
    // a new section finds it in place. They start empty.
    std::sort(sectionInserts.begin(), sectionInserts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [s, key] : sectionInserts) {
      ASSERT_LE(s, sections.size());
      sections.insert(sections.begin() + static_cast<long>(s), Section{key, {}});
    }
    // Inserts go in ascending order because each place is a final one: row 5 is right only once
    // new rows above it are in. A row equal to the present size is allowed and appends.
    std::sort(rowInserts.begin(), rowInserts.end(), [](const auto& a, const auto& b) {
      return a.first.section != b.first.section ? a.first.section < b.first.section : a.first.row < b.first.row;
    });
    for (const auto& [path, key] : rowInserts) {
      ASSERT_LT(path.section, sections.size());
      ASSERT_LE(path.row, sections[path.section].rows.size());
      sections[path.section].rows.insert(sections[path.section].rows.begin() + static_cast<long>(path.row), key);
    }
  }
  struct Told {
    FetchedResultsChangeType type;
    std::optional<platform::ui::IndexPath> path, newPath;
  };
  std::vector<Section> sections;
  std::vector<Told> told;
  std::vector<size_t> sectionDeletes;
  std::vector<std::pair<size_t, Value>> sectionInserts;
  std::vector<platform::ui::IndexPath> rowDeletes;
  std::vector<std::pair<platform::ui::IndexPath, int64_t>> rowInserts;
};

TEST_F(ObjectStoreTest, ALongLazyListReadsItsCountsAndFirstRowsAndKeepsATableRightThroughChanges) {
  // 100 runs, track ids 10 to 1000, ten to a "month" (dis 0 to 9), newest first.
  const auto reset = [&] {
    for (const auto& object : fetch(main, FetchRequest::fetchRequestWithEntityName("Summary"))) {
      main->deleteObject(object);
    }
    for (int64_t k = 1; k <= 100; ++k) insertSummary(*main, 10 * k, "phone", (k - 1) / 10);
    ASSERT_TRUE(main->save().ok());
    writer->performBlockAndWait([&] { ASSERT_TRUE(writer->save().ok()); });
    // Draining here keeps the changes made by the reset from reaching the list that the case
    // creates next.
    platform::runUntilIdle();
  };
  // Makes a change in a new child, saves it to main and lets the list hear of it. When this
  // returns, the delegate has been told.
  const auto inChild = [&](const std::function<void(ObjectContext&)>& change) {
    auto scratch = child();
    scratch->performBlockAndWait([&] {
      change(*scratch);
      ASSERT_TRUE(scratch->save().ok());
    });
    platform::runUntilIdle();
  };
  const auto add = [&](int64_t trackId, int64_t month) {
    inChild([=](ObjectContext& c) { insertSummary(c, trackId, "phone", month); });
  };
  const auto remove = [&](const std::vector<int64_t>& trackIds) {
    inChild([&](ObjectContext& c) {
      for (int64_t id : trackIds) {
        auto found = c.executeFetchRequestError(byTrackId(id));
        ASSERT_TRUE(found.ok() && found.value().size() == 1u) << id;
        c.deleteObject(found.value()[0]);
      }
    });
  };
  // It is declared before the cases because one of them reads the list while its own change is
  // still untold. The lambdas capture it by reference and see the list created later in the loop.
  std::shared_ptr<FetchedResultsController> list;
  using T = FetchedResultsChangeType;
  using P = platform::ui::IndexPath;
  struct Case {
    const char* name;
    std::function<void()> change;
    // What is known of the change: the first told (exact for rows read and
    // for inserts), and the section of every row told.
    std::optional<TableReplay::Told> first;
    std::vector<size_t> sectionsTold;
  };
  // Track id 155 has dis 1 and so belongs to section 8, whose rows run from 200 to 110. After 200,
  // 190, 180, 170 and 160 it lands at row 5. Run 250 has dis 2, hence section 7, and since its row
  // was not read, only its section is expected. Track id 5 is below all others and its dis of -1
  // is new, so it opens section 10.
  const Case cases[] = {
      {"a run newer than all", [&] { add(1010, 9); }, TableReplay::Told{T::Insert, {}, P{0, 0}}, {0}},
      {"a run in a month not read", [&] { add(155, 1); }, TableReplay::Told{T::Insert, {}, P{8, 5}}, {8}},
      {"a month older than all", [&] { add(5, -1); }, TableReplay::Told{T::Insert, {}, P{10, 0}}, {10}},
      {"a run read", [&] { remove({990}); }, TableReplay::Told{T::Delete, P{0, 1}, {}}, {0}},
      {"a run not read", [&] { remove({250}); }, std::nullopt, {7}},
      {"a month not read",
       [&] {
         // Removing all ten runs of dis 0 has to be told as ten row deletes in section 9, along
         // with the section itself.
         remove({10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
       },
       std::nullopt, std::vector<size_t>(10, 9)},
      {"a row past the first asked before the change is told",
       [&] {
         auto scratch = child();
         scratch->performBlockAndWait([&] {
           insertSummary(*scratch, 1005, "phone", 9);
           ASSERT_TRUE(scratch->save().ok());
         });
         // Main already has the new run, but the list still counts without it, so a row read now
         // could be placed wrongly. The list answers null until the change is told, and then finds
         // track id 100, the first of the last section.
         EXPECT_EQ(list->objectAtIndexPath({9, 0}), nullptr) << "not read while its change is untold";
         platform::runUntilIdle();
         EXPECT_EQ(list->objectAtIndexPath({9, 0})->value("trackId"), Value{int64_t{100}});
       },
       TableReplay::Told{T::Insert, {}, P{0, 0}},
       {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    FetchRequest request = FetchRequest::fetchRequestWithEntityName("Summary");
    request.includesPropertyValues = false;
    request.sortDescriptors = {{"trackId", false}};
    list = FetchedResultsController::create(request, main, "dis");
    auto table = std::make_shared<TableReplay>();
    list->delegate = table;
    ASSERT_TRUE(list->performFetch().ok());
    ASSERT_EQ(list->sections().size(), 10u);
    EXPECT_EQ(list->sections()[9].numberOfObjects(), 10u);
    // The count is known although no identities are, so a table can be sized without reading the
    // rows.
    EXPECT_TRUE(list->sections()[9].objectIDs.empty()) << "the last month's runs are not read at first";
    EXPECT_EQ(list->objectAtIndexPath({1, 0})->value("trackId"), Value{int64_t{900}});
    table->start(*list);

    c.change();
    // Each section as the table holds it now against the list read anew.
    auto fresh = FetchedResultsController::create(request, main, "dis");
    ASSERT_TRUE(fresh->performFetch().ok());
    ASSERT_EQ(table->sections.size(), fresh->sections().size());
    for (size_t s = 0; s < fresh->sections().size(); ++s) {
      EXPECT_EQ(table->sections[s].key, fresh->sections()[s].key) << "section " << s;
      EXPECT_EQ(table->sections[s].rows.size(), fresh->sections()[s].numberOfObjects()) << "section " << s;
      EXPECT_EQ(list->sections()[s].numberOfObjects(), fresh->sections()[s].numberOfObjects()) << "section " << s;
    }
    // The rows read before the change stand where they do now.
    for (size_t r = 0; r < 10; ++r) {
      // The first section has nine rows after the delete of 990 and eleven after an insert, so the
      // bound is checked for each row.
      if (r < fresh->sections()[0].numberOfObjects()) {
        EXPECT_EQ(list->objectAtIndexPath({0, r})->value("trackId"),
                  fresh->objectAtIndexPath({0, r})->value("trackId"));
        // A 0 stands for a row told without an object, which has no key to compare.
        if (table->sections[0].rows[r] != 0) {
          EXPECT_EQ(table->sections[0].rows[r], list->sections()[0].objectIDs[r].key) << "row " << r;
        }
      }
    }
    ASSERT_FALSE(table->told.empty());
    // A row told with a new path counts under its new section, otherwise under its old one. The
    // whole sequence is compared, so an extra or missing change fails the case.
    std::vector<size_t> sectionsTold;
    for (const auto& told : table->told)
      sectionsTold.push_back(told.newPath ? told.newPath->section : told.path->section);
    EXPECT_EQ(sectionsTold, c.sectionsTold);
    if (c.first) {
      EXPECT_EQ(table->told[0].type, c.first->type);
      EXPECT_EQ(table->told[0].path, c.first->path);
      EXPECT_EQ(table->told[0].newPath, c.first->newPath);
    }
    // Heard again, the change tells nothing more.
    table->told.clear();
    // Saving main passes the same change on to the writer. The list has already told it when the
    // child saved and must not tell it twice.
    ASSERT_TRUE(main->save().ok());
    platform::runUntilIdle();
    EXPECT_TRUE(table->told.empty());
  }
}

TEST_F(ObjectStoreTest, AbstractEntityFetchCoversItsChildrenAndCannotBeInserted) {
  // The abstract entity and a name that is not in the model both give null, with no error to tell
  // them apart.
  EXPECT_EQ(main->insertNewObjectForEntityForName("Base"), nullptr);
  EXPECT_EQ(main->insertNewObjectForEntityForName("Nothing"), nullptr);
  insertSummary(*main, 1, "phone", 1);
  auto detail = main->insertNewObjectForEntityForName("Detail");
  detail->setValue("trackId", int64_t{1});
  detail->setValue("source", std::string("phone"));
  ASSERT_TRUE(main->save().ok());
  ASSERT_TRUE(writer->save().ok());

  // Fetching the abstract parent returns rows of both child entities. One Summary and one Detail
  // share the same track id and source, so both match and their entity names tell them apart.
  FetchRequest base = FetchRequest::fetchRequestWithEntityName("Base");
  base.predicateFormat = "trackId==%@ AND source==%@";
  base.arguments = {int64_t{1}, std::string("phone")};
  auto found = fetch(child(), base);
  ASSERT_EQ(found.size(), 2u);
  std::set<std::string> entities{found[0]->entityName(), found[1]->entityName()};
  EXPECT_EQ(entities, (std::set<std::string>{"Summary", "Detail"}));
}

TEST_F(ObjectStoreTest, TheStoreCountsRunsOfAValueInTheFetchsOrderAndRefusesWhatItCannotTell) {
  // By ascending track id the sources read phone, phone, watch, watch, phone, watch. The rows are
  // inserted in another order, so the runs have to follow the sort and not the order of insertion.
  for (auto [id, source] : std::vector<std::pair<int64_t, const char*>>{
           {1, "phone"}, {5, "phone"}, {3, "watch"}, {4, "watch"}, {2, "phone"}, {7, "watch"}}) {
    insertSummary(*main, id, source, 0);
  }
  // This Detail has the highest track id. If it were counted with the Summary rows, the descending
  // runs would begin with phone instead of watch.
  auto detail = main->insertNewObjectForEntityForName("Detail");
  detail->setValue("trackId", int64_t{9});
  detail->setValue("source", std::string("phone"));
  ASSERT_TRUE(main->save().ok());
  writer->performBlockAndWait([&] { ASSERT_TRUE(writer->save().ok()); });

  const auto runsOf = [&](const char* entity, bool ascending) {
    StoreFetch fetch;
    fetch.entity = entity;
    fetch.sort = {{"trackId", ascending}};
    // Four runs come back despite this limit of 2, so it does not cut the counts.
    fetch.limit = 2;
    return file->runs(fetch, "source");
  };
  using Runs = std::vector<std::pair<std::string, size_t>>;
  const auto seen = [](const std::vector<StoreRun>& runs) {
    Runs out;
    for (const StoreRun& run : runs) out.emplace_back(std::get<std::string>(run.key), run.count);
    return out;
  };
  auto down = runsOf("Summary", false);
  ASSERT_TRUE(down.ok()) << down.error().message;
  EXPECT_EQ(seen(down.value()), (Runs{{"watch", 1}, {"phone", 1}, {"watch", 2}, {"phone", 2}}));
  auto up = runsOf("Summary", true);
  ASSERT_TRUE(up.ok()) << up.error().message;
  EXPECT_EQ(seen(up.value()), (Runs{{"phone", 2}, {"watch", 2}, {"phone", 1}, {"watch", 1}}));
  EXPECT_FALSE(runsOf("Base", false).ok()) << "two tables";

  // Two runs of one track id from two sources: their order would decide.
  insertSummary(*main, 4, "phone", 0);
  ASSERT_TRUE(main->save().ok());
  writer->performBlockAndWait([&] { ASSERT_TRUE(writer->save().ok()); });
  EXPECT_FALSE(runsOf("Summary", false).ok());
}

TEST_F(ObjectStoreTest, ValuesAreConvertedToTheAttributeKindAndUnknownKeysIgnored) {
  auto object = main->insertNewObjectForEntityForName("Summary");
  // The kind of the attribute decides what is stored: the text "42" becomes an integer, the
  // integer 3 a double and the integer 9 a text. The unknown key leaves no trace and reads as
  // none.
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
  // The observer keeps a copy of each change and the thread it was called on, so both can be
  // checked after the queue has drained.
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
  // The update and the insert were saved together and arrive as one notification.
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
  // Calls are counted from 1 and the count rises before the test, so exactly one call is refused
  // and later ones go through. The default of -1 matches no call. A refused call does not reach
  // the file.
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
  // The fixture's contexts work on the returned store in place of the bare file. The typed pointer
  // is kept so that a test can choose which call fails.
  std::shared_ptr<PersistentStore> storeOverFile() override {
    faulty = std::make_shared<FaultyStore>(file);
    return faulty;
  }
  std::shared_ptr<FaultyStore> faulty;
};

TEST_F(ObjectStoreFaultTest, AFailedWriterSaveKeepsItsChangesForTheNextSave) {
  faulty->failSave = 1;
  insertSummary(*main, 1, "phone", 1);
  // Main's save does not reach the store, so the writer's save below is number 1, the one refused.
  ASSERT_TRUE(main->save().ok());
  auto failed = writer->save();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "save 1 refused");
  EXPECT_TRUE(fileRows("Summary").empty());
  EXPECT_TRUE(writer->hasChanges());

  // A change made after the failure joins the kept insert.
  fetch(main, byTrackId(1))[0]->setValue("dis", int64_t{9});
  ASSERT_TRUE(main->save().ok());
  // This is save 2 and goes through. It writes the kept insert and the later dis of 9 as one row.
  ASSERT_TRUE(writer->save().ok());
  auto rows = fileRows("Summary");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].values["dis"], Value{int64_t{9}});
}

TEST_F(ObjectStoreFaultTest, AFailedFetchReachesEveryLevelAsAnError) {
  // Each fetch here reaches the store once: main's is number 1, the child's is number 2 and fails,
  // and main's last one is number 3. That last one shows that an error does not stick to the
  // contexts it passed through.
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
    // The probe runs before the changes are forwarded, so it sees the file still unwritten while
    // the writer is in the middle of its save.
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
  // The delete of 1 and the insert of 2 both wait in the writer, so the next file write carries
  // one change of each kind.
  main->deleteObject(fetch(main, byTrackId(1))[0]);
  insertSummary(*main, 2, "phone", 2);
  ASSERT_TRUE(main->save().ok());

  std::vector<size_t> seen;
  // At this moment the file still has row 1 and lacks row 2. The expected counts of 0 and 1 can
  // come only from changes the writer still shows while it writes them.
  probing->duringSave = [&] {
    auto reader = child();
    seen.push_back(fetch(reader, byTrackId(1)).size());
    seen.push_back(fetch(reader, byTrackId(2)).size());
  };
  ASSERT_TRUE(writer->save().ok());
  EXPECT_EQ(seen, (std::vector<size_t>{0, 1}));
  EXPECT_FALSE(writer->hasChanges());
  // The same answers must hold after the save, when they come from the file and no longer from
  // pending changes.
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
    // The delete climbs through main into the writer while the writer's insert of the same row is
    // under way.
    other->deleteObject(fetch(other, byTrackId(3))[0]);
    ASSERT_TRUE(other->save().ok());
    ASSERT_TRUE(main->save().ok());
  };
  ASSERT_TRUE(writer->save().ok());
  // The insert being written still lands in the file. Had the delete cancelled it, as happens with
  // an insert not yet being saved, the row would stay in the file for good. The delete is kept as
  // a new change for the next save.
  EXPECT_EQ(fileRows("Summary").size(), 1u);
  EXPECT_TRUE(writer->hasChanges());
  ASSERT_TRUE(writer->save().ok());
  EXPECT_TRUE(fileRows("Summary").empty());
}

TEST(ObjectContextWithoutStore, FetchesAndWriterSavesFailWhileChildSavesClimb) {
  auto model = testModel();
  auto writer = ObjectContext::create(ConcurrencyType::PrivateQueue, "bare.writer");
  // The model is set on the writer alone. Main can still insert a Summary below, so it finds the
  // model through its parent.
  writer->setModel(model);
  auto main = ObjectContext::create(ConcurrencyType::MainQueue, "bare.main");
  main->setParentContext(writer);
  EXPECT_FALSE(main->executeFetchRequestError(FetchRequest::fetchRequestWithEntityName("Summary")).ok());
  auto object = main->insertNewObjectForEntityForName("Summary");
  ASSERT_NE(object, nullptr);
  // Without a store to give out keys the new object gets a negative one.
  EXPECT_LT(object->objectID().key, 0);
  // Main's save just hands the object to its parent and needs no store. The writer has nowhere to
  // write, so its save fails and the changes stay with it.
  EXPECT_TRUE(main->save().ok());
  EXPECT_FALSE(writer->save().ok());
  EXPECT_TRUE(writer->hasChanges());
}

}  // namespace
}  // namespace objectstoretest
