/*
 * Checks how a run's points become line segments and status markers. One test double, Map, is both
 * data source and delegate: the manager asks it for overlays and markers, hands them back through
 * delegate calls, and Map logs each call as a short string, so tests compare whole ordered logs.
 * Points enter live on the caller's thread, or as a stored list walked on the manager's own queue.
 * Delegate calls that start off the main thread are posted to it, so such tests call runUntilIdle
 * before they read the log.
 */
#include "screens/run/track/KVSportPolylineManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Format.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "screens/run/track/FSPolyline.h"
#include "screens/run/track/KVTrackAnnotation.h"

namespace {

using platform::maps::Annotation;
using platform::maps::Coordinate2D;
using platform::maps::Overlay;
using DelegateMethod = KVSportPolylineManagerDelegate::Method;
using SourceMethod = KVSportPolylineManagerDataSource::Method;

// Lies outside both ranges, latitude up to 90 and longitude up to 180, so one value spoils either
// coordinate.
constexpr double kNoFix = 181;

// A point whose latitude tells its place: 31 + place / 1000 (or no fix).
KVSportActivityDataItem point(int64_t index, int64_t state = 1, bool valid = true) {
  // State 1 is an ordinary point; states 2 and 3 close a stretch in the tests below. Index 7 gives
  // latitude 31.007 and index -1 gives 30.999, both valid.
  KVSportActivityDataItem item;
  item.setIndex(index);
  item.setState(state);
  item.setLatitude(valid ? 31 + index / 1000.0 : kNoFix);
  item.setLongitude(valid ? 121 : kNoFix);
  return item;
}

// Undoes the latitude coding of point(). Rounding matters: (31.007 - 31) * 1000 can come out a
// hair below 7, and a plain cast would cut it to 6.
int placeOf(Coordinate2D c) { return static_cast<int>(std::lround((c.latitude - 31) * 1000)); }

// Answers as the map screens do, can leave out any method, and writes down
// every call it gets, in order, with the thread it came on.
class Map : public KVSportPolylineManagerDataSource, public KVSportPolylineManagerDelegate {
 public:
  // The two overloads are told apart by their enum, one for each role. Here a source method other
  // than the marker one follows answersSegments.
  bool answers(KVSportPolylineManagerDataSource::Method method) const override {
    return method == SourceMethod::annotationWithCurrentCoordinatePointStatus ? answersMarkers : answersSegments;
  }
  bool answers(KVSportPolylineManagerDelegate::Method method) const override {
    switch (method) {
      case DelegateMethod::needAddPloyline:
        return answersAdd;
      case DelegateMethod::addAnnotationRemoveAnnotation:
        return answersAnnotation;
      case DelegateMethod::needDebugCoordinate2DIndexIsOptimized:
        return answersDebug;
      // The swap has no flag of its own: it leaves the switch and reaches the final true, so it
      // counts as answered in each test.
      case DelegateMethod::needAddOptimizedPolylinesRemoveOriginPolylines:
        break;
    }
    return true;
  }

  std::shared_ptr<Annotation> kvSportAnnotationWithCurrentCoordinatePointStatus(Coordinate2D at,
                                                                                KVSportPointStatus status) override {
    // Null stands for a data source that has the method but makes no marker, which is not the same
    // as leaving the method out.
    if (!giveMarkers) return nullptr;
    auto marker = KVTrackAnnotation::initWithCoordinate(at);
    // The status number becomes the title so that the log can show it: 0 start, 1 pause, 2 resume,
    // 3 end.
    marker->setTitle(std::to_string(status));
    return marker;
  }
  std::shared_ptr<Overlay> kvSportPloylineWithFirstCoordinateSecondCoordinateIsOptimized(Coordinate2D first,
                                                                                         Coordinate2D second,
                                                                                         bool isOptimized) override {
    // Refusing by end point breaks one chosen segment: with 1 set, 0-1 is refused while 0-2 is
    // still made.
    if (refuseSegmentTo && placeOf(second) == *refuseSegmentTo) return nullptr;
    auto line = FSPolyline::polylineWithCoordinates({first, second});
    // Type 1 marks a smoothed segment, which name() prints with a trailing s.
    line->setType(isOptimized ? 1 : 0);
    return line;
  }

