// The run host's record routes: summaries, details, deletes and history
// pages over the runs it stores, which also feed its statistics.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "devcloud/DevCloud.h"
#include "devcloud/Envelope.h"
#include "devcloud/RunService.h"

namespace devcloud {

namespace {

constexpr const char* kSummaryPath = "/v1/sport/run/summary.json";
constexpr const char* kDetailPath = "/v1/sport/run/detail.json";
constexpr const char* kHistoryPath = "/v1/sport/run/history.json";
// Envelope code for a key under which no such record is stored. A run whose detail was posted
// without a summary gets it too when its summary is asked for.
constexpr int kNotFound = 3;
// Typed int64_t like the result of wholeNumber, so that std::min can compare the two without a
// cast.
constexpr int64_t kMaxPage = 200;

// Fields a detail post may store; a form field outside this set is dropped without an error. Their
// values stay text as sent, except version.
const std::set<std::string> kDetailKeys = {
    "longitude_latitude", "altitude",  "accuracy",   "time",   "gait", "pace", "pause", "flag",
    "kilo_pace",          "mile_pace", "heart_rate", "version"};
const std::set<std::string> kSummaryTexts = {"bind_device", "location", "city"};
// These go through formNumber, so "dis=5000" is stored as the number 5000 and statFromRuns can add
// it up. A value that is no number is kept as text and adds 0 there.
const std::set<std::string> kSummaryNumbers = {"type",           "dis",         "calorie",           "end_time",
                                               "run_time",       "avg_pace",    "avg_frequency",     "avg_heart_rate",
                                               "forefoot_ratio", "max_pace",    "min_pace",          "version",
                                               "maxstepfreq",    "altascend",   "altdescend",        "maxalt",
                                               "minalt",         "lapdistance", "avg_stride_length", "total_step"};

Reply invalid(const std::string& message) { return envelopeReply(RunService::kInvalidRequest, message, nullptr); }

// A whole number of the text, none for anything else.
std::optional<int64_t> wholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  // Only a leading minus is skipped, so "-12" passes while a lone "-", "+5" and " 5" give none.
  size_t start = text[0] == '-' ? 1 : 0;
  if (start == text.size()) return std::nullopt;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  return std::stoll(text);
}

// A form value as JSON: numbers as numbers, else the text.
base::json formNumber(const std::string& text) {
  // Whole numbers are tried first because a double holds only 53 bits exactly and would round long
  // ids.
  if (auto whole = wholeNumber(text)) return *whole;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // strtod must use up the whole text: "5.25" becomes a number, "12abc" stays text. It also
  // accepts "inf" and "nan", which JSON cannot express, so those stay text too.
  if (!text.empty() && end == text.c_str() + text.size() && std::isfinite(value)) return value;
  return text;
}

// A trackId is read as seconds since 1970, so a run's day and month come from its id and not from
// its end_time.
std::string localText(int64_t trackId, const char* pattern) {
  return base::Calendar::format(base::Date::fromTimeIntervalSince1970(static_cast<double>(trackId)), pattern);
}

// Names one run within an account; the user id comes from the token check, not from the form.
struct RunKey {
  std::string source;
  int64_t trackId = 0;
};

// "source" and a positive "trackid", or the refusal.
std::optional<Reply> readKey(const Request& request, RunKey& key) {
  // The result is the refusal, so an empty optional means success. After a refusal the key may be
  // half filled, which is why the callers return at once.
  key.source = request.paramOr("source");
  if (key.source.empty()) return invalid("source is missing");
  auto trackId = wholeNumber(request.paramOr("trackid"));
  if (!trackId || *trackId <= 0) return invalid("trackid is missing or not a positive number");
  key.trackId = *trackId;
  return std::nullopt;
}

}  // namespace

