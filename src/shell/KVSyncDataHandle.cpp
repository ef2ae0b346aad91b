/*
 * Runs the cloud pull and push as chains of blocking steps on two queues, where the first failing
 * step ends the chain. A step starts its requests with callbacks that share a Cell, then sleeps in
 * finishStep until the Cell is done and turns it into a result and an optional error. Callbacks
 * must set the result or the error before done, since the waiting thread reads both as soon as
 * done is true. The chain's outcome is passed to the main queue, while requests that are merely
 * started report at most to the log.
 */
#include "shell/KVSyncDataHandle.h"

#include <cmath>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "banddata/KVBandDataModel.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "banddata/network/BandNetworkTask.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "cloud/user/KVProfileNetworkTask.h"
#include "cloud/user/KVUserSettingNetworkTask.h"
#include "discovery/KVDiscoveryNetWorkLogic.h"
#include "energy/TLEnergyCenter.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "scalecontrol/KVFamilyMemberManager.h"
#include "sport/KVSportHistoryHandle.h"
#include "sport/KVSportRunSettings.h"

namespace {

constexpr const char* kDayPattern = "yyyy-MM-dd";
constexpr int kSummaryDaysBack = 30;
constexpr int kDetailDaysBack = 3;

void onMain(std::function<void()> work) { platform::mainQueue().async(std::move(work)); }

void console(const std::string& line) { platform::Console::write(line); }

std::string day(base::Date date) { return base::Calendar::format(date, kDayPattern); }

base::Error errorOf(const char* domain, int64_t code, const std::optional<std::string>& message) {
  return base::Error{domain, code, message.value_or("")};
}

// A member id of the family list: a text, or a whole number as its digits.
std::optional<std::string> memberIdOf(const base::json& member) {
  if (!member.is_object()) return std::nullopt;
  auto it = member.find("memberId");
  if (it == member.end()) return std::nullopt;
  // An empty text matches neither test and ends as no ID, so that member is skipped by the caller.
  if (it->is_string() && !it->get_ref<const std::string&>().empty()) return it->get<std::string>();
  if (it->is_number_integer()) return it->dump();
  return std::nullopt;
}

}  // namespace

// Called from a reply while the step's thread may be reading, hence the lock; error() returns a
// copy for the same reason.
void KVSyncDataHandle::Cell::fail(base::Error error) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error);
}

std::optional<base::Error> KVSyncDataHandle::Cell::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

std::shared_ptr<KVSyncDataHandle> KVSyncDataHandle::create() {
  // The constructor is private, so make_shared cannot reach it. The object has to be owned by a
  // shared_ptr, because the pull and the push call shared_from_this.
  return std::shared_ptr<KVSyncDataHandle>(new KVSyncDataHandle());
}

KVSyncDataHandle::KVSyncDataHandle()
    : pullQueue_(platform::DispatchQueue::create(kPullQueueName)),
      pushQueue_(platform::DispatchQueue::create(kPushQueueName)),
      historyHandle_(KVSportHistoryHandle::create()) {}

KVSyncDataHandle::~KVSyncDataHandle() = default;

// ---- waiting

bool KVSyncDataHandle::waittingWithComplate(const std::atomic<bool>& done) {
  // Tested before the thread check, so a step whose reply came during the request itself passes
  // even on the main thread.
  if (done.load()) return true;
  // The replies arrive on the main queue: waiting there would wait for ever.
  if (platform::isMainThread()) return false;
  while (!done.load()) platform::Clock::current().sleepFor(1);
  return true;
}

// Three outcomes are possible: an error, which is written to the console, handed out and answered
// with false whatever succeeded says; success; or false without an error, when a reply marked
// neither. In the last two cases the caller's error is left untouched. A null error pointer is
// allowed and drops the error after it was written.
bool KVSyncDataHandle::finishStep(const Cell& cell, std::optional<base::Error>* error) {
  std::optional<base::Error> failure;
  if (!waittingWithComplate(cell.done)) {
    failure = base::Error{kWaitErrorDomain, 1, "a step cannot wait for its replies on the main thread"};
  } else {
    failure = cell.error();
  }
  if (failure) {
    console(base::stringWithFormat("ERROR:%@", *failure));
    if (error) *error = failure;
    return false;
  }
  return cell.succeeded.load();
}

bool KVSyncDataHandle::dateIsAfter(base::Date date, base::Date other) {
  return date.timeIntervalSince1970() > other.timeIntervalSince1970();
}

base::Date KVSyncDataHandle::getMinDateWithStartDate(base::Date date, base::Date start) {
  // Picks the earlier of the two dates; for equal dates either is the same.
  return dateIsAfter(date, start) ? start : date;
}

