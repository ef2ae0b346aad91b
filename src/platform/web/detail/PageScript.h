#pragma once

#include <optional>
#include <string>

#include "base/Result.h"

namespace platform::web {
class WebDocument;
}

namespace platform::web::detail {

// What the page tells a script besides its document.
struct PageFacts {
  std::string userAgent;
  std::string readyState;  // "uninitialized", "loading" or "complete"
};

// Runs a script the application evaluates in a page, in Duktape, over a
// small binding of the page: `document` (title, readyState, body,
// documentElement, getElementById), elements (tagName, id, textContent,
// getAttribute, hasAttribute, setAttribute, removeAttribute), `navigator`
// (userAgent) and `window` (the global object). Nothing else of a browser is
// there. Each run has a heap of its own, at most kHeapBytes.
//
// The result: a string as it is, a number or boolean as JavaScript prints it,
// any other object by its toString; none for undefined and null. A script
// that throws, does not parse or runs out of heap is an error carrying its
// message. `document` may be null (nothing shown yet: an empty document).
class PageScript {
 public:
  static constexpr size_t kHeapBytes = 8 << 20;
  static constexpr const char* kErrorDomain = "platform.web.script";
  static constexpr long kErrorFailed = 1;

  static base::Result<std::optional<std::string>> evaluate(const std::string& script, WebDocument* document,
                                                           const PageFacts& facts);
};

}  // namespace platform::web::detail
