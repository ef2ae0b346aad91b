/*
 * Turns a speed into calories, keeps the runner's body data within plausible ranges, and supplies
 * filters and integer helpers. The engine methods work on the person record and the basal rate in
 * state_, and calorie_forSpeed passes that rate to the free calorie function. The filters keep
 * their memory in records owned by the caller, so one function serves many independent signals.
 */
#include "sport/algorithm/sensor_algo_numerics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sport/algorithm/detail/engine_state.h"
#include "sport/algorithm/sensor_algo_engine.h"
#include "sport/algorithm/sensor_algo_log.h"

const CalorieSpeedRow calorieSpeedTable[kCalorieSpeedTableRows] = {
    {0.67f, 2.0f},   {0.894f, 2.5f},  {1.118f, 2.96f}, {1.341f, 3.3f},  {1.565f, 3.74f}, {1.788f, 4.96f},
    {2.012f, 6.24f}, {2.235f, 7.96f}, {2.682f, 9.81f}, {3.129f, 11.0f}, {3.576f, 11.8f}, {4.023f, 12.81f},
    {4.47f, 14.51f}, {4.917f, 16.0f}, {5.364f, 19.0f}, {5.812f, 19.8f}, {6.259f, 23.0f},
};

namespace {

constexpr float kMinMet = 1.5f;

}  // namespace

// Takes the first row at or above the speed, so the table must stay sorted, and scales its met in
// proportion: 1.0 m/s uses the 1.118 row, 2.96 * 1.0 / 1.118 = 2.65, and costs 1.65 times the
// basal rate. Beyond the last row that row is scaled up. The floor of 1.5 leaves half the basal
// rate at standstill.
float calorie_forSpeedWithBasic(float basic, float speed, float duration) {
  if (!std::isfinite(duration) || duration <= 0) return 0;
  if (!std::isfinite(speed)) speed = 0;
  const CalorieSpeedRow* row = &calorieSpeedTable[kCalorieSpeedTableRows - 1];
  for (int i = 0; i < kCalorieSpeedTableRows - 1; ++i) {
    if (!(calorieSpeedTable[i].speed < speed)) {
      row = &calorieSpeedTable[i];
      break;
    }
  }
  const float met = row->met * speed / row->speed;
  return basic * (std::max(met, kMinMet) - 1.0f) * duration;
}

SportAlgoEngine::SportAlgoEngine() : state_(std::make_unique<SportAlgoState>()) {}

SportAlgoEngine::~SportAlgoEngine() { gps_releaseTrackStatistics(&state_->gps.stats); }

// With 66 kg, 169 cm, age 25 and sex 1 this gives 660 + 1056.25 - 125 + 5 = 1596.25 kcal a day,
// about 0.0185 a second. Other sex codes and sizes not above 0 take the default.
void SportAlgoEngine::calorie_setBasicCaloriesPerSecond(int32_t sex, int32_t age, float weight, float height) {
  float bc = kDefaultBasicCaloriesPerSecond;
  if (weight > 0 && height > 0 && (sex == 0 || sex == 1)) {
    const float s = sex == 1 ? 5.0f : -161.0f;
    bc = (10.0f * weight + height / 100.0f * 625.0f - 5.0f * static_cast<float>(age) + s) / 1440.0f / 60.0f;
  }
  // Written as a negation so that NaN falls back too, like a zero or negative result from a high
  // age.
  if (!(bc > 0)) bc = kDefaultBasicCaloriesPerSecond;
  state_->basicCaloriesPerSecond = bc;
  sensor_algo_log("calorie_setBasicCaloriesPerSecond() bc:%f,\n", static_cast<double>(bc));
}

float SportAlgoEngine::calorie_getBasicCaloriesPerSecond() const { return state_->basicCaloriesPerSecond; }

float SportAlgoEngine::calorie_forSpeed(float speed, float duration) const {
  return calorie_forSpeedWithBasic(state_->basicCaloriesPerSecond, speed, duration);
}

// Each value is checked on its own, and one out of range keeps its earlier value; sex is always
// overwritten. The basal rate and stepLength are not recomputed here.
void SportAlgoEngine::person_setPersonInfo(uint32_t age, int32_t sex, float height, float weight) {
  RunPersonInfo& person = state_->person;
  if (height > 80 && height < 250) person.height = height;
  if (weight > 20 && weight < 150) person.weight = weight;
  person.sex = sex != 0 ? 1 : 0;
  if (age >= 4 && age <= 99) person.age = static_cast<uint8_t>(age);
  sensor_algo_log("person_setPersonInfo() personInfo-ht:%f,wt:%f,sx:%d,age:%d", static_cast<double>(person.height),
                  static_cast<double>(person.weight), person.sex, person.age);
}

int SportAlgoEngine::person_calStepLength() {
  RunPersonInfo& person = state_->person;
  if (person.height < 80 || person.height > 250) {
    sensor_algo_log("person_calStepLength() PersonHeight:%f is not valid\n", static_cast<double>(person.height));
    return 0;
  }
  person.stepLength = person.height * 0.42f / 100.0f;
  sensor_algo_log("person_calStepLength() stepLength:%f\n", static_cast<double>(person.stepLength));
  return 1;
}

const RunPersonInfo* SportAlgoEngine::person_getPersonInfo() const { return &state_->person; }

void SportAlgoEngine::person_resetPersonInfo() {
  state_->person = RunPersonInfo{};
  state_->basicCaloriesPerSecond = kDefaultBasicCaloriesPerSecond;
}