KVSyncDataHandle::BandWindows KVSyncDataHandle::bandWindows(std::optional<base::Date> lastSyncDate, base::Date now) {
  BandWindows windows;
  windows.to = day(now);
  if (!lastSyncDate) {
    // Without a known synchronisation both windows open at the same fixed day, so the whole
    // history is asked for.
    windows.summaryFrom = windows.detailFrom = kEarliestDay;
    return windows;
  }
  // A date in the future (the phone's clock set back) counts as now.
  const base::Date base = getMinDateWithStartDate(now, *lastSyncDate);
  // The summary window is widened to a whole month, while the minute data starts at an exact day.
  // With a last synchronisation on 20 May, 30 days back is 20 April, so the summaries start on 1
  // April; 3 days back puts the start of the minute data on 17 May.
  windows.summaryFrom =
      base::Calendar::format(base::Calendar::dateByAddingDays(base, -kSummaryDaysBack), "yyyy-MM") + "-01";
  windows.detailFrom = day(base::Calendar::dateByAddingDays(base, -kDetailDaysBack));
  return windows;
}

// ---- the required pull

bool KVSyncDataHandle::syncRequiredDataFromServer(Completion completion) {
  auto self = shared_from_this();
  pullQueue_->async([self, completion = std::move(completion)] {
    // Holds the completion by reference, which is valid because finish is called only inside this
    // block. The work sent to the main queue outlives the block and therefore takes its own copy.
    auto finish = [&completion](bool success, std::optional<base::Error> error) {
      onMain([completion, success, error] {
        if (completion) completion(success, error);
      });
    };
    std::optional<base::Error> error;
    // Leaving here skips all later steps, so nothing else is requested after a failed profile.
    if (!self->syncProfileInfoFromServer(&error)) return finish(false, error);
    // Started, not waited for: its outcome does not count.
    KVUserSettingNetworkTask::sessionDataTaskWithSettingEntryNameModeCompeletion(
        kUserSettingsEntry, "Range", [](bool, const std::optional<std::string>&, const base::json&, int64_t) {});
    if (!self->syncBandDataFromServer(&error)) return finish(false, error);
    // The credit step is evaluated only while the feature is on; switched off, it counts as passed
    // and sends no request.
    if (TLEnergyCenter::isEnergyEnabled() && !self->syncCreditDataFromServer(&error)) return finish(false, error);
    // The history reports its start at once; the rest goes on on its own queue.
    auto started = std::make_shared<platform::Semaphore>();
    self->historyHandle_->autoSyncDataProgressCompleteHandle(
        nullptr, [started](uint64_t stage, const std::optional<KVSportStatItem>&, const std::optional<base::Error>&) {
          if (stage == KVSportHistorySyncStageStarted) started->signal();
        });
    // Holds the pull queue until the start is reported. Errors and later stages of the history do
    // not reach the completion, so success here says only that the history has begun.
    started->wait();
    finish(true, std::nullopt);
  });
  return true;
}

bool KVSyncDataHandle::syncProfileInfoFromServer(std::optional<base::Error>* error) {
  console("begain getProfileInfo");
  // Shared ownership matters on the main thread: finishStep then refuses to wait and this method
  // returns while the reply is still to come, and the reply needs a Cell to write to.
  auto cell = std::make_shared<Cell>();
  KVProfileNetworkTask().getProfileWithCompeletion(
      [cell](bool success, const std::optional<std::string>& message, const base::json&, int64_t code) {
        if (success) {
          cell->succeeded = true;
        } else {
          cell->fail(errorOf(kProfileErrorDomain, code, message));
        }
        // Last on both paths, because done releases the waiting step, which then reads the mark
        // and the error.
        cell->done = true;
      });
  const bool succeeded = finishStep(*cell, error);
  console("end getProfileInfo");
  // Only a successful profile starts the family pull, and the family's outcome cannot change the
  // result returned here.
  if (succeeded) syncFamilyMembers();
  return succeeded;
}

void KVSyncDataHandle::syncFamilyMembers() {
  // Nobody waits for this reply, so it must not keep the handle alive; once the handle is gone the
  // list is ignored and no weights are requested.
  std::weak_ptr<KVSyncDataHandle> weak = weak_from_this();
  KVFamilyMemberManager::defaultManager()->getFamilyMemberListCompeletion(
      [weak](const base::json& reply, const std::optional<base::Error>& error) {
        if (error) {
          KVDBG("获取家庭成员信息失败...");
          return;
        }
        auto self = weak.lock();
        if (!self || !reply.is_object()) return;
        auto members = reply.find("members");
        if (members == reply.end() || !members->is_array()) return;
        for (const base::json& member : *members) {
          if (std::optional<std::string> id = memberIdOf(member)) self->getSyncWeightRecordsWithMemberId(*id);
        }
      });
}

