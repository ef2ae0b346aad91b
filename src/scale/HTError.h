#pragma once

#include <cstdint>
#include <string>

// An input error of the body-composition calculator, handed to its delegate.
// Codes: 1 impedance, 2 age, 3 weight, 4 height, 5 no person.
struct HTError {
  int64_t type = 0;
  std::string detail;
};
