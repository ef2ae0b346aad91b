/*
 * Hands share and sign-in outcomes to the caller's block through the main queue, and builds the
 * error for content that does not fit its kind. The queued closure owns the block and its
 * arguments, so it does not depend on the handler still being there when it runs.
 */
#include "social/detail/HandlerReports.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "base/Format.h"
#include "platform/Dispatch.h"

namespace social::detail {

void postShareState(ZRShareHandler block, uint64_t platform, uint64_t scene, uint64_t state,
                    std::optional<base::Error> error) {
  // With no block there is nobody to tell, and calling an empty one later would fail on the main
  // queue, so nothing is queued.
  if (!block) return;
  platform::mainQueue().async([block = std::move(block), platform, scene, state, error = std::move(error)] {
    block(platform, scene, state, error);
  });
}

void postAuthState(ZRAuthHandler block, uint64_t platform, uint64_t state, std::shared_ptr<ZRAuthItem> item,
                   std::optional<base::Error> error) {
  if (!block) return;
  platform::mainQueue().async([block = std::move(block), platform, state, item = std::move(item),
                               error = std::move(error)] { block(platform, state, item, error); });
}

std::string classNameOf(const ZRSocialShareContentProtocol* content) {
  if (content == nullptr) return "(null)";
  // Dereferencing gives the object's runtime class rather than the protocol's; typeid throws on a
  // null pointer here, hence the check above.
  const char* mangled = typeid(*content).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled != nullptr ? demangled : mangled;
  // The demangler allocates with malloc; the name is already copied, and freeing null after a
  // failure does nothing.
  std::free(demangled);
  // Namespaces (the anonymous one included) are not part of the class name.
  const size_t colons = name.rfind("::");
  // For "a::b::Item" the last "::" is at 4, so the name starts at 6: "Item".
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

base::Error shareFormatError(const char* domain, const char* format,
                             const std::shared_ptr<ZRSocialShareContentProtocol>& content, uint64_t kind) {
  return base::Error{domain, -1, base::stringWithFormat(format, classNameOf(content.get()), kind)};
}

}  // namespace social::detail