  void kvSportPolylineManagerNeedAddPloyline(KVSportPolylineManager&, const std::shared_ptr<Overlay>& line) override {
    note("line " + name(line));
  }
  void kvSportPolylineManagerNeedAddOptimizedPolylinesRemoveOriginPolylines(KVSportPolylineManager&,
                                                                            const Overlays& optimized,
                                                                            const Overlays& origin) override {
    note("swap +" + names(optimized) + " -" + names(origin));
  }
  void kvSportPolylineManagerAddAnnotationRemoveAnnotation(KVSportPolylineManager&,
                                                           const std::shared_ptr<Annotation>& add,
                                                           const std::shared_ptr<Annotation>& remove) override {
    // A replaced marker follows a minus, as in "marker 0@5 -0@5"; with nothing to remove, the
    // entry ends at the added marker.
    note("marker " + name(add) + (remove ? " -" + name(remove) : ""));
  }
  void kvSportPolylineManagerNeedDebugCoordinate2DIndexIsOptimized(KVSportPolylineManager&, Coordinate2D at,
                                                                   int64_t index, bool isOptimized) override {
    note(base::stringWithFormat("debug %d #%lld%@", placeOf(at), static_cast<long long>(index),
                                isOptimized ? " opt" : ""));
  }

  // Returns a copy taken under the lock, so a test can go through it while other threads still
  // write to the log.
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  bool allOnMain() {
    std::lock_guard lock(mutex_);
    return offMain_ == 0;
  }
  // Clears the log but not offMain_, so allOnMain() still covers the calls made before it.
  void forget() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

  // Debug reports start switched off, which keeps them out of the logs that the other tests
  // expect.
  bool answersMarkers = true, answersSegments = true, answersAdd = true, answersAnnotation = true, answersDebug = false;
  bool giveMarkers = true;
  std::optional<int> refuseSegmentTo;

 private:
  static std::string name(const std::shared_ptr<Overlay>& overlay) {
    // The unchecked cast relies on the delegate receiving only overlays that this class made, all
    // of them FSPolyline.
    auto line = std::static_pointer_cast<FSPolyline>(overlay);
    return base::stringWithFormat("%d-%d%@", placeOf(line->coordinates()[0]), placeOf(line->coordinates()[1]),
                                  line->type() == 1 ? "s" : "");
  }
  static std::string names(const Overlays& overlays) {
    std::string out = "[";
    // The opening bracket is one character already, so a comma goes in only from the second name
    // on.
    for (const auto& o : overlays) out += (out.size() > 1 ? "," : "") + name(o);
    return out + "]";
  }
  static std::string name(const std::shared_ptr<Annotation>& marker) {
    if (!marker) return "none";
    return marker->title() + "@" + std::to_string(placeOf(marker->coordinate()));
  }
  // The delegate calls all end here. The thread is checked on the spot, because the stored string
  // could not tell it later.
  void note(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    if (!platform::isMainThread()) ++offMain_;
  }

  std::mutex mutex_;  // guards calls_ and offMain_
  std::vector<std::string> calls_;
  int offMain_ = 0;
};

using Calls = std::vector<std::string>;

// Map and manager wired together, built afresh for each case. Holding the map here keeps its log
// readable after a test has reset the manager.
struct Fixture {
  std::shared_ptr<Map> map = std::make_shared<Map>();
  std::shared_ptr<KVSportPolylineManager> manager = KVSportPolylineManager::init();

