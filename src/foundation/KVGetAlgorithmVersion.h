#pragma once

#include <string>

// The version text of the activity algorithm, shown in the logger's start
// lines and on the about screen.
class KVGetAlgorithmVersion {
 public:
  std::string getAlgorithmVersion() const;
};
