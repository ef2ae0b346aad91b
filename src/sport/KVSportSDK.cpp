/*
 * Forwards set-up calls to the shared network config and persistence stack, keeping no state
 * itself.
 */
#include "sport/KVSportSDK.h"

#include "sport/KVSportModel.h"
#include "sport/KVSportNetWorkConfig.h"
#include "sport/KVSportPersistenceStack.h"

void KVSportSDK::setupRegion(uint64_t region) { KVSportNetWorkConfig::shareInstance().setRegion(region); }

void KVSportSDK::setupEnvironment(uint64_t environment) {
  KVSportNetWorkConfig::shareInstance().setEnvironment(environment);
}

// The run config takes its folder from this same stack at first use, so set the folder before
// touching the run settings.
void KVSportSDK::setupStoreDirectoryURL(const std::string& directoryURL) {
  KVSportPersistenceStack::sharedInstance()->setupStoreDirectoryURLFileNameModelURL(directoryURL, KVSportModel::kName,
                                                                                    KVSportModel::bundleModelURL());
}
