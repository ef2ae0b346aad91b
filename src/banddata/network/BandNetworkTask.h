#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "banddata/KVBandDataModel.h"
#include "base/Date.h"
#include "base/Json.h"
#include "cloud/network/KVBaseNetworkTask.h"

// The band's requests to the application host: whether a band may be bound,
// registering and ending a binding, the day summaries and minute details of a
// period, the upload of day rows and the step rank of a day or a week. Every
// request needs the app token; completions are those of KVBaseNetworkTask
// (success, message, data, code) and every request gets exactly one, also when
// nobody is signed in. An object holds no state: make one per use.
//
// Threads: requests may start on any thread. Summary replies are handled on
// the main queue, detail replies on the global pool, where the day rows are
// written before the completion runs. A synchronous fetch waits (at most
// kSynchronousWaitLimit seconds of clock time) until the rows are written;
// asked for on the main thread, where the replies arrive, it does not wait.
class BandNetworkTask : public KVBaseNetworkTask {
 public:
  static constexpr const char* kBindPath = "v1/device/bind.json";
  static constexpr const char* kUnbindPath = "v1/device/unbind.json";
  static constexpr const char* kBandDataPath = "v1/data/band.json";
  static constexpr const char* kRankPath = "v1/data/rank.json";
  // Longer than the HTTP time-out, so a waiting caller is only released early
  // when a reply is lost on the way.
  static constexpr double kSynchronousWaitLimit = 90;

  // --- binding
  void queryCanbeBindBandWithDeviceIDBandUserIDCRCDeviceTypeDeviceSourceCompeletion(const std::string& deviceId,
                                                                                    const std::string& userIdCrc,
                                                                                    int64_t deviceType,
                                                                                    int64_t deviceSource,
                                                                                    Completion completion);
  void updateBindBandInfoWithMacAdrBandDeviceIDDeviceTypeDeviceSourceDeviceFwVerBandUserIDCRCBindDateCompeletion(
      const std::string& mac, const std::string& deviceId, int64_t deviceType, int64_t deviceSource,
      const std::string& firmwareVersion, const std::string& userIdCrc, base::Date bindDate, Completion completion);
  // The MAC is not sent.
  void doUnbindBandInfoWithMacAdrBandDeviceIDDeviceTypeDeviceSourceCompeletion(const std::string& mac,
                                                                               const std::string& deviceId,
                                                                               int64_t deviceType, int64_t deviceSource,
                                                                               Completion completion);

  // --- band data; days are "yyyy-MM-dd"
  // Downloads store what the cloud holds and mark those days in step (state
  // 2), except a day still waiting for upload (state 1): it keeps its own
  // summary, takes the cloud's minutes (details) and stays to be uploaded.
  void fetchBandSummaryFromToCompeletionIsSynchronous(const std::string& from, const std::string& to,
                                                      Completion completion, bool isSynchronous);
  void fetchBandDetailFromToCompeletionIsSynchronous(const std::string& from, const std::string& to,
                                                     Completion completion, bool isSynchronous);
  // Sends the days that have a summary; on success marks exactly the rows
  // sent: a day still stored as it was listed becomes state 2, and the
  // sections that went out (by row) are marked uploaded. Rows changed since
  // the listing keep their state and go out again with a later upload.
  void pushBandDataArrayWithCompeletion(const std::vector<KVBandDataModel>& days, Completion completion);

  // --- step rank: the data is the whole percentage of users beaten (0 on failure)
  void getStepRankWithCountOnWithCompeletion(int64_t steps, base::Date day, Completion completion);
  void getStepRankWithCountFromToWithCompeletion(int64_t steps, base::Date from, base::Date to, Completion completion);

  // --- band settings: there are none to send, so no request is ever made.
  // Without force and with the uploaded mark set, the completion is not called.
  void updateBandInfoWithForce(bool force);
  void updateBandInfoWithForceCompeletion(bool force, Completion completion);

  // --- pure parts
  // The phone fields of a bind registration.
  static base::json getSysPhoneInfo();
  // A checksum given as hexadecimal text as decimal text ("A5" -> "165");
  // the leading hex digits count, none reads as 0.
  static std::string decimalCode(const std::string& hexChecksum);
  // "yyyy-MM-dd", else "yyyy-M-d"; nothing for another text.
  static std::optional<base::Date> replyDay(const std::string& text);
  // Whole percent of a "beat_percentage" fraction; 0 when the data is no
  // object or holds no number there.
  static int64_t rankPercentage(const base::json& data);
  // A copy with the device identifiers, the MAC and the app token masked, for
  // logs and the console.
  static base::json maskedForLog(const base::json& value);
  // False only when maskedForLog cannot change the JSON text as a value: it
  // names no masked key in quotes and holds no backslash.
  static bool mayNameMaskedKey(std::string_view jsonText);

 private:
  // What an upload sends for a list of days, and the debug line showing it
  // (`logHead`, then the masked parameters).
  struct UploadPlan;
  [[nodiscard]] static base::Result<UploadPlan> uploadPlan(const std::vector<KVBandDataModel>& days,
                                                           const std::string& logHead);
  base::json sharedDataParameters(const std::string& deviceId) const;
  void fetch(const std::string& queryType, const std::string& from, const std::string& to, Completion completion,
             bool isSynchronous);
  void rank(int64_t steps, const std::string& timeType, base::Date from, base::Date to, Completion completion);
};
