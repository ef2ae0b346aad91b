#include "banddata/KVBandDataModel.h"

#include <mutex>
#include <string_view>
#include <unordered_map>

#include "banddata/BandDataProcess.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/detail/BandDatabase.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "foundation/KVLogger.h"

namespace {

using banddata::detail::BandDatabase;
using banddata::detail::BandDatabaseHandle;

constexpr const char* kColumns =
    "\"date\", \"band_indices\", \"band_data\", \"band_summary\", \"heartrate_data\", \"heartrate_summary\", "
    "\"source\", \"deviceid\", \"new_start_index\", \"new_end_index\", \"state\", \"qqHealthState\", "
    "\"apple_health_unsynced\"";

BandDatabaseHandle& handle() { return banddata::detail::bandTables(); }

base::Error dayError(long code, const std::string& message) {
  return base::Error{KVBandDataModel::kErrorDomain, code, message};
}

template <typename T>
std::string objectText(const std::optional<T>& object) {
  return object ? object->localJson() : std::string();
}

// Each day's minutes and summary with the texts they go with, for a year's
// backlog and a month more; past that they are dropped and made again as
// needed. Rows are saved and read from any thread.
class HeldDays {
 public:
  void clear() {
    std::lock_guard lock(mutex_);
    days_.clear();
  }

 protected:
  static constexpr size_t kDaysKept = 400;

  struct Day {
    std::optional<KVBandData> minutes;
    std::string minutesText;
    std::optional<KVBandSummary> summary;
    std::string summaryText;
  };
  // With the mutex held.
  Day& dayOf(const std::string& day) {
    if (days_.size() >= kDaysKept && days_.find(day) == days_.end()) days_.clear();
    return days_[day];
  }

  std::mutex mutex_;  // guards days_
  std::unordered_map<std::string, Day> days_;
};

// The minutes and summary texts last written for each day, with the values
// they were written from. A run saves its days up to three times and the
// upload compares them with the stored rows; a value unchanged since it was
// last written is not written out again. Looked up by content, so a changed
// value is simply written anew.
class WrittenTexts : public HeldDays {
 public:
  std::string minutes(const std::string& day, const std::optional<KVBandData>& minutes) {
    if (!minutes) return {};
    std::lock_guard lock(mutex_);
    return minutesOf(day, *minutes).minutesText;
  }
  std::string summary(const std::string& day, const std::optional<KVBandSummary>& summary) {
    if (!summary) return {};
    std::lock_guard lock(mutex_);
    return summaryOf(day, *summary).summaryText;
  }
  // Whether `stored` is the text minutes() or summary() makes of the value,
  // without a copy of it.
  bool minutesTextIs(const std::string& day, const std::optional<KVBandData>& minutes, std::string_view stored) {
    if (!minutes) return stored.empty();
    std::lock_guard lock(mutex_);
    return minutesOf(day, *minutes).minutesText == stored;
  }
  bool summaryTextIs(const std::string& day, const std::optional<KVBandSummary>& summary, std::string_view stored) {
    if (!summary) return stored.empty();
    std::lock_guard lock(mutex_);
    return summaryOf(day, *summary).summaryText == stored;
  }

