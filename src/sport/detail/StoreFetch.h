#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/objectstore/ObjectContext.h"

namespace sport::detail {

using Objects = std::vector<platform::objectstore::ManagedObjectPtr>;

// A fetch request of the entity with a predicate (format and bound values).
platform::objectstore::FetchRequest fetchRequest(const std::string& entity, const std::string& format = "",
                                                 std::vector<platform::objectstore::Value> arguments = {});
// Runs the fetch; on failure writes `faultFormat` (one "%@" for the error) to
// the console and answers none: a store fault, the operation gives up.
std::optional<Objects> fetchOrLog(platform::objectstore::ObjectContext& context,
                                  const platform::objectstore::FetchRequest& request, const char* faultFormat);
// The stack's main context; none (and a console line) before set-up.
std::shared_ptr<platform::objectstore::ObjectContext> mainContextOrLog(const char* operation);

}  // namespace sport::detail
