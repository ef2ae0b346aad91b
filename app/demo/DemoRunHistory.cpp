/*
 * Uploads a recorded run, then pulls the history back into a separate store folder, as a new phone
 * would, and tells its months and totals. Answers come through callbacks into Answer objects while
 * the calling thread waits, so the step must not occupy the main queue. The store folder is a
 * setting shared with the rest of the sport code: it is switched before the pull and has to be
 * switched back before returning.
 */
#include "DemoSteps.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Sync.h"
#include "foundation/KVUserInfo.h"
#include "sport/KVSportDateFormatter.h"
#include "sport/KVSportHistoryHandle.h"
#include "sport/KVSportPersistenceStack.h"
#include "sport/KVSportRecordManager.h"
#include "sport/KVSportSDK.h"
#include "sport/KVSportTrackStore.h"

namespace demo {
namespace {

constexpr double kWaitLimitSeconds = 30;

// One answer handed over from the main queue to the steps queue.
template <typename T>
struct Answer {
  // Set after the value is in place and its lock released, so a successful wait finds a complete
  // answer. Nothing resets it: an Answer serves one reply.
  platform::Event done;
  std::mutex mutex;  // guards value
  T value{};
  void set(T v) {
    {
      std::lock_guard lock(mutex);
      value = std::move(v);
    }
    done.set();
  }
};

}  // namespace

// The result is that of the pull. Missing totals only shorten the last line and do not fail the
// step.
bool syncRunHistory(Stage& stage) {
  KVSportTrackStore store;
  std::optional<KVSportRunSummaryItem> summary;
  std::optional<KVSportRunDetailItem> detail;
  // The summary is read right after this call, so the handler has to run before the call returns.
  // Without items it stays empty and the step ends below.
  store.fetchSummaryWithSyncedCompleteHandler(false, [&](const auto& items, const auto&) {
    if (!items.empty()) summary = items.front();
  });
  if (summary) detail = store.detailItemFetchByTrackIdSource(summary->trackId, summary->source.value_or(""));
  if (!summary || !detail) {
    stage.story.say("Run history: no recorded run waits for upload");
    return false;
  }
  auto manager = KVSportRecordManager::create();
  // Shared with the callback, so an answer that comes after the wait has given up still finds its
  // object alive.
  auto uploaded = std::make_shared<Answer<std::optional<base::Error>>>();
  manager->uploadRunSummaryItemDetailItemCompleteHandle(*summary, *detail,
                                                        [uploaded](const auto& error) { uploaded->set(error); });
  // An answer without an error means success, so both a timeout and a present error end the step
  // here, before the store folder is touched.
  if (!uploaded->done.waitFor(kWaitLimitSeconds) || uploaded->value) {
    stage.story.say("Run history: the upload failed " + (uploaded->value ? uploaded->value->message : "(no answer)"));
    return false;
  }
  // The summary goes up with its distance cut to whole tens of metres, so the
  // service, and every phone that pulls the run back, holds that figure.
  const int64_t sent = summary->dictionary().value("dis", int64_t{0});
  // A run of 2410 m is sent unchanged and gets the first wording. One of 2417 m goes up as 2410
  // and is told with the rounding.
  const std::string upload =
      sent == summary->dis ? base::stringWithFormat("Run history: the run of %lld m uploaded to the run service", sent)
                           : base::stringWithFormat("Run history: uploaded as %lld m (whole tens of metres)", sent);

  // A fresh store, as on a new phone, filled from the service.
  const std::string userFolder = KVSportPersistenceStack::sharedInstance()->storeDirectoryURL();
  const std::string fresh =
      platform::Files::documentsDirectory() + "/" + KVUserInfo::defaultUserInfo()->getUserId() + "-new-phone";
  // With an error code the call does not throw on a file system error, and a folder that already
  // exists is no error.
  std::error_code ignored;
  std::filesystem::create_directories(fresh, ignored);
  // From here to the switch back there is no early return, so a failed pull also restores the
  // user's folder. The history handle is made after the switch to work on the new one.
  KVSportSDK::setupStoreDirectoryURL(fresh);
  auto history = KVSportHistoryHandle::create();
  auto page = std::make_shared<Answer<std::optional<base::Error>>>();
  history->loadMoreDataCompleteHandler(false, [page](int64_t, bool, const auto& error) { page->set(error); });
  bool pulled = page->done.waitFor(kWaitLimitSeconds) && !page->value;
  if (pulled) {
    std::vector<std::string> months{upload};
    platform::mainQueue().sync([&] {
      auto& formatter = KVSportDateFormatter::shareInstance();
      for (size_t section = 0; section < history->sectionCount(); ++section) {
        std::string runs;
        for (size_t row = 0; row < history->numberOfRowsInSection(section); ++row) {
          auto run = history->itemWithIndexPath({section, row});
          // The run's trackId doubles as its timestamp, which is why it can be formatted as a
          // date.
          runs += base::stringWithFormat(
              " %@ %d m in %d s;", formatter.dateStringWithFormatterTimestamp("d MMM HH:mm", double(run->trackId)),
              run->dis, run->run_time);
        }
        // The first month shares the upload's line.
        const std::string month =
            formatter.dateYYYYMMStringWithTimestamp(history->sectionValueAtSection(section)) + ":" + runs;
        // Holds for the first month only, since appending changes months[0]. With two months the
        // first joins the upload's line and the second gets an indented line of its own.
        if (months.size() == 1 && months[0] == upload) {
          months[0] += "; " + month;
        } else {
          months.push_back("  " + month);
        }
      }
    });
    auto totals = std::make_shared<Answer<std::optional<KVSportStatItem>>>();
    manager->getTotalStatUseLocalHandler(false, [totals](const auto& item, const auto&) { totals->set(item); });
    // The totals close the last month's line.
    if (totals->done.waitFor(kWaitLimitSeconds) && totals->value) {
      const std::string told =
          base::stringWithFormat("totals: %lld runs, %lld m, %lld s, %lld kcal", totals->value->count,
                                 totals->value->dis, totals->value->run_time, totals->value->calorie);
      // With no months pulled, the last entry is the upload's line, so the totals still have a
      // place.
      months.back() += " " + told;
    }
    for (const std::string& month : months) stage.story.say(month);
  } else {
    stage.story.say(upload + "; the pull failed " + (page->value ? page->value->message : "(no answer)"));
  }
  KVSportSDK::setupStoreDirectoryURL(userFolder);
  return pulled;
}

}  // namespace demo
