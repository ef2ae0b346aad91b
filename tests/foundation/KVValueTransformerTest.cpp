/*
 * Checks the conversion of millisecond stamps into dates of whole seconds, including its limits
 * and the refusal of texts.
 */
#include "foundation/KVValueTransformer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

TEST(KVValueTransformerTest, MillisecondStampsLoseTheirSubSecondPart) {
  EXPECT_EQ(KVValueTransformer::NSDateFromNSNumber(nlohmann::json(1772409600999LL)), base::Date{1772409600});
  EXPECT_EQ(KVValueTransformer::NSDateFromNSNumber(nlohmann::json(1772409600999.9)), base::Date{1772409600});
  // The division cuts towards zero: -1500 gives -1, where rounding down would give -2.
  EXPECT_EQ(KVValueTransformer::NSDateFromNSNumber(nlohmann::json(-1500)), base::Date{-1});
  // A value beyond the 64-bit range is held at the largest integer before the division.
  EXPECT_EQ(KVValueTransformer::NSDateFromNSNumber(nlohmann::json(1e30)),
            base::Date{static_cast<double>(INT64_MAX / 1000)});
  EXPECT_FALSE(KVValueTransformer::NSDateFromNSNumber(nlohmann::json("1772409600999")).has_value());
}

}  // namespace
