#pragma once

#include <cstdint>
#include <string>

#include "base/Bytes.h"
#include "base/Result.h"

// The band's connection parameters (FF09): six unsigned 16-bit little-endian
// values, 12 bytes. Intervals in units of 1.25 ms, the time-out in 10 ms.
class BandLEParam {
 public:
  static constexpr size_t kLength = 12;

  // A record from the first 12 bytes; fewer logs "read band latency length
  // miss..." and is refused.
  static base::Result<BandLEParam> newParamsFromData(const base::Bytes& data);
  // The fixed record the phone writes: 25, 40, 0, 600, 26, 0 (31.25 to 50 ms,
  // no latency, a 6 s time-out).
  static base::Bytes prepareParamsData();
  // This record's 12 bytes, each field cut to 16 bits (the simulated band's answer).
  base::Bytes data() const;
  // "min:%ld,max:%ld,latency:%ld,timeout:%ld,actConInterval:%ld,advInterval:%ld"
  std::string description() const;

  int64_t connIntMin() const { return connIntMin_; }
  int64_t connIntMax() const { return connIntMax_; }
  int64_t latency() const { return latency_; }
  int64_t timeout() const { return timeout_; }
  int64_t actualyConnectInterval() const { return actualyConnectInterval_; }
  int64_t advInterval() const { return advInterval_; }
  void setConnIntMin(int64_t v) { connIntMin_ = v; }
  void setConnIntMax(int64_t v) { connIntMax_ = v; }
  void setLatency(int64_t v) { latency_ = v; }
  void setTimeout(int64_t v) { timeout_ = v; }
  void setActualyConnectInterval(int64_t v) { actualyConnectInterval_ = v; }
  void setAdvInterval(int64_t v) { advInterval_ = v; }

 private:
  int64_t connIntMin_ = 0;
  int64_t connIntMax_ = 0;
  int64_t latency_ = 0;
  int64_t timeout_ = 0;
  int64_t actualyConnectInterval_ = 0;
  int64_t advInterval_ = 0;
};