 private:
  // With the mutex held: the day, its text made anew if the value changed.
  Day& minutesOf(const std::string& day, const KVBandData& minutes) {
    Day& held = dayOf(day);
    if (!held.minutes || held.minutes->raw() != minutes.raw()) {
      held.minutesText = minutes.localJson();
      held.minutes = minutes;
    }
    return held;
  }
  Day& summaryOf(const std::string& day, const KVBandSummary& summary) {
    Day& held = dayOf(day);
    if (!held.summary || !(*held.summary == summary)) {
      held.summaryText = summary.localJson();
      held.summary = summary;
    }
    return held;
  }
};

WrittenTexts& writtenTexts() {
  static auto* texts = new WrittenTexts;  // never destroyed: rows are saved from any thread
  return *texts;
}

// The minutes and summary last read for each day, with the texts they were
// read from. A screen reads the same days at every open (the home screen its
// day and every day of a goal streak) and parsing them costs more than a
// frame; a stored text that is the one last read gives the value read then.
// Looked up by content, so a text changed by any writer is parsed anew.
class ReadValues : public HeldDays {
 public:
  std::optional<KVBandData> minutes(const std::string& day, const std::string& text) {
    std::lock_guard lock(mutex_);
    auto it = days_.find(day);
    if (it == days_.end() || !it->second.minutes || it->second.minutesText != text) return std::nullopt;
    return it->second.minutes;
  }
  std::optional<KVBandSummary> summary(const std::string& day, const std::string& text) {
    std::lock_guard lock(mutex_);
    auto it = days_.find(day);
    if (it == days_.end() || !it->second.summary || it->second.summaryText != text) return std::nullopt;
    return it->second.summary;
  }
  void keepMinutes(const std::string& day, const std::string& text, const KVBandData& minutes) {
    std::lock_guard lock(mutex_);
    Day& held = dayOf(day);
    held.minutesText = text;
    held.minutes = minutes;
  }
  void keepSummary(const std::string& day, const std::string& text, const KVBandSummary& summary) {
    std::lock_guard lock(mutex_);
    Day& held = dayOf(day);
    held.summaryText = text;
    held.summary = summary;
  }
};

ReadValues& readValues() {
  static auto* values = new ReadValues;  // never destroyed: rows are read from any thread
  return *values;
}

// A row read back; nothing (logged) for a row whose date is no day.
std::optional<KVBandDataModel> readRow(SQLite::Statement& st) {
  std::string dateText = st.getColumn(0).getString();
  base::Result<base::Date> day = banddata::dayFromText(dateText);
  if (!day.ok()) {
    KVERR(base::stringWithFormat("BandData row \"%@\" names no day; skipped", dateText));
    return std::nullopt;
  }
  KVBandDataModel row(day.value());
  auto text = [&](int column) {
    return st.getColumn(column).isNull() ? std::string() : st.getColumn(column).getString();
  };
  if (std::string t = text(1); !t.empty()) row.indicesOfBand = KVBandIndices::initWithLocalJson(t);
  if (std::string t = text(2); !t.empty()) {
    if (std::optional<KVBandData> held = readValues().minutes(dateText, t)) {
      row.dataOfBand = std::move(held);
    } else {
      // A text that cannot be read leaves an empty day, which every minute
      // operation and the analysis refuse, so it is never merged over unseen.
      KVBandData minutes;
      base::Status read = minutes.setLocalJson(t);
      if (read.ok()) {
        readValues().keepMinutes(dateText, t, minutes);
      } else {
        KVERR(base::stringWithFormat("minutes of %@: %@", dateText, read.error()));
      }
      row.dataOfBand = std::move(minutes);
    }
  }
  if (std::string t = text(3); !t.empty()) {
    if (std::optional<KVBandSummary> held = readValues().summary(dateText, t)) {
      row.summaryOfBand = std::move(held);
    } else {
      row.summaryOfBand = KVBandSummary::initWithLocalJson(t);
      if (row.summaryOfBand) readValues().keepSummary(dateText, t, *row.summaryOfBand);
    }
  }
  if (std::string t = text(4); !t.empty()) {
    KVHeartRateData rates;
    base::Status read = rates.setLocalJson(t);
    if (!read.ok()) KVERR(base::stringWithFormat("heart rates of %@: %@", dateText, read.error()));
    row.dataOfHeartRate = std::move(rates);
  }
  if (std::string t = text(5); !t.empty()) row.summaryOfHeartRate = KVHeartRateSummary::initWithLocalJson(t);
  row.source = st.getColumn(6).getInt64();
  row.deviceid = text(7);
  row.newDataStartIndex = st.getColumn(8).getInt64();
  row.newDataEndIndex = st.getColumn(9).getInt64();
  row.state = st.getColumn(10).getInt64();
  row.qqHealthState = st.getColumn(11).getInt64();
  row.hkUnsynced = st.getColumn(12).getInt64() != 0;
  return row;
}

// Whether the row `st` stands on reads back equal to `listed`, as readRow
// then == would say (and logging what readRow would), without parsing the
// minutes or the summary when their stored text is the one `listed` writes:
// such a text reads back as `listed` holds it, the summary when it is already
// as stored.
bool readsBackAs(SQLite::Statement& st, const KVBandDataModel& listed) {
  std::string dateText = st.getColumn(0).getString();
  base::Result<base::Date> day = banddata::dayFromText(dateText);
  if (!day.ok()) {
    KVERR(base::stringWithFormat("BandData row \"%@\" names no day; skipped", dateText));
    return false;
  }
  auto text = [&](int column) {
    return st.getColumn(column).isNull() ? std::string() : st.getColumn(column).getString();
  };
  // The stored text in place, valid until the statement moves on.
  auto view = [&](int column) {
    SQLite::Column c = st.getColumn(column);
    if (c.isNull()) return std::string_view();
    const char* chars = c.getText();
    return std::string_view(chars, static_cast<size_t>(c.getBytes()));
  };
  bool same = KVBandDataModel(day.value()).date == listed.date;
  std::optional<KVBandIndices> indices;
  if (std::string t = text(1); !t.empty()) indices = KVBandIndices::initWithLocalJson(t);
  same = same && indices == listed.indicesOfBand;
  if (!writtenTexts().minutesTextIs(dateText, listed.dataOfBand, view(2))) {
    std::optional<KVBandData> minutes;
    if (std::string t = text(2); !t.empty()) {
      KVBandData read;
      base::Status status = read.setLocalJson(t);
      if (!status.ok()) KVERR(base::stringWithFormat("minutes of %@: %@", dateText, status.error()));
      minutes = std::move(read);
    }
    same = same && minutes == listed.dataOfBand;
  }
  const std::optional<KVBandSummary>& listedSummary = listed.summaryOfBand;
  if (!writtenTexts().summaryTextIs(dateText, listedSummary, view(3)) ||
      (listedSummary && !(*listedSummary == listedSummary->asStored()))) {
    std::optional<KVBandSummary> summary;
    if (std::string t = text(3); !t.empty()) summary = KVBandSummary::initWithLocalJson(t);
    same = same && summary == listedSummary;
  }
  std::optional<KVHeartRateData> rates;
  if (std::string t = text(4); !t.empty()) {
    KVHeartRateData read;
    base::Status status = read.setLocalJson(t);
    if (!status.ok()) KVERR(base::stringWithFormat("heart rates of %@: %@", dateText, status.error()));
    rates = std::move(read);
  }
  same = same && rates == listed.dataOfHeartRate;
  std::optional<KVHeartRateSummary> rateSummary;
  if (std::string t = text(5); !t.empty()) rateSummary = KVHeartRateSummary::initWithLocalJson(t);
  return same && rateSummary == listed.summaryOfHeartRate && st.getColumn(6).getInt64() == listed.source &&
         text(7) == listed.deviceid && st.getColumn(8).getInt64() == listed.newDataStartIndex &&
         st.getColumn(9).getInt64() == listed.newDataEndIndex && st.getColumn(10).getInt64() == listed.state &&
         st.getColumn(11).getInt64() == listed.qqHealthState && (st.getColumn(12).getInt64() != 0) == listed.hkUnsynced;
}

// A row's texts as a save writes them.
struct RowTexts {
  std::string day;
  std::string indices;
  std::string minutes;
  std::string summary;
  std::string rates;
  std::string rateSummary;
};

RowTexts textsOf(const KVBandDataModel& row) {
  RowTexts texts;
  texts.day = row.dateText();
  texts.indices = objectText(row.indicesOfBand);
  texts.minutes = writtenTexts().minutes(texts.day, row.dataOfBand);
  texts.summary = writtenTexts().summary(texts.day, row.summaryOfBand);
  texts.rates = objectText(row.dataOfHeartRate);
  texts.rateSummary = objectText(row.summaryOfHeartRate);
  return texts;
}

// Runs `st` with the row's values bound to ?1..?13 in the order of kColumns:
// its texts in place rather than copied (kilobytes a day), unbound again
// before they go. Returns the rows changed.
int runWithRow(SQLite::Statement& st, const KVBandDataModel& row) {
  const RowTexts texts = textsOf(row);
  st.reset();
  st.bindNoCopy(1, texts.day);
  st.bindNoCopy(2, texts.indices);
  st.bindNoCopy(3, texts.minutes);
  st.bindNoCopy(4, texts.summary);
  st.bindNoCopy(5, texts.rates);
  st.bindNoCopy(6, texts.rateSummary);
  st.bind(7, row.source);
  st.bindNoCopy(8, row.deviceid);
  st.bind(9, row.newDataStartIndex);
  st.bind(10, row.newDataEndIndex);
  st.bind(11, row.state);
  st.bind(12, row.qqHealthState);
  st.bind(13, int64_t{row.hkUnsynced ? 1 : 0});
  const int changed = st.exec();
  st.clearBindings();
  return changed;
}

using Arg = std::variant<int64_t, std::string>;

const KVBandDataModel::HeldRows kNoRowsHeld;

// What becomes of a selected row whose day is in the held rows.
enum class HeldDay { replaces, leavesOut };

// A held row stands in for its stored copy, or leaves its day out; only the
// date column of such a row is read.
base::Result<std::vector<KVBandDataModel>> search(const std::string& where, const std::vector<Arg>& args,
                                                  int64_t limit = -1,
                                                  const KVBandDataModel::HeldRows& held = kNoRowsHeld,
                                                  HeldDay heldDay = HeldDay::replaces) {
  base::Result<std::shared_ptr<BandDatabase>> db = handle().current();
  if (!db.ok()) return db.error();
  using Rows = std::vector<KVBandDataModel>;
  BandDatabase& database = *db.value();
  return database.run("searching BandData", [&](SQLite::Database&) -> base::Result<Rows> {
    BandDatabase::Prepared prepared = database.prepared(
        std::string("SELECT ") + kColumns + " FROM \"BandData\" WHERE " + where + " ORDER BY \"date\" LIMIT ?");
    SQLite::Statement& st = *prepared;
    int index = 1;
    for (const Arg& arg : args) std::visit([&](const auto& v) { st.bind(index++, v); }, arg);
    st.bind(index, limit);
    Rows rows;
    while (st.executeStep()) {
      if (!held.empty()) {
        auto it = held.find(st.getColumn(0).getString());
        if (it != held.end()) {
          if (heldDay == HeldDay::replaces) rows.push_back(*it->second);
          continue;
        }
      }
      std::optional<KVBandDataModel> row = readRow(st);
      if (row) rows.push_back(std::move(*row));
    }
    return rows;
  });
}

}  // namespace

