/*
 * Stores one measured request as keyed entries, reads it back, and prints it as a single text.
 * Optional texts stay absent through the archive, whereas numbers fall back to 0, so an unreadable
 * number and a stored 0 look alike after reading.
 */
#include "stats/RvANetRequestModel.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "foundation/StoreCoder.h"

namespace {

// An absent text is passed as a default-built argument, so its place in the list is still taken
// and the later arguments don't shift.
base::FormatArg objectArg(const std::optional<std::string>& text) {
  base::FormatArg arg;
  if (text) {
    arg.kind = base::FormatArg::Kind::String;
    arg.s = *text;
  }
  return arg;
}

// The overloads pick the kind from the field's type. A plain int converts equally well to either
// and would not compile, so pass a double or an int64_t.
base::FormatArg numberArg(double value) {
  base::FormatArg arg;
  arg.kind = base::FormatArg::Kind::Double;
  arg.d = value;
  return arg;
}

base::FormatArg numberArg(int64_t value) {
  base::FormatArg arg;
  arg.kind = base::FormatArg::Kind::Signed;
  arg.i = value;
  return arg;
}

void encodeText(foundation::StoreCoder& coder, const std::optional<std::string>& text, const char* key) {
  if (text) coder.encodeString(*text, key);
}

}  // namespace

void RvANetRequestModel::encodeWithCoder(foundation::StoreCoder& coder) const {
  encodeText(coder, strURL, kURLKey);
  coder.encodeDouble(nStart, kTimeKey);
  coder.encodeDouble(nCost, kCostKey);
  encodeText(coder, strNetType, kNetTypeKey);
  coder.encodeInt64(nStateCode, kStateCodeKey);
  encodeText(coder, strDesc, kDescKey);
  encodeText(coder, strDNS, kDNSKey);
  coder.encodeInt64(nFlow, kFlowKey);
  coder.encodeInt64(nFlowStatus, kFlowStatusKey);
  coder.encodeInt64(nRID, kRIDKey);
  coder.encodeInt64(nFirstTimeByte, kFirstTimeByteKey);
}

// Keys and value kinds must match encodeWithCoder; a mismatch shows up as none or 0, not as an
// error.
RvANetRequestModel RvANetRequestModel::initWithCoder(const foundation::StoreCoder& coder) {
  RvANetRequestModel model;
  model.strURL = coder.decodeString(kURLKey);
  model.nStart = coder.decodeDouble(kTimeKey).value_or(0);
  model.nCost = coder.decodeDouble(kCostKey).value_or(0);
  model.strNetType = coder.decodeString(kNetTypeKey);
  model.nStateCode = coder.decodeInt64(kStateCodeKey).value_or(0);
  model.strDesc = coder.decodeString(kDescKey);
  model.strDNS = coder.decodeString(kDNSKey);
  model.nFlow = coder.decodeInt64(kFlowKey).value_or(0);
  model.nFlowStatus = coder.decodeInt64(kFlowStatusKey).value_or(0);
  model.nRID = coder.decodeInt64(kRIDKey).value_or(0);
  model.nFirstTimeByte = coder.decodeInt64(kFirstTimeByteKey).value_or(0);
  return model;
}

std::string RvANetRequestModel::description() const {
  // Arguments are matched by position, eleven placeholders to eleven entries. strDNS comes second
  // here although it is archived after strDesc.
  return base::formatWithArgs("%@(%@) (%@:%f,%f)(state:%d) %@ (%d,%d,%d,%d)",
                              {objectArg(strURL), objectArg(strDNS), objectArg(strNetType), numberArg(nStart),
                               numberArg(nCost), numberArg(nStateCode), objectArg(strDesc), numberArg(nFlow),
                               numberArg(nFlowStatus), numberArg(nRID), numberArg(nFirstTimeByte)});
}
