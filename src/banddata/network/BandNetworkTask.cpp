#include "banddata/network/BandNetworkTask.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "banddata/KVSectionalData.h"
#include "banddata/MinuteSample.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/detail/BandDatabase.h"
#include "banddata/detail/JsonText.h"
#include "banddata/detail/MergeTarget.h"
#include "base/Base64.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/JsonParse.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/KeyMask.h"
#include "cloud/network/KVNetworkCommon.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "foundation/KVAppCommon.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVLogger.h"
#include "foundation/NSStringHex.h"
#include "platform/Console.h"
#include "platform/Device.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"

namespace {

using Completion = KVBaseNetworkTask::Completion;

std::string url(const char* path) { return KVNetworkCommon::appServerHost() + path; }

constexpr std::string_view kSecretKeys[] = {"uuid", "deviceid", "mac", "r", "apptoken"};

bool isSecretKey(std::string_view key) {
  return std::find(std::begin(kSecretKeys), std::end(kSecretKeys), key) != std::end(kSecretKeys);
}

// JSON text written as it is, or escaped as it stands inside a JSON string:
// the log prints the records as the text of one member, so its copy is
// escaped as it is built rather than in a pass over megabytes. Every piece is
// UTF-8 (ASCII structure, texts the library or stringText wrote), so escaping
// piece by piece is escaping the whole.
class RecordsText {
 public:
  // `capacity`: at least the text's size, so that megabytes are not copied
  // at each doubling; what is never written is never touched.
  RecordsText(bool escaped, size_t capacity) : escaped_(escaped) { out_.reserve(capacity); }
  // Structure: ASCII, its quotes the only characters to escape.
  RecordsText& structure(std::string_view text) {
    if (!escaped_) {
      out_ += text;
      return *this;
    }
    for (char c : text) {
      if (c == '"') out_ += '\\';
      out_ += c;
    }
    return *this;
  }
  // A JSON text of a value (a string with its quotes, a number, an object).
  RecordsText& json(std::string_view text) {
    if (escaped_) {
      banddata::detail::appendEscapedText(out_, text);
    } else {
      out_ += text;
    }
    return *this;
  }
  // The JSON string of `text`. Printable ASCII (the summaries, dates and
  // ids) is written here, a byte at a time without a branch: quotes are
  // every few bytes in a summary. Any other text takes the library's
  // escaping.
  RecordsText& string(std::string_view text) {
    if (!printableAscii(text)) return json(banddata::detail::stringText(text));
    // Escaped once more (the log's copy), a quote or backslash in the text
    // takes three backslashes, the string's own quotes one.
    const size_t backslashes = escaped_ ? 3 : 1;
    const size_t at = out_.size();
    // Room for every byte escaped, and for three backslashes written ahead.
    out_.resize(at + (backslashes + 1) * text.size() + 4 + 3);
    char* p = out_.data() + at;
    auto quote = [&] {
      if (escaped_) *p++ = '\\';
      *p++ = '"';
    };
    quote();
    for (char c : text) {
      p[0] = p[1] = p[2] = '\\';
      p += backslashes * kToEscape[static_cast<unsigned char>(c)];
      *p++ = c;
    }
    quote();
    out_.resize(static_cast<size_t>(p - out_.data()));
    return *this;
  }
  // Text that no escaping changes (base64, digits).
  RecordsText& plain(std::string_view text) {
    out_ += text;
    return *this;
  }
  std::string& text() { return out_; }

 private:
  static constexpr auto kToEscape = [] {
    std::array<uint8_t, 256> escape{};
    escape['"'] = 1;
    escape['\\'] = 1;
    return escape;
  }();
  // No byte below 0x20 or from 0x80 on: eight bytes at a time.
  static bool printableAscii(std::string_view text) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHighs = 0x8080808080808080;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
      uint64_t x;
      std::memcpy(&x, text.data() + i, sizeof x);
      if (((x & kHighs) | ((x - kOnes * 0x20) & ~x & kHighs)) != 0) return false;
    }
    for (; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte < 0x20 || byte >= 0x80) return false;
    }
    return true;
  }

  bool escaped_;
  std::string out_;
};