KVBandDataModel::KVBandDataModel(base::Date day) : date(base::Calendar::startOfDay(day)) {}

std::string KVBandDataModel::dateText() const { return banddata::dayText(date); }

base::Result<std::optional<KVBandDataModel>> KVBandDataModel::modelOfDate(base::Date day) {
  auto rows = search("\"date\" = ?", {banddata::dayText(day)}, 1);
  if (!rows.ok()) return rows.error();
  if (rows.value().empty()) return std::optional<KVBandDataModel>();
  return std::optional<KVBandDataModel>(std::move(rows.value().front()));
}

base::Result<std::vector<KVBandDataModel>> KVBandDataModel::modelsOfWeek(base::Date day) {
  // Weeks run from Monday; the calendar numbers Sunday 1 to Saturday 7.
  int weekday = base::Calendar::components(day).weekday;
  base::Date monday = base::Calendar::dateByAddingDays(base::Calendar::startOfDay(day), -((weekday + 5) % 7));
  base::Date sunday = base::Calendar::dateByAddingDays(monday, 6);
  return search("\"date\" >= ? AND \"date\" <= ?", {banddata::dayText(monday), banddata::dayText(sunday)}, 7);
}

base::Result<std::vector<std::string>> KVBandDataModel::storedDaysFromTo(base::Date first, base::Date last) {
  base::Result<std::shared_ptr<BandDatabase>> db = handle().current();
  if (!db.ok()) return db.error();
  BandDatabase& database = *db.value();
  using Days = std::vector<std::string>;
  return database.run("listing BandData days", [&](SQLite::Database&) -> base::Result<Days> {
    // The key's own index answers: no row is read.
    BandDatabase::Prepared prepared =
        database.prepared("SELECT \"date\" FROM \"BandData\" WHERE \"date\" >= ? AND \"date\" <= ? ORDER BY \"date\"");
    SQLite::Statement& st = *prepared;
    st.bind(1, banddata::dayText(first));
    st.bind(2, banddata::dayText(last));
    Days days;
    while (st.executeStep()) days.push_back(st.getColumn(0).getString());
    return days;
  });
}

