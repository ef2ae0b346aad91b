#pragma once

#include <cstdint>

// The unit of a scale reading. These codes differ from the user's display
// unit (`KVWeightUnit`); the two are never mixed.
enum class ScaleWeightUnit : uint8_t { jin = 1, kilogram = 2, pound = 3 };
