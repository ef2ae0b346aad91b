#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/maps/Overlay.h"
#include "sport/KVSportActivityDataItem.h"

namespace platform {
class DispatchQueue;
}

class KVSportPolylineManager;

// The kind of a marker.
enum KVSportPointStatus : uint64_t {
  KVSportPointStatusStart = 0,
  KVSportPointStatusPause = 1,
  KVSportPointStatusResume = 2,
  KVSportPointStatusEnd = 3,
};

// Makes the segments and markers the manager draws. Both methods are
// required; answers() lets a partial object say which it lacks, and the
// manager then skips the step as if it had answered none. Called on the
// thread of the step: the caller's for live points, the manager's queue for
// stored tracks.
class KVSportPolylineManagerDataSource {
 public:
  enum class Method {
    annotationWithCurrentCoordinatePointStatus,
    ploylineWithFirstCoordinateSecondCoordinateIsOptimized
  };
  virtual ~KVSportPolylineManagerDataSource();
  virtual bool answers(Method /*method*/) const { return true; }
  virtual std::shared_ptr<platform::maps::Annotation> kvSportAnnotationWithCurrentCoordinatePointStatus(
      platform::maps::Coordinate2D coordinate, KVSportPointStatus status) = 0;
  virtual std::shared_ptr<platform::maps::Overlay> kvSportPloylineWithFirstCoordinateSecondCoordinateIsOptimized(
      platform::maps::Coordinate2D first, platform::maps::Coordinate2D second, bool isOptimized) = 0;
};

// Puts the segments and markers on the map. The first three are required
// and the debug report optional (answers() says no to it unless overridden);
// a method the object does not answer is skipped. Always called on the main
// thread: directly when the step runs there, otherwise posted to the main
// queue with the values of the moment.
class KVSportPolylineManagerDelegate {
 public:
  enum class Method {
    needAddPloyline,
    needAddOptimizedPolylinesRemoveOriginPolylines,
    addAnnotationRemoveAnnotation,
    needDebugCoordinate2DIndexIsOptimized,
  };
  using Overlays = std::vector<std::shared_ptr<platform::maps::Overlay>>;
  virtual ~KVSportPolylineManagerDelegate();
  virtual bool answers(Method method) const { return method != Method::needDebugCoordinate2DIndexIsOptimized; }
  virtual void kvSportPolylineManagerNeedAddPloyline(KVSportPolylineManager& manager,
                                                     const std::shared_ptr<platform::maps::Overlay>& polyline) = 0;
  virtual void kvSportPolylineManagerNeedAddOptimizedPolylinesRemoveOriginPolylines(KVSportPolylineManager& manager,
                                                                                    const Overlays& optimized,
                                                                                    const Overlays& origin) = 0;
  // `add` may be none; `remove` is none unless it replaces an earlier marker.
  virtual void kvSportPolylineManagerAddAnnotationRemoveAnnotation(
      KVSportPolylineManager& manager, const std::shared_ptr<platform::maps::Annotation>& add,
      const std::shared_ptr<platform::maps::Annotation>& remove) = 0;
  virtual void kvSportPolylineManagerNeedDebugCoordinate2DIndexIsOptimized(KVSportPolylineManager& /*manager*/,
                                                                           platform::maps::Coordinate2D /*coordinate*/,
                                                                           int64_t /*index*/, bool /*isOptimized*/) {}
};

// Turns a run's points into segments and markers on a map it does not own:
// live raw points, smoothed batches that replace raw segments, pause and
// stop markers, and stored tracks (a resumed run, a finished one) walked on
// its serial queue "com.kvsport.polylineQueue". Points are drawn only when
// valid as the sport engine counts validity (KVSportActivityDataItem::isValid).
//
// Threads: the live calls run on the caller's thread, one caller at a time;
// stored tracks on the queue, one after another. The held points and
// segments, the next stretch's status and the marker bookkeeping are shared
// between them under one mutex, one step at a time. Delegate calls reach the
// main thread in the order the steps made them.
class KVSportPolylineManager : public std::enable_shared_from_this<KVSportPolylineManager> {
 public:
  static constexpr const char* kQueueLabel = "com.kvsport.polylineQueue";
  using Points = std::vector<KVSportActivityDataItem>;
  using Completion = std::function<void(const std::optional<KVSportActivityDataItem>& lastValidPoint)>;

  static std::shared_ptr<KVSportPolylineManager> init();
  ~KVSportPolylineManager();
  KVSportPolylineManager(const KVSportPolylineManager&) = delete;
  KVSportPolylineManager& operator=(const KVSportPolylineManager&) = delete;

