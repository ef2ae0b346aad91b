#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::analytics {

// The usage-analytics library the application reports to. This machine has
// no analytics service: the stand-in records every call, in order, for the
// tests and the demo to read; nothing leaves the process.
//
// Contract:
// - start() comes first, once per process; a later start is recorded and
//   replaces the key, policy and channel.
// - Page views and events that arrive before start() are dropped, as the
//   library needs its key first; droppedBeforeStart() counts them.
// - A page view or event without a name is dropped and counted
//   (droppedUnnamed()).
// - Every member may be called from any thread; calls are recorded in the
//   order they arrive.
class UsageAnalytics {
 public:
  struct Record {
    enum class Kind { start, beginPage, endPage, event, eventCount };
    Kind kind = Kind::event;
    // start: the application key; pages: the page name; events: the identifier.
    std::string name;
    // start: the channel; events: the label ("" when none).
    std::string label;
    // Events with attributes.
    std::map<std::string, std::string> attributes;
    // start: the report policy; eventCount: the accumulated count; else 0.
    int64_t number = 0;
    bool operator==(const Record&) const = default;
  };

  virtual ~UsageAnalytics();

  // The installed library: a fresh UsageAnalytics unless another was
  // installed; install(nullptr) restores a fresh one. Forgotten between tests.
  static std::shared_ptr<UsageAnalytics> shared();
  static void install(std::shared_ptr<UsageAnalytics> analytics);

  virtual void start(const std::string& appKey, int64_t reportPolicy, const std::string& channel);
  virtual void beginLogPageView(const std::string& page);
  virtual void endLogPageView(const std::string& page);
  // One occurrence, plain, with a label or with attributes.
  virtual void event(const std::string& eventId, const std::string& label = {});
  virtual void eventWithAttributes(const std::string& eventId, const std::map<std::string, std::string>& attributes);
  // The accumulated-count event: `count` occurrences at once.
  virtual void eventWithCount(const std::string& eventId, int64_t count);

  // --- what was recorded
  bool isStarted() const;
  std::vector<Record> records() const;
  // The events (plain, labelled, with attributes or counted), in order.
  std::vector<Record> events() const;
  int64_t droppedBeforeStart() const;
  int64_t droppedUnnamed() const;

 private:
  void keep(Record record);

  mutable std::mutex mutex_;  // guards the fields below
  bool started_ = false;
  std::vector<Record> records_;
  int64_t droppedBeforeStart_ = 0;
  int64_t droppedUnnamed_ = 0;
};

}  // namespace platform::analytics