void KVSyncDataHandle::getSyncWeightRecordsWithMemberId(const std::string& memberId) {
  // Whole seconds, rounded down. Together with the 0 below, the range runs from the start of the
  // Unix epoch to the present.
  const auto now = static_cast<int64_t>(std::floor(platform::Clock::current().now().timeIntervalSince1970()));
  KVFamilyMemberManager::defaultManager()->getFamilyMemberWeightRecordsWithMemberIdFromTimeToTimeCompeletion(
      memberId, 0, now, [memberId](const base::json&, const std::optional<base::Error>& error) {
        if (error) KVDBG(base::stringWithFormat("获取家庭成员%@称重信息失败...", memberId));
      });
}

bool KVSyncDataHandle::syncBandDataFromServer(std::optional<base::Error>* error) {
  console("begain syncBandDataFromServer");
  // Stays empty when no band is bound, which makes bandWindows open both windows at kEarliestDay.
  std::optional<base::Date> lastSync;
  if (std::optional<KVBindPeripheralRecord> band =
          KVBindPeripheralList::defaultPeripheralList()->bandPeriphralRecord()) {
    lastSync = band->dateLastSyncDate();
  }
  const BandWindows windows = bandWindows(lastSync, platform::Clock::current().now());
  // One Cell serves both requests, which run one after the other: the detail request is sent from
  // the summary's successful reply. A successful summary therefore sets nothing on the Cell, and
  // only a failed summary or the detail's reply ends the wait.
  auto cell = std::make_shared<Cell>();
  BandNetworkTask().fetchBandSummaryFromToCompeletionIsSynchronous(
      windows.summaryFrom, windows.to,
      [cell, windows](bool success, const std::optional<std::string>& message, const base::json&, int64_t code) {
        if (!success) {
          cell->fail(errorOf(kBandSummaryErrorDomain, code, message));
          cell->done = true;
          return;
        }
        BandNetworkTask().fetchBandDetailFromToCompeletionIsSynchronous(
            windows.detailFrom, windows.to,
            [cell](bool success, const std::optional<std::string>& message, const base::json&, int64_t code) {
              if (success) {
                auto flags = KVAppCommonInfo::defaultAppCommonInfo();
                // Set only here, after summaries and minute data have both arrived. A flag that
                // cannot be saved is logged and does not fail the step.
                flags->updateFetchAllBandData(true);
                if (!flags->saveToFile()) KVERR("the all-band-data-fetched flag was not saved");
                cell->succeeded = true;
              } else {
                cell->fail(errorOf(kBandDetailErrorDomain, code, message));
              }
              cell->done = true;
            },
            false);
      },
      false);
  const bool succeeded = finishStep(*cell, error);
  console("end syncBandDataFromServer");
  return succeeded;
}

bool KVSyncDataHandle::syncCreditDataFromServer(std::optional<base::Error>* error) {
  // Two Cells, because both requests are under way at the same time and may be answered in either
  // order. The step ends only after both replies, but its result comes from the events alone.
  auto credit = std::make_shared<Cell>();
  auto events = std::make_shared<Cell>();
  // The credit reply only ends its wait; the centre keeps what it brings.
  TLEnergyCenter::getUserCredit(
      [credit](const base::json&, const std::optional<base::Error>&) { credit->done = true; });
  TLEnergyCenter::getTodaysEventsStatus([events](const base::json&, const std::optional<base::Error>& failure) {
    if (failure) {
      // The original failure is replaced by code 0 and an empty message, so callers can tell the
      // failing step only by its domain.
      events->fail(base::Error{kCreditErrorDomain, 0, ""});
    } else {
      events->succeeded = true;
    }
    events->done = true;
  });
  // A refusal to wait happens only on the main thread; finishStep meets the same refusal and turns
  // it into the kWaitErrorDomain error.
  if (!waittingWithComplate(credit->done)) return finishStep(*credit, error);
  return finishStep(*events, error);
}

// ---- the optional pull

bool KVSyncDataHandle::syncOptionDataFromServer() {
  syncDiscoveryData();
  KVSportRunSettings::shareInstance()->syncConfigFormServerComplateHandle(nullptr);
  return true;
}

bool KVSyncDataHandle::syncDiscoveryData() {
  auto poller = KVDiscoveryNetWorkLogic::sharedLogic();
  poller->kvDiscoveryNetWorkUpdateData();
  poller->setIsNewUserLogin(true);
  return true;
}

// ---- what waits for upload, and the push