// A section's upload form as the library prints it, members in key order;
// `deviceId` is "" for none. Base64 needs no escaping.
void appendSectionForm(RecordsText& out, const KVSectionalDataHandler::PendingSection& section,
                       std::string_view deviceId) {
  out.structure("{");
  if (!deviceId.empty()) out.structure("\"deviceid\":").string(deviceId).structure(",");
  out.structure("\"source\":").plain(std::to_string(section.peripheralSource));
  out.structure(",\"start\":").plain(std::to_string(section.startTime));
  out.structure(",\"stop\":").plain(std::to_string(section.endTime));
  out.structure(",\"value\":\"").plain(section.value).structure("\"}");
}

void logReply(bool success, const std::optional<std::string>& message, const base::json& data, int64_t code) {
  KVLogger::dbgWithFormat("status=%d, msg=%@, obj=%@, code=%ld", success ? 1 : 0, message.value_or("(null)"),
                          BandNetworkTask::maskedForLog(data).dump(), static_cast<long>(code));
}

void printParameters(const base::json& parameters) {
  platform::Console::write(base::stringWithFormat("parameters: %@", BandNetworkTask::maskedForLog(parameters).dump()));
}

// Releases a synchronous caller once the reply was handled; shared by the
// waiting caller and the completion, so either may go first.
struct Release {
  platform::Event done;
};

// One element of a download reply, when its date and the named text are usable.
struct ReplyDay {
  base::Date day;
  std::string text;
};

std::optional<ReplyDay> replyElement(const base::json& element, const char* textKey) {
  if (!element.is_object()) return std::nullopt;
  auto date = element.find("date_time");
  auto text = element.find(textKey);
  if (date == element.end() || !date->is_string() || text == element.end() || !text->is_string()) return std::nullopt;
  std::optional<base::Date> day = BandNetworkTask::replyDay(date->get<std::string>());
  if (!day) return std::nullopt;
  return ReplyDay{*day, text->get<std::string>()};
}

// The stored row of a day, or a new one; nothing when the database fails, so
// that a reply never replaces a row it could not read.
std::optional<KVBandDataModel> rowOfDay(base::Date day) {
  base::Result<std::optional<KVBandDataModel>> stored = KVBandDataModel::modelOfDate(day);
  if (!stored.ok()) {
    KVERR(base::stringWithFormat("cannot read the day %@: %@", banddata::dayText(day), stored.error()));
    return std::nullopt;
  }
  if (stored.value()) return *stored.value();
  return KVBandDataModel(day);
}

void saveRow(const KVBandDataModel& row) {
  base::Status saved = row.save();
  if (!saved.ok()) KVERR(base::stringWithFormat("cannot save the day %@: %@", row.dateText(), saved.error()));
}

// A day the cloud has not received yet (state 1: minutes or a summary of this
// phone not uploaded). A download must leave it to be uploaded: marked in
// step, its minutes and sections would never be sent once the upload that
// follows the download fails.
bool waitsForUpload(const KVBandDataModel& row) { return row.state == 1; }

// Summaries: stored, then the goals they carry written from their first day
// on. A day waiting for upload keeps its own summary, analysed from the
// minutes this phone holds: the cloud's copy lacks them.
void storeSummaries(const base::json& list) {
  struct Goal {
    base::Date day;
    int64_t steps;
  };
  std::vector<Goal> goals;
  for (const base::json& element : list) {
    std::optional<ReplyDay> reply = replyElement(element, "summary");
    if (!reply) {
      KVERR(base::stringWithFormat("summary element skipped: %@", BandNetworkTask::maskedForLog(element).dump()));
      continue;
    }
    std::optional<base::json> parsed;
    if (!reply->text.empty()) {
      parsed = base::parseJson(reply->text);
      // A text that is no summary would replace the stored one with zeros.
      if (!parsed->is_object()) {
        KVERR(base::stringWithFormat("summary of %@ is not a JSON object", banddata::dayText(reply->day)));
        continue;
      }
    }
    std::optional<KVBandDataModel> row = rowOfDay(reply->day);
    if (!row) continue;
    std::optional<KVBandSummary> downloaded;
    if (parsed) downloaded = KVBandSummary::initWithServerJson(reply->text);
    if (waitsForUpload(*row)) {
      KVLogger::dbgWithFormat("summary of %@ not stored: the day waits for upload", row->dateText());
    } else {
      if (downloaded) row->summaryOfBand = downloaded;
      row->state = 2;
      saveRow(*row);
    }
    // The goal is the cloud's record of the day whichever summary is kept.
    const std::optional<KVBandSummary>& named = downloaded ? downloaded : row->summaryOfBand;
    goals.push_back(Goal{reply->day, named ? named->stepGoal : 0});
  }
  std::stable_sort(goals.begin(), goals.end(), [](const Goal& a, const Goal& b) { return a.day < b.day; });
  std::optional<int64_t> last;
  for (const Goal& goal : goals) {
    if (last && *last == goal.steps) continue;
    last = goal.steps;
    // A day without a goal carries none; written, it would become every
    // later day's goal and divide by zero wherever progress is shown.
    if (goal.steps > 0) KVUserGoalHandler::updateStepGoalOnDate(goal.steps, goal.day);
  }
}

