#include "PlatformHandlerFixture.h"

#include <nlohmann/json.hpp>

#include "platform/BundleInfo.h"
#include "platform/graphics/Image.h"
#include "social/HandlerClassRegistry.h"
#include "social/ZRFacebookHandler.h"
#include "social/ZRSinaHandler.h"
#include "social/ZRTencentHandler.h"
#include "social/ZRTwitterHandler.h"
#include "social/ZRWeChatHandler.h"

namespace social::test {

ZRShareHandler Reports::share() {
  return [this](uint64_t platform, uint64_t scene, uint64_t state, const std::optional<base::Error>& error) {
    entries.push_back(Entry{platform, scene, state, nullptr, error, inCall});
  };
}

ZRAuthHandler Reports::auth() {
  return [this](uint64_t platform, uint64_t state, const std::shared_ptr<ZRAuthItem>& item,
                const std::optional<base::Error>& error) {
    entries.push_back(Entry{platform, 0, state, item, error, inCall});
  };
}

std::vector<uint64_t> Reports::states() const {
  std::vector<uint64_t> out;
  for (const Entry& entry : entries) out.push_back(entry.state);
  return out;
}

::testing::AssertionResult Reports::startedThenEndedOnce() const {
  if (entries.size() != 2) return ::testing::AssertionFailure() << entries.size() << " reports";
  if (entries[0].state != ZRSocialEventStateStarted || !entries[0].duringCall) {
    return ::testing::AssertionFailure() << "the first report is state " << entries[0].state
                                         << (entries[0].duringCall ? "" : " after the call");
  }
  if (entries[1].state == ZRSocialEventStateStarted || entries[1].duringCall) {
    return ::testing::AssertionFailure() << "the final report is state " << entries[1].state
                                         << (entries[1].duringCall ? " during the call" : "");
  }
  return ::testing::AssertionSuccess();
}

base::Bytes photoJpeg(int width, int height, size_t padTo) {
  using platform::graphics::Image;
  using platform::graphics::Rgba;
  Image image = Image::blank(width, height).value();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int texture = ((x * 7 + y * 13) % 17) * 3;
      image.setPixel(x, y,
                     Rgba{static_cast<uint8_t>((x * 200 / width + texture) % 256),
                          static_cast<uint8_t>((y * 180 / height + texture) % 256),
                          static_cast<uint8_t>((120 + texture) % 256), 255});
    }
  }
  const std::string jpeg = image.jpegData(0.9).value();
  base::Bytes bytes(jpeg.begin(), jpeg.end());
  if (bytes.size() < padTo) bytes.resize(padTo, 0);
  return bytes;
}

std::pair<int, int> pixelSize(const base::Bytes& bytes) {
  auto image =
      platform::graphics::Image::fromData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!image.ok()) return {0, 0};
  return {image.value().pixelWidth(), image.value().pixelHeight()};
}

void PlatformHandlerTest::SetUp() {
  for (HandlerClass handlerClass :
       {ZRWeChatHandler::handlerClass(), ZRTencentHandler::handlerClass(), ZRSinaHandler::handlerClass(),
        ZRFacebookHandler::handlerClass(), ZRTwitterHandler::handlerClass()}) {
    ASSERT_TRUE(HandlerClassRegistry::shared().registerClass(std::move(handlerClass)).ok());
  }
  platform::BundleInfo::setValueForKey(platform::social::FacebookSDK::kAppIdKey, kFacebookAppId);
}

void PlatformHandlerTest::registerPlatform(uint64_t platform) {
  switch (platform) {
    case ZRSocialPlatformWeChat:
      hub->registerPlatformAppKeyAppSecretRedirectURLAppDescription(platform, kWeChatAppId, "", "", "tarlin");
      break;
    case ZRSocialPlatformQQ:
      hub->registerPlatformAppKey(platform, kQQAppId);
      break;
    case ZRSocialPlatformWeibo:
      hub->registerPlatformAppKey(platform, kWeiboAppKey);
      break;
    case ZRSocialPlatformFacebook:
      hub->registerPlatformAppKey(platform, kFacebookAppId);
      break;
    case ZRSocialPlatformTwitter:
      hub->registerPlatformAppKeyAppSecret(platform, "consumer-key", "consumer-secret");
      break;
    default:
      FAIL() << "no handler serves platform " << platform;
  }
  driver.setInstalled(platform, true);
}

}  // namespace social::test
