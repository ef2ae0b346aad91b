#include "DemoSteps.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/Format.h"
#include "platform/analytics/UsageAnalytics.h"

namespace demo {

bool showUsageEvents(Stage& stage) {
  using Record = platform::analytics::UsageAnalytics::Record;
  const auto analytics = platform::analytics::UsageAnalytics::shared();
  std::string channel;
  for (const Record& record : analytics->records()) {
    if (record.kind == Record::Kind::start) channel = record.label;
  }
  if (!analytics->isStarted()) {
    stage.story.say("Usage events: the analytics library was never started");
    return false;
  }
  // Counted by identifier and label, in the order they first came.
  std::vector<std::pair<std::string, int64_t>> counted;
  std::map<std::string, size_t> index;
  int64_t total = 0;
  for (const Record& event : analytics->events()) {
    const std::string name = event.label.empty() ? event.name : event.name + "/" + event.label;
    const int64_t times = event.kind == Record::Kind::eventCount ? event.number : 1;
    auto [at, added] = index.emplace(name, counted.size());
    if (added) counted.emplace_back(name, 0);
    counted[at->second].second += times;
    total += times;
  }
  stage.story.say(base::stringWithFormat("Usage events this session: %lld, analytics on channel %@ (key unset)%@",
                                         total, channel, counted.empty() ? " - no screen has reported yet" : ""));
  std::string line;
  for (const auto& [name, times] : counted) {
    std::string item = base::stringWithFormat("%@ x%lld", name, times);
    if (!line.empty() && line.size() + item.size() > 116) {
      stage.story.say("  " + line);
      line.clear();
    }
    line = line.empty() ? std::move(item) : base::stringWithFormat("%@, %@", line, item);
  }
  if (!line.empty()) stage.story.say("  " + line);
  return true;
}

}  // namespace demo
