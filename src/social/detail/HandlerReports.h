#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Error.h"
#include "social/ZRSocialHandlerProtocol.h"

// What the platform handlers share in reporting to their callers.
namespace social::detail {

// A final state (1, 2 or 3) reaches the caller's block from the main queue,
// so it always comes after the call that started the request has returned,
// however early the request ends. The handler gives up the block first, so
// each request is reported once.
void postShareState(ZRShareHandler block, uint64_t platform, uint64_t scene, uint64_t state,
                    std::optional<base::Error> error = std::nullopt);
void postAuthState(ZRAuthHandler block, uint64_t platform, uint64_t state, std::shared_ptr<ZRAuthItem> item = nullptr,
                   std::optional<base::Error> error = std::nullopt);

// The content's class name, as the format errors name it (without
// namespaces); "(null)" for none.
std::string classNameOf(const ZRSocialShareContentProtocol* content);
// The content as the protocol of the kind (0 text, 1 image, 2 web page);
// null when it does not conform or the kind is another.
template <class Protocol>
std::shared_ptr<Protocol> contentAs(const std::shared_ptr<ZRSocialShareContentProtocol>& content) {
  return std::dynamic_pointer_cast<Protocol>(content);
}
// An error of `domain`, code -1, whose description is `format` filled with
// the content's class name and the kind.
base::Error shareFormatError(const char* domain, const char* format,
                             const std::shared_ptr<ZRSocialShareContentProtocol>& content, uint64_t kind);

}  // namespace social::detail