// Details: merged with the cloud's copy preferred, then each day analysed.
// A day waiting for upload takes the cloud's minutes but stays to be uploaded.
void storeDetails(const base::json& list) {
  std::vector<std::pair<KVBandDataModel, bool>> touched;  // with whether it waits for upload
  for (const base::json& element : list) {
    std::optional<ReplyDay> reply = replyElement(element, "data");
    if (!reply) {
      KVERR(base::stringWithFormat("detail element skipped: %@", BandNetworkTask::maskedForLog(element).dump()));
      continue;
    }
    std::optional<base::Bytes> minutes = base::base64Decode(reply->text);
    // Anything but a whole day would be merged past its end or shifted.
    if (!minutes || minutes->size() != banddata::kDayBytes) {
      KVERR(base::stringWithFormat("detail of %@ refused: %d bytes, a day holds %d", banddata::dayText(reply->day),
                                   static_cast<int64_t>(minutes ? minutes->size() : 0),
                                   static_cast<int64_t>(banddata::kDayBytes)));
      continue;
    }
    KVLogger::dbgWithFormat("detail %@: %@", banddata::dayText(reply->day), reply->text);
    std::optional<KVBandDataModel> row = rowOfDay(reply->day);
    if (!row) continue;
    const bool waits = waitsForUpload(*row);
    base::Status merged =
        banddata::detail::minutesToMergeInto(*row).mergeDataFromToIsFromServer(*minutes, 0, 1439, true);
    if (!merged.ok()) {
      KVERR(base::stringWithFormat("detail of %@ not merged: %@", row->dateText(), merged.error()));
      continue;
    }
    saveRow(*row);
    touched.emplace_back(std::move(*row), waits);
  }
  for (auto& [row, waits] : touched) {
    base::Status processed = row.process();
    if (!processed.ok()) KVERR(base::stringWithFormat("day %@ not analysed: %@", row.dateText(), processed.error()));
    row.state = waits ? 1 : 2;
    saveRow(row);
  }
}

// The sections and the days that went out, marked in one transaction: one
// commit, and no crash between the two marks can leave a day in step whose
// sections are still due (or the other way round). Unmarked, they are all
// sent again. A day changed since it was listed keeps its newer minutes and
// its state; it goes out with the next upload.
base::Status markSent(const std::vector<int64_t>& sectionRows, const std::vector<KVBandDataModel>& days) {
  base::Result<std::shared_ptr<banddata::detail::BandDatabase>> db = banddata::detail::bandTables().current();
  if (!db.ok()) return db.error();
  return db.value()->transaction("marking the upload", [&](SQLite::Database&) -> base::Status {
    base::Status sections = KVSectionalDataHandler::updateUploadedOfSectionalDataRows(sectionRows);
    if (!sections.ok()) return sections;
    return KVBandDataModel::markInStepIfUnchanged(days);
  });
}

void waitIfAsked(const std::shared_ptr<Release>& release, bool isSynchronous) {
  if (!isSynchronous) return;
  if (platform::isMainThread()) {
    KVERR("a synchronous band data fetch on the main thread would wait for its own reply; not waiting");
    return;
  }
  if (!release->done.waitFor(BandNetworkTask::kSynchronousWaitLimit)) {
    KVERR("band data fetch: no reply in time; the caller goes on without it");
  }
}

}  // namespace

