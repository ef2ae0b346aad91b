/*
 * Serves the build-time TARLIN_SOURCE_DIR as one string that lives until exit.
 */
#include <string>

#include "TestSupport.h"

namespace tarlin::test {

const std::string& sourceDirectory() {
  static const std::string directory = TARLIN_SOURCE_DIR;
  return directory;
}

}  // namespace tarlin::test
