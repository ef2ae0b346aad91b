/*
 * Answers the energy library's questions about today's steps and run distance by passing each call
 * on to the layer that has the number; nothing is kept here between calls.
 */
#include "app/EnergyActivity.h"

#include <memory>

#include "activity/ActivityLogic.h"
#include "banddata/query/KVBandDataManager.h"
#include "energy/TLEnergyActivitySource.h"

namespace app {

namespace {

class PhoneActivity final : public TLEnergyActivitySource {
 public:
  int64_t stepsToday() override { return KVBandDataManager::shared()->stepsToday(); }

  int64_t rundistenceToday() override { return ActivityLogic::rundistenceToday(); }
};

}  // namespace

void registerEnergyActivity() { TLEnergyActivitySource::install(std::make_shared<PhoneActivity>()); }

}  // namespace app