  Fixture() {
    manager->setDataSource(map);
    manager->setDelegate(map);
  }
  void live(std::initializer_list<KVSportActivityDataItem> points) {
    for (const auto& p : points) manager->startRecevieOriginDataItem(p);
  }
  // A stored track, walked and delivered.
  std::optional<KVSportActivityDataItem> stored(const std::vector<KVSportActivityDataItem>& points) {
    // The completion writes to these locals by reference, so the queues must be drained before the
    // method returns.
    std::optional<KVSportActivityDataItem> last;
    std::string queue;
    manager->generatePolylineWithDataItemsCompleteBlock(points, [&](const auto& point) {
      last = point;
      queue = platform::DispatchQueue::currentLabel();
    });
    platform::runUntilIdle();
    // The label stays unset if the completion never ran, so this check covers that failure as well
    // as a wrong queue.
    EXPECT_EQ(queue, "com.kvsport.polylineQueue");
    return last;
  }
};

// On the main thread the delegate is called straight away, so nothing needs draining. The start
// marker waits for the second point and then comes before the first segment.
TEST(KVSportPolylineManagerTest, LivePointsDrawSegmentsAndMarkTheirStretches) {
  Fixture f;
  f.live({point(0)});
  EXPECT_TRUE(f.map->calls().empty()) << "the first point draws nothing";
  f.live({point(1), point(2)});
  EXPECT_EQ(f.map->calls(), (Calls{"marker 0@0", "line 0-1", "line 1-2"}));
  EXPECT_EQ(f.manager->heldPointCount(), 3u);

  f.map->forget();
  f.manager->pauseRecevie();
  EXPECT_EQ(f.manager->heldPointCount(), 0u);
  f.live({point(5)});
  f.live({point(6)});
  f.manager->stopRecevie();
  EXPECT_EQ(f.map->calls(), (Calls{"marker 1@2", "marker 2@5", "line 5-6", "marker 3@6"}));
  EXPECT_EQ(f.manager->runningPointStatus(), KVSportPointStatusEnd);
  EXPECT_TRUE(f.map->allOnMain());
}

TEST(KVSportPolylineManagerTest, PointsOnlyTheEngineCountsAsFixesAreDrawn) {
  KVSportActivityDataItem south = point(0);
  south.setLatitude(-33.45);
  KVSportActivityDataItem southNext = point(1);
  southNext.setLatitude(-33.449);
  KVSportActivityDataItem west = point(2);
  west.setLatitude(-33.448);
  west.setLongitude(-70.66);
  KVSportActivityDataItem notANumber = point(3);
  // NaN makes every ordered comparison false, so a check that only asks whether a value is below
  // or above its limits would let it through.
  notANumber.setLongitude(NAN);
  KVSportActivityDataItem pastThePole = point(4);
  pastThePole.setLatitude(95);
  Fixture f;
  f.live({point(9, 1, false), notANumber, pastThePole});
  f.manager->startRecevieOriginDataItem(std::nullopt);
  EXPECT_EQ(f.manager->heldPointCount(), 0u);
  // The southern and western hemispheres are fixes too.
  f.live({south, southNext, west});
  EXPECT_EQ(f.manager->heldPointCount(), 3u);
  // One start marker and two segments.
  EXPECT_EQ(f.map->calls().size(), 3u);
}

// After the first pause a single new point makes no stretch that could be closed. The second call
// therefore has to leave the status, the lone point and the map as they were.
TEST(KVSportPolylineManagerTest, PauseAndStopNeedTwoHeldPoints) {
  for (bool stop : {false, true}) {
    Fixture f;
    f.live({point(0), point(1)});
    f.manager->pauseRecevie();
    f.live({point(4)});
    f.map->forget();
    if (stop) {
      f.manager->stopRecevie();
    } else {
      f.manager->pauseRecevie();
    }
    EXPECT_TRUE(f.map->calls().empty()) << stop;
    EXPECT_EQ(f.manager->runningPointStatus(), KVSportPointStatusPause) << stop;
    EXPECT_EQ(f.manager->heldPointCount(), 1u) << stop;
  }
}

// The first index of a batch is looked up among the held points, and its position k says how many
// raw segments stay. Points 0 to 3 make three segments; a batch from 2 has k = 2, so 0-1 and 1-2
// stay and 2-3 is swapped. A first index older than the held ones gives k = 0, and no match gives
// k = 4, more than the three segments there are.
TEST(KVSportPolylineManagerTest, SmoothedBatchesReplaceTheRawSegmentsTheyCover) {
  struct Case {
    const char* name;
    std::vector<int64_t> smoothed;
    Calls calls;
    size_t consoleLines;
  };
  // In "-1-3s" the first minus is the sign of place -1 and the second joins the two ends.
  const Case cases[] = {
      {"from the first held point: every raw segment goes", {0, 1, 2, 3}, {"swap +[0-1s,1-2s,2-3s] -[0-1,1-2,2-3]"}, 0},
      {"older than the held points", {-1, 3}, {"swap +[-1-3s] -[0-1,1-2,2-3]"}, 0},
      {"from the third: the first two stay on the map", {2, 3}, {"swap +[2-3s] -[2-3]"}, 0},
      // Four held points claimed against three segments: said on the console.
      {"matching no held point: all are forgotten, none removed", {7, 8}, {"swap +[7-8s] -[]"}, 1},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.live({point(0), point(1), point(2), point(3)});
    f.map->forget();
    std::vector<KVSportActivityDataItem> batch;
    for (int64_t i : c.smoothed) batch.push_back(point(i));
    // Capture starts after the live points, so only what the batch prints is counted.
    auto console = platform::Console::capture();
    f.manager->recevieOptimizingDataItems(batch);
    EXPECT_EQ(f.map->calls(), c.calls) << c.name;
    // The batch takes the place of the held points, whether or not it matched any of them.
    EXPECT_EQ(f.manager->heldPointCount(), c.smoothed.size()) << c.name;
    EXPECT_EQ(console.lines().size(), c.consoleLines) << c.name;
  }
  Fixture f;
  f.live({point(0), point(1)});
  f.map->forget();
  f.manager->recevieOptimizingDataItems({});
  EXPECT_TRUE(f.map->calls().empty()) << "an empty batch";
  EXPECT_EQ(f.manager->heldPolylineCount(), 1u);
}

TEST(KVSportPolylineManagerTest, ASmoothedBatchClaimingTooManyPointsEmptiesTheListAndSaysSo) {
  Fixture f;
  f.live({point(0), point(1), point(2)});
  f.manager->recevieOptimizingDataItems({point(1), point(2)});
  // Held 1, 2 with one segment; a batch from 5 finds no match: k = 2 > 1.
  f.map->forget();
  auto console = platform::Console::capture();
  f.manager->recevieOptimizingDataItems({point(5), point(6)});
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"轨迹移除异常polylineArray count:1 stabilityItemCount:2"}));
  // The smoothed segment is still delivered, but with nothing to remove, so the earlier 1-2s stays
  // on the map.
  EXPECT_EQ(f.map->calls(), (Calls{"swap +[5-6s] -[]"}));
}