void BandNetworkTask::queryCanbeBindBandWithDeviceIDBandUserIDCRCDeviceTypeDeviceSourceCompeletion(
    const std::string& deviceId, const std::string& userIdCrc, int64_t deviceType, int64_t deviceSource,
    Completion completion) {
  base::json parameters = {{"deviceid", deviceId},
                           {"device_type", deviceType},
                           {"device_source", deviceSource},
                           {"code", decimalCode(userIdCrc)}};
  printParameters(parameters);
  GETParametersNeedAppTokenCompeletion(url(kBindPath), parameters, true, std::move(completion));
}

void BandNetworkTask::
    updateBindBandInfoWithMacAdrBandDeviceIDDeviceTypeDeviceSourceDeviceFwVerBandUserIDCRCBindDateCompeletion(
        const std::string& mac, const std::string& deviceId, int64_t deviceType, int64_t deviceSource,
        const std::string& firmwareVersion, const std::string& userIdCrc, base::Date bindDate, Completion completion) {
  base::json parameters = {
      {"deviceid", deviceId},          {"device_type", deviceType},
      {"device_source", deviceSource}, {"mac", NSStringHexData::getKVPrettyPeripheralMacAddrStr(mac)},
      {"fw_version", firmwareVersion}, {"app_time", bindDate.timeIntervalSince1970()},
      {"code", decimalCode(userIdCrc)}};
  parameters.update(getSysPhoneInfo());
  printParameters(parameters);
  POSTParametersNeedAppTokenCompeletion(url(kBindPath), parameters, true, std::move(completion));
}

void BandNetworkTask::doUnbindBandInfoWithMacAdrBandDeviceIDDeviceTypeDeviceSourceCompeletion(
    const std::string& /*mac*/, const std::string& deviceId, int64_t deviceType, int64_t deviceSource,
    Completion completion) {
  base::json parameters = {{"deviceid", deviceId}, {"device_type", deviceType}, {"device_source", deviceSource}};
  printParameters(parameters);
  DELETEParametersNeedAppTokenCompeletion(url(kUnbindPath), parameters, true, std::move(completion));
}

base::json BandNetworkTask::sharedDataParameters(const std::string& deviceId) const {
  return {{"device_type", 0}, {"uuid", KVAccountSDK::uniqueDeviceIdentifier()}, {"deviceid", deviceId}};
}

void BandNetworkTask::fetchBandSummaryFromToCompeletionIsSynchronous(const std::string& from, const std::string& to,
                                                                     Completion completion, bool isSynchronous) {
  fetch("summary", from, to, std::move(completion), isSynchronous);
}

void BandNetworkTask::fetchBandDetailFromToCompeletionIsSynchronous(const std::string& from, const std::string& to,
                                                                    Completion completion, bool isSynchronous) {
  fetch("detail", from, to, std::move(completion), isSynchronous);
}

void BandNetworkTask::fetch(const std::string& queryType, const std::string& from, const std::string& to,
                            Completion completion, bool isSynchronous) {
  auto bandInfo = KVBandInfo::defaultBandInfo();
  base::json parameters =
      sharedDataParameters(bandInfo->hasBindedBand() ? bandInfo->currentPeripheralDeviceID() : "-1");
  parameters["query_type"] = queryType;
  parameters["from_date"] = from;
  parameters["to_date"] = to;
  auto release = std::make_shared<Release>();
  bool detail = queryType == "detail";
  GETParametersNeedAppTokenCompeletion(
      url(kBandDataPath), parameters, true,
      [release, detail, completion](bool success, const std::optional<std::string>& message, const base::json& data,
                                    int64_t code) {
        logReply(success, message, data, code);
        auto handle = [=] {
          // A reply that is no list is an empty one.
          if (success && data.is_array()) detail ? storeDetails(data) : storeSummaries(data);
          release->done.set();
          if (completion) completion(success, message, data, code);
        };
        if (detail) {
          platform::globalAsync(handle);
        } else {
          handle();
        }
      });
  waitIfAsked(release, isSynchronous);
}

