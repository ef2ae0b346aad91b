/*
 * Records analytics calls in memory, in order of arrival, and counts the ones it drops. start()
 * writes its record directly and opens the gate; page views and events go through keep(), which
 * decides whether they are stored. One mutex covers the gate, the list and both counters, and the
 * readers return copies taken under it.
 */
#include "platform/analytics/UsageAnalytics.h"

#include "base/SharedInstance.h"

namespace platform::analytics {

namespace {

base::SharedInstance<UsageAnalytics>& slot() {
  static auto* s = new base::SharedInstance<UsageAnalytics>();
  return *s;
}

}  // namespace

UsageAnalytics::~UsageAnalytics() = default;

std::shared_ptr<UsageAnalytics> UsageAnalytics::shared() { return slot().get(); }

void UsageAnalytics::install(std::shared_ptr<UsageAnalytics> analytics) {
  if (analytics) {
    slot().set(std::move(analytics));
  } else {
    slot().reset();
  }
}

// Does not pass through keep(), so an empty key is recorded too. Nothing here sets started_ back
// to false.
void UsageAnalytics::start(const std::string& appKey, int64_t reportPolicy, const std::string& channel) {
  std::lock_guard lock(mutex_);
  started_ = true;
  records_.push_back(Record{Record::Kind::start, appKey, channel, {}, reportPolicy});
}

void UsageAnalytics::beginLogPageView(const std::string& page) { keep({Record::Kind::beginPage, page, {}, {}, 0}); }

void UsageAnalytics::endLogPageView(const std::string& page) { keep({Record::Kind::endPage, page, {}, {}, 0}); }

void UsageAnalytics::event(const std::string& eventId, const std::string& label) {
  keep({Record::Kind::event, eventId, label, {}, 0});
}

void UsageAnalytics::eventWithAttributes(const std::string& eventId,
                                         const std::map<std::string, std::string>& attributes) {
  // Shares its kind with the labelled event; the filled attributes and empty label tell the two
  // apart.
  keep({Record::Kind::event, eventId, {}, attributes, 0});
}

void UsageAnalytics::eventWithCount(const std::string& eventId, int64_t count) {
  // The count is stored as given, zero and negative values included.
  keep({Record::Kind::eventCount, eventId, {}, {}, count});
}

void UsageAnalytics::keep(Record record) {
  std::lock_guard lock(mutex_);
  // The start check comes first, so each dropped record raises one counter: an unnamed event
  // before start() counts as early, not as unnamed.
  if (!started_) {
    ++droppedBeforeStart_;
  } else if (record.name.empty()) {
    ++droppedUnnamed_;
  } else {
    records_.push_back(std::move(record));
  }
}

bool UsageAnalytics::isStarted() const {
  std::lock_guard lock(mutex_);
  return started_;
}

std::vector<UsageAnalytics::Record> UsageAnalytics::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<UsageAnalytics::Record> UsageAnalytics::events() const {
  std::lock_guard lock(mutex_);
  std::vector<Record> events;
  for (const Record& r : records_) {
    if (r.kind == Record::Kind::event || r.kind == Record::Kind::eventCount) events.push_back(r);
  }
  return events;
}

int64_t UsageAnalytics::droppedBeforeStart() const {
  std::lock_guard lock(mutex_);
  return droppedBeforeStart_;
}

int64_t UsageAnalytics::droppedUnnamed() const {
  std::lock_guard lock(mutex_);
  return droppedUnnamed_;
}

}  // namespace platform::analytics