// Stored segments are asked for as optimized, hence the s. A closing point in mid-track gives a
// pause marker, but at the end of the list it gives an end marker even with state 2: closings at 2
// and 4 give "marker 1@2" and then "marker 3@4". The gap between two stretches, here 2-3, is not
// drawn.
TEST(KVSportPolylineManagerTest, StoredTracksAreWalkedOnTheQueueAndMarkTheirStretches) {
  struct Case {
    const char* name;
    std::vector<KVSportActivityDataItem> points;
    Calls calls;
    // The last point with a fix, which need not be the last in the list: when 4 has no fix, 3 is
    // reported. It is empty when no point has one.
    std::optional<int64_t> last;  // the completion's point
  };
  const Case cases[] = {
      {"one ordinary point: a start marker", {point(0)}, {"marker 0@0"}, 0},
      {"a pause and a resume",
       {point(0), point(1), point(2, 2), point(3), point(4, 2)},
       {"marker 0@0", "line 0-1s", "line 1-2s", "marker 1@2", "marker 2@3", "line 3-4s", "marker 3@4"},
       4},
      {"first valid point closing: resume then pause, no start",
       {point(0, 1, false), point(1, 2), point(2), point(3, 3)},
       {"marker 2@1", "marker 1@1", "marker 2@2", "line 2-3s", "marker 3@3"},
       3},
      {"a closing point without a fix closes at the open point",
       {point(0), point(1), point(2, 2, false), point(3), point(4, 2, false)},
       {"marker 0@0", "line 0-1s", "marker 1@1", "marker 2@3", "marker 3@3"},
       3},
      {"no fix at all", {point(0, 1, false), point(1, 2, false)}, {}, std::nullopt},
      {"an ordinary last point gets no end marker from the walk", {point(0), point(1)}, {"marker 0@0", "line 0-1s"}, 1},
  };
  for (const Case& c : cases) {
    Fixture f;
    const std::optional<KVSportActivityDataItem> last = f.stored(c.points);
    EXPECT_EQ(f.map->calls(), c.calls) << c.name;
    EXPECT_EQ(last.has_value(), c.last.has_value()) << c.name;
    if (last && c.last) EXPECT_EQ(last->index(), *c.last) << c.name;
    EXPECT_TRUE(f.map->allOnMain()) << c.name;
  }
}