struct BandNetworkTask::UploadPlan {
  base::json parameters;                          // the full parameter dictionary
  std::vector<size_t> sentDays;                   // indices into the list of the days with an entry
  std::vector<std::vector<int64_t>> sectionRows;  // per sent day, the section rows that went out
  std::string logLine;                            // the debug line showing the masked parameters
};

base::Result<BandNetworkTask::UploadPlan> BandNetworkTask::uploadPlan(const std::vector<KVBandDataModel>& days,
                                                                      const std::string& logHead) {
  UploadPlan plan;
  // Only the days with a summary go out; their sections are read in one go.
  std::vector<std::string> summaries;
  std::vector<std::string> dayTexts;
  for (size_t i = 0; i < days.size(); ++i) {
    const KVBandDataModel& day = days[i];
    std::string summary = day.summaryOfBand ? day.summaryOfBand->serverJsonWithDate(day.date) : std::string();
    if (summary.empty()) continue;
    plan.sentDays.push_back(i);
    summaries.push_back(std::move(summary));
    dayTexts.push_back(day.dateText());
  }
  base::Result<std::vector<std::vector<KVSectionalDataHandler::PendingSection>>> sections =
      KVSectionalDataHandler::pendingSectionsForServerWithDates(dayTexts);
  if (!sections.ok()) return sections.error();
  // The latest day sent names the band and the end of what was synchronised.
  std::optional<size_t> latest;
  for (size_t index : plan.sentDays) {
    if (!latest || !(days[index].date < days[*latest].date)) latest = index;
  }
  std::string deviceId = latest && !days[*latest].deviceid.empty() ? days[*latest].deviceid : "-1";
  plan.parameters = BandNetworkTask().sharedDataParameters(deviceId);
  plan.parameters["last_sync_data_time"] =
      latest ? static_cast<int64_t>(days[*latest].date.timeIntervalSince1970()) + 60 * days[*latest].newDataEndIndex
             : int64_t{0};
  // The log line prints the masked parameters (a flat dictionary: its keys
  // start the lines) with the records' text in its place, as maskedForLog
  // makes it of the records' text: with anything masked, the records parsed,
  // masked and printed again (every object in key order); else the text as
  // it is. That text, megabytes for a year, is written escaped straight into
  // the line, beside the records.
  base::json shown = maskedForLog(plan.parameters);
  shown["data_json"] = "";
  const std::string printed = shown.dump(2);
  const std::string kSlot = "\n  \"data_json\": \"\"";
  const size_t slot = printed.find(kSlot);
  const size_t at = slot == std::string::npos ? printed.size() : slot + kSlot.size() - 2;
  // Structure, texts and their escapes (a text's escape at most doubles it,
  // twice over for the log's copy of a summary).
  size_t capacity = 64;
  for (size_t k = 0; k < summaries.size(); ++k) {
    capacity += 128 + 4 * (summaries[k].size() + 2);
    for (const KVSectionalDataHandler::PendingSection& section : sections.value()[k]) {
      capacity += 160 + section.value.size() + 2 * (section.peripheralId.size() + 2);
    }
  }
  RecordsText records(false, capacity);
  RecordsText logged(true, logHead.size() + printed.size() + capacity);
  logged.plain(logHead).plain(std::string_view(printed).substr(0, at));
  const size_t recordsInLine = logged.text().size();
  records.structure("[");
  logged.plain("\"").structure("[");
  bool masked = false;
  for (size_t k = 0; k < plan.sentDays.size(); ++k) {
    const KVBandDataModel& day = days[plan.sentDays[k]];
    const std::string& summary = summaries[k];
    const std::string& date = dayTexts[k];
    const std::string source = std::to_string(day.source);
    if (k > 0) {
      records.structure(",");
      logged.structure(",");
    }
    // Entries in their own order, the log's in key order.
    records.structure("{\"date\":").string(date).structure(",\"source\":").plain(source);
    records.structure(",\"summary\":").string(summary).structure(",\"data\":[");
    logged.structure("{\"data\":[");
    std::vector<int64_t> rows;
    for (const KVSectionalDataHandler::PendingSection& section : sections.value()[k]) {
      if (!rows.empty()) {
        records.structure(",");
        logged.structure(",");
      }
      rows.push_back(section.row);
      const bool hasId = !section.peripheralId.empty();
      if (hasId && section.peripheralId != cloud::kMaskedValue) masked = true;
      appendSectionForm(records, section, section.peripheralId);
      appendSectionForm(logged, section, hasId ? cloud::kMaskedValue : "");
    }
    records.structure("]}");
    // The summary names no secret as written; masking still looks into it.
    std::optional<std::string> maskedSummaryText;
    if (mayNameMaskedKey(summary)) {
      base::json maskedSummary = maskedForLog(base::json(summary));
      if (maskedSummary != base::json(summary)) {
        masked = true;
        maskedSummaryText = maskedSummary.get_ref<const std::string&>();
      }
    }
    logged.structure("],\"date\":").string(date).structure(",\"source\":").plain(source);
    logged.structure(",\"summary\":").string(maskedSummaryText.value_or(summary)).structure("}");
    plan.sectionRows.push_back(std::move(rows));
  }
  records.structure("]");
  logged.structure("]").plain("\"");
  std::string& line = logged.text();
  if (!masked) {
    // Nothing masked: the records' own text, escaped, in the room written.
    line.resize(recordsInLine);
    line += '"';
    banddata::detail::appendEscapedText(line, records.text());
    line += '"';
  }
  if (slot == std::string::npos) line.resize(recordsInLine);  // no place for the records: the dictionary as printed
  line.append(printed, std::min(printed.size(), at + 2));
  plan.logLine = std::move(line);
  plan.parameters["data_json"] = std::move(records.text());
  return plan;
}

