#pragma once

#include <cstdint>

#include "sport/algorithm/sensor_algo_gps.h"
#include "sport/algorithm/sensor_algo_numerics.h"
#include "sport/algorithm/sensor_algo_pedometer.h"

// The working state of one run's algorithms, owned by its SportAlgoEngine.

struct GpsRealtimeSlot {
  uint64_t time;
  float distance;
  int32_t step;
};

struct GpsAcceptedFix {
  double longitude;
  double latitude;
  double altitude;
  uint64_t time;
  int32_t step;
};

struct GpsCoordinates {
  double longitude;
  double latitude;
  double altitude;
};

// Cleared with memset at every gps_init: plain data only.
struct GpsEngineState {
  GpsSample ring[kGpsRingSize];
  int head;
  int count;
  float windowDistances[kGpsRingSize / kGpsWindowSize];
  GpsSample previousWindowEnd;
  GpsRealtimeSlot realtime[kGpsRealtimeWindow];
  GpsAcceptedFix lastAccepted;
  int32_t acceptedMark;
  GpsCoordinates lastUnsaved;
  GpsSample newestSmoothed;
  GpsSample newestRaw;
  float previousAcceptedSpeed;
  int32_t maxAccuracy;
  uint64_t segmentStart;
  int32_t startKind;
  bool referencePending;
  bool stopped;
  int32_t fixesSinceStart;
  MedianFilterF32 speedMedian;
  KalmanFilterF32 speedKalman;
  KalmanFilterF64 longitudeKalman;
  KalmanFilterF64 latitudeKalman;
  KalmanFilterF64 altitudeKalman;
  GpsSample revised[kGpsRingSize];
  TrackStatistics stats;
  GpsFixInput input;
};

inline constexpr uint8_t kPedometerRingCapacity = 3;
inline constexpr uint8_t kPedometerTemplateWindows = 2;

struct PedometerRecords {
  PedometerWindow windows[kPedometerRingCapacity];
  uint32_t windowStarts[kPedometerRingCapacity];
  PedometerRing ring;
  PedometerWindow templateWindows[kPedometerTemplateWindows];
  ActionTemplate actionTemplate;
  PatternVariant variant;
  KalmanFilterI16 intervalKalman;
  PedometerPattern pattern;
  MedianFilterI16 rawMedian;
  KalmanFilterI16 preKalman;
  KalmanFilterI16 baselineKalman;
  MedianFilterI16 valueMedian;
  KalmanFilterI16 derivativeKalman;
  PedometerSport sport;
  PedometerAxisState axis;
  PedometerAccInput input;
};

// The glue's inputs of the run: the fused step total and the accelerometer
// sample (the fix itself lives in GpsEngineState::input).
struct SportGlueState {
  int32_t receivedStep;
  int32_t lastSensorStep;
  int32_t lastDeviceStep;
  int32_t lastSensorDelta;
  int32_t lastDeviceDelta;
  int16_t accX;
  int16_t accY;
  int16_t accZ;
  int16_t accMagnitude;
  uint32_t accSampleCount;
};

struct SportAlgoState {
  RunPersonInfo person;
  SportGlueState glue{};
  float basicCaloriesPerSecond = kDefaultBasicCaloriesPerSecond;
  GpsEngineState gps{};
  PedometerRecords ped{};
};

// Calories above the basal rate `basic` (kcal/s) at `speed` m/s over
// `duration` seconds.
float calorie_forSpeedWithBasic(float basic, float speed, float duration);