TEST(KVSportPolylineManagerTest, AFinishedRunGetsItsEndMarkerOnce) {
  // Ending on an ordinary point: the end marker comes at once, on this
  // thread, before the walk's calls reach the main queue.
  Fixture f;
  f.manager->generateTrackWithDataItems({point(0), point(1)});
  EXPECT_EQ(f.map->calls(), (Calls{"marker 3@1"}));
  platform::runUntilIdle();
  EXPECT_EQ(f.map->calls(), (Calls{"marker 3@1", "marker 0@0", "line 0-1s"}));
  // Ending on a closing point: the walk marks it.
  Fixture g;
  g.manager->generateTrackWithDataItems({point(0), point(1, 2)});
  platform::runUntilIdle();
  // One end marker only: with a closing last point the immediate marker is left out, and the walk
  // supplies it.
  EXPECT_EQ(g.map->calls(), (Calls{"marker 0@0", "line 0-1s", "marker 3@1"}));
  // Ending on an ordinary point without a fix: no marker off the globe.
  Fixture h;
  h.manager->generateTrackWithDataItems({point(0), point(1, 1, false)});
  platform::runUntilIdle();
  EXPECT_EQ(h.map->calls(), (Calls{"marker 0@0"}));
}

// Recovery walks the list on the queue and then holds just the last point with a fix. Point 2 has
// none, so point 1 is held, and live point 3 draws a raw 1-3 after a resume marker at 1.
TEST(KVSportPolylineManagerTest, ARecoveredRunGoesOnFromItsLastPoint) {
  Fixture f;
  f.manager->recoveryByDataItems({point(0), point(1), point(2, 1, false)});
  platform::runUntilIdle();
  EXPECT_EQ(f.manager->runningPointStatus(), KVSportPointStatusResume);
  EXPECT_EQ(f.manager->heldPointCount(), 1u);
  f.map->forget();
  f.live({point(3)});
  EXPECT_EQ(f.map->calls(), (Calls{"marker 2@1", "line 1-3"}));

  // Interrupted in a pause: the next stretch starts afresh.
  Fixture g;
  g.manager->recoveryByDataItems({point(0), point(1, 2)});
  platform::runUntilIdle();
  EXPECT_EQ(g.manager->runningPointStatus(), KVSportPointStatusPause);
  g.map->forget();
  g.live({point(5), point(6)});
  EXPECT_EQ(g.map->calls(), (Calls{"marker 2@5", "line 5-6"}));
  // An empty list changes nothing.
  Fixture h;
  h.manager->recoveryByDataItems({});
  platform::runUntilIdle();
  EXPECT_EQ(h.manager->runningPointStatus(), KVSportPointStatusStart);
}

TEST(KVSportPolylineManagerTest, MethodsTheObjectsDoNotAnswerAreSkipped) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*setUp)(Map&);
    Calls calls;
    size_t held;
  };
  // A missing method and a null result differ. Without answersMarkers no marker call is made;
  // without giveMarkers the delegate is called with null, logged as "marker none". A refused
  // segment drops its point too: 1 is not held, so 2 joins 0 and two points remain.
  const Case cases[] = {
      {"no marker method on the delegate", [](Map& m) { m.answersAnnotation = false; }, {"line 0-1", "line 1-2"}, 3},
      {"no marker method on the data source", [](Map& m) { m.answersMarkers = false; }, {"line 0-1", "line 1-2"}, 3},
      // The held point stays the only one, so its start marker is reported
      // again and replaces itself.
      {"no segment method: points are not held",
       [](Map& m) { m.answersSegments = false; },
       {"marker 0@0", "marker 0@0 -0@0"},
       1},
      {"no add method: segments are held, not shown", [](Map& m) { m.answersAdd = false; }, {"marker 0@0"}, 3},
      {"no marker made: the delegate hears none",
       [](Map& m) { m.giveMarkers = false; },
       {"marker none", "line 0-1", "line 1-2"},
       3},
      {"the debug report answered",
       [](Map& m) { m.answersDebug = true; },
       {"debug 0 #0", "debug 1 #1", "marker 0@0", "line 0-1", "debug 2 #2", "line 1-2"},
       3},
      {"a segment refused: the next joins the last drawn",
       [](Map& m) { m.refuseSegmentTo = 1; },
       {"marker 0@0", "marker 0@0 -0@0", "line 0-2"},
       2},
  };
  for (const Case& c : cases) {
    Fixture f;
    // The flags change after the fixture has set data source and delegate, so the manager has to
    // ask answers() later and not keep a result from the setters.
    c.setUp(*f.map);
    f.live({point(0), point(1), point(2)});
    EXPECT_EQ(f.map->calls(), c.calls) << c.name;
    EXPECT_EQ(f.manager->heldPointCount(), c.held) << c.name;
  }
}