void RunService::installRecordRoutes(DevCloud& cloud, const std::shared_ptr<RunService>& service) {
  // Makes the GET handler for either half of a run, with the choice fixed at registration. Each
  // handler holds its own shared_ptr, which keeps the service alive, but only a reference to the
  // cloud, which must outlive it.
  auto getter = [&cloud, service](bool summary) {
    return [&cloud, service, summary](const Request& request) {
      AppTokenCheck check = cloud.checkAppToken(request);
      if (!check.ok()) return check.refusal;
      RunKey key;
      if (auto refusal = readKey(request, key)) return *refusal;
      // Both methods lock mutex_ themselves and return a copy, so the handler takes no lock here.
      base::json record = summary ? service->summary(check.account->userId, key.source, key.trackId)
                                  : service->detail(check.account->userId, key.source, key.trackId);
      if (record.is_null()) return envelopeReply(kNotFound, "no such run", nullptr);
      return envelopeReply(1, "success", record);
    };
  };
  auto poster = [&cloud, service](bool summary) {
    return [&cloud, service, summary](const Request& request) {
      AppTokenCheck check = cloud.checkAppToken(request);
      if (!check.ok()) return check.refusal;
      RunKey key;
      if (auto refusal = readKey(request, key)) return *refusal;
      // Starts from the checked key, so trackid is stored as a number; the history route reads it
      // back as an integer.
      base::json record = {{"trackid", key.trackId}, {"source", key.source}};
      for (const auto& [name, value] : request.params()) {
        if (record.contains(name)) continue;  // the first value of a key counts
        if (summary && kSummaryNumbers.count(name)) record[name] = formNumber(value);
        if (summary && kSummaryTexts.count(name)) record[name] = value;
        // The explicit base::json gives both arms of the choice one type.
        if (!summary && kDetailKeys.count(name))
          record[name] = name == "version" ? formNumber(value) : base::json(value);
      }
      // Locked only now, so the form is read without holding up other requests.
      std::lock_guard lock(service->mutex_);
      // Creates the user, source and run on the first post. The posted half is replaced as a
      // whole, so fields missing from a second post are gone, while the other half stays as it
      // was.
      Run& run = service->runs_[check.account->userId][key.source][key.trackId];
      (summary ? run.summary : run.detail) = record;
      return envelopeReply(1, "success", nullptr);
    };
  };
  cloud.addRoute("GET", kSummaryPath, getter(true));
  cloud.addRoute("GET", kDetailPath, getter(false));
  cloud.addRoute("POST", kSummaryPath, poster(true));
  cloud.addRoute("POST", kDetailPath, poster(false));
  cloud.addRoute("DELETE", kSummaryPath, [&cloud, service](const Request& request) {
    AppTokenCheck check = cloud.checkAppToken(request);
    if (!check.ok()) return check.refusal;
    RunKey key;
    if (auto refusal = readKey(request, key)) return *refusal;
    std::lock_guard lock(service->mutex_);
    // Removes the entire run, its detail included. Erasing an unknown trackid does nothing and
    // still answers success, so a delete can be repeated.
    service->runs_[check.account->userId][key.source].erase(key.trackId);
    return envelopeReply(1, "success", nullptr);
  });
  cloud.addRoute("GET", kHistoryPath, [&cloud, service](const Request& request) {
    AppTokenCheck check = cloud.checkAppToken(request);
    if (!check.ok()) return check.refusal;
    std::string source = request.paramOr("source");
    if (source.empty()) return invalid("source is missing");
    int64_t count = 20;
    if (auto given = request.param("count")) {
      auto number = wholeNumber(*given);
      if (!number || *number <= 0) return invalid("count is not a positive number");
      // A request for 500 runs gets at most 200. The count limits pages by trackId only; a window
      // of months ignores it.
      count = std::min(*number, kMaxPage);
    }
    std::string from = request.paramOr("from");
    std::string to = request.paramOr("to");
    if (from.empty() != to.empty()) return invalid("from and to go together");
    // Upper bound for paging by trackId, normally the "next" of the page before; without it the
    // page starts at the newest run.
    std::optional<int64_t> before;
    if (auto given = request.param("trackid")) {
      before = wholeNumber(*given);
      if (!before) return invalid("trackid is not a number");
    }

    // Held until the reply is built, because newestFirst points into the stored runs.
    std::lock_guard lock(service->mutex_);
    std::vector<const base::json*> newestFirst;
    auto& runs = service->runs_[check.account->userId][source];
    // Runs are ordered by trackId, so walking backwards gives the newest first. Runs with only a
    // detail are left out.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
      if (!it->second.summary.is_null()) newestFirst.push_back(&it->second.summary);
    }
    base::json page = base::json::array();
    // Stays -1 when the walk reaches the oldest run, telling the caller that no further page
    // follows.
    int64_t next = -1;
    for (const base::json* summary : newestFirst) {
      int64_t trackId = summary->value("trackid", int64_t{0});
      bool inPage;
      if (!from.empty()) {
        // Year first and zero-padded, so comparing the texts compares the months: "2023-09" sorts
        // before "2023-10".
        std::string month = localText(trackId, "yyyy-MM");
        // Months after the window are skipped, and the first one before it ends the walk. With
        // from 2024-02 and to 2024-03, an April run is passed over, a March run is taken and a
        // January run sets next.
        if (month > to) continue;
        inPage = month >= from;
      } else {
        // The bound is exclusive. With ids 50, 40, 30 and count 2, the first page holds 50 and 40
        // with next 40, and asking again with trackid 40 starts at 30.
        if (before && trackId >= *before) continue;
        inPage = static_cast<int64_t>(page.size()) < count;
      }
      // By trackId the page cannot be empty here, since count is at least 1, so page.back() has a
      // run to read.
      if (!inPage) {
        // By months the next window ends in this run's month; by trackId the
        // next page starts below the last run of this one.
        next = from.empty() ? page.back().value("trackid", int64_t{0}) : trackId;
        break;
      }
      page.push_back(*summary);
    }
    return envelopeReply(1, "success", base::json{{"next", next}, {"summary", page}});
  });
}