  void setDataSource(std::weak_ptr<KVSportPolylineManagerDataSource> dataSource);
  std::shared_ptr<KVSportPolylineManagerDataSource> dataSource() const;
  void setDelegate(std::weak_ptr<KVSportPolylineManagerDelegate> delegate);
  std::shared_ptr<KVSportPolylineManagerDelegate> delegate() const;

  // A live raw point (none or an invalid one is ignored).
  void startRecevieOriginDataItem(const std::optional<KVSportActivityDataItem>& item);
  void recevieOptimizingDataItems(const Points& items);
  void pauseRecevie();
  void stopRecevie();
  // The stored live points of an interrupted run: redrawn, and the next live
  // point joins the last of them.
  void recoveryByDataItems(const Points& items);
  // A finished run's points, with its end marker.
  void generateTrackWithDataItems(const Points& items);
  // Walks a stored track on the queue and returns at once; the completion
  // runs on the queue with the last valid point.
  void generatePolylineWithDataItemsCompleteBlock(const Points& items, Completion completeBlock);

  // What is held now (for tests and the screens' debug view).
  size_t heldPointCount() const;
  size_t heldPolylineCount() const;
  KVSportPointStatus runningPointStatus() const;

 private:
  // One delegate call: a segment to add (most calls, so kept without a
  // function object of its own), or any other call.
  struct Call {
    std::shared_ptr<platform::maps::Overlay> polyline;
    std::function<void(KVSportPolylineManagerDelegate& delegate, KVSportPolylineManager& manager)> other;
    void operator()(KVSportPolylineManagerDelegate& delegate, KVSportPolylineManager& manager) const;
  };
  // Delegate calls made by a step, delivered once it let go of the mutex.
  struct Outbox {
    std::weak_ptr<KVSportPolylineManagerDelegate> delegate;
    std::vector<Call> calls;
  };
  // The data source and delegate as a step found them, taken once for the
  // step rather than at every call it makes.
  struct Peers {
    std::shared_ptr<KVSportPolylineManagerDataSource> dataSource;
    std::shared_ptr<KVSportPolylineManagerDelegate> delegate;
    bool delegateAnswers(KVSportPolylineManagerDelegate::Method method) const {
      return delegate && delegate->answers(method);
    }
    bool dataSourceAnswers(KVSportPolylineManagerDataSource::Method method) const {
      return dataSource && dataSource->answers(method);
    }
  };

  KVSportPolylineManager();
  void deliver(Outbox outbox);

  // Steps' parts; the mutex is held.
  Peers peers() const { return {dataSource_.lock(), delegate_.lock()}; }
  std::shared_ptr<platform::maps::Overlay> polyLineWithFristCoordinateSecondCoordinateIsOptimized(
      const Peers& peers, platform::maps::Coordinate2D first, platform::maps::Coordinate2D second, bool isOptimized);
  void mapNeedAddEndpointStatusIndex(const Peers& peers, Outbox& out, platform::maps::Coordinate2D coordinate,
                                     KVSportPointStatus status, int64_t index);
  void mapNeedAddPolyline(const Peers& peers, Outbox& out, const std::shared_ptr<platform::maps::Overlay>& polyline);
  void mapNeedAddOptimizedPolylinesRemoveOriginPolylines(const Peers& peers, Outbox& out,
                                                         KVSportPolylineManagerDelegate::Overlays optimized,
                                                         KVSportPolylineManagerDelegate::Overlays origin);
  void mapNeedDebugCoordinate2DIndexIsOptimized(const Peers& peers, Outbox& out,
                                                platform::maps::Coordinate2D coordinate, int64_t index,
                                                bool isOptimized);

  mutable std::mutex mutex_;  // guards the members below
  Points activityDataItems_;
  KVSportPolylineManagerDelegate::Overlays activityPolylineArray_;
  KVSportPointStatus runningPointStatus_ = KVSportPointStatusStart;
  std::shared_ptr<platform::maps::Annotation> lastAnnotation_;
  KVSportPointStatus lastAnnotationStatus_ = KVSportPointStatusStart;
  int64_t lastAnnotationIndex_ = -1;
  std::weak_ptr<KVSportPolylineManagerDataSource> dataSource_;
  std::weak_ptr<KVSportPolylineManagerDelegate> delegate_;

  std::shared_ptr<platform::DispatchQueue> queue_;
};