// The marker bookkeeping outlives a walk: the second walk meets status 0 at place 5 again and
// hands over the old marker for removal. Place 6 differs, so the third walk adds a marker and
// removes none.
TEST(KVSportPolylineManagerTest, TheSameStatusAtTheSamePointReplacesItsMarker) {
  Fixture f;
  f.stored({point(5)});
  f.stored({point(5)});
  f.stored({point(6)});
  EXPECT_EQ(f.map->calls(), (Calls{"marker 0@5", "marker 0@5 -0@5", "marker 0@6"}));
}

TEST(KVSportPolylineManagerTest, DelegateCallsFromAnotherThreadArriveOnMainInOrder) {
  Fixture f;
  auto worker = platform::DispatchQueue::create("test.recorder");
  // The main thread waits in sync until the worker is done, so the posted calls cannot have run
  // when the log is checked for being empty.
  worker->sync([&] {
    f.live({point(0), point(1), point(2)});
    f.manager->pauseRecevie();
  });
  EXPECT_TRUE(f.map->calls().empty()) << "posted, not yet run";
  platform::runUntilIdle();
  EXPECT_EQ(f.map->calls(), (Calls{"marker 0@0", "line 0-1", "line 1-2", "marker 1@2"}));
  EXPECT_TRUE(f.map->allOnMain());
  // A manager gone before its posts run: they are dropped.
  worker->sync([&] { f.live({point(5), point(6)}); });
  f.manager.reset();
  platform::runUntilIdle();
  // Still the four calls from before: the marker and the segment for points 5 and 6 were posted
  // but not delivered.
  EXPECT_EQ(f.map->calls().size(), 4u);
}

// Live points on one thread while a long stored track is walked on the
// manager's queue: they share the held points and the marker bookkeeping.
TEST(KVSportPolylineManagerTest, StoredWalksBesideLivePointsShareStateSafely) {
  Fixture f;
  std::vector<KVSportActivityDataItem> stored;
  // Points 499, 999, 1499 and 1999 close a stretch, which gives four stretches of 499 segments,
  // 1996 in all.
  for (int64_t i = 0; i < 2000; ++i) stored.push_back(point(i, i % 500 == 499 ? 2 : 1));
  // Atomic because the completion sets it on the manager's queue, not on this thread.
  std::atomic<bool> walked{false};
  f.manager->generatePolylineWithDataItemsCompleteBlock(stored, [&](const auto&) { walked = true; });
  auto recorder = platform::DispatchQueue::create("test.recorder");
  for (int64_t i = 0; i < 300; ++i) {
    recorder->async([&f, i] {
      f.manager->startRecevieOriginDataItem(point(3000 + i));
      // Pauses fall after 99, 199 and 299, and swaps at 10, 60, 110 and so on, so that both can
      // meet the walk at work.
      if (i % 100 == 99) f.manager->pauseRecevie();
      if (i % 50 == 10) f.manager->recevieOptimizingDataItems({point(3000 + i - 1), point(3000 + i)});
    });
  }
  // The jobs hold f by reference. This empty job waits behind them, so they have run before f is
  // read or destroyed.
  recorder->sync([] {});
  platform::runUntilIdle();
  EXPECT_TRUE(walked);
  EXPECT_TRUE(f.map->allOnMain());
  size_t lines = 0;
  // Searching back from position 0 tests for a prefix, so swaps and markers are not counted.
  for (const std::string& call : f.map->calls()) lines += call.rfind("line", 0) == 0 ? 1 : 0;
  // Live points add at most 3 * 99 = 297 segments to the 1996 of the walk, so passing 2000 takes
  // lines from both.
  EXPECT_GT(lines, 2000u);
}

}  // namespace
