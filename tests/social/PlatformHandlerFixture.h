#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestPictures.h"
#include "base/Bytes.h"
#include "base/Error.h"
#include "platform/Console.h"
#include "platform/graphics/Image.h"
#include "social/ZRSocialHandlerProtocol.h"
#include "social/ZRSocialShareHandler.h"
#include "support/social/SocialDriver.h"

namespace social::test {

// The application ids the tests register.
inline constexpr const char* kWeChatAppId = "wx0123456789abcdef";
inline constexpr const char* kQQAppId = "1101234567";
inline constexpr const char* kWeiboAppKey = "2045436852";
inline constexpr const char* kFacebookAppId = "123456789012345";

// What a block heard, in order, and whether the call that started the
// request was still running at the time.
struct Reports {
  struct Entry {
    uint64_t platform = 0;
    uint64_t scene = 0;
    uint64_t state = 0;
    std::shared_ptr<ZRAuthItem> item;
    std::optional<base::Error> error;
    bool duringCall = false;
  };
  std::vector<Entry> entries;
  bool inCall = false;

  ZRShareHandler share();
  ZRAuthHandler auth();
  // Runs the starting call, marking what is heard meanwhile.
  template <class Call>
  auto during(Call call) {
    inCall = true;
    auto answer = call();
    inCall = false;
    return answer;
  }
  std::vector<uint64_t> states() const;
  const Entry& last() const { return entries.back(); }
  // State 0 during the call, then exactly one final state after it.
  ::testing::AssertionResult startedThenEndedOnce() const;
};

// Content objects of each kind; what an optional member leaves unset the
// content does not implement.
struct TextContent : ZRSocialShareTextProtocol {
  std::string text = "Ten thousand steps today";
  std::string zrShareText() override { return text; }
};

struct ImageContent : ZRSocialShareImageProtocol {
  std::string title = "My week";
  std::optional<base::Bytes> imageData;
  std::string description = "Seven days of steps";
  std::string webpageUrl = "https://example.com/week";
  std::optional<std::string> text;
  std::optional<base::Bytes> thumbnailData;
  std::shared_ptr<const platform::graphics::Image> image;

  std::string zrShareImageWithTitle() override { return title; }
  std::optional<base::Bytes> zrShareImageWithImageData() override { return imageData; }
  std::string zrShareImageWithDescription() override { return description; }
  std::string zrShareImageWithWebpageUrl() override { return webpageUrl; }
  std::optional<std::string> zrShareImageText() override { return text; }
  std::optional<base::Bytes> zrShareImageWithThumbnailData() override { return thumbnailData; }
  std::shared_ptr<const platform::graphics::Image> zrShareImageWithUIImage() override { return image; }
};

struct WebPageContent : ZRSocialShareWebPageProtocol {
  std::string title = "Morning run";
  std::string description = "5 km in 27 minutes";
  std::optional<base::Bytes> imageData;
  std::string webpageUrl = "https://example.com/run/1";
  std::string objectID = "run-1";
  std::optional<std::string> text;
  std::optional<std::string> thumbnailURL;
  std::optional<bool> byImage;

  std::string zrShareWebPageWithTitle() override { return title; }
  std::string zrShareWebPageWithDescription() override { return description; }
  std::optional<base::Bytes> zrShareWebPageWithImageData() override { return imageData; }
  std::string zrShareWebPageWithWebpageUrl() override { return webpageUrl; }
  std::string zrShareWebPageWithObjectID() override { return objectID; }
  std::optional<std::string> zrShareWebPageText() override { return text; }
  std::optional<std::string> zrShareWebPageWithThumbnailURL() override { return thumbnailURL; }
  std::optional<bool> zrShareWebPageByImageWithScence(uint64_t scene) override {
    scenesAsked.push_back(scene);
    return byImage;
  }
  std::vector<uint64_t> scenesAsked;
};

// The five handler classes registered by name, as the composition root
// does, and the hub, the driver and the console of the test.
class PlatformHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // The platform registered with the test's ids (Twitter with a key and a
  // secret); its app on the phone.
  void registerPlatform(uint64_t platform);

  std::shared_ptr<social::ZRSocialShareHandler> hub = social::ZRSocialShareHandler::sharedInstance();
  tarlin::test::SocialDriver driver;
  platform::ConsoleCapture console = platform::Console::capture();
};

}  // namespace social::test
