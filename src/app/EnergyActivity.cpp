#include "app/EnergyActivity.h"

#include <cmath>
#include <memory>

#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "energy/TLEnergyActivitySource.h"
#include "energy/TLEnergyEventManager.h"
#include "platform/Clock.h"
#include "sport/KVSportTrackStore.h"

namespace app {

namespace {

constexpr int64_t kRunMissionMetres = 1000;
constexpr const char* kRunMission = "1000002";

class PhoneActivity final : public TLEnergyActivitySource {
 public:
  int64_t stepsToday() override { return KVBandDataManager::shared()->stepsToday(); }

  int64_t rundistenceToday() override {
    const base::Date now = platform::Clock::current().now();
    const auto midnight = static_cast<int64_t>(std::floor(base::Calendar::startOfDay(now).timeIntervalSince1970()));
    const auto until = static_cast<int64_t>(std::floor(now.timeIntervalSince1970()));
    int64_t metres = 0;
    for (const KVSportRunSummaryItem& run :
         KVSportTrackStore().fetchSummaryItemsFromTrackIdToTrackIdSource(midnight, until, KVSportPhoneRunSource)) {
      metres += run.dis;
    }
    if (metres > kRunMissionMetres) TLEnergyEventManager::eventFinished(kRunMission);
    return metres;
  }
};

}  // namespace

void registerEnergyActivity() { TLEnergyActivitySource::install(std::make_shared<PhoneActivity>()); }

}  // namespace app
