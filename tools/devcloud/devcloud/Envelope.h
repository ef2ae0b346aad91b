#pragma once

#include <optional>
#include <string>

#include "base/Json.h"
#include "devcloud/AccountTypes.h"
#include "devcloud/Http.h"

namespace devcloud {

// The makers' cloud reply envelope: {"code", "message", "data",
// "correlation_id"}. Code 1 is success, 0 an account failure whose data is
// the ID service's error object, anything else a failed request. A missing
// message is sent as null; every envelope gets a new correlation id.
base::json envelope(int code, const std::optional<std::string>& message, const base::json& data);
// The envelope as a 200 reply.
Reply envelopeReply(int code, const std::optional<std::string>& message, const base::json& data);

// The ID service's error object: {"error_code": "0105", "message": ...}, and
// for "0108" also "mutime" ("yyyy-MM-dd HH:mm:ss", UTC) and "mutime_long"
// (milliseconds since 1970) of the other device's sign-in.
base::json idErrorObject(const IdRefusal& refusal);

// "yyyy-MM-dd HH:mm:ss" in UTC.
std::string formatUtc(base::Date date);

}  // namespace devcloud