bool KVSyncDataHandle::shouldSyncDataToServer() {
  // The checks run in sequence and stop at the first hit, so the later sources are not read once
  // something is found.
  base::Result<std::vector<KVBandDataModel>> days = KVBandDataModel::srvUnsynchronizedModels();
  // An unreadable table may hold days not uploaded: it counts as waiting.
  if (!days.ok() || !days.value().empty()) {
    KVLogger::log("synced band data.");
    return true;
  }
  if (!KVUserInfo::defaultUserInfo()->getSysServiceUsersDict().empty()) {
    KVLogger::log("synced profile info.");
    return true;
  }
  if (!KVBandInfo::defaultBandInfo()->getSysServiceBandDict().empty()) {
    KVLogger::log("synced device info.");
    return true;
  }
  if (historyHandle_->hasUnSyncedData()) {
    KVLogger::log("synced run data.");
    return true;
  }
  KVLogger::log("no synced data.");
  return false;
}

bool KVSyncDataHandle::syncOptionDataToServer(const Completion& completion) {
  if (completion) completion(true, std::nullopt);
  return true;
}

bool KVSyncDataHandle::syncRequiredDataToServer(Completion completion) {
  auto self = shared_from_this();
  pushQueue_->async([self, completion = std::move(completion)] {
    auto finish = [&completion](bool success, std::optional<base::Error> error) {
      onMain([completion, success, error] {
        if (completion) completion(success, error);
      });
    };
    KVLogger::log("退出上传数据 开始");
    // The null pointer drops the band error here: it reaches the log or console, and the
    // completion gets none. Runs and profile are not sent after this failure.
    if (!self->syncBandDataToServer(nullptr)) return finish(false, std::nullopt);
    // The run step is the one whose error is carried through to the completion.
    std::optional<base::Error> runError;
    if (!self->syncRunDataToServer(&runError)) return finish(false, runError);
    if (!self->syncProfileInfoToServer(nullptr)) return finish(false, std::nullopt);
    console("退出上传数据 结束");
    finish(true, std::nullopt);
  });
  return true;
}

bool KVSyncDataHandle::syncBandDataToServer(std::optional<base::Error>* error) {
  console("begian syncBandDataToServer");
  base::Result<std::vector<KVBandDataModel>> days = KVBandDataModel::srvUnsynchronizedModels();
  if (!days.ok()) {
    // Days that cannot be listed cannot be known uploaded.
    KVERR(base::stringWithFormat("sync band data to server: %@", days.error()));
    if (error) *error = days.error();
    return false;
  }
  // Nothing to send counts as success and makes no request, so the push goes on to the runs.
  if (days.value().empty()) {
    KVLogger::log("no unsynced band data.");
    return true;
  }
  auto cell = std::make_shared<Cell>();
  BandNetworkTask().pushBandDataArrayWithCompeletion(
      days.value(), [cell](bool success, const std::optional<std::string>& message, const base::json&, int64_t) {
        // A failure is logged but not stored in the Cell, so finishStep answers false and leaves
        // the caller's error empty.
        if (!success) KVERR(base::stringWithFormat("sync band data to server: %@", message.value_or("")));
        cell->succeeded = success;
        cell->done = true;
      });
  const bool succeeded = finishStep(*cell, error);
  console("end syncBandDataToServer");
  return succeeded;
}

bool KVSyncDataHandle::syncRunDataToServer(std::optional<base::Error>* error) {
  console("begian syncRunDataToServer");
  auto cell = std::make_shared<Cell>();
  // Here the failure does go into the Cell, and from there through finishStep into the completion
  // of the push.
  historyHandle_->syncLocalDataProgressCompleteHandle(nullptr, [cell](const std::optional<base::Error>& failure) {
    if (failure) {
      cell->fail(*failure);
    } else {
      cell->succeeded = true;
    }
    cell->done = true;
  });
  const bool succeeded = finishStep(*cell, error);
  console("end syncRunDataToServer");
  return succeeded;
}

bool KVSyncDataHandle::syncProfileInfoToServer(std::optional<base::Error>* error) {
  // The step opens with this line.
  console("end syncProfileInfoToServer");
  auto cell = std::make_shared<Cell>();
  // Sent on every push that gets this far, without asking first whether the profile changed. A
  // failed reply is logged and gives false without an error, as in the band step.
  KVProfileNetworkTask().updateInfoWithCompeletion(
      [cell](bool success, const std::optional<std::string>& message, const base::json&, int64_t) {
        if (!success) KVERR(base::stringWithFormat("sync profile info to server: %@", message.value_or("")));
        cell->succeeded = success;
        cell->done = true;
      });
  return finishStep(*cell, error);
}
