/*
 * Turns the points of a run into map segments and markers: the data source makes them and the
 * delegate puts them on the map. Live points are held for the current stretch only, so that
 * smoothed points can later replace its raw segments; stored tracks are walked on a queue of their
 * own. One mutex guards the held points, segments, status and last marker. Each path gathers its
 * delegate calls in an Outbox under the lock and hands them to deliver once the lock is released,
 * so the delegate may call back into the manager. The data source, by contrast, is asked while the
 * lock is held.
 */
#include "screens/run/track/KVSportPolylineManager.h"

#include <algorithm>

#include "base/Format.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"

namespace {

using platform::maps::Annotation;
using platform::maps::Coordinate2D;
using platform::maps::Overlay;
using DataSourceMethod = KVSportPolylineManagerDataSource::Method;
using DelegateMethod = KVSportPolylineManagerDelegate::Method;
using Overlays = KVSportPolylineManagerDelegate::Overlays;

// Only space reserved up front; a longer stretch makes the arrays grow.
constexpr size_t kInitialCapacity = 100;
// A threshold, not a hard limit. It is checked after each point, and one point adds at most three
// calls, so a batch can reach 255 + 3 = 258.
constexpr size_t kCallsPerPost = 256;

Coordinate2D coordinateOf(const KVSportActivityDataItem& item) {
  const auto c = item.locationCoordinate2D();
  return {c.latitude, c.longitude};
}

}  // namespace

KVSportPolylineManagerDataSource::~KVSportPolylineManagerDataSource() = default;
KVSportPolylineManagerDelegate::~KVSportPolylineManagerDelegate() = default;

// The manager has to be owned by a shared_ptr: deliver and the stored-track walk reach it through
// weak_from_this, and without such an owner their posted work would find nobody and be dropped.
std::shared_ptr<KVSportPolylineManager> KVSportPolylineManager::init() {
  return std::shared_ptr<KVSportPolylineManager>(new KVSportPolylineManager());
}

KVSportPolylineManager::KVSportPolylineManager() : queue_(platform::DispatchQueue::create(kQueueLabel)) {
  activityDataItems_.reserve(kInitialCapacity);
  activityPolylineArray_.reserve(kInitialCapacity);
}

KVSportPolylineManager::~KVSportPolylineManager() = default;

// Held weakly, so the manager does not keep its data source alive. The lock is needed because the
// queue reads the same field.
void KVSportPolylineManager::setDataSource(std::weak_ptr<KVSportPolylineManagerDataSource> dataSource) {
  std::lock_guard lock(mutex_);
  dataSource_ = std::move(dataSource);
}

std::shared_ptr<KVSportPolylineManagerDataSource> KVSportPolylineManager::dataSource() const {
  std::lock_guard lock(mutex_);
  return dataSource_.lock();
}

