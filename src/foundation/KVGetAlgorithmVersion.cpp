/*
 * Answers a fixed text, the same for each instance.
 */
#include "foundation/KVGetAlgorithmVersion.h"

std::string KVGetAlgorithmVersion::getAlgorithmVersion() const { return "1.0.77"; }
