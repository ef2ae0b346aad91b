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
// The answer of the handler's step for the content's kind (0 text, 1
// image, 2 web page: shareTextWithProtocol, shareImageWithProtocol,
// shareWebPageWithProtocol); none when the kind is another or the content
// does not conform to the kind's protocol.
template <class Handler>
std::optional<bool> shareByKind(Handler& handler, uint64_t kind,
                                const std::shared_ptr<ZRSocialShareContentProtocol>& content) {
  switch (kind) {
    case ZRShareContentTypeText:
      if (auto text = std::dynamic_pointer_cast<ZRSocialShareTextProtocol>(content)) {
        return handler.shareTextWithProtocol(*text);
      }
      break;
    case ZRShareContentTypeImage:
      if (auto image = std::dynamic_pointer_cast<ZRSocialShareImageProtocol>(content)) {
        return handler.shareImageWithProtocol(*image);
      }
      break;
    case ZRShareContentTypeWebPage:
      if (auto page = std::dynamic_pointer_cast<ZRSocialShareWebPageProtocol>(content)) {
        return handler.shareWebPageWithProtocol(*page);
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}
// The descriptions of content that does not fit its kind (WeChat, QQ and
// Twitter use the first, Weibo and Facebook the second).
inline constexpr const char* kShareFormatError = "share format error:%@ shareType:%lu";
inline constexpr const char* kShareFormatErrorChinese = "分享格式错误:%@ shareType:%lu";

// An error of `domain`, code -1, whose description is `format` filled with
// the content's class name and the kind.
base::Error shareFormatError(const char* domain, const char* format,
                             const std::shared_ptr<ZRSocialShareContentProtocol>& content, uint64_t kind);

}  // namespace social::detail
