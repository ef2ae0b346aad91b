/*
 * Builds and runs object store fetches, turning a failure into a console line and an empty result,
 * so that callers have one optional or pointer to test.
 */
#include "sport/detail/StoreFetch.h"

#include "base/Format.h"
#include "platform/Console.h"
#include "sport/KVSportPersistenceStack.h"

namespace sport::detail {

platform::objectstore::FetchRequest fetchRequest(const std::string& entity, const std::string& format,
                                                 std::vector<platform::objectstore::Value> arguments) {
  auto request = platform::objectstore::FetchRequest::fetchRequestWithEntityName(entity);
  request.predicateFormat = format;
  request.arguments = std::move(arguments);
  return request;
}

std::optional<Objects> fetchOrLog(platform::objectstore::ObjectContext& context,
                                  const platform::objectstore::FetchRequest& request, const char* faultFormat) {
  auto result = context.executeFetchRequestError(request);
  // None means the fetch failed, whereas a fetch that matches nothing returns an empty list;
  // callers can tell the two apart.
  if (!result.ok()) {
    platform::Console::write(base::stringWithFormat(faultFormat, result.error().toString()));
    return std::nullopt;
  }
  return std::move(result).value();
}

std::shared_ptr<platform::objectstore::ObjectContext> mainContextOrLog(const char* operation) {
  auto context = KVSportPersistenceStack::sharedInstance()->mainManagedObjectContext();
  // A null context is still returned after the line is written, so the caller has to check it
  // before use.
  if (!context) platform::Console::write(base::stringWithFormat("%@: run store not set up", operation));
  return context;
}

}  // namespace sport::detail
