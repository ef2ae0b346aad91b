/*
 * Holds the process-wide activity source in one slot that install overwrites and installed reads.
 */
#include "energy/TLEnergyActivitySource.h"

#include "base/SharedInstance.h"

namespace {

base::SharedInstance<TLEnergyActivitySource>& slot() {
  // Never deleted, so it stays usable during static destruction.
  static auto* instance = new base::SharedInstance<TLEnergyActivitySource>(nullptr);
  return *instance;
}

}  // namespace

TLEnergyActivitySource::~TLEnergyActivitySource() = default;

void TLEnergyActivitySource::install(std::shared_ptr<TLEnergyActivitySource> source) { slot().set(std::move(source)); }

std::shared_ptr<TLEnergyActivitySource> TLEnergyActivitySource::installed() { return slot().get(); }
