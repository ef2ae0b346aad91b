/*
 * Turns a request's completion callback into a blocking call and builds the error for callers that
 * must not block.
 */
#include "sport/detail/Await.h"

#include "base/Format.h"
#include "sport/KVSportBaseRequest.h"
#include "sport/NSErrorKVSport.h"

namespace sport::detail {

std::optional<base::Error> loadAndWait(const std::shared_ptr<KVSportBaseRequest>& request) {
  using Answer = std::optional<base::Error>;
  // Capturing the request by reference is enough, because await runs this lambda before it
  // returns; the completion copies done instead.
  return await<Answer>([&request](std::function<void(Answer)> done) {
    request->loadWithComplateHandle(
        [done](const std::shared_ptr<KVSportBaseRequest>&, const std::optional<base::Error>& error) { done(error); });
  });
}

base::Error mainThreadRefusal(const char* operation) {
  return kvSport_ErrorWithTitleDescriptionCode(
      "local main thread error", base::stringWithFormat("%@ waits for the main queue and was called on it", operation),
      602);
}

}  // namespace sport::detail