void BandNetworkTask::pushBandDataArrayWithCompeletion(const std::vector<KVBandDataModel>& days,
                                                       Completion completion) {
  const std::string logHead = base::stringWithFormat(
      "%@%@ %s:\n", KVLogCallerMessage(__FILE__, __LINE__, __PRETTY_FUNCTION__, ""), "Dump", "paramDict");
  base::Result<UploadPlan> planned = uploadPlan(days, logHead);
  if (!planned.ok()) {
    KVERR(base::stringWithFormat("band data upload not sent: %@", planned.error()));
    if (completion) {
      platform::mainQueue().async(
          [completion, message = planned.error().message] { completion(false, message, base::json(), -1); });
    }
    return;
  }
  auto plan = std::make_shared<UploadPlan>(std::move(planned.value()));
  // Megabytes for a year, not kept while the reply is awaited.
  KVLogger::dbg(std::exchange(plan->logLine, std::string()));
  // The rows as listed, kept for the marks: only those sent.
  auto sent = std::make_shared<std::vector<KVBandDataModel>>();
  sent->reserve(plan->sentDays.size());
  for (size_t index : plan->sentDays) sent->push_back(days[index]);
  // Moved: the parameters hold the records, which are not needed again here.
  POSTParametersNeedAppTokenCompeletion(
      url(kBandDataPath), std::optional<base::json>(std::move(plan->parameters)), true,
      [plan, sent, completion](bool success, const std::optional<std::string>& message, const base::json& data,
                               int64_t code) {
        logReply(success, message, data, code);
        if (success) {
          banddata::DayTextMemo dayTexts;
          std::vector<int64_t> sectionRows;
          for (const std::vector<int64_t>& rows : plan->sectionRows) {
            sectionRows.insert(sectionRows.end(), rows.begin(), rows.end());
          }
          base::Status marked = markSent(sectionRows, *sent);
          if (!marked.ok()) KVERR(base::stringWithFormat("uploaded sections and days not marked: %@", marked.error()));
        }
        if (completion) completion(success, message, data, code);
      });
}

void BandNetworkTask::getStepRankWithCountOnWithCompeletion(int64_t steps, base::Date day, Completion completion) {
  rank(steps, "day", day, day, std::move(completion));
}

void BandNetworkTask::getStepRankWithCountFromToWithCompeletion(int64_t steps, base::Date from, base::Date to,
                                                                Completion completion) {
  rank(steps, "week", from, to, std::move(completion));
}

