#include "DemoSteps.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/Format.h"
#include "platform/analytics/UsageAnalytics.h"

namespace demo {

namespace {

// The story's lines stay within 140 characters.
constexpr size_t kLineWidth = 140;
constexpr size_t kWrapWidth = 136;

}  // namespace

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
  const std::string head =
      base::stringWithFormat("Usage events this session: %lld on channel %@ (key unset)", total, channel);
  if (counted.empty()) {
    stage.story.say(head + " - no screen has reported yet");
    return true;
  }
  std::vector<std::string> items;
  for (const auto& [name, times] : counted) items.push_back(base::stringWithFormat("%@ x%lld", name, times));
  // The events follow on the same line when they fit, else on lines of their own.
  std::string all;
  for (const std::string& item : items) all += (all.empty() ? "" : ", ") + item;
  if (head.size() + 2 + all.size() <= kLineWidth) {
    stage.story.say(head + ": " + all);
    return true;
  }
  // Else as many as fit follow the heading, the rest wrap onto lines of their own.
  std::string line = head + ":";
  bool first = true;
  for (const std::string& item : items) {
    if (line.size() + item.size() + 2 > kWrapWidth + (first ? kLineWidth - kWrapWidth : 0) && line.size() > 2) {
      stage.story.say(line);
      line = " ";
      first = false;
    }
    line += (line.back() == ':' || line == " " ? " " : ", ") + item;
  }
  if (line != " ") stage.story.say(line);
  return true;
}

}  // namespace demo
