/*
 * Checks that a network request record survives archiving and prints in a fixed form. A fully
 * filled record goes through StoreCoder and back, a bare one shows how absent texts are treated,
 * and both are compared as whole objects, so a forgotten field fails the test.
 */
#include "stats/RvANetRequestModel.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "foundation/StoreCoder.h"

namespace {

// The four small numbers run from 1 to 4, so two fields swapped in the archive or in the
// description would show. The space in the address shows that it is kept as given, without
// escaping.
RvANetRequestModel filledRecord() {
  RvANetRequestModel record;
  record.strURL = "https://api.example.com/v1/a?b=c d";
  record.nStart = 1772409600.125;
  record.nCost = 0.2349;
  record.strNetType = "WIFI";
  record.nStateCode = 404;
  record.strDesc = "not found";
  record.strDNS = "10.0.0.7";
  record.nFlow = 1;
  record.nFlowStatus = 2;
  record.nRID = 3;
  record.nFirstTimeByte = 4;
  return record;
}

TEST(RvANetRequestModelTest, ArchivesEveryFieldUnderItsKeyAndReadsItBack) {
  const RvANetRequestModel record = filledRecord();
  foundation::StoreCoder coder;
  record.encodeWithCoder(coder);
  // Compares the complete set of values, so an extra key fails as surely as a missing one.
  EXPECT_EQ(coder.values(), (base::json{{"URL", "https://api.example.com/v1/a?b=c d"},
                                        {"TIME", 1772409600.125},
                                        {"COST", 0.2349},
                                        {"NET_TYPE", "WIFI"},
                                        {"STATE_CODE", 404},
                                        {"DESC", "not found"},
                                        {"DNS", "10.0.0.7"},
                                        {"FLOW", 1},
                                        {"FLOW_STATUS", 2},
                                        {"RID", 3},
                                        {"FIRST_BYTE_T", 4}}));
  // Read from the archive's values, as a reopened pool file would be.
  foundation::StoreCoder reread(coder.values());
  EXPECT_EQ(RvANetRequestModel::initWithCoder(reread), record);
}

TEST(RvANetRequestModelTest, MissingTextsStayNoneAndForeignValuesReadAsNothing) {
  RvANetRequestModel bare;
  bare.strURL = "u";
  foundation::StoreCoder coder;
  bare.encodeWithCoder(coder);
  // A text without a value writes no key at all, which is how it comes back as none and not as an
  // empty text.
  EXPECT_FALSE(coder.containsValue("DNS"));
  EXPECT_EQ(RvANetRequestModel::initWithCoder(foundation::StoreCoder(coder.values())), bare);

  // A number for a text and texts for numbers are not converted: even "200" leaves the state code
  // at its default.
  foundation::StoreCoder odd(base::json{{"URL", 5}, {"STATE_CODE", "200"}, {"TIME", "x"}});
  RvANetRequestModel read = RvANetRequestModel::initWithCoder(odd);
  EXPECT_EQ(read, RvANetRequestModel());
}

TEST(RvANetRequestModelTest, DescriptionNamesEveryField) {
  // Times print with six decimals, so 0.2349 becomes 0.234900. The last bracket holds flow, flow
  // status, RID and first byte time, in that order.
  EXPECT_EQ(filledRecord().description(),
            "https://api.example.com/v1/a?b=c d(10.0.0.7) (WIFI:1772409600.125000,0.234900)(state:404) not found "
            "(1,2,3,4)");
  EXPECT_EQ(RvANetRequestModel().description(), "(null)((null)) ((null):0.000000,0.000000)(state:0) (null) (0,0,0,0)");
}

}  // namespace