void BandNetworkTask::rank(int64_t steps, const std::string& timeType, base::Date from, base::Date to,
                           Completion completion) {
  base::json parameters = {{"record_type", "step"},
                           {"rank_time_type", timeType},
                           {"record", steps},
                           {"from_date", banddata::dayText(from)},
                           {"to_date", banddata::dayText(to)}};
  GETParametersNeedAppTokenCompeletion(
      url(kRankPath), parameters, true,
      [completion](bool success, const std::optional<std::string>& message, const base::json& data, int64_t code) {
        logReply(success, message, data, code);
        int64_t percentage = success ? rankPercentage(data) : 0;
        if (completion) completion(success, message, base::json(percentage), code);
      });
}

void BandNetworkTask::updateBandInfoWithForce(bool force) { updateBandInfoWithForceCompeletion(force, nullptr); }

void BandNetworkTask::updateBandInfoWithForceCompeletion(bool force, Completion completion) {
  auto flags = KVAppCommonInfo::defaultAppCommonInfo();
  if (force) {
    flags->updateUploadBandInfo(false);
  } else if (flags->isUploadSuccessBandInfo()) {
    return;
  }
  // The band keeps no settings of its own for the cloud: there is never
  // anything to send.
  platform::Console::write("upload band info, but has no info....");
  if (completion) completion(true, std::string("ok"), base::json(), 0);
}

base::json BandNetworkTask::getSysPhoneInfo() {
  return {{"soft_version", KVAppCommon::appShortVersion()},
          {"sys_version", base::stringWithFormat("ios_%@", KVNetworkCommon::appSystemVersion())},
          {"sys_model", platform::Device::model()},
          {"brand", "Apple"}};
}

std::string BandNetworkTask::decimalCode(const std::string& hexChecksum) {
  uint64_t value = 0;
  for (char c : hexChecksum) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) break;
    int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    if (value > (UINT64_MAX >> 4)) break;  // a checksum is one byte; longer texts stop before overflowing
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return std::to_string(value);
}

std::optional<base::Date> BandNetworkTask::replyDay(const std::string& text) {
  base::Result<base::Date> day = base::Calendar::parse(text, text.size() == 10 ? "yyyy-MM-dd" : "yyyy-M-d");
  if (!day.ok()) return std::nullopt;
  return base::Calendar::startOfDay(day.value());
}

int64_t BandNetworkTask::rankPercentage(const base::json& data) {
  if (!data.is_object()) return 0;
  auto it = data.find("beat_percentage");
  if (it == data.end() || !it->is_number()) return 0;
  double percent = it->get<double>() * 100;
  if (!std::isfinite(percent)) return 0;
  // 0.29 * 100 is 28.999999999999996 in binary; a whisker keeps it at 29.
  return static_cast<int64_t>(std::trunc(std::clamp(percent + (percent >= 0 ? 1e-9 : -1e-9), -1e12, 1e12)));
}

base::json BandNetworkTask::maskedForLog(const base::json& value) { return cloud::maskKeys(value, isSecretKey); }

bool BandNetworkTask::mayNameMaskedKey(std::string_view jsonText) {
  // A JSON text names a key in quotes, and spells it (or holds JSON text in
  // a value) otherwise only with backslashes. A year's summaries are looked
  // through, a quote every few bytes: one byte loop, the keys compared only
  // after a quote and one of their first letters.
  static constexpr auto kFirstLetters = [] {
    std::array<bool, 256> first{};
    for (std::string_view key : kSecretKeys) first[static_cast<unsigned char>(key.front())] = true;
    return first;
  }();
  if (jsonText.find('\\') != std::string_view::npos) return true;
  for (size_t quote = 0; quote + 1 < jsonText.size(); ++quote) {
    if (jsonText[quote] != '"' || !kFirstLetters[static_cast<unsigned char>(jsonText[quote + 1])]) continue;
    const std::string_view after = jsonText.substr(quote + 1);
    for (std::string_view key : kSecretKeys) {
      if (after.size() > key.size() && after.compare(0, key.size(), key) == 0 && after[key.size()] == '"') return true;
    }
  }
  return false;
}