base::Result<std::vector<KVBandDataModel>> KVBandDataModel::srvUnsynchronizedModels() {
  return srvUnsynchronizedModels(kNoRowsHeld);
}

base::Result<std::vector<KVBandDataModel>> KVBandDataModel::qqHealthUnsynchronizedModels() {
  return qqHealthUnsynchronizedModels(kNoRowsHeld);
}

base::Result<std::vector<KVBandDataModel>> KVBandDataModel::hkUnsynchronizedModels() {
  return search("\"apple_health_unsynced\" = ?", {int64_t{1}});
}

base::Result<std::vector<KVBandDataModel>> KVBandDataModel::srvUnsynchronizedModels(const HeldRows& held) {
  return search("\"state\" = ?", {int64_t{1}}, -1, held);
}

base::Result<std::vector<KVBandDataModel>> KVBandDataModel::qqHealthUnsynchronizedModels(const HeldRows& held) {
  return search("\"qqHealthState\" = ?", {int64_t{1}}, -1, held);
}

base::Result<std::vector<KVBandDataModel>> KVBandDataModel::hkUnsynchronizedModelsBesides(const HeldRows& newer) {
  return search("\"apple_health_unsynced\" = ?", {int64_t{1}}, -1, newer, HeldDay::leavesOut);
}

