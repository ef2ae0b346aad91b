// Feeds arbitrary bytes to the scale reading codec and parser, as history record and as
// live reading, and checks what every consumer relies on.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "ble/profile/ScaleReading.h"
#include "scale/ScaleDataModel.h"
#include "scale/ScaleEnvironment.h"

namespace {

void installFixedWorld() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  scale::Environment env;
  env.now = [] { return base::Date{1772409600}; };  // a fixed now keeps runs reproducible
  env.log = [](const std::string&) {};
  scale::installEnvironment(std::move(env));
}

void check(bool ok) {
  if (!ok) std::abort();
}

void checkModel(const ScaleDataModel& m, size_t size) {
  if (size < ScaleDataModel::kReadingLength) {
    check(m.isRestartData && m.time == 0 && m.weight == 0 && m.wUnit == 2);
    return;
  }
  check(m.wUnit >= 1 && m.wUnit <= 3);
  check(std::isfinite(m.weight) && std::isfinite(m.kgWeight) && m.weight >= 0 && m.kgWeight >= 0);
  check(m.mesure >= 0 && m.mesure <= 0xFFFF);
  if (m.isRestartData || m.isDirtyData) {
    check(m.time == 0 && m.weight == 0 && m.kgWeight == 0);
    return;
  }
  check(m.time > 0 && m.time <= 1772409600 + 3600);
  check(m.date.size() == 10);
  check(m.isOverWeight == (m.mesure == ScaleDataModel::kOverWeightRaw));
  check(m.isEqual(m));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  installFixedWorld();
  base::Bytes bytes(data, data + size);
  ScaleDataModel history = ScaleDataModel::parseWeightData(bytes);
  checkModel(history, size);
  ScaleDataModel live = ScaleDataModel::parseWeightAdvData(bytes);
  checkModel(live, size);
  check(!live.isDirtyData);
  // The codec gives back the first 13 bytes it read.
  if (auto reading = ScaleReading::parse(bytes); reading.ok()) {
    check(reading->data() == base::Bytes(data, data + ScaleReading::kLength));
  } else {
    check(size < ScaleReading::kLength);
  }
  (void)history.description();
  (void)history.prepareScaleDataForServerSync();
  return 0;
}
