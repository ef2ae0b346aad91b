#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Date.h"
#include "base/Error.h"

class KVSportHistoryHandle;
namespace platform {
class DispatchQueue;
}

// Moves the user's cloud data at the two moments it must be complete. After
// a sign-in (and a re-login) the required pull fetches, in order and each
// waiting for the one before: the profile with its devices (then the family
// members and their weights, not waited for), the user settings (started,
// not waited for), the band's day summaries and minute data, the energy
// credits while the feature is on, and starts the run history. Before a
// sign-out, shouldSyncDataToServer tells whether anything waits for upload
// and the required push sends the unsynchronised band days, runs and profile
// changes, in that order. Data stored by a finished step stays when a later
// one fails.
//
// Threads: the required pull and push run on the handle's own serial queues
// ("com.tarlin.syncDataFromSeverQueue", "com.tarlin.syncDataToSeverQueue"),
// where each step waits for its replies by sleeping whole seconds on the
// platform clock, so a waited step ends on a whole second after its reply and
// the main queue, which delivers the replies, keeps turning. Their
// completions always run on the main queue. A second pull (or push) asked for
// while one runs waits behind it. The optional pull and the optional push run
// on the caller's thread. A step asked for on the main thread does not wait:
// it fails at once (it would wait for replies only the main thread delivers).
// A running pull or push keeps the handle alive.
class KVSyncDataHandle : public std::enable_shared_from_this<KVSyncDataHandle> {
 public:
  using Completion = std::function<void(bool success, const std::optional<base::Error>& error)>;
  // One step's marks and error, shared between the step and its replies.
  struct Cell {
    std::atomic<bool> done{false};
    std::atomic<bool> succeeded{false};
    void fail(base::Error error);
    std::optional<base::Error> error() const;

   private:
    mutable std::mutex mutex_;  // guards error_
    std::optional<base::Error> error_;
  };

  static constexpr const char* kPullQueueName = "com.tarlin.syncDataFromSeverQueue";
  static constexpr const char* kPushQueueName = "com.tarlin.syncDataToSeverQueue";
  static constexpr const char* kProfileErrorDomain = "GetProfile Error";
  static constexpr const char* kBandSummaryErrorDomain = "FetchBandSummary Error";
  static constexpr const char* kBandDetailErrorDomain = "fetchBandDetailFrom Error";
  static constexpr const char* kCreditErrorDomain = "FetchCreditInfo Error";
  // The error of a step asked for on the main thread.
  static constexpr const char* kWaitErrorDomain = "KVSyncDataHandle";
  static constexpr const char* kUserSettingsEntry = "korva.zentrix.tarlin.user";
  // The band windows without a bound band's last synchronisation.
  static constexpr const char* kEarliestDay = "2015-08-08";

  static std::shared_ptr<KVSyncDataHandle> create();
  ~KVSyncDataHandle();
  KVSyncDataHandle(const KVSyncDataHandle&) = delete;
  KVSyncDataHandle& operator=(const KVSyncDataHandle&) = delete;

  // YES at once; the pull runs on the pull queue and ends in the completion:
  // (YES, none), or (NO, the first failing step's error).
  bool syncRequiredDataFromServer(Completion completion);
  // The discovery lists polled once (then the poller told a new user signed
  // in) and the run settings fetched; nothing waits. YES.
  bool syncOptionDataFromServer();
  // Whether unsynchronised day records, profile or band setting changes or
  // unsynchronised runs exist, asked in that order (the first found answers).
  bool shouldSyncDataToServer();
  // (YES, none) at once on the caller's thread. YES.
  bool syncOptionDataToServer(const Completion& completion);
  // YES at once; the push runs on the push queue and ends in the completion:
  // (YES, none); (NO, none) for a failed band or profile step, (NO, the run
  // service's error) for a failed run step.
  bool syncRequiredDataToServer(Completion completion);

  // The pull's steps; each answers whether it succeeded and hands out its error.
  bool syncProfileInfoFromServer(std::optional<base::Error>* error);
  bool syncBandDataFromServer(std::optional<base::Error>* error);
  bool syncCreditDataFromServer(std::optional<base::Error>* error);
  // Starts the pull of one family member's weight records; nothing waits.
  void getSyncWeightRecordsWithMemberId(const std::string& memberId);
  bool syncDiscoveryData();
  // The push's steps.
  bool syncBandDataToServer(std::optional<base::Error>* error);
  bool syncRunDataToServer(std::optional<base::Error>* error);
  bool syncProfileInfoToServer(std::optional<base::Error>* error);

  // Returns once `done` is YES, sleeping a second of clock time at a time;
  // at once when it is YES already. Refused on the main thread: false.
  static bool waittingWithComplate(const std::atomic<bool>& done);
  static bool dateIsAfter(base::Date date, base::Date other);
  // `start` when `date` is later than it, else `date`.
  static base::Date getMinDateWithStartDate(base::Date date, base::Date start);

  // The days ("yyyy-MM-dd", phone's time zone) the band step asks for: with a
  // last synchronisation date, the summaries from the first day of the month
  // 30 days before the earlier of it and now, the minute data from 3 days
  // before that; without one both from kEarliestDay; both to today.
  struct BandWindows {
    std::string summaryFrom;
    std::string detailFrom;
    std::string to;
  };
  static BandWindows bandWindows(std::optional<base::Date> lastSyncDate, base::Date now);

  const std::shared_ptr<platform::DispatchQueue>& syncDataFromSeverQueue() const { return pullQueue_; }
  const std::shared_ptr<platform::DispatchQueue>& syncDataToSeverQueue() const { return pushQueue_; }
  const std::shared_ptr<KVSportHistoryHandle>& historyHandle() const { return historyHandle_; }

 private:
  KVSyncDataHandle();
  // Waits for `cell`; on an error writes "ERROR:%@" and hands it out.
  static bool finishStep(const Cell& cell, std::optional<base::Error>* error);
  void syncFamilyMembers();

  std::shared_ptr<platform::DispatchQueue> pullQueue_;
  std::shared_ptr<platform::DispatchQueue> pushQueue_;
  std::shared_ptr<KVSportHistoryHandle> historyHandle_;
};