// Files the summary under the source and trackid it carries itself, or under "" and 0 where they
// are missing. Unlike the POST route it keeps every field. A detail already stored for the run
// stays.
void RunService::putSummary(const std::string& userId, const base::json& summary) {
  std::lock_guard lock(mutex_);
  std::string source = summary.value("source", std::string());
  int64_t trackId = summary.value("trackid", int64_t{0});
  runs_[userId][source][trackId].summary = summary;
}

// Looks up with find, so asking about an unknown user or source adds no entry. An unknown key and
// a run without a summary both come back as null.
base::json RunService::summary(const std::string& userId, const std::string& source, int64_t trackId) const {
  std::lock_guard lock(mutex_);
  auto user = runs_.find(userId);
  if (user == runs_.end()) return nullptr;
  auto bySource = user->second.find(source);
  if (bySource == user->second.end()) return nullptr;
  auto run = bySource->second.find(trackId);
  return run == bySource->second.end() ? base::json() : run->second.summary;
}

base::json RunService::detail(const std::string& userId, const std::string& source, int64_t trackId) const {
  std::lock_guard lock(mutex_);
  auto user = runs_.find(userId);
  if (user == runs_.end()) return nullptr;
  auto bySource = user->second.find(source);
  if (bySource == user->second.end()) return nullptr;
  auto run = bySource->second.find(trackId);
  return run == bySource->second.end() ? base::json() : run->second.detail;
}

// Counts over every source of the user; runs that have only a detail do not count.
size_t RunService::summaryCount(const std::string& userId) const {
  std::lock_guard lock(mutex_);
  size_t count = 0;
  auto user = runs_.find(userId);
  if (user == runs_.end()) return 0;
  for (const auto& [source, runs] : user->second) {
    for (const auto& [trackId, run] : runs) count += run.summary.is_null() ? 0 : 1;
  }
  return count;
}

// Takes no lock: the caller must already hold mutex_, as the stat route does. A user or source
// without runs gives a row of zeros.
base::json RunService::statFromRuns(const std::string& userId, const std::string& source,
                                    const std::string& date) const {
  int64_t runTime = 0, calorie = 0, dis = 0, count = 0;
  auto user = runs_.find(userId);
  if (user != runs_.end()) {
    auto bySource = user->second.find(source);
    if (bySource != user->second.end()) {
      // The length of the date picks day or month: "20240315" is compared as a day, "202403" as a
      // month. An empty date takes in every run, and a text in another form, such as "2024-03",
      // matches none.
      const char* pattern = date.size() == 8 ? "yyyyMMdd" : "yyyyMM";
      for (const auto& [trackId, run] : bySource->second) {
        const base::json& summary = run.summary;
        if (summary.is_null()) continue;
        if (!date.empty() && localText(trackId, pattern) != date) continue;
        auto number = [&summary](const char* key) {
          auto it = summary.find(key);
          // The fraction is cut off per run, before adding: two runs of 10.6 sum to 20. A missing
          // or non-numeric field adds 0, though the run still counts.
          return it != summary.end() && it->is_number() ? static_cast<int64_t>(it->get<double>()) : int64_t{0};
        };
        runTime += number("run_time");
        calorie += number("calorie");
        dis += number("dis");
        ++count;
      }
    }
  }
  return {{"date", date}, {"run_time", runTime}, {"calorie", calorie}, {"dis", dis}, {"count", count}};
}

}  // namespace devcloud
