#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Date.h"

class BandRawData;
class KVAppleHealth;
class KVBandDataModel;

// The day figures posted to the partner health service after a
// synchronisation. The pipeline declares it; the social layer registers the
// real connection. The completion, when it runs, tells whether the post was
// accepted.
class KVQQHealthPoster {
 public:
  virtual ~KVQQHealthPoster();
  virtual bool postQQStepsWithTimeDistanceStepsDurationCaloriesAchieveTargetCompeletion(
      int32_t time, int32_t distance, int32_t steps, int32_t duration, int32_t calories, int32_t achieve,
      int32_t target, std::function<void(bool success)> completion) = 0;
};

// What is at hand until that connection exists: every post is taken (YES at
// once) and never answered, so the days stay to be posted.
class KVQQHealthPlaceholder : public KVQQHealthPoster {
 public:
  bool postQQStepsWithTimeDistanceStepsDurationCaloriesAchieveTargetCompeletion(
      int32_t time, int32_t distance, int32_t steps, int32_t duration, int32_t calories, int32_t achieve,
      int32_t target, std::function<void(bool success)> completion) override;
};

// What the pipeline needs of the band controller above it.
struct BandPipelineContext {
  // Whether a user is still signed in.
  std::function<bool()> hasLogin;
  // The bound band record's last synchronisation date (its bind date when it
  // has none); nothing without a bound band or without either date.
  std::function<std::optional<base::Date>()> boundBandLastSyncDate;
  // The bound band's device id ("" when none).
  std::function<std::string()> boundBandDeviceId;

  // Signed in as the account layer says; the bound band as the band
  // configuration store and the bound-device registry hold it.
  static BandPipelineContext standard();
};

// Whose minutes a run stores. The phone's step counter gives day rows of
// source 7 only: no sections, no dump logs, no health export, no partner post,
// and the cloud step runs whether or not a user is still signed in.
enum class BandPipelineSource { band, phone };

// After a successful synchronisation: the band's blocks become section rows
// and day rows, every touched day is analysed and (while a user is still
// signed in) its stages go to the health store; the days are saved with
// their health marks in one transaction, then go to the partner health
// service and to the cloud: uploaded, or, before the first full download,
// downloaded first. Runs synchronously on the caller's thread (the band
// queue), except the network requests and the storing of the sections, which
// runs on the global pool beside the analysis and is waited for; runs must
// not overlap. Keeps no state between runs.
class BandRawDataPipeline {
 public:
  static constexpr const char* kFirstDownloadDay = "2015-08-08";
  static constexpr int kSummaryDays = 30;
  static constexpr int kDetailDays = 3;
  // How long the export waits for the health store to answer its writes.
  static constexpr double kHealthWaitLimit = 30;

  BandRawDataPipeline(BandPipelineContext context, std::shared_ptr<KVAppleHealth> health,
                      std::shared_ptr<KVQQHealthPoster> qqHealth, BandPipelineSource source = BandPipelineSource::band);

  // False when the sections or the days (merged or analysed) could not all
  // be stored: the caller then keeps the band's last synchronisation date, so
  // the minutes are read again next time. True only once they are synced to
  // disk, so that a power cut after the date moved loses none of them.
  bool dealRawDataArray(const std::vector<BandRawData>& blocks);

  // The earlier of the two; nothing when `startDate` is nothing.
  static std::optional<base::Date> getMinDateWithStartDate(base::Date date, std::optional<base::Date> startDate);

 private:
  std::vector<KVBandDataModel> mergeBlocks(const std::vector<BandRawData>& blocks);
  // The stored days next to the run's days with whole minutes, which the
  // analysis reads as their neighbours.
  static std::vector<KVBandDataModel> storedNeighbours(const std::vector<KVBandDataModel>& days);
  // Sorts the days and analyses each, with `neighbours` as the stored days
  // beside them; saves nothing.
  void analyseDays(std::vector<KVBandDataModel>& days, const std::vector<KVBandDataModel>& neighbours);
  // Writes the stages of the run's days and of stored days still due to the
  // health store and marks what it took; appends those stored days to
  // `days`, to be saved with them.
  void exportToHealth(std::vector<KVBandDataModel>& days);
  void postQQHealth(const std::map<std::string, const KVBandDataModel*>& held);
  void syncWithCloud(const std::map<std::string, const KVBandDataModel*>& held);

  BandPipelineContext context_;
  std::shared_ptr<KVAppleHealth> health_;
  std::shared_ptr<KVQQHealthPoster> qqHealth_;
  BandPipelineSource source_;
};
