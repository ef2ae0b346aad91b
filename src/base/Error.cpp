/*
 * Joins the three fields, as in "base.bytes(1): " followed by the message.
 */
#include "base/Error.h"

namespace base {

std::string Error::toString() const { return domain + "(" + std::to_string(code) + "): " + message; }

}  // namespace base
