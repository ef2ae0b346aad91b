#pragma once

#include <cstdint>

#include "sport/Coordinate2D.h"

// How the positions of a run are shown on the map.
enum KVSportLocationConvertType : unsigned {
  KVSportLocationConvertTypeUndecided = 0,  // held until the run's first valid position
  KVSportLocationConvertTypeKeep = 1,
  KVSportLocationConvertTypeWgs84ToGcj02 = 2,
};

// Conversions between WGS-84 (measured and stored), GCJ-02 (the map's datum in
// mainland China) and BD-09, and the per-run decision whether a run's
// positions are converted for the map. Pure functions; any thread.
class KVSportLocationConverter {
 public:
  // 1 (keep) for an old record (version 10 or lower) from inside mainland
  // China, 2 (convert) for everything else.
  static KVSportLocationConvertType shouldConvertWithCoordinate2DVersion(sport::Coordinate2D coordinate,
                                                                         int64_t version);

  static sport::Coordinate2D wgs84ToGcj02(sport::Coordinate2D coordinate);
  static sport::Coordinate2D gcj02ToWgs84(sport::Coordinate2D coordinate);
  static sport::Coordinate2D wgs84ToBd09(sport::Coordinate2D coordinate);
  static sport::Coordinate2D gcj02ToBd09(sport::Coordinate2D coordinate);
  static sport::Coordinate2D bd09ToGcj02(sport::Coordinate2D coordinate);
  static sport::Coordinate2D bd09ToWgs84(sport::Coordinate2D coordinate);

  // The GCJ-02 shift (no out-of-China test: the decision above says when it
  // applies) and its one-step inverse.
  static sport::Coordinate2D gcj02EncryptBdLon(double latitude, double longitude);
  static sport::Coordinate2D gcj02DecryptGjLon(double latitude, double longitude);
  // BD-09 from GCJ-02 and back.
  static sport::Coordinate2D bd09EncryptBdLon(double latitude, double longitude);
  static sport::Coordinate2D bd09DecryptBdLon(double latitude, double longitude);
  // The offset polynomials of x = longitude - 105, y = latitude - 35.
  static double transformLatBdLon(double x, double y);
  static double transformLonBdLon(double x, double y);
};
