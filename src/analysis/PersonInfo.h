#pragma once

#include <cstdint>

// The person a day is analysed for. Gender 0 selects the male constants of the
// basal rate and any other value the female ones (this library's own coding).
struct PersonInfo {
  int32_t gender = 0;
  int32_t height = 0;  // centimetres
  int32_t weight = 0;  // kilograms
  int32_t age = 0;     // years
  int32_t goal = 0;    // steps
};
