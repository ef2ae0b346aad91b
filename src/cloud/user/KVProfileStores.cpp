/*
 * Holds the process-wide slots through which the cloud layer reaches the band data layer and the
 * bound scale without depending on either. The current() calls read a slot and the register calls
 * replace what it holds. Until a registration the band slot answers with an object that ignores
 * writes and returns empty values, so callers need no null check there; the scale slot starts
 * empty, so its callers must check.
 */
#include "cloud/user/KVProfileStores.h"

#include "base/SharedInstance.h"

namespace {

// Stores that keep nothing: what the profile requests reach before the band
// data layer registers its own.
class EmptyBandStores : public KVProfileBandStores {
 public:
  void saveDeviceInfo(const KVProfileDeviceInfo&) override {}
  void addDefaultAlarmClocksAndSave() override {}
  // Band, scale and watch all come back absent, so a caller sees nothing bound.
  KVBoundDevices updateServerBindList(const base::json&) override { return {}; }
  void updateBandIdentity(const std::string&, const std::string&, std::optional<base::Date>) override {}
  void updateWatchHasBind(bool) override {}
  std::map<std::string, std::string> getSysServiceBandDict() override { return {}; }
  void removeSysServiceBandDict() override {}
  std::string prettyBandFirmwareVersion() override { return ""; }
};

base::SharedInstance<KVProfileBandStores>& bandSlot() {
  static auto* slot = new base::SharedInstance<KVProfileBandStores>([] { return std::make_shared<EmptyBandStores>(); });
  return *slot;
}

base::SharedInstance<KVBoundScaleReceiver>& scaleSlot() {
  static auto* slot = new base::SharedInstance<KVBoundScaleReceiver>(nullptr);
  return *slot;
}

}  // namespace

KVProfileBandStores::~KVProfileBandStores() = default;
KVBoundScaleReceiver::~KVBoundScaleReceiver() = default;

std::shared_ptr<KVProfileBandStores> KVProfileBandStores::current() { return bandSlot().get(); }
void KVProfileBandStores::registerStores(std::shared_ptr<KVProfileBandStores> stores) {
  bandSlot().set(std::move(stores));
}

std::shared_ptr<KVBoundScaleReceiver> KVBoundScaleReceiver::current() { return scaleSlot().get(); }
void KVBoundScaleReceiver::registerReceiver(std::shared_ptr<KVBoundScaleReceiver> receiver) {
  scaleSlot().set(std::move(receiver));
}
