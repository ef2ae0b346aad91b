/*
 * Decodes the scale's connection parameters and judges the interval pair;
 * setupScaleConnectInterval writes the preferred values when the judgement is false.
 */
#include "scalecontrol/ScaleLEParam.h"

std::optional<ScaleLEParam> ScaleLEParam::defaultLEParam(const base::Bytes& data) {
  if (data.size() < kLength) return std::nullopt;
  base::ByteReader r(data);
  // Within the 8 bytes checked above.
  ScaleLEParam p;
  p.connIntMin = r.u16le().value();
  p.connIntMax = r.u16le().value();
  p.latency = r.u16le().value();
  p.timeout = r.u16le().value();
  return p;
}

bool ScaleLEParam::isAcceptable() const {
  const ScaleLEParam wanted = preferred();
  // 30/30 passes, 25/25 does not; latency and timeout are not compared.
  if (connIntMin == connIntMax && connIntMin > wanted.connIntMin && connIntMin <= wanted.connIntMax) return true;
  return connIntMin == wanted.connIntMin && connIntMax == wanted.connIntMax;
}