base::Result<std::vector<KVBandDataModel>> KVBandDataModel::allModels() {
  return search("\"date\" != ?", {std::string()});
}

base::Status KVBandDataModel::save() const { return saveModels(std::span<const KVBandDataModel>(this, 1)); }

base::Status KVBandDataModel::saveModels(std::span<const KVBandDataModel> rows) {
  if (rows.empty()) return {};
  base::Result<std::shared_ptr<BandDatabase>> db = handle().current();
  if (!db.ok()) return db.error();
  return db.value()->transaction("saving BandData", [&](SQLite::Database& conn) -> base::Status {
    SQLite::Statement insert(conn, std::string("INSERT OR REPLACE INTO \"BandData\" (") + kColumns +
                                       ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // One statement serves the whole batch.
    for (const KVBandDataModel& row : rows) runWithRow(insert, row);
    return {};
  });
}

base::Status KVBandDataModel::markInStepIfUnchanged(std::span<const KVBandDataModel> listed) {
  if (listed.empty()) return {};
  base::Result<std::shared_ptr<BandDatabase>> db = handle().current();
  if (!db.ok()) return db.error();
  return db.value()->transaction("marking BandData in step", [&](SQLite::Database& conn) -> base::Status {
    // A row stored as the listed day is saved: marked in place, SQLite
    // comparing the texts as it reads them for the update. Any other form
    // (another writer, an older format) is read back and compared as values.
    SQLite::Statement markIfStoredAsSaved(
        conn,
        "UPDATE \"BandData\" SET \"state\" = 2, \"new_start_index\" = \"new_end_index\" WHERE \"date\" = ?1 "
        "AND \"band_indices\" IS ?2 AND \"band_data\" IS ?3 AND \"band_summary\" IS ?4 "
        "AND \"heartrate_data\" IS ?5 AND \"heartrate_summary\" IS ?6 AND \"source\" IS ?7 "
        "AND \"deviceid\" IS ?8 AND \"new_start_index\" IS ?9 AND \"new_end_index\" IS ?10 "
        "AND \"state\" IS ?11 AND \"qqHealthState\" IS ?12 AND \"apple_health_unsynced\" IS ?13");
    SQLite::Statement read(conn, std::string("SELECT ") + kColumns + " FROM \"BandData\" WHERE \"date\" = ?");
    SQLite::Statement mark(conn,
                           "UPDATE \"BandData\" SET \"state\" = 2, \"new_start_index\" = \"new_end_index\" "
                           "WHERE \"date\" = ?");
    for (const KVBandDataModel& row : listed) {
      // A summary that its stored text would change reads back as another.
      const bool storedAsListed = !row.summaryOfBand || *row.summaryOfBand == row.summaryOfBand->asStored();
      if (storedAsListed) {
        if (runWithRow(markIfStoredAsSaved, row) > 0) continue;
      }
      std::string day = row.dateText();
      read.reset();
      read.bind(1, day);
      if (!read.executeStep()) continue;
      if (!readsBackAs(read, row)) continue;
      mark.reset();
      mark.bind(1, day);
      mark.exec();
    }
    return {};
  });
}

base::Status KVBandDataModel::process() { return process(kNoRowsHeld); }

base::Status KVBandDataModel::process(const HeldRows& held) {
  if (!dataOfBand) return dayError(1, base::stringWithFormat("day %@ has no minutes to analyse", dateText()));
  if (!dataOfBand->isWholeDay()) {
    return dayError(2, base::stringWithFormat("day %@ holds %d bytes of minutes, not %d", dateText(),
                                              static_cast<int64_t>(dataOfBand->raw().size()),
                                              static_cast<int64_t>(banddata::kDayBytes)));
  }
  // A neighbour that is missing or not a whole day is absent for the analysis.
  auto neighbour = [&](int days, base::Bytes& storage) -> base::Result<std::span<const uint8_t>> {
    base::Date day = base::Calendar::dateByAddingDays(date, days);
    if (auto it = held.find(banddata::dayText(day)); it != held.end()) {
      const std::optional<KVBandData>& minutes = it->second->dataOfBand;
      if (!minutes || !minutes->isWholeDay()) return std::span<const uint8_t>();
      return std::span<const uint8_t>(minutes->raw());
    }
    auto row = modelOfDate(day);
    if (!row.ok()) return row.error();
    std::optional<KVBandDataModel>& found = row.value();
    if (!found || !found->dataOfBand || !found->dataOfBand->isWholeDay()) return std::span<const uint8_t>();
    storage = found->dataOfBand->raw();
    return std::span<const uint8_t>(storage);
  };
  base::Bytes yesterdayBytes;
  base::Bytes tomorrowBytes;
  base::Result<std::span<const uint8_t>> yesterday = neighbour(-1, yesterdayBytes);
  if (!yesterday.ok()) return yesterday.error();
  base::Result<std::span<const uint8_t>> tomorrow = neighbour(1, tomorrowBytes);
  if (!tomorrow.ok()) return tomorrow.error();

  state = 1;
  qqHealthState = 1;
  deviceid = KVBandInfo::defaultBandInfo()->currentPeripheralDeviceID();
  return new_data_post_process(*this, yesterday.value(), dataOfBand->raw(), tomorrow.value());
}

void KVBandDataModel::resetForTesting() {
  handle().reset();
  writtenTexts().clear();
  readValues().clear();
}
