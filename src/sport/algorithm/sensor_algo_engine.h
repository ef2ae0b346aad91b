#pragma once

#include <cstdint>
#include <memory>

#include "sport/algorithm/sensor_algo_gps.h"
#include "sport/algorithm/sensor_algo_numerics.h"
#include "sport/algorithm/sensor_algo_pedometer.h"

struct SportAlgoState;

// The algorithms of one run: the person data and basal rate, the GPS track
// algorithm and the pedometer. Each run owns its engine, so several runs can
// be computed side by side; the operations keep their C names as members.
// An engine is used from one thread at a time (the thread that drives its
// run); different engines may run on different threads.
class SportAlgoEngine {
 public:
  SportAlgoEngine();
  ~SportAlgoEngine();
  SportAlgoEngine(const SportAlgoEngine&) = delete;
  SportAlgoEngine& operator=(const SportAlgoEngine&) = delete;

  // Person data and calories.

  // Sets the basal calories per second from the Mifflin-St Jeor equation; the
  // fallback when weight or height is not positive, the sex is neither 0 nor 1
  // or the result is not positive.
  void calorie_setBasicCaloriesPerSecond(int32_t sex, int32_t age, float weight, float height);
  float calorie_getBasicCaloriesPerSecond() const;
  // Calories (kcal) burnt over `duration` seconds at `speed` m/s, above the
  // basal rate. A non-finite speed counts as standing still and a non-finite
  // or negative duration burns nothing.
  float calorie_forSpeed(float speed, float duration) const;
  // Stores each value that passes its bounds (80 < height < 250,
  // 20 < weight < 150, 4 <= age <= 99); sex is 1 for any non-zero value.
  void person_setPersonInfo(uint32_t age, int32_t sex, float height, float weight);
  // Step length = height x 0.42 / 100 when 80 <= height <= 250 (result 1),
  // else result 0 and the step length is left as it was.
  int person_calStepLength();
  const RunPersonInfo* person_getPersonInfo() const;
  // Back to the initial person data and the fallback basal rate.
  void person_resetPersonInfo();

  // GPS track algorithm (see sensor_algo_gps.h).

  // Back to the set-up state (empty ring, cleared record, accuracy limit 80 m),
  // basal calories from the person data, filters loaded. Result 0.
  int gps_init();
  void gps_setMaxAccuracy(int32_t limit);
  // Opens a segment: kind 0 starts a run, 1 resumes (the first fix is only a
  // reference), 3 continues after made-up distance. Other kinds are ignored.
  void gps_start(int32_t kind, uint64_t time);
  // Closes the segment; a second stop has no effect.
  void gps_stop(uint64_t time);
  // The fix record the caller fills before gps_receiveSample and
  // gps_compensateDistance.
  GpsFixInput* gps_getFixInput();
  GpsSampleResult gps_receiveSample();
  // Distance made up from steps for a fix that marks lost signal (and for the
  // first valid fix after such fixes): 0, 8 or 11.
  GpsSampleResult gps_compensateDistance();
  TrackStatistics* gps_getTrackStatistics();
  // Continues an interrupted run from a saved record.
  void gps_recoverTrackStatistics(const TrackStatistics* saved, uint64_t time);
  // The revised points for a result code (100 entries, read up to the first
  // index -1): the newest point for 2 and 9, every held point for 4.
  const GpsSample* gps_getRevisedLocationList(int32_t code);

  // Pedometer (see sensor_algo_pedometer.h).

  // Builds the records, filters and templates, threshold 4, all counters 0.
  // Called at the start of every run. Result 0.
  int pedometer_init();
  // The record the caller fills with each sample before pedometer_receiveSample.
  PedometerAccInput* pedometer_getAccInput();
  // The per-sample step: 1 when a pattern was confirmed with this sample.
  int pedometer_receiveSample();
  // 2 x (banked patterns + the streak's patterns while it is confirming).
  int32_t pedometer_getTotalStep() const;
  const PedometerSport* pedometer_getSport() const;
  const PedometerAxisState* pedometer_getAxisState() const;

  // The glue the run recorder's bridge calls: it holds the run's inputs (the
  // fix, the fused step total, the accelerometer sample) and forwards them to
  // the GPS algorithm and the pedometer. Times in milliseconds since 1970.

  // Clears the glue's inputs and sets up the pedometer and the GPS algorithm.
  int api_initialize();
  void api_setMaxAccuracy(int32_t metres);
  // kind 0 start, 1 resume.
  void api_startGPS(int32_t kind, uint64_t time);
  // The pause flag (1 pause, 0 stop) is only logged.
  void api_stopGPS(int32_t isPause, uint64_t time);
  void api_setPersonInfo(int32_t age, int32_t sex, float height, float weight);
  // Steps since the run's baselines. Type 0 takes the phone's, 1 the band's,
  // 2 fuses both (the phone's alone while the band has none); others ignored.
  void api_receiveSensorAndDeviceStep(uint64_t time, int32_t sensorStep, int32_t deviceStep, int32_t type);
  // One fix; the "time went backwards" result reads 0 here.
  GpsSampleResult api_showStep(uint64_t time, uint8_t invalid, double longitude, double latitude, double altitude,
                               float accuracy);
  const GpsSample* api_getRevisedLocationList(int32_t code);
  TrackStatistics* api_getTrackStatistics();
  void api_recoverTrackStatistics(const TrackStatistics* saved, uint64_t time);
  // 1 when a step pattern was confirmed with this sample (x, y, z in 1/1024 g).
  int api_receiveAccSample(int16_t x, int16_t y, int16_t z);
  // The fused step total the next fix carries (0 until a step input came).
  int32_t api_getReceivedStep() const;

 private:
  std::unique_ptr<SportAlgoState> state_;
};