void KVSportPolylineManager::setDelegate(std::weak_ptr<KVSportPolylineManagerDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

// Gives a strong reference, or null when no delegate is set or it has gone.
std::shared_ptr<KVSportPolylineManagerDelegate> KVSportPolylineManager::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

// Counts the current stretch only, so it is 0 after a pause or stop that closed one.
size_t KVSportPolylineManager::heldPointCount() const {
  std::lock_guard lock(mutex_);
  return activityDataItems_.size();
}

// For live points this is one less than the points held: five points make four segments. After
// smoothing it can be lower still, since a segment the data source declined is not stored while
// its points are.
size_t KVSportPolylineManager::heldPolylineCount() const {
  std::lock_guard lock(mutex_);
  return activityPolylineArray_.size();
}

KVSportPointStatus KVSportPolylineManager::runningPointStatus() const {
  std::lock_guard lock(mutex_);
  return runningPointStatus_;
}

// --- calls out

void KVSportPolylineManager::Call::operator()(KVSportPolylineManagerDelegate& delegate,
                                              KVSportPolylineManager& manager) const {
  // A call takes one of two forms. Adding a segment is the frequent one and carries just the
  // overlay, which spares a closure for each; all others put a closure in `other`.
  if (other) {
    other(delegate, manager);
  } else {
    delegate.kvSportPolylineManagerNeedAddPloyline(manager, polyline);
  }
}

// Must be called with the mutex released. On the main thread the calls run before it returns; from
// elsewhere they run later, in the same order. The delegate used is the one noted in the outbox,
// even if another has been set since.
void KVSportPolylineManager::deliver(Outbox outbox) {
  if (outbox.calls.empty()) return;
  if (platform::isMainThread()) {
    for (const Call& call : outbox.calls) {
      if (auto delegate = outbox.delegate.lock()) call(*delegate, *this);
    }
    return;
  }
  // One post for the lot keeps their order and costs one hop.
  std::weak_ptr<KVSportPolylineManager> self = weak_from_this();
  // Manager and delegate are locked anew for each call, because one call may release either of
  // them. The rest of the batch is then dropped.
  platform::mainQueue().async([self, outbox = std::move(outbox)] {
    for (const Call& call : outbox.calls) {
      auto manager = self.lock();
      auto target = outbox.delegate.lock();
      if (!manager || !target) return;
      call(*target, *manager);
    }
  });
}

std::shared_ptr<Overlay> KVSportPolylineManager::polyLineWithFristCoordinateSecondCoordinateIsOptimized(
    const Peers& peers, Coordinate2D first, Coordinate2D second, bool isOptimized) {
  // Null means no segment, either because the data source does not answer this method or because
  // it returned none. Callers must expect it.
  if (!peers.dataSourceAnswers(DataSourceMethod::ploylineWithFirstCoordinateSecondCoordinateIsOptimized))
    return nullptr;
  return peers.dataSource->kvSportPloylineWithFirstCoordinateSecondCoordinateIsOptimized(first, second, isOptimized);
}

void KVSportPolylineManager::mapNeedAddEndpointStatusIndex(const Peers& peers, Outbox& out, Coordinate2D coordinate,
                                                           KVSportPointStatus status, int64_t index) {
  // Both sides are needed, one to make the marker and one to show it. If either is missing, the
  // remembered marker stays as it was.
  if (!peers.delegateAnswers(DelegateMethod::addAnnotationRemoveAnnotation) ||
      !peers.dataSourceAnswers(DataSourceMethod::annotationWithCurrentCoordinatePointStatus)) {
    return;
  }
  std::shared_ptr<Annotation> add =
      peers.dataSource->kvSportAnnotationWithCurrentCoordinatePointStatus(coordinate, status);
  // A second report of a status at one point replaces its marker.
  std::shared_ptr<Annotation> remove =
      index == lastAnnotationIndex_ && status == lastAnnotationStatus_ ? lastAnnotation_ : nullptr;
  // The closure holds its own references to both markers, since lastAnnotation_ is overwritten
  // below, before the call is delivered.
  out.calls.push_back(
      {nullptr, [add, remove](KVSportPolylineManagerDelegate& delegate, KVSportPolylineManager& manager) {
         delegate.kvSportPolylineManagerAddAnnotationRemoveAnnotation(manager, add, remove);
       }});
  // Kept for the next report to compare with. If the data source declines the second live point,
  // that point is not held, so the third one reports the first again with the same index and
  // status, and this marker is handed over for removal.
  lastAnnotation_ = add;
  lastAnnotationIndex_ = index;
  lastAnnotationStatus_ = status;
}

void KVSportPolylineManager::mapNeedAddPolyline(const Peers& peers, Outbox& out,
                                                const std::shared_ptr<Overlay>& polyline) {
  if (!peers.delegateAnswers(DelegateMethod::needAddPloyline)) return;
  out.calls.push_back({polyline, nullptr});
}

void KVSportPolylineManager::mapNeedAddOptimizedPolylinesRemoveOriginPolylines(const Peers& peers, Outbox& out,
                                                                               Overlays optimized, Overlays origin) {
  // Added and removed segments travel in a single call, so the delegate can swap them in one go.
  if (!peers.delegateAnswers(DelegateMethod::needAddOptimizedPolylinesRemoveOriginPolylines)) return;
  out.calls.push_back({nullptr, [optimized = std::move(optimized), origin = std::move(origin)](
                                    KVSportPolylineManagerDelegate& delegate, KVSportPolylineManager& manager) {
                         delegate.kvSportPolylineManagerNeedAddOptimizedPolylinesRemoveOriginPolylines(
                             manager, optimized, origin);
                       }});
}

void KVSportPolylineManager::mapNeedDebugCoordinate2DIndexIsOptimized(const Peers& peers, Outbox& out,
                                                                      Coordinate2D coordinate, int64_t index,
                                                                      bool isOptimized) {
  if (!peers.delegateAnswers(DelegateMethod::needDebugCoordinate2DIndexIsOptimized)) return;
  out.calls.push_back(
      {nullptr,
       [coordinate, index, isOptimized](KVSportPolylineManagerDelegate& delegate, KVSportPolylineManager& manager) {
         delegate.kvSportPolylineManagerNeedDebugCoordinate2DIndexIsOptimized(manager, coordinate, index, isOptimized);
       }});
}

// --- live points

void KVSportPolylineManager::startRecevieOriginDataItem(const std::optional<KVSportActivityDataItem>& item) {
  // A missing or invalid point changes nothing and is not reported for debugging either.
  if (!item || !item->isValid()) return;
  Outbox out;
  {
    std::lock_guard lock(mutex_);
    out.delegate = delegate_;
    const Peers peers = this->peers();
    mapNeedDebugCoordinate2DIndexIsOptimized(peers, out, coordinateOf(*item), item->index(), false);
    // A first point has nothing to join, so it is held without a marker or a segment until the
    // second one comes.
    if (activityDataItems_.empty()) {
      activityDataItems_.push_back(*item);
    } else {
      // Exactly one held point means the second is arriving, and only now does the stretch get its
      // opening marker, at the first point. The status stays Start in the first stretch; after a
      // pause or an end it becomes Resume.
      if (activityDataItems_.size() == 1) {
        if (runningPointStatus_ != KVSportPointStatusStart) runningPointStatus_ = KVSportPointStatusResume;
        const KVSportActivityDataItem& held = activityDataItems_.front();
        mapNeedAddEndpointStatusIndex(peers, out, coordinateOf(held), runningPointStatus_, held.index());
      }
      std::shared_ptr<Overlay> segment = polyLineWithFristCoordinateSecondCoordinateIsOptimized(
          peers, coordinateOf(activityDataItems_.back()), coordinateOf(*item), false);
      // A point is held only if its segment was made. With points 1 and 2 held and 3 declined,
      // point 4 is joined to 2. That keeps points and segments in step, which the smoothing relies
      // on to find the stable part.
      if (segment) {
        mapNeedAddPolyline(peers, out, segment);
        activityPolylineArray_.push_back(segment);
        activityDataItems_.push_back(*item);
      }
    }
  }
  // Outside the block above, so the mutex is free when the delegate runs.
  deliver(std::move(out));
}

// Replaces the end of the live track with smoothed points. With points 10 to 15 held and 13 to 15
// arriving, the segments up to 13 stay, 13–14 and 14–15 are handed over for removal, and two
// smoothed ones take their place. An empty list changes nothing.
void KVSportPolylineManager::recevieOptimizingDataItems(const Points& items) {
  if (items.empty()) return;
  Outbox out;
  {
    std::lock_guard lock(mutex_);
    out.delegate = delegate_;
    const Peers peers = this->peers();
    const int64_t firstSmoothed = items.front().index();
    // When nothing is held, or the held points do not begin before the smoothed ones, no part is
    // stable and every held segment counts as replaced.
    if (!activityDataItems_.empty() && activityDataItems_.front().index() < firstSmoothed) {
      auto match =
          std::find_if(activityDataItems_.begin(), activityDataItems_.end(),
                       [firstSmoothed](const KVSportActivityDataItem& held) { return held.index() == firstSmoothed; });
      // The position of the matching point equals the number of segments before it: for 13 among
      // 10 to 15 it is 3. Without a match it is the number of points, which exceeds the segments,
      // so the branch below empties the list and no segment is handed over for removal.
      const auto stable = static_cast<size_t>(match - activityDataItems_.begin());
      if (activityPolylineArray_.size() < stable) {
        platform::Console::write(base::stringWithFormat("轨迹移除异常polylineArray count:%lu stabilityItemCount:%ld",
                                                        static_cast<unsigned long>(activityPolylineArray_.size()),
                                                        static_cast<long>(stable)));
        activityPolylineArray_.clear();
      } else {
        // The stable part stays on the map for good.
        activityPolylineArray_.erase(activityPolylineArray_.begin(),
                                     activityPolylineArray_.begin() + static_cast<long>(stable));
      }
    }
    // The smoothed points are now the whole stretch, so the next live point is joined to the last
    // of them.
    activityDataItems_ = items;
    // The clear after the move is needed because a moved-from vector has no guaranteed content,
    // and new segments are added to it next.
    Overlays origin = std::move(activityPolylineArray_);
    activityPolylineArray_.clear();
    for (size_t i = 0; i < items.size(); ++i) {
      mapNeedDebugCoordinate2DIndexIsOptimized(peers, out, coordinateOf(items[i]), items[i].index(), true);
      if (i == 0) continue;
      std::shared_ptr<Overlay> segment = polyLineWithFristCoordinateSecondCoordinateIsOptimized(
          peers, coordinateOf(items[i - 1]), coordinateOf(items[i]), true);
      // Unlike a live point, a smoothed one stays held even when its segment is declined.
      if (segment) activityPolylineArray_.push_back(segment);
    }
    // The new segments are copied, since the manager keeps them to be replaced by a later round;
    // the old ones are moved out for good.
    mapNeedAddOptimizedPolylinesRemoveOriginPolylines(peers, out, activityPolylineArray_, std::move(origin));
  }
  deliver(std::move(out));
}

void KVSportPolylineManager::pauseRecevie() {
  Outbox out;
  {
    std::lock_guard lock(mutex_);
    // A stretch of fewer than two points has no segment and has not been given an opening marker,
    // so it is not closed: the point and the status stay.
    if (activityDataItems_.size() < 2) return;
    out.delegate = delegate_;
    const Peers peers = this->peers();
    // This is what makes the next stretch open with a Resume marker instead of Start.
    runningPointStatus_ = KVSportPointStatusPause;
    const KVSportActivityDataItem& last = activityDataItems_.back();
    mapNeedAddEndpointStatusIndex(peers, out, coordinateOf(last), KVSportPointStatusPause, last.index());
    // Only lets go of the stretch; with no removal sent, its segments stay on the map. It has to
    // follow the marker report, because `last` refers into this array.
    activityDataItems_.clear();
    activityPolylineArray_.clear();
    // The report above has just stored the pause marker. Forgetting it means no later report can
    // take it off the map.
    lastAnnotation_.reset();
    lastAnnotationIndex_ = -1;
    lastAnnotationStatus_ = KVSportPointStatusPause;
  }
  deliver(std::move(out));
}

void KVSportPolylineManager::stopRecevie() {
  Outbox out;
  {
    std::lock_guard lock(mutex_);
    // As with the pause, fewer than two points leave everything as it is, and no end marker is
    // placed.
    if (activityDataItems_.size() < 2) return;
    out.delegate = delegate_;
    const Peers peers = this->peers();
    runningPointStatus_ = KVSportPointStatusEnd;
    const KVSportActivityDataItem& last = activityDataItems_.back();
    mapNeedAddEndpointStatusIndex(peers, out, coordinateOf(last), KVSportPointStatusEnd, last.index());
    // The last marker stays remembered here, unlike at a pause, so another End report for the same
    // index would replace it.
    activityDataItems_.clear();
    activityPolylineArray_.clear();
  }
  deliver(std::move(out));
}

// --- stored tracks

void KVSportPolylineManager::generatePolylineWithDataItemsCompleteBlock(const Points& items, Completion completeBlock) {
  // Walks a stored track on the queue and reports it as already smoothed. The points are copied
  // into the task, so the caller's list may go away. If the manager is gone when the task starts,
  // the completion is not called.
  std::weak_ptr<KVSportPolylineManager> weak = weak_from_this();
  queue_->async([weak, items, completeBlock = std::move(completeBlock)] {
    auto self = weak.lock();
    if (!self) return;
    // The point the next segment starts from; empty before the first stretch and after each
    // closing.
    std::optional<KVSportActivityDataItem> open;
    std::optional<KVSportActivityDataItem> lastValid;
    // Start here means that no stretch has been closed yet, which decides between a Start and a
    // Resume marker.
    KVSportPointStatus lastClosing = KVSportPointStatusStart;
    const auto count = static_cast<int64_t>(items.size());
    // The calls go to the main thread a batch at a time.
    Outbox out;
    // Counts from 1, and the debug call gets this position, whereas markers get the point's own
    // index. A closing at the last position is an End, at any earlier one a Pause.
    for (int64_t p = 1; p <= count; ++p) {
      const KVSportActivityDataItem& item = items[static_cast<size_t>(p - 1)];
      const KVSportPointStatus closing = p == count ? KVSportPointStatusEnd : KVSportPointStatusPause;
      {
        // Taken for each point and not for the whole walk, so live calls on other threads can come
        // in between. Delegate and data source are read anew each time for the same reason.
        std::lock_guard lock(self->mutex_);
        out.delegate = self->delegate_;
        const Peers peers = self->peers();
        if (item.isValid()) {
          self->mapNeedDebugCoordinate2DIndexIsOptimized(peers, out, coordinateOf(item), p, true);
          lastValid = item;
          if (open) {
            // A declined segment leaves a gap, but `open` still moves on to this point.
            if (auto segment = self->polyLineWithFristCoordinateSecondCoordinateIsOptimized(peers, coordinateOf(*open),
                                                                                            coordinateOf(item), true)) {
              self->mapNeedAddPolyline(peers, out, segment);
            }
          }
          // For the points A, B, C with a pause, D and E, A gets Start, C gets Pause and D gets
          // Resume. E is last but not a pause, so the stretch stays open and this walk places no
          // End.
          if (!item.isPause()) {
            if (!open) {
              const KVSportPointStatus status =
                  lastClosing == KVSportPointStatusStart ? KVSportPointStatusStart : KVSportPointStatusResume;
              self->mapNeedAddEndpointStatusIndex(peers, out, coordinateOf(item), status, item.index());
            }
            open = item;
          } else {
            // A pause point with no open stretch is a stretch of its own and gets both an opening
            // and a closing marker. Their statuses differ, so the second does not replace the
            // first.
            if (!open)
              self->mapNeedAddEndpointStatusIndex(peers, out, coordinateOf(item), KVSportPointStatusResume,
                                                  item.index());
            self->mapNeedAddEndpointStatusIndex(peers, out, coordinateOf(item), closing, item.index());
            lastClosing = closing;
            open.reset();
          }
        } else if (item.isPause() && open) {
          // An invalid pause point still closes the stretch, at the place of the last valid point
          // but under its own index. Other invalid points are passed over, so the line joins their
          // neighbours directly.
          self->mapNeedAddEndpointStatusIndex(peers, out, coordinateOf(*open), closing, item.index());
          lastClosing = closing;
          open.reset();
        }
      }
      if (out.calls.size() >= kCallsPerPost) {
        self->deliver(std::move(out));
        out = Outbox();
      }
    }
    // Sends what is left of the last batch. The completion then runs on this queue, perhaps before
    // the main thread has handled the calls, and gets an empty value if no point was valid.
    self->deliver(std::move(out));
    if (completeBlock) completeBlock(lastValid);
  });
}

void KVSportPolylineManager::recoveryByDataItems(const Points& items) {
  if (items.empty()) return;
  std::weak_ptr<KVSportPolylineManager> weak = weak_from_this();
  // Restores the live state only after the walk, so that live points can go on from the redrawn
  // track.
  generatePolylineWithDataItemsCompleteBlock(items, [weak](const std::optional<KVSportActivityDataItem>& last) {
    auto self = weak.lock();
    if (!self) return;
    // The walk holds no lock when it calls the completion, so taking it here does not block.
    std::lock_guard lock(self->mutex_);
    // After a closing point the stretch starts afresh; otherwise the next
    // live point joins the redrawn track.
    if (last && !last->isPause()) {
      // With just this point held, the next live point counts as the second of a stretch: it gives
      // this one a Resume marker and is joined to it.
      self->activityDataItems_.push_back(*last);
      self->runningPointStatus_ = KVSportPointStatusResume;
    } else {
      // Nothing is added to the held points, so the next live point has no line back to the old
      // track.
      self->runningPointStatus_ = KVSportPointStatusPause;
    }
  });
}

void KVSportPolylineManager::generateTrackWithDataItems(const Points& items) {
  if (items.empty()) return;
  // Returns before the walk is done. Unlike the recovery it passes no completion, so the held
  // points and the running status stay as they are.
  generatePolylineWithDataItemsCompleteBlock(items, nullptr);
  const KVSportActivityDataItem& last = items.back();
  // The walk ends a track only at a pause point, so a valid last point with state 1 gets its End
  // marker from here. It is sent from the calling thread without waiting for the queue.
  if (last.state() != 1 || !last.isValid()) return;
  Outbox out;
  {
    std::lock_guard lock(mutex_);
    out.delegate = delegate_;
    mapNeedAddEndpointStatusIndex(peers(), out, coordinateOf(last), KVSportPointStatusEnd, last.index());
  }
  deliver(std::move(out));
}
