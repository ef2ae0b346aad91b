#pragma once

#include <string>

namespace tarlin::test {

// `data` in the gzip format at the highest compression: replies whose small
// size on the wire inflates far past a limit.
std::string gzip(const std::string& data);

}  // namespace tarlin::test
