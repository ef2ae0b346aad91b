/*
 * Answers the splash screen from the local store, then refreshes that store from the server. The
 * delegate hears its answer inside startLaunchAnalyzing, so it must be set before that call;
 * campaigns fetched afterwards do not change the answer already given. A reply flows from the
 * reachability block through request and applyFrontPageItems to one image download per new
 * campaign, and a campaign is stored once its image has arrived. A process-wide flag shared by the
 * instances limits the asking.
 */
#include "shell/KVLaunchLogic.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "cloud/network/KVBaseNetworkTask.h"
#include "cloud/network/KVNetworkCommon.h"
#include "platform/Console.h"
#include "platform/Reachability.h"
#include "platform/ui/Screen.h"
#include "platform/web/WebImageDownloader.h"

namespace {

bool& requested() {
  static auto* flag = base::withResetHook(new bool(false), [] { requested() = false; });
  return *flag;
}

// The text of a number or a text; empty otherwise.
std::string idText(const base::json& item) {
  auto found = item.find("id");
  if (found == item.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number_integer()) return std::to_string(found->get<int64_t>());
  return {};
}

int64_t integerValue(const base::json& item, const char* key) {
  auto found = item.find(key);
  if (found == item.end()) return 0;
  // Goes through double, so a fraction is cut off: 4.9 becomes 4.
  if (found->is_number()) return static_cast<int64_t>(found->get<double>());
  if (found->is_string()) {
    // stoll throws on text without leading digits and on overflow, both answered 0 here; "12ab"
    // still gives 12.
    try {
      return std::stoll(found->get<std::string>());
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

}  // namespace

bool KVLaunchLogic::requestedInThisProcess() { return requested(); }

base::json KVLaunchLogic::screenParameters() {
  const auto bounds = platform::ui::Screen::main().bounds();
  // A screen of 414 by 736 points gives "1242" and "2208"; one of 375 by 667 gives "750" and
  // "1334".
  const double factor = bounds.size.height == 736 ? 3 : 2;
  return {{"w", base::stringWithFormat("%d", static_cast<int>(bounds.size.width * factor))},
          {"h", base::stringWithFormat("%d", static_cast<int>(bounds.size.height * factor))}};
}

void KVLaunchLogic::startLaunchAnalyzing() {
  const std::string url = KVNetworkCommon::appServerHost() + kFrontPagePath;
  if (auto model = modelManager_.getLaunchModelToShowFromFile()) {
    launchWithLocalType(model->launchID);
  } else {
    launchWithCustomType();
  }
  const base::json parameters = screenParameters();
  // The shared reachability manager keeps the block, so a weak pointer avoids extending this
  // object's life. It also means the object must be owned by a shared_ptr, or the lock below
  // yields nothing and no request goes out.
  std::weak_ptr<KVLaunchLogic> weak = weak_from_this();
  platform::Reachability::sharedManager().setReachabilityStatusChangeBlock([weak, url, parameters](int status) {
    platform::Console::write(base::stringWithFormat("[KVLauch]网络状态:%ld", static_cast<long>(status)));
    // Other states leave the flag untouched, so a later change to Wi-Fi can still start the
    // request.
    if (status != platform::Reachability::kStatusReachableViaWiFi || requested()) return;
    auto self = weak.lock();
    if (!self) return;
    // Set after the lock, so a vanished object does not use up the single request, and before the
    // call, so further status changes cannot start a second one. It records the asking, not the
    // success: a failed reply is not followed by another request in this process.
    requested() = true;
    self->request(url, parameters);
  });
}

void KVLaunchLogic::request(const std::string& url, const base::json& parameters) {
  std::weak_ptr<KVLaunchLogic> weak = weak_from_this();
  KVBaseNetworkTask().GETParametersNeedAppTokenCompeletion(
      url, parameters, false,
      [weak](bool success, const std::optional<std::string>& message, const base::json& data, int64_t) {
        auto self = weak.lock();
        // A failed reply leaves the stored campaigns as they are, since deletion happens in
        // applyFrontPageItems.
        if (!self || !success) return;
        platform::Console::write(
            base::stringWithFormat("[KVLauch]向服务器请求是否有新闪屏成功,msg:%@", message.value_or("")));
        self->applyFrontPageItems(data);
      });
}

void KVLaunchLogic::applyFrontPageItems(const base::json& data) {
  if (!data.is_array() || data.empty()) {
    platform::Console::write("[KVLauch]服务端无任何运营闪屏,删除全部本地闪屏信息");
    // With nothing listed, the manager is given no ID list at all rather than an empty one.
    modelManager_.deleteInvalidModelFromNewIDs(std::nullopt);
    return;
  }
  std::vector<std::string> ids;
  for (const auto& item : data) {
    if (!item.is_object()) continue;
    const std::string id = idText(item);
    // Entries without a usable ID are skipped and do not count as named by the server.
    if (id.empty()) continue;
    if (modelManager_.isNewModel(id)) {
      platform::Console::write(base::stringWithFormat("[KVLauch]有新的运营闪屏,ID:%@", id));
      auto url = item.find("bg_img_url");
      // A missing or non-text image address becomes an empty string, and absent times become 0;
      // the campaign is still passed on for download.
      LaunchModel model{id, url != item.end() && url->is_string() ? url->get<std::string>() : std::string(),
                        integerValue(item, "start_time"), integerValue(item, "expire_time")};
      downloadWithLaunchModel(model);
    }
    // Known campaigns are listed along with new ones; otherwise the clean-up after the loop would
    // treat those still running as dropped by the server.
    ids.push_back(id);
  }
  modelManager_.deleteInvalidModelFromNewIDs(ids);
}

void KVLaunchLogic::downloadWithLaunchModel(const LaunchModel& model) {
  std::weak_ptr<KVLaunchLogic> weak = weak_from_this();
  platform::web::WebImageDownloader::shared().downloadImage(
      model.bgImgUrl,
      [weak, model](std::shared_ptr<const platform::graphics::Image> image, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        // A missing image or a download error is turned into an error result, so the one check
        // below covers these cases and a failed PNG encoding alike.
        auto bytes = image && !error ? image->pngData() : base::Result<std::string>(base::Error{"launch", 1, "none"});
        if (!self || !bytes) {
          platform::Console::write("[KVLaunch]下载背景图片失败");
          return;
        }
        platform::Console::write("[KVLaunch]下载背景图片成功");
        self->modelManager_.insertLaunchModelWithImage(model, *bytes);
      });
}

void KVLaunchLogic::launchWithLocalType(const std::string& launchID) {
  // The delegate is held weakly, so a splash screen that is already gone is simply not told.
  if (auto d = delegate.lock()) d->launchAnalyzingFinishedWithLocalType(launchID);
}

void KVLaunchLogic::launchWithCustomType() {
  if (auto d = delegate.lock()) d->launchAnalyzingFinishedWithCustomType();
}
