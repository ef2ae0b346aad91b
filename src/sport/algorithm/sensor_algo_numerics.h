#pragma once

#include <cstdint>

// Numeric building blocks of the run algorithm: the calorie model, the person
// data, scalar Kalman filters in double, float and 16-bit fixed point, the
// median-of-three filters and three integer helpers. Plain functions over
// plain records; no allocation. The person data and the basal rate belong to
// a run's SportAlgoEngine (sensor_algo_engine.h).

struct RunPersonInfo {
  float weight = 66;     // kg
  float height = 169;    // cm
  float stepLength = 0;  // m, set by person_calStepLength
  uint8_t age = 25;      // years
  uint8_t sex = 1;       // 1 takes the +5 term of the basal formula, 0 the -161 term
};

struct CalorieSpeedRow {
  float speed;  // m/s
  float met;
};
inline constexpr int kCalorieSpeedTableRows = 17;
extern const CalorieSpeedRow calorieSpeedTable[kCalorieSpeedTableRows];

// Fallback basal rate: 1560 kcal a day.
inline constexpr float kDefaultBasicCaloriesPerSecond = 0.018055556f;

struct KalmanFilterF64 {
  double P = 1;
  double x = 0;
  double Q = 0;
  double R = 0;
  uint8_t first = 1;
};

struct KalmanFilterF32 {
  float P = 1;
  float x = 0;
  float Q = 0;
  float R = 0;
  uint8_t first = 1;
};

// Fixed point: gains in 1/128.
struct KalmanFilterI16 {
  uint16_t P = 1;
  int16_t x = 0;
  uint16_t Q = 0;
  int16_t R = 0;
  uint8_t first = 1;
};

// reset: P = 1, x = 0, the next input becomes the estimate (Q and R kept).
// init: sets Q and R only. update: one filter step, returns the estimate.
void kalman_f64_reset(KalmanFilterF64* f);
void kalman_f64_init(KalmanFilterF64* f, double q, double r);
double kalman_f64_update(KalmanFilterF64* f, double z);
void kalman_f32_reset(KalmanFilterF32* f);
void kalman_f32_init(KalmanFilterF32* f, float q, float r);
float kalman_f32_update(KalmanFilterF32* f, float z);
void kalman_i16_reset(KalmanFilterI16* f);
void kalman_i16_init(KalmanFilterI16* f, uint16_t q, int16_t r);
int16_t kalman_i16_update(KalmanFilterI16* f, int16_t z);

// Median of the last two inputs and the new one; an empty filter is first
// filled with its input.
struct MedianFilterI16 {
  int16_t values[3] = {0, 0, 0};
  uint8_t next = 0;
  uint8_t filled = 0;
};
struct MedianFilterF32 {
  float values[3] = {0, 0, 0};
  uint8_t next = 0;
  uint8_t filled = 0;
};
void median_i16_reset(MedianFilterI16* f);
int16_t median_i16_update(MedianFilterI16* f, int16_t z);
void median_f32_reset(MedianFilterF32* f);
float median_f32_update(MedianFilterF32* f, float z);

// Largest r with r * r <= a.
uint16_t isqrt32(uint32_t a);
// (|a - b| x 128 / s)^2 with s = |a| + |b| cut to a signed 16-bit value; 0
// when s <= 0.
int32_t normalizedSquaredDiff(int32_t a, int32_t b);
// Largest of the first `count` values (the first value for a count of 0 or 1).
uint16_t maxOfU16(const uint16_t* values, uint8_t count);