void kalman_f64_reset(KalmanFilterF64* f) {
  f->P = 1;
  f->x = 0;
  f->first = 1;
}

void kalman_f64_init(KalmanFilterF64* f, double q, double r) {
  f->Q = q;
  f->R = r;
}

// The first input becomes the estimate, so its correction is zero and only P changes. With P = 1,
// Q = 1 and R = 2 the gain is 2 / 4, half way to the input. Q and R must not both be 0, or the
// second call divides 0 by 0.
double kalman_f64_update(KalmanFilterF64* f, double z) {
  if (f->first) {
    f->x = z;
    f->P = 1;
    f->first = 0;
  }
  const double p = f->P + f->Q;
  const double k = p / (p + f->R);
  f->P = (1 - k) * p;
  f->x = f->x + k * (z - f->x);
  return f->x;
}

void kalman_f32_reset(KalmanFilterF32* f) {
  f->P = 1;
  f->x = 0;
  f->first = 1;
}

void kalman_f32_init(KalmanFilterF32* f, float q, float r) {
  f->Q = q;
  f->R = r;
}

float kalman_f32_update(KalmanFilterF32* f, float z) {
  if (f->first) {
    f->x = z;
    f->P = 1;
    f->first = 0;
  }
  const float p = f->P + f->Q;
  const float k = p / (p + f->R);
  f->P = (1 - k) * p;
  f->x = f->x + k * (z - f->x);
  return f->x;
}

void kalman_i16_reset(KalmanFilterI16* f) {
  f->P = 1;
  f->x = 0;
  f->first = 1;
}

void kalman_i16_init(KalmanFilterI16* f, uint16_t q, int16_t r) {
  f->Q = q;
  f->R = r;
}

// With P = 1, Q = 64 and R = 256, e is 65, k is 25 and P becomes 52.
int16_t kalman_i16_update(KalmanFilterI16* f, int16_t z) {
  if (f->first) {
    f->x = z;
    f->P = 1;
    f->first = 0;
  }
  // The widths are those of the fixed-point original: the sum P + Q is read as
  // a signed 16-bit value and every stored result wraps to 16 bits.
  const int32_t e = static_cast<int16_t>(static_cast<uint16_t>(f->P + f->Q));
  const int32_t denominator = e + f->R;
  const int16_t k = denominator == 0 ? 0 : static_cast<int16_t>(e * 128 / denominator);
  f->P = static_cast<uint16_t>(((128 - static_cast<int32_t>(k)) * e) >> 7);
  // The shift below rounds down, not toward zero: at k = 25 a difference of 5 moves the estimate
  // by 0 and one of -5 by -1.
  const int64_t step = (static_cast<int64_t>(z) - f->x) * k;
  f->x = static_cast<int16_t>(f->x + static_cast<int32_t>(step >> 7));
  return f->x;
}

namespace {

template <typename T>
T medianOfThree(T a, T b, T c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// Filling all three slots at first keeps the initial zeros out of the median. Later a lone spike
// is dropped: inputs 3, 100, 4 return 3, 3, 4.
template <typename Filter, typename T>
T medianUpdate(Filter* f, T z) {
  if (!f->filled) {
    f->values[0] = f->values[1] = f->values[2] = z;
    f->filled = 1;
    f->next = 0;
  } else {
    f->values[f->next] = z;
  }
  f->next = static_cast<uint8_t>((f->next + 1) % 3);
  return medianOfThree(f->values[0], f->values[1], f->values[2]);
}

}  // namespace

void median_i16_reset(MedianFilterI16* f) { *f = MedianFilterI16{}; }
int16_t median_i16_update(MedianFilterI16* f, int16_t z) { return medianUpdate(f, z); }
void median_f32_reset(MedianFilterF32* f) { *f = MedianFilterF32{}; }
float median_f32_update(MedianFilterF32* f, float z) { return medianUpdate(f, z); }

// Each pass brings down the next two bits of a and settles one bit of the root, so 16 passes cover
// all 32 bits.
uint16_t isqrt32(uint32_t a) {
  uint32_t remainder = 0;
  uint32_t root = 0;
  for (int i = 0; i < 16; ++i) {
    remainder = (remainder << 2) | (a >> 30);
    a <<= 2;
    root <<= 1;
    const uint32_t trial = (root << 1) | 1;
    if (remainder >= trial) {
      remainder -= trial;
      root |= 1;
    }
  }
  return static_cast<uint16_t>(root);
}

// 100 and 50 give s = 150, q = 42 and 1764. With equal signs and a sum up to 32767, q stays at 128
// or less.
int32_t normalizedSquaredDiff(int32_t a, int32_t b) {
  const int64_t absA = std::llabs(static_cast<int64_t>(a));
  const int64_t absB = std::llabs(static_cast<int64_t>(b));
  const int16_t s = static_cast<int16_t>(static_cast<uint16_t>(absA + absB));
  if (s <= 0) return 0;
  const int64_t q = std::llabs(static_cast<int64_t>(a) - b) * 128 / s;
  // The product wraps to 32 bits as in the original when the cut sum makes q
  // large (values of opposite sign or beyond 16 bits).
  const uint64_t square = static_cast<uint64_t>(q) * static_cast<uint64_t>(q);
  return static_cast<int32_t>(static_cast<uint32_t>(square));
}

uint16_t maxOfU16(const uint16_t* values, uint8_t count) {
  uint16_t best = values[0];
  for (uint8_t i = 1; i < count; ++i) best = std::max(best, values[i]);
  return best;
}
