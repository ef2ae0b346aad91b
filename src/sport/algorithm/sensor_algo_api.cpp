/*
 * Collects a run's inputs and passes them to the GPS algorithm and the pedometer, all on the one
 * state the engine owns. Step totals are kept in the glue state until the next fix picks them up
 * in api_showStep, so steps should arrive before the fix they belong to. Accelerometer samples go
 * straight to the pedometer, whose own total stands in while the received total is 0.
 * api_initialize comes first, because it clears these inputs and sets up both algorithms.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "sport/algorithm/detail/engine_state.h"
#include "sport/algorithm/sensor_algo_engine.h"
#include "sport/algorithm/sensor_algo_log.h"
#include "sport/algorithm/sensor_algo_numerics.h"

namespace {

constexpr int32_t kStepInputSensor = 0;
constexpr int32_t kStepInputDevice = 1;
constexpr int32_t kStepInputFused = 2;

// Step totals are 32-bit counters that wrap rather than overflow.
int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Keeps a delta right across the wrap: from 2147483647 to -2147483648 the result is 1.
int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

int SportAlgoEngine::api_initialize() {
  state_->glue = SportGlueState{};
  // This also clears lastInvalid, lastTime and lastStep, so the first fix is not compared with one
  // from an earlier run.
  std::memset(static_cast<void*>(&state_->gps.input), 0, sizeof state_->gps.input);
  sensor_algo_log("sensor_algo_api Pedometer initialize");
  pedometer_init();
  sensor_algo_log("sensor_algo_api GPS initialize");
  gps_init();
  return 0;
}

void SportAlgoEngine::api_setMaxAccuracy(int32_t metres) { gps_setMaxAccuracy(metres); }

void SportAlgoEngine::api_startGPS(int32_t kind, uint64_t time) {
  sensor_algo_log("api_startGPS kind:%d time:%llu", kind, static_cast<unsigned long long>(time));
  gps_start(kind, time);
}

void SportAlgoEngine::api_stopGPS(int32_t isPause, uint64_t time) {
  sensor_algo_log("api_stopGPS pause:%d time:%llu", isPause, static_cast<unsigned long long>(time));
  gps_stop(time);
}

void SportAlgoEngine::api_setPersonInfo(int32_t age, int32_t sex, float height, float weight) {
  // A negative age becomes a huge unsigned value, which falls outside the accepted ages.
  person_setPersonInfo(static_cast<uint32_t>(age), sex, height, weight);
}

// Types 0 and 1 replace the total. Fusing with a band count of at least 1 instead adds a step
// delta, chosen by comparing how far both counters moved since the last fused pair.
void SportAlgoEngine::api_receiveSensorAndDeviceStep(uint64_t, int32_t sensorStep, int32_t deviceStep, int32_t type) {
  SportGlueState& glue = state_->glue;
  if (type == kStepInputSensor) {
    glue.receivedStep = sensorStep;
    return;
  }
  if (type == kStepInputDevice) {
    glue.receivedStep = deviceStep;
    return;
  }
  if (type != kStepInputFused) return;
  if (deviceStep < 1) {
    glue.receivedStep = sensorStep;
    return;
  }
  const int32_t ds = wrapSub(sensorStep, glue.lastSensorStep);
  const int32_t db = wrapSub(deviceStep, glue.lastDeviceStep);
  // The ratio is the quotient of the deltas as unsigned whole numbers, so a
  // phone count that fell reads as a huge ratio and the band's delta counts.
  const uint32_t quotient = db == 0 ? 1u : static_cast<uint32_t>(ds) / static_cast<uint32_t>(db);
  const float ratio = static_cast<float>(quotient);
  int32_t added = 0;
  // The quotient is whole, so the cases come down to 0, 1, 2 and more. With a band delta of 20, a
  // phone delta of 15 gives 0 and adds 20, 30 gives 1 and adds 30, 50 gives 2 and adds 40, and 70
  // gives 3 and adds 20. A band delta of 0 counts as 1, so the phone's delta is added.
  if (ratio < 0.5f || ratio > 2.0f) {
    added = db;
  } else if (ratio >= 0.8f && ratio <= 1.25f) {
    added = ds;
  } else {
    added = static_cast<int32_t>(static_cast<float>(db) * ratio);
  }
  glue.receivedStep = wrapAdd(glue.receivedStep, added);
  glue.lastSensorDelta = ds;
  glue.lastDeviceDelta = db;
  glue.lastSensorStep = sensorStep;
  glue.lastDeviceStep = deviceStep;
  sensor_algo_log("api_receiveSensorAndDeviceStep(4) ratio:%f;receiveSt:%d;sensor:%d;device:%d",
                  static_cast<double>(ratio), glue.receivedStep, sensorStep, deviceStep);
}

GpsSampleResult SportAlgoEngine::api_showStep(uint64_t time, uint8_t invalid, double longitude, double latitude,
                                              double altitude, float accuracy) {
  GpsFixInput& in = *gps_getFixInput();
  const bool previousInvalid = in.lastInvalid != 0;
  in.time = time;
  in.invalid = invalid != 0 ? 1 : 0;
  in.longitude = longitude;
  in.latitude = latitude;
  in.altitude = altitude;
  in.accuracy = accuracy;
  in.step = state_->glue.receivedStep != 0 ? state_->glue.receivedStep : pedometer_getTotalStep();

  GpsSampleResult result = kGpsSampleIgnored;
  if (in.invalid) {
    result = gps_compensateDistance();
  } else {
    // The first valid fix after lost signal closes the gap from steps before it is processed
    // itself. The result of that compensation is dropped; the caller gets the one for the fix.
    if (previousInvalid) gps_compensateDistance();
    result = gps_receiveSample();
  }
  // Returning before the last values are updated keeps the previous fix as the reference for the
  // next one.
  if (result == kGpsSampleTimeBackwards) return kGpsSampleIgnored;
  in.lastInvalid = in.invalid;
  in.lastTime = in.time;
  in.lastStep = in.step;
  return result;
}

const GpsSample* SportAlgoEngine::api_getRevisedLocationList(int32_t code) { return gps_getRevisedLocationList(code); }

TrackStatistics* SportAlgoEngine::api_getTrackStatistics() { return gps_getTrackStatistics(); }

void SportAlgoEngine::api_recoverTrackStatistics(const TrackStatistics* saved, uint64_t time) {
  gps_recoverTrackStatistics(saved, time);
}

int SportAlgoEngine::api_receiveAccSample(int16_t x, int16_t y, int16_t z) {
  SportGlueState& glue = state_->glue;
  glue.accSampleCount += 1;
  glue.accX = x;
  glue.accY = y;
  glue.accZ = z;
  const auto square = [](int16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v) * v); };
  // Three squares of 16-bit values stay below 2^32.
  const uint16_t root = isqrt32(square(x) + square(y) + square(z));
  // The root can reach about 56755 when all axes are at -32768, beyond the signed 16-bit field, so
  // it is capped at 32767.
  glue.accMagnitude =
      static_cast<int16_t>(root > std::numeric_limits<int16_t>::max() ? std::numeric_limits<int16_t>::max() : root);
  PedometerAccInput* input = pedometer_getAccInput();
  input->x = x;
  input->y = y;
  input->z = z;
  return pedometer_receiveSample() == 1 ? 1 : 0;
}

int32_t SportAlgoEngine::api_getReceivedStep() const { return state_->glue.receivedStep; }
