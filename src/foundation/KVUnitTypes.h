#pragma once

#include <cstdint>

// The user's display units, by the codes the settings row and the profile
// server keep. A code read from storage may be -1 (the server had no unit
// setting); the profile answers a unit of its own for it.
enum class KVWeightUnit : int64_t { kilogram = 0, pound = 1, jin = 2 };  // jin: half a kilogram
enum class KVHeightUnit : int64_t { centimetre = 0, inch = 1 };
enum class KVDistanceUnit : int64_t { kilometre = 0, mile = 1 };
